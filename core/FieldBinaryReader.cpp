// The binary model form of the field file: length-framed little-endian records of a
// header (296 or 552 bytes), boundaries, depths and cells with their layers.
#include "core/FieldReaders.h"
#include "core/FileError.h"
#include "core/GridHeader.h"
#include "core/InputFile.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace quorlen::fieldfile {

namespace {

// 296 = 8 (stamp) + 5 × 4 (integers) + 3 × 4 (floats) + 2 × 128 (names). The long header adds two
// more names, 552 bytes, and each of its layer records carries a sixth value.
constexpr std::uint32_t ShortHeader = 296, LongHeader = 552;
constexpr std::size_t NameLength = 128;

// Buffered little-endian reading; a file that ends inside a record is an error.
class BinaryInput {
  public:
    // The buffer holds 1 << 18 = 262144 bytes.
    explicit BinaryInput(const std::string& path) : path_(path), f_(openRegularFile(path)) {
        buf_.resize(1 << 18);
    }
    // Refills the buffer whenever it is used up. Either all n bytes arrive or fill throws;
    // `offset_` counts the bytes consumed, for the error text.
    void read(void* dst, std::size_t n) {
        auto* out = static_cast<unsigned char*>(dst);
        while (n > 0) {
            if (pos_ == end_) fill();
            std::size_t k = std::min(n, end_ - pos_);
            std::memcpy(out, buf_.data() + pos_, k);
            pos_ += k;
            offset_ += k;
            out += k;
            n -= k;
        }
    }
    std::uint32_t u32() {
        unsigned char b[4];
        read(b, 4);
        // Assembled byte by byte, so the value does not depend on the host's byte order.
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
    }
    std::int32_t i32() { return std::int32_t(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() {
        // The low four bytes come first, as the file's little-endian order puts them.
        std::uint64_t lo = u32(), hi = u32();
        return std::bit_cast<double>(lo | hi << 32);
    }
    std::string name() {
        char b[NameLength];
        read(b, NameLength);
        std::string_view s(b, NameLength);
        // Control bytes, NULs and spaces are trimmed at both ends of the fixed 128 bytes; those
        // inside the name stay.
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        while (!s.empty() && blank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && blank(s.back()))
            s.remove_suffix(1);
        return std::string(s);
    }
    void skip(std::size_t n) {
        unsigned char b[8];
        while (n > 0) {
            std::size_t k = std::min(n, sizeof b);
            read(b, k);
            n -= k;
        }
    }
    // The length before and after a record's payload; only the header's is checked.
    void frame() { skip(4); }

  private:
    void fill() {
        end_ = std::fread(buf_.data(), 1, buf_.size(), f_.get());
        pos_ = 0;
        // fread returning nothing is either a read error or an end of file in the middle of a
        // record.
        if (end_ == 0)
            throw FileError(path_, 0,
                            std::ferror(f_.get()) ? "cannot read the file"
                                                  : "the file ends inside a record (byte " +
                                                        std::to_string(offset_) + ")");
    }
    std::string path_;
    InputFile f_;
    std::vector<unsigned char> buf_;
    std::size_t pos_ = 0, end_ = 0, offset_ = 0;
};

// Values the model wrote as NaN or infinity are missing values here.
float value(float v) {
    return std::isfinite(v) ? v : MissingValue;
}

} // namespace

void readBinary(Model& m, const std::string& path, Messages& msg, Progress& progress) {
    BinaryInput in(path);

    // The header's leading length serves as the check of the file's form.
    std::uint32_t length = in.u32();
    if (length != ShortHeader && length != LongHeader)
        throw FileError(path, 0,
                        "not a field file: its first record is " + std::to_string(length) +
                            " bytes long where a field file has 296 or 552");
    double stamp = in.f64();
    GridHeader g;
    g.iBegin = in.i32();
    g.iEnd = in.i32();
    g.jBegin = in.i32();
    g.jEnd = in.i32();
    g.nLayers = in.i32();
    g.cellSize = in.f32();
    g.latitude = in.f32();
    g.longitude = in.f32();
    std::array<std::string, 4> names;
    names[0] = in.name();
    names[1] = in.name();
    if (length == LongHeader) {
        names[2] = in.name();
        names[3] = in.name();
    }
    // The header's trailing length is skipped without comparing it.
    in.frame();
    checkGrid(g, path, 0);

    setNamesAndKinds(m, names, true, length == LongHeader);
    // The binary header has no offsets: XOffset and YOffset keep their values.
    applyGrid(m, g);
    checkLongitudeSpan(m, path, 0);
    // A stamp that is not finite becomes 0.
    m.TimeStamp = std::isfinite(stamp) ? stamp : 0;
    in.frame();
    // The file holds nLayers − 1 boundaries, for k = 1 .. nLayers − 1.
    for (int k = 1; k < m.nLayers; ++k) {
        float b = in.f32();
        if (!std::isfinite(b))
            throw FileError(path, 0, "layer boundary " + std::to_string(k) + " is not a number");
        m.LayerDepth[std::size_t(k)] = b;
    }
    in.frame();
    // The last boundary is not in the file; it is set to 999999.9.
    m.LayerDepth[std::size_t(m.nLayers)] = 999999.9f;

    m.allocateDepth();
    // Depth records of i, j and depth run until one with i beyond iEnd. That record's depth is
    // passed to takeMinDel when it is finite and below 99. Records of unused cells are read and
    // dropped, and a non-finite depth becomes 0.
    for (;;) {
        in.frame();
        std::int32_t i = in.i32(), j = in.i32();
        float d = in.f32();
        in.frame();
        if (i > m.iEnd) {
            if (d < 99 && std::isfinite(d)) takeMinDel(m, d, path, msg);
            break;
        }
        if (m.usedCell(i, j)) m.Depth(i, j) = std::isfinite(d) ? d : 0.0f;
    }
    // All depths are in place before this call and before any cell record is read.
    m.setupRegion();

    const bool substance = length == LongHeader;
    for (;;) {
        // The loop counts one progress step per cell record.
        progress.step();
        in.frame();
        std::int32_t i = in.i32(), j = in.i32(), n = in.i32();
        float level = in.f32(), pressure = in.f32(), airTemperature = in.f32(), wind = in.f32();
        in.frame();
        if (i > m.iEnd) break;
        bool inside = m.usedCell(i, j);
        // Cells outside the used area get c = 0, so each of their layer records is read and
        // dropped.
        int c = inside ? m.LayerCount(i, j) : 0;
        if (inside) {
            m.Level(i, j) = value(level);
            m.AirPressure(i, j) = value(pressure);
            m.AirTemperature(i, j) = value(airTemperature);
            m.Wind(i, j) = value(wind);
        }
        // All n layer records are read whatever c is, to keep the reading in step with the file.
        // With n = 5 and c = 3, layers 4 and 5 are read and skipped.
        for (std::int32_t k = 1; k <= n; ++k) {
            in.frame();
            float u = in.f32(), v = in.f32(), t = in.f32(), s = in.f32(), vel = in.f32();
            float sub = substance ? in.f32() : 0.0f;
            in.frame();
            if (k > c) continue; // layers the cell does not have
            m.UVel(i, j, k) = value(u);
            m.VVel(i, j, k) = value(v);
            m.Temperature(i, j, k) = value(t);
            m.Salinity(i, j, k) = value(s);
            m.Velocity(i, j, k) = value(vel);
            if (substance) m.Substance(i, j, k) = value(sub);
        }
    }
}

} // namespace quorlen::fieldfile
