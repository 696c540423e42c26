// Follows the classic header (magic, record count, dimensions, global attributes, variables
// with their sizes and offsets) as far as needed to find where the data ends.
#include "core/NetCdfClassicExtent.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace quorlen::netcdf {

namespace {

// Counts beyond this are no sound header's: the walk gives up rather than loop on them.
constexpr std::uint64_t MaxCount = 1u << 24;

class Header {
  public:
    explicit Header(const std::string& path) : in_(path, std::ios::binary) {}

    bool ok() const { return ok_ && bool(in_); }
    void fail() { ok_ = false; }

    std::uint64_t number(int bytes) {
        unsigned char b[8] = {};
        in_.read(reinterpret_cast<char*>(b), bytes);
        if (in_.gcount() != bytes) ok_ = false;
        std::uint64_t v = 0;
        for (int k = 0; k < bytes; ++k)
            v = v << 8 | b[k];
        return v;
    }
    void skip(std::uint64_t bytes) {
        if (!ok()) return;
        in_.seekg(std::streamoff(bytes), std::ios::cur);
    }
    void name(int sizeBytes) { skip(padded(number(sizeBytes))); }
    static std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }

  private:
    std::ifstream in_;
    bool ok_ = true;
};

int typeSize(std::uint64_t type) {
    switch (type) {
    case 1: // byte
    case 2: // char
    case 7: // unsigned byte
        return 1;
    case 3: // short
    case 8: // unsigned short
        return 2;
    case 4: // int
    case 5: // float
    case 9: // unsigned int
        return 4;
    case 6:  // double
    case 10: // 64-bit integer
    case 11: // unsigned 64-bit integer
        return 8;
    default:
        return 0;
    }
}

} // namespace

std::optional<std::uint64_t> classicDataEnd(const std::string& path) {
    Header h(path);
    const std::uint64_t magic = h.number(4);
    const std::uint64_t version = magic & 0xff;
    if (!h.ok() || magic >> 8 != 0x434446 || (version != 1 && version != 2 && version != 5))
        return std::nullopt;
    const int sizeBytes = version == 5 ? 8 : 4, beginBytes = version == 1 ? 4 : 8;
    const std::uint64_t records = h.number(sizeBytes);
    if (records == (version == 5 ? ~std::uint64_t(0) : 0xffffffffu)) return std::nullopt;

    auto count = [&](std::uint64_t wantTag) {
        const std::uint64_t tag = h.number(4), n = h.number(sizeBytes);
        if ((tag != wantTag && tag != 0) || (tag == 0 && n != 0) || n > MaxCount) h.fail();
        return h.ok() ? n : 0;
    };
    auto attributes = [&] {
        for (std::uint64_t a = 0, n = count(0x0c); a < n && h.ok(); ++a) {
            h.name(sizeBytes);
            const int size = typeSize(h.number(4));
            if (size == 0) h.fail();
            h.skip(Header::padded(h.number(sizeBytes) * std::uint64_t(size)));
        }
    };

    std::vector<std::uint64_t> lengths;
    for (std::uint64_t d = 0, n = count(0x0a); d < n && h.ok(); ++d) {
        h.name(sizeBytes);
        lengths.push_back(h.number(sizeBytes));
    }
    attributes();
    std::uint64_t end = 0, recordSize = 0, recordBegin = ~std::uint64_t(0);
    for (std::uint64_t v = 0, n = count(0x0b); v < n && h.ok(); ++v) {
        h.name(sizeBytes);
        const std::uint64_t dims = h.number(sizeBytes);
        if (dims > 1024) h.fail();
        bool record = false;
        for (std::uint64_t k = 0; k < dims && h.ok(); ++k) {
            const std::uint64_t id = h.number(sizeBytes);
            if (id >= lengths.size()) h.fail();
            if (k == 0 && id < lengths.size() && lengths[id] == 0) record = true;
        }
        attributes();
        h.number(4); // type
        const std::uint64_t size = h.number(sizeBytes), begin = h.number(beginBytes);
        // A variable of 4 GiB or more has no true size in a CDF-1/2 header.
        if (version != 5 && size == 0xffffffffu) return std::nullopt;
        if (record) {
            recordSize += size;
            recordBegin = std::min(recordBegin, begin);
        } else {
            end = std::max(end, begin + size);
        }
    }
    if (!h.ok()) return std::nullopt;
    if (recordSize > 0 && records > 0) end = std::max(end, recordBegin + records * recordSize);
    return end;
}

} // namespace quorlen::netcdf
