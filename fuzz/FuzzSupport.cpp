// Helpers of the fuzz targets: one scratch folder per fuzzing process (in memory when the
// system offers it), and field files read from the input.
#include "fuzz/FuzzSupport.h"

#include "core/FieldFile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <unistd.h>

namespace quorlen::fuzz {

namespace {

struct Scratch {
    Scratch() {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        dir = base / ("quorlen-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

} // namespace

std::string inputFile(const std::uint8_t* data, std::size_t size, const std::string& ext) {
    static Scratch scratch; // the harness's own, not the program's
    std::string path = (scratch.dir / ("input" + ext)).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

void readFieldFile(const std::uint8_t* data, std::size_t size, const std::string& ext) {
    Workspace ws;
    SilentMessages msg;
    NoProgress progress;
    try {
        readFields(ws, inputFile(data, size, ext), msg, progress);
    } catch (const std::exception&) {
    }
}

} // namespace quorlen::fuzz
