// An allocator for large arrays: the grids of the model and the interpolation's scratch
// arrays. On a virtual machine every fresh page costs a trap into the host, and allocating
// the fields of a fine grid touches thousands of them; arrays of a megabyte or more are
// therefore laid on 2 MB pages where the system offers them, which turns those traps into
// a handful.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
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

// A block of numbers that starts as zeros, for the model's grids. It takes its memory from
// calloc, which hands out large blocks straight from the system, already zero and not yet
// touched: writing zeros over them would fault in every page once more, and a field no file
// fills (the substance of most model output) would take memory it never uses.
template <class T> class ZeroedBlock {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    ZeroedBlock() = default;
    explicit ZeroedBlock(std::size_t n) : n_(n) {
        if (n == 0) return;
        p_.reset(static_cast<T*>(std::calloc(n, sizeof(T))));
        if (!p_) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        // The whole 2 MB pages within the block (see LargePageAllocator).
        constexpr std::size_t Page = LargePageAllocator<T>::Page;
        const auto from = (reinterpret_cast<std::uintptr_t>(p_.get()) + Page - 1) / Page * Page;
        const auto to = (reinterpret_cast<std::uintptr_t>(p_.get() + n)) / Page * Page;
        if (n * sizeof(T) >= LargePageAllocator<T>::Large && to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
    }
    ZeroedBlock(const ZeroedBlock& o) : ZeroedBlock(o.n_) {
        if (n_) std::memcpy(p_.get(), o.p_.get(), n_ * sizeof(T));
    }
    ZeroedBlock& operator=(const ZeroedBlock& o) {
        if (this != &o) *this = ZeroedBlock(o);
        return *this;
    }
    ZeroedBlock(ZeroedBlock&& o) noexcept : p_(std::move(o.p_)), n_(std::exchange(o.n_, 0)) {}
    ZeroedBlock& operator=(ZeroedBlock&& o) noexcept {
        p_ = std::move(o.p_);
        n_ = std::exchange(o.n_, 0);
        return *this;
    }

    bool empty() const {
        return n_ == 0;
    }
    std::size_t size() const {
        return n_;
    }
    T* data() {
        return p_.get();
    }
    const T* data() const {
        return p_.get();
    }
    T& operator[](std::size_t k) {
        return p_.get()[k];
    }
    const T& operator[](std::size_t k) const {
        return p_.get()[k];
    }

  private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> p_;
    std::size_t n_ = 0;
};

} // namespace quorlen
