#include "core/PackedChunks.h"

#include <cstring>
#include <hdf5.h>
#include <libdeflate.h>
#include <stdexcept>

namespace quorlen {

struct PackedChunks::Codec {
    libdeflate_compressor* compressor;
    explicit Codec(int level) : compressor(libdeflate_alloc_compressor(level)) {
        if (!compressor) throw std::runtime_error("cannot start the compression");
    }
    ~Codec() { libdeflate_free_compressor(compressor); }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
};

PackedChunks::PackedChunks(int level) : level_(level), codec_(std::make_unique<Codec>(level)) {}

PackedChunks::~PackedChunks() = default;

void PackedChunks::add(const std::string& variable, std::initializer_list<std::size_t> corner,
                       std::span<const float> values) {
    // HDF5's shuffle: the first bytes of all values, then all second bytes, and so on.
    const std::size_t n = values.size();
    shuffled_.resize(n * sizeof(float));
    const auto* in = reinterpret_cast<const unsigned char*>(values.data());
    unsigned char* out = shuffled_.data();
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = in[4 * i];
        out[n + i] = in[4 * i + 1];
        out[2 * n + i] = in[4 * i + 2];
        out[3 * n + i] = in[4 * i + 3];
    }
    Chunk c{variable, {corner.begin(), corner.end()}, n, {}};
    c.bytes.resize(libdeflate_zlib_compress_bound(codec_->compressor, shuffled_.size()));
    const std::size_t used = libdeflate_zlib_compress(
        codec_->compressor, shuffled_.data(), shuffled_.size(), c.bytes.data(), c.bytes.size());
    if (used == 0) throw std::runtime_error("cannot compress " + variable);
    c.bytes.resize(used);
    c.bytes.shrink_to_fit();
    chunks_.push_back(std::move(c));
}

namespace {

// Closes an HDF5 identifier when it goes out of scope.
class Handle {
  public:
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    ~Handle() {
        if (id_ >= 0) close_(id_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }
    herr_t close() {
        const herr_t r = close_(id_);
        id_ = -1;
        return r;
    }

  private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// The variable must be stored exactly as the chunks were packed: otherwise its bytes would
// be read back wrongly.
void checkLayout(hid_t dataset, const std::string& name, std::size_t rank, std::size_t values,
                 int level) {
    const auto fail = [&](const char* what) {
        throw std::runtime_error("cannot store " + name + ": " + what);
    };
    Handle plist(H5Dget_create_plist(dataset), H5Pclose);
    if (!plist.ok()) fail("its layout cannot be read");
    hsize_t dims[8] = {};
    if (std::size_t(H5Pget_chunk(plist.get(), 8, dims)) != rank) fail("it is not chunked so");
    hsize_t cells = 1;
    for (std::size_t d = 0; d < rank; ++d)
        cells *= dims[d];
    if (cells != values) fail("its chunks have another size");
    if (H5Pget_nfilters(plist.get()) != 2) fail("it has other filters");
    const H5Z_filter_t expected[2] = {H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE};
    for (unsigned f = 0; f < 2; ++f) {
        unsigned flags = 0, params[4] = {};
        std::size_t nparams = 4;
        if (H5Pget_filter2(plist.get(), f, &flags, &nparams, params, 0, nullptr, nullptr) !=
            expected[f])
            fail("it has other filters");
        if (expected[f] == H5Z_FILTER_DEFLATE && (nparams != 1 || int(params[0]) != level))
            fail("its compression has another level");
    }
}

} // namespace

void PackedChunks::storeInto(const std::string& path) const {
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
    if (!file.ok()) throw std::runtime_error("cannot open the file to store its variables");
    std::size_t c = 0;
    while (c < chunks_.size()) {
        const std::string& name = chunks_[c].variable;
        Handle dataset(H5Dopen2(file.get(), name.c_str(), H5P_DEFAULT), H5Dclose);
        if (!dataset.ok()) throw std::runtime_error("cannot find the variable " + name);
        checkLayout(dataset.get(), name, chunks_[c].corner.size(), chunks_[c].values, level_);
        for (; c < chunks_.size() && chunks_[c].variable == name; ++c) {
            const Chunk& k = chunks_[c];
            static_assert(sizeof(hsize_t) == sizeof(unsigned long long));
            if (H5Dwrite_chunk(dataset.get(), H5P_DEFAULT, 0,
                               reinterpret_cast<const hsize_t*>(k.corner.data()), k.bytes.size(),
                               k.bytes.data()) < 0)
                throw std::runtime_error("cannot write " + name);
        }
    }
    if (file.close() < 0) throw std::runtime_error("cannot complete the file");
}

} // namespace quorlen
