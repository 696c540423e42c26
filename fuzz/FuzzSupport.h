// Helpers of the fuzz targets: the input as a file for the readers that take a path, field
// files read from it, and messages that go nowhere.
#pragma once

#include "core/Messages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorlen::fuzz {

class SilentMessages final : public Messages {
  public:
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
    void information(const std::string&) override {}
    Answer confirm(const std::string&, Answer unattended) override { return unattended; }
};

// Writes the input to "input<ext>" in a folder of this process (removed at exit) and
// returns its path.
std::string inputFile(const std::uint8_t* data, std::size_t size, const std::string& ext);

// Reads the input as a field file of the form `ext` names into a fresh workspace; the
// errors the reader reports are what it should do.
void readFieldFile(const std::uint8_t* data, std::size_t size, const std::string& ext);

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace quorlen::fuzz
