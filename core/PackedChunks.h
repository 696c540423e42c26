// Chunks of the single-precision variables of a netCDF-4 file, packed here the way the HDF5
// library's shuffle and deflate filters pack them (the same bytes to every reader: a
// standard zlib stream of the shuffled values) but by libdeflate, which takes about half of
// zlib's processor time, and then stored into the finished file as they are; and such
// chunks read back and inflated the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorlen {

class PackedChunks {
  public:
    explicit PackedChunks(int level);
    ~PackedChunks();
    PackedChunks(const PackedChunks&) = delete;
    PackedChunks& operator=(const PackedChunks&) = delete;

    // Packs one whole chunk of `variable`; `corner` is the index of its first value along
    // each dimension.
    void add(const std::string& variable, std::initializer_list<std::size_t> corner,
             std::span<const float> values);

    // Stores every chunk into the netCDF-4 file at `path`, closed by the netCDF library
    // after it defined the variables (chunked as the chunks were cut, filtered by shuffle
    // and then deflate at this level) and wrote none of these. Throws std::runtime_error
    // naming what failed.
    void storeInto(const std::string& path) const;

  private:
    struct Chunk {
        std::string variable;
        std::vector<unsigned long long> corner;
        std::size_t values;
        std::vector<unsigned char> bytes;
    };
    int level_;
    struct Codec;
    std::unique_ptr<Codec> codec_;
    std::vector<unsigned char> shuffled_;
    std::vector<Chunk> chunks_;
};

// Planes of chunked variables read back from a netCDF-4 file the netCDF library has closed,
// inflated by libdeflate and unshuffled here: through the library they are inflated by zlib,
// in about twice the processor time.
class PackedChunkReader {
  public:
    // Throws std::runtime_error when the file cannot be opened so.
    explicit PackedChunkReader(const std::string& path);
    ~PackedChunkReader();
    PackedChunkReader(const PackedChunkReader&) = delete;
    PackedChunkReader& operator=(const PackedChunkReader&) = delete;

    // Whether `variable` holds singles or 16-bit integers over planes (its last two
    // dimensions) cut into chunks one index deep along every other dimension, every chunk
    // stored, filtered by deflate alone or by shuffle and then deflate: then readPlane()
    // takes it. Chunks at the plane's edges may reach past it, as the library stores them.
    bool takesPlanes(const std::string& variable);

    // The plane of a variable takesPlanes() accepted at `leading` (its index along every
    // dimension but the last two) into `out`, in the file's order; the element type must be
    // the variable's. Throws std::runtime_error when a chunk is damaged.
    void readPlane(const std::string& variable, const std::vector<unsigned long long>& leading,
                   std::span<float> out);
    void readPlane(const std::string& variable, const std::vector<unsigned long long>& leading,
                   std::span<std::int16_t> out);

  private:
    struct Dataset;
    struct File;
    Dataset* open(const std::string& variable);
    // One stored chunk of `d` at `corner`, inflated and unshuffled into `out` (the chunk's
    // size in bytes).
    void inflate(const Dataset& d, const std::string& variable, const unsigned long long* corner,
                 unsigned char* out, std::size_t size);
    void readPlaneBytes(const std::string& variable, const std::vector<unsigned long long>& leading,
                        unsigned char* out, std::size_t values, std::size_t width);
    std::unique_ptr<File> file_;
    std::map<std::string, std::unique_ptr<Dataset>> datasets_;
    std::vector<unsigned char> packed_, inflated_, tile_;
    unsigned long long fileBytes_ = 0;
};

} // namespace quorlen
