// An allocator for large arrays: the grids of the model and the interpolation's scratch
// arrays. On a virtual machine every fresh page costs a trap into the host, and allocating
// the fields of a fine grid touches thousands of them; arrays of a megabyte or more are
// therefore laid on 2 MB pages where the system offers them, which turns those traps into
// a handful.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorlen {

template <class T> struct LargePageAllocator {
    using value_type = T;
    static constexpr std::size_t Page = std::size_t(2) << 20;
    static constexpr std::size_t Large = std::size_t(1) << 20;

    LargePageAllocator() = default;
    template <class U> LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Large) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + Page - 1) / Page * Page;
        void* p = std::aligned_alloc(Page, rounded);
        if (!p) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        madvise(p, rounded, MADV_HUGEPAGE); // only advice: ordinary pages when refused
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < Large)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <class U> bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T> using LargeVector = std::vector<T, LargePageAllocator<T>>;

} // namespace quorlen
