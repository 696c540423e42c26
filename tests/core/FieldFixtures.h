// Small field files of every form for the reader tests: the text fixtures live in
// tests/data; the binary model form is built here record by record.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace quorlen::test {

// Records of the binary form: 4-byte little-endian length, payload, the length again.
class BinaryRecords {
  public:
    BinaryRecords& i32(std::int32_t v) { return u32(std::uint32_t(v)); }
    BinaryRecords& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    BinaryRecords& f64(double v) {
        auto b = std::bit_cast<std::uint64_t>(v);
        u32(std::uint32_t(b));
        return u32(std::uint32_t(b >> 32));
    }
    BinaryRecords& name(const std::string& s) {
        std::string n = s;
        n.resize(128, ' ');
        payload_ += n;
        return *this;
    }
    BinaryRecords& floats(std::initializer_list<float> vs) {
        for (float v : vs)
            f32(v);
        return *this;
    }
    // Closes the record being built.
    BinaryRecords& end() {
        std::string len;
        for (int k = 0; k < 4; ++k)
            len += char((payload_.size() >> (8 * k)) & 255);
        bytes_ += len + payload_ + len;
        payload_.clear();
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    BinaryRecords& u32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            payload_ += char((v >> (8 * k)) & 255);
        return *this;
    }
    std::string bytes_, payload_;
};

// The grid of tests/data/model.fld in the binary form: 3 x 2 cells, boundaries 10 and 20,
// wet cells (1,1) 25 m, (2,1) 15 m, (3,2) 5 m, minDel 0.5. With the long header the
// substance is named `substance` and its values follow each layer.
inline std::string binaryFieldFile(bool longHeader, const std::string& substance = "Oxygen") {
    BinaryRecords r;
    r.f64(2005031512.5).i32(1).i32(3).i32(1).i32(2).i32(3).floats({1852, 5512, 1430});
    r.name("  Temperature").name("Salinity  ");
    if (longHeader) r.name("Velocity").name(substance);
    r.end();
    r.floats({10, 20}).end();
    r.i32(1).i32(1).f32(25).end();
    r.i32(2).i32(1).f32(15).end();
    r.i32(3).i32(2).f32(5).end();
    r.i32(4).i32(3).f32(0.5f).end();
    struct Layer {
        float u, v, t, s, vel, sub;
    };
    auto cell = [&](int i, int j, std::initializer_list<float> head,
                    std::initializer_list<Layer> layers) {
        r.i32(i).i32(j).i32(int(layers.size())).floats(head).end();
        for (const Layer& l : layers) {
            r.floats({l.u, l.v, l.t, l.s, l.vel});
            if (longHeader) r.f32(l.sub);
            r.end();
        }
    };
    cell(1, 1, {0.12f, 1013.5f, 15.25f, 270.15f},
         {{0.3f, 0.4f, 10, 7, 0.5f, 6.1f},
          {-0.3f, 0.4f, 9, 7.5f, 0.5f, 6.2f},
          {0, 0, 8, 8, 0, 6.3f}});
    cell(2, 1, {-0.05f, 1012, 14, 90.05f}, {{1, 0, 11, 6, 1, 5.1f}, {0, 1, 10.5f, 6.5f, 1, 5.2f}});
    cell(3, 2, {0.01f, 1011, 13.5f, 180.1f}, {{0, 0, 12, 5, 0, 4}});
    r.i32(99999).i32(99999).i32(0).floats({0, 0, 0, 0}).end();
    return r.bytes();
}

} // namespace quorlen::test
