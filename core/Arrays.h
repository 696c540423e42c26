// Grid arrays of the region model: per-cell 2D arrays and per-cell-and-layer 3D arrays.
// A 3D array keeps every cell's own layers in one flat block addressed through a shared
// LayerLayout, so only the layers a cell has take memory and a lookup is one addition.
#pragma once

#include "core/LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorlen {

// [i][j] with i in 0..iEnd and j in 0..jEnd; the used cells are iBegin..iEnd x jBegin..jEnd.
template <class T> class Array2D {
  public:
    void allocate(int iEnd, int jEnd) {
        ni_ = iEnd + 1;
        nj_ = jEnd + 1;
        v_ = {}; // before the new block: only one is held at a time
        v_ = ZeroedBlock<T>(std::size_t(ni_) * std::size_t(nj_));
    }
    void release() {
        ni_ = nj_ = 0;
        v_ = {};
    }
    bool allocated() const { return !v_.empty(); }
    int ni() const { return ni_; }
    int nj() const { return nj_; }
    bool contains(int i, int j) const { return i >= 0 && j >= 0 && i < ni_ && j < nj_; }
    T& operator()(int i, int j) { return v_[std::size_t(i) * nj_ + j]; }
    const T& operator()(int i, int j) const { return v_[std::size_t(i) * nj_ + j]; }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }

  private:
    int ni_ = 0, nj_ = 0;
    ZeroedBlock<T> v_;
};

using Field2D = Array2D<float>;
using iField2D = Array2D<std::int32_t>;

// Where each cell's column starts in a flat 3D block. A used cell with c layers owns the
// indices 0..c+1 of its column (layers live in 1..c); cells outside the used rectangle own
// nothing. Built once per region from LayerCount and shared by all 3D arrays.
class LayerLayout {
  public:
    LayerLayout(const iField2D& layerCount, int iBegin, int iEnd, int jBegin, int jEnd);

    std::size_t offset(int i, int j) const { return start_[std::size_t(i) * nj_ + j]; }
    int layers(int i, int j) const {
        auto c = std::size_t(i) * nj_ + j;
        auto n = start_[c + 1] - start_[c];
        return n == 0 ? 0 : int(n) - 2;
    }
    std::size_t size() const { return start_.back(); }
    int ni() const { return ni_; }
    int nj() const { return nj_; }

  private:
    int ni_ = 0, nj_ = 0;
    std::vector<std::size_t> start_; // ni*nj + 1 entries
};

inline constexpr float NoDataMarker = 2e35f;

// Per cell and layer. The presence marker stands for element [0][0][0]: NoDataMarker right
// after allocation, 0 once the array holds data.
template <class T> class Array3D {
  public:
    void allocate(std::shared_ptr<const LayerLayout> layout) {
        layout_ = std::move(layout);
        v_ = {};
        v_ = ZeroedBlock<T>(layout_->size());
        marker_ = T(NoDataMarker);
    }
    void release() {
        layout_.reset();
        v_ = {};
        marker_ = T(NoDataMarker);
    }
    bool allocated() const { return layout_ != nullptr; }
    T& operator()(int i, int j, int k) { return v_[layout_->offset(i, j) + std::size_t(k)]; }
    const T& operator()(int i, int j, int k) const {
        return v_[layout_->offset(i, j) + std::size_t(k)];
    }
    // The cell's column: index k of the result is layer k.
    T* column(int i, int j) { return v_.data() + layout_->offset(i, j); }
    const T* column(int i, int j) const { return v_.data() + layout_->offset(i, j); }
    T& presence() { return marker_; }
    const T& presence() const { return marker_; }
    bool holdsData() const { return allocated() && double(marker_) < double(NoDataMarker); }
    const LayerLayout* layout() const { return layout_.get(); }
    std::size_t size() const { return v_.size(); }

  private:
    std::shared_ptr<const LayerLayout> layout_;
    ZeroedBlock<T> v_;
    T marker_ = T(NoDataMarker);
};

using Field3D = Array3D<float>;
using iField3D = Array3D<std::int32_t>;

} // namespace quorlen
