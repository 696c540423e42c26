/*
 * Packs single-precision chunks by shuffling their bytes and compressing them as zlib streams with
 * libdeflate, holds them in memory, and later writes them raw into datasets an HDF5 file already
 * defines. The reader does the reverse: it takes whole planes of chunked datasets by reading each
 * stored chunk raw, then inflating and unshuffling it here. On the writing side add() may be
 * called any number of times before storeInto(), which first checks each dataset's chunk shape and
 * filter chain against what add() produced. On the reading side takesPlanes() must be called for a
 * variable before readPlane(), because it is what opens the dataset and records its layout.
 * readPlane() refuses a variable it finds no record for.
 */
#include "core/PackedChunks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <hdf5.h>
#include <libdeflate.h>
#include <stdexcept>

namespace quorlen {

// Owns one libdeflate compressor at the given level; every add() reuses it, and it is freed with
// the object. Copying is deleted so the compressor is never freed twice.
struct PackedChunks::Codec {
    libdeflate_compressor* compressor;
    explicit Codec(int level) : compressor(libdeflate_alloc_compressor(level)) {
        if (!compressor) throw std::runtime_error("cannot start the compression");
    }
    ~Codec() { libdeflate_free_compressor(compressor); }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
};

// The level is kept apart from the codec because storeInto() compares it with the deflate level
// each dataset declares.
PackedChunks::PackedChunks(int level) : level_(level), codec_(std::make_unique<Codec>(level)) {}

PackedChunks::~PackedChunks() = default;

// Each call appends one chunk; storeInto() handles chunks in runs of the same variable, so adding
// a variable's chunks together lets its dataset be opened and checked once.
void PackedChunks::add(const std::string& variable, std::initializer_list<std::size_t> corner,
                       std::span<const float> values) {
    // HDF5's shuffle: the first bytes of all values, then all second bytes, and so on.
    const std::size_t n = values.size();
    // shuffled_ is a member reused across calls, so packing many chunks does not allocate a buffer
    // each time. Example with two values: bytes a0 a1 a2 a3 b0 b1 b2 b3 become a0 b0 a1 b1 a2 b2
    // a3 b3.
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
    // The bound is the largest stream libdeflate can produce for this input, so compression cannot
    // run out of room. The buffer is then cut to the bytes used and its spare capacity released,
    // since every chunk stays in memory until storeInto().
    c.bytes.resize(libdeflate_zlib_compress_bound(codec_->compressor, shuffled_.size()));
    const std::size_t used = libdeflate_zlib_compress(
        codec_->compressor, shuffled_.data(), shuffled_.size(), c.bytes.data(), c.bytes.size());
    // libdeflate returns 0 when the compressed data did not fit the output.
    if (used == 0) throw std::runtime_error("cannot compress " + variable);
    c.bytes.resize(used);
    c.bytes.shrink_to_fit();
    chunks_.push_back(std::move(c));
}

namespace {

// Closes an HDF5 identifier when it goes out of scope.
class Handle {
  public:
    // Takes an identifier together with the close function for its kind (file, dataset, property
    // list and so on). A negative identifier, which HDF5 returns on failure, is held but never
    // closed, so a failed open can still be wrapped and tested with ok().
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    ~Handle() {
        if (id_ >= 0) close_(id_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }
    // Closes now and returns the result, which a destructor cannot report; the identifier becomes
    // -1 so the destructor does not close it again.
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
    // H5Pget_chunk returns the number of chunk dimensions, or a negative value for a dataset that
    // is not chunked; after the cast that value cannot equal the corner's rank.
    if (std::size_t(H5Pget_chunk(plist.get(), 8, dims)) != rank) fail("it is not chunked so");
    // The chunk's cell count must equal the number of values packed into the first chunk: chunk
    // dimensions 1 x 64 x 64 make 4096.
    hsize_t cells = 1;
    for (std::size_t d = 0; d < rank; ++d)
        cells *= dims[d];
    if (cells != values) fail("its chunks have another size");
    // The chain must be exactly shuffle then deflate, in that order, as add() applied them,
    // because each chunk is written with a mask saying both were applied.
    if (H5Pget_nfilters(plist.get()) != 2) fail("it has other filters");
    const H5Z_filter_t expected[2] = {H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE};
    for (unsigned f = 0; f < 2; ++f) {
        unsigned flags = 0, params[4] = {};
        std::size_t nparams = 4;
        if (H5Pget_filter2(plist.get(), f, &flags, &nparams, params, 0, nullptr, nullptr) !=
            expected[f])
            fail("it has other filters");
        // Deflate's one parameter is its level, which must be the level the chunks were packed at.
        if (expected[f] == H5Z_FILTER_DEFLATE && (nparams != 1 || int(params[0]) != level))
            fail("its compression has another level");
    }
}

} // namespace

// HDF5 opens the file read-write directly. Each dataset is checked once, against the first chunk
// of its run, and the later chunks of the run are written without further checks.
void PackedChunks::storeInto(const std::string& path) const {
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
    if (!file.ok()) throw std::runtime_error("cannot open the file to store its variables");
    std::size_t c = 0;
    while (c < chunks_.size()) {
        const std::string& name = chunks_[c].variable;
        Handle dataset(H5Dopen2(file.get(), name.c_str(), H5P_DEFAULT), H5Dclose);
        if (!dataset.ok()) throw std::runtime_error("cannot find the variable " + name);
        checkLayout(dataset.get(), name, chunks_[c].corner.size(), chunks_[c].values, level_);
        // The inner loop moves c over the run of chunks with this name; the outer loop then starts
        // the next run, and a name met again later is reopened and checked again.
        for (; c < chunks_.size() && chunks_[c].variable == name; ++c) {
            const Chunk& k = chunks_[c];
            static_assert(sizeof(hsize_t) == sizeof(unsigned long long));
            // Filter mask 0 records that every filter in the chain was applied, so a reader
            // inflates and unshuffles these bytes. The static_assert makes the stored corner the
            // same size as hsize_t.
            if (H5Dwrite_chunk(dataset.get(), H5P_DEFAULT, 0,
                               reinterpret_cast<const hsize_t*>(k.corner.data()), k.bytes.size(),
                               k.bytes.data()) < 0)
                throw std::runtime_error("cannot write " + name);
        }
    }
    // Closing explicitly lets a failure to complete the file be reported; afterwards the handle
    // holds -1 and its destructor does nothing.
    if (file.close() < 0) throw std::runtime_error("cannot complete the file");
}

struct PackedChunkReader::File {
    Handle file;
    explicit File(hid_t id) : file(id, H5Fclose) {}
};

// One variable's record made by open(): whether it passed every check, whether its chain includes
// shuffle, its rank, the value count of one chunk, the byte width of one value, and its dimensions
// and chunk dimensions (at most eight each).
struct PackedChunkReader::Dataset {
    Handle set;
    explicit Dataset(hid_t id) : set(id, H5Dclose) {}
    bool planes = false; // by planes, as takesPlanes() says
    bool shuffled = false;
    std::size_t rank = 0, values = 0, width = 0;
    hsize_t dims[8] = {}, chunk[8] = {};
};

PackedChunkReader::PackedChunkReader(const std::string& path) {
    hid_t id = -1;
    // A file HDF5 cannot open is the caller's to read otherwise: no report on the console.
    H5E_BEGIN_TRY {
        id = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    }
    H5E_END_TRY;
    if (id < 0) throw std::runtime_error("not an HDF5 file");
    file_ = std::make_unique<File>(id);
    hsize_t size = 0;
    if (H5Fget_filesize(id, &size) < 0) throw std::runtime_error("not an HDF5 file");
    // fileBytes_ later bounds the stored size of any chunk in inflate().
    fileBytes_ = size;
}

PackedChunkReader::~PackedChunkReader() {
    // Each dataset handle is closed before the file handle it was opened from.
    datasets_.clear(); // before the file
}

// Opens the dataset afresh on every call, replacing any earlier record; that record is what
// readPlane() later relies on.
bool PackedChunkReader::takesPlanes(const std::string& variable) {
    return open(variable)->planes;
}

// The dataset's layout and filters, looked at once.
PackedChunkReader::Dataset* PackedChunkReader::open(const std::string& variable) {
    // Values are copied byte for byte from the file's little-endian types into native ones, so the
    // code compiles only for a little-endian target; corners are passed as hsize_t in the same
    // way.
    static_assert(std::endian::native == std::endian::little);
    static_assert(sizeof(hsize_t) == sizeof(unsigned long long));
    hid_t id = -1;
    H5E_BEGIN_TRY {
        id = H5Dopen2(file_->file.get(), variable.c_str(), H5P_DEFAULT);
    }
    H5E_END_TRY;
    // A dataset that cannot be opened still gets a record, with planes false, so a missing
    // variable is answered with false rather than thrown.
    auto d = std::make_unique<Dataset>(id);
    const hid_t set = d->set.get();
    H5E_BEGIN_TRY {
        if (d->set.ok()) {
            Handle type(H5Dget_type(set), H5Tclose);
            Handle plist(H5Dget_create_plist(set), H5Pclose);
            Handle space(H5Dget_space(set), H5Sclose);
            const int rank = space.ok() ? H5Sget_simple_extent_ndims(space.get()) : -1;
            // A plane needs at least two dimensions, and the arrays hold eight; the dataset must
            // be chunked with one chunk dimension for each dataset dimension.
            bool ok = type.ok() && plist.ok() && rank >= 2 && rank <= 8 &&
                      H5Pget_layout(plist.get()) == H5D_CHUNKED &&
                      H5Pget_chunk(plist.get(), 8, d->chunk) == rank &&
                      H5Sget_simple_extent_dims(space.get(), d->dims, nullptr) == rank;
            d->rank = std::size_t(std::max(rank, 0));
            // Only 32-bit little-endian floats and 16-bit little-endian integers are taken; any
            // other type leaves width 0, which rejects the dataset.
            d->width = !ok                                        ? 0
                       : H5Tequal(type.get(), H5T_IEEE_F32LE) > 0 ? sizeof(float)
                       : H5Tequal(type.get(), H5T_STD_I16LE) > 0  ? sizeof(std::int16_t)
                                                                  : 0;
            ok = ok && d->width != 0;
            hsize_t chunks = 1;
            d->values = 1;
            for (std::size_t k = 0; ok && k < d->rank; ++k) {
                // Along the last two dimensions a chunk may have any size, but along every other
                // it must be one index deep so that each chunk lies in one plane. Example:
                // dimensions 10 x 100 x 100 with chunks 1 x 64 x 64 make 10 x 2 x 2 = 40 chunks of
                // 4096 values, the edge chunks counted whole.
                const bool inPlane = k + 2 >= d->rank;
                ok = d->chunk[k] > 0 && d->dims[k] > 0 && (inPlane || d->chunk[k] == 1);
                chunks *= (d->dims[k] + d->chunk[k] - 1) / d->chunk[k];
                d->values *= std::size_t(d->chunk[k]);
            }
            // Every chunk stored: an unwritten one stands for fill values, which only the
            // library knows.
            hsize_t stored = 0;
            ok = ok && H5Dget_num_chunks(set, space.get(), &stored) >= 0 && stored == chunks;
            const int filters = ok ? H5Pget_nfilters(plist.get()) : 0;
            // The chain is either deflate alone or shuffle then deflate. Flags and parameters are
            // not examined: no level is needed to inflate, and the unshuffle width comes from the
            // type.
            ok = ok && (filters == 1 || filters == 2);
            for (int f = 0; ok && f < filters; ++f) {
                unsigned flags = 0, params[8] = {};
                std::size_t nparams = 8;
                const H5Z_filter_t filter = H5Pget_filter2(plist.get(), unsigned(f), &flags,
                                                           &nparams, params, 0, nullptr, nullptr);
                ok = filter == (f + 1 < filters ? H5Z_FILTER_SHUFFLE : H5Z_FILTER_DEFLATE);
            }
            // shuffled follows the filter count alone; planes is the one flag that says every
            // check held.
            d->shuffled = filters == 2;
            d->planes = ok;
        }
    }
    H5E_END_TRY;
    // The new record replaces any earlier one for this name, so a pointer from an earlier open()
    // of the same name no longer points to a live record.
    auto& held = datasets_[variable];
    held = std::move(d);
    return held.get();
}

void PackedChunkReader::inflate(const Dataset& d, const std::string& variable,
                                const unsigned long long* corner, unsigned char* out,
                                std::size_t size) {
    const auto fail = [&] { throw std::runtime_error("a chunk of " + variable + " is damaged"); };
    const auto* offset = reinterpret_cast<const hsize_t*>(corner);
    hsize_t bytes = 0;
    std::uint32_t skipped = 0;
    bool got = false;
    H5E_BEGIN_TRY {
        got = H5Dget_chunk_storage_size(d.set.get(), offset, &bytes) >= 0;
    }
    H5E_END_TRY;
    // A damaged index can claim any size; a chunk lies within the file.
    if (!got || bytes == 0 || bytes > fileBytes_) fail();
    // packed_ is a member reused from chunk to chunk.
    packed_.resize(bytes);
    H5E_BEGIN_TRY {
        got = H5Dread_chunk(d.set.get(), H5P_DEFAULT, offset, &skipped, packed_.data()) >= 0;
    }
    H5E_END_TRY;
    if (!got) fail();
    // The mask tells the filters left out when the chunk was stored (bit 0 the first).
    const bool inflate = !(skipped & (d.shuffled ? 2u : 1u));
    const bool unshuffle = d.shuffled && !(skipped & 1u);
    // Unshuffling needs the inflated bytes apart from out, so they go to inflated_; otherwise they
    // go straight to out.
    unsigned char* plain = unshuffle ? (inflated_.resize(size), inflated_.data()) : out;
    if (inflate) {
        // One decompressor per thread, made on first use and kept for the thread's life. Passing
        // no pointer for the actual size makes libdeflate fail on any stream that does not give
        // exactly size bytes.
        thread_local std::unique_ptr<libdeflate_decompressor,
                                     decltype(&libdeflate_free_decompressor)>
            inflater(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
        // The stream must fill the chunk exactly.
        if (!inflater || libdeflate_zlib_decompress(inflater.get(), packed_.data(), bytes, plain,
                                                    size, nullptr) != LIBDEFLATE_SUCCESS)
            fail();
    } else {
        // A chunk stored without deflate must already be exactly the chunk's size.
        if (bytes != size) fail();
        std::memcpy(plain, packed_.data(), size);
    }
    if (!unshuffle) return;
    // HDF5's shuffle keeps the first bytes of all values, then all second bytes, and so on.
    const std::size_t n = size / d.width;
    if (d.width == sizeof(float)) {
        for (std::size_t i = 0; i < n; ++i) {
            out[4 * i] = plain[i];
            out[4 * i + 1] = plain[n + i];
            out[4 * i + 2] = plain[2 * n + i];
            out[4 * i + 3] = plain[3 * n + i];
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            out[2 * i] = plain[i];
            out[2 * i + 1] = plain[n + i];
        }
    }
}

// Each overload passes its element width, which readPlaneBytes() checks against the dataset's
// type.
void PackedChunkReader::readPlane(const std::string& variable,
                                  const std::vector<unsigned long long>& leading,
                                  std::span<float> out) {
    readPlaneBytes(variable, leading, reinterpret_cast<unsigned char*>(out.data()), out.size(),
                   sizeof(float));
}

void PackedChunkReader::readPlane(const std::string& variable,
                                  const std::vector<unsigned long long>& leading,
                                  std::span<std::int16_t> out) {
    readPlaneBytes(variable, leading, reinterpret_cast<unsigned char*>(out.data()), out.size(),
                   sizeof(std::int16_t));
}

void PackedChunkReader::readPlaneBytes(const std::string& variable,
                                       const std::vector<unsigned long long>& leading,
                                       unsigned char* out, std::size_t values, std::size_t width) {
    const auto it = datasets_.find(variable);
    // The variable must have been accepted by takesPlanes() on this reader, with the element type
    // of this overload and one leading index for each dimension before the plane; any other call
    // is reported as damaged.
    if (it == datasets_.end() || !it->second->planes || it->second->width != width ||
        leading.size() + 2 != it->second->rank)
        throw std::runtime_error("a plane of " + variable + " is damaged");
    const Dataset& d = *it->second;
    const std::size_t rows = d.dims[d.rank - 2], cols = d.dims[d.rank - 1];
    const std::size_t tileRows = d.chunk[d.rank - 2], tileCols = d.chunk[d.rank - 1];
    // out must hold exactly one plane, rows times columns.
    if (values != rows * cols) throw std::runtime_error("a plane of " + variable + " is damaged");
    // The corner is the leading indexes followed by the two in-plane indexes, which are set for
    // each tile.
    std::vector<unsigned long long> corner(leading);
    corner.resize(d.rank);
    // Every chunk inflates to its full size, even one that reaches past the plane's edge.
    const std::size_t tileBytes = d.values * width;
    for (std::size_t r0 = 0; r0 < rows; r0 += tileRows)
        for (std::size_t c0 = 0; c0 < cols; c0 += tileCols) {
            corner[d.rank - 2] = r0;
            corner[d.rank - 1] = c0;
            // A chunk filling the plane's width goes straight to its place; one cut by the
            // plane's edge, or narrower than it, is laid in row by row.
            const bool whole = c0 == 0 && tileCols == cols && r0 + tileRows <= rows;
            unsigned char* to =
                whole ? out + r0 * cols * width : (tile_.resize(tileBytes), tile_.data());
            inflate(d, variable, corner.data(), to, tileBytes);
            if (whole) continue;
            // Only the part inside the plane is copied. With a 100 x 100 plane and 64 x 64 chunks,
            // the chunk at (64, 64) gives 36 rows of 36 values, each row taken from the start of a
            // 64-value tile row.
            const std::size_t n = std::min(tileRows, rows - r0), w = std::min(tileCols, cols - c0);
            for (std::size_t r = 0; r < n; ++r)
                std::memcpy(out + ((r0 + r) * cols + c0) * width,
                            tile_.data() + r * tileCols * width, w * width);
        }
}

} // namespace quorlen
