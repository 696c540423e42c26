// Damaged files of every kind fed to the readers: each truncation and many single-byte
// corruptions of small valid files. None may crash or hang; a load either succeeds with a
// usable model or fails with FileError and a released model.
#include "core/FieldFile.h"
#include "core/FileError.h"
#include "core/RegionFile.h"
#include "tests/core/FieldFixtures.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quorlen;

namespace {

using Load = std::function<void(Workspace&, const std::string&, Messages&)>;

// Touches every stored value the way drawings do, so that a memory checker sees any
// index the reader got wrong.
double touchModel(const Model& m) {
    double sum = 0;
    for (int f = FirstField; f <= LastField; ++f)
        for (int i = m.iBegin; i <= m.iEnd; ++i)
            for (int j = m.jBegin; j <= m.jEnd; ++j)
                for (int k = 0; k <= m.LayerCount(i, j) + 1; ++k)
                    if (auto v = m.cellValue(f, i, j, k)) sum += *v;
    return sum;
}

// Returns how many of the variants loaded.
int feed(const std::string& name, const std::string& original, const Load& load,
         const std::vector<std::string>& variants) {
    test::TempDir dir;
    int loaded = 0, n = 0;
    for (const std::string& content : variants) {
        // A new file each time: rewriting one file in place makes the file system flush.
        std::string path = dir.file(std::to_string(n++) + name);
        test::writeFile(path, content);
        Workspace ws;
        test::ScriptedMessages msg;
        try {
            load(ws, path, msg);
            EXPECT_TRUE(ws.model.RegionLoaded);
            touchModel(ws.model);
            ++loaded;
        } catch (const FileError& e) {
            EXPECT_FALSE(ws.model.RegionLoaded) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": unexpected " << e.what() << " for a file of "
                          << content.size() << " bytes (original " << original.size() << ")";
        }
        std::filesystem::remove(path);
    }
    return loaded;
}

std::vector<std::string> truncations(const std::string& s) {
    std::vector<std::string> v;
    for (std::size_t n = 0; n < s.size(); ++n)
        v.push_back(s.substr(0, n));
    return v;
}

std::vector<std::string> corruptions(const std::string& s, const std::string& bytes) {
    std::vector<std::string> v;
    for (std::size_t p = 0; p < s.size(); ++p)
        for (char b : bytes) {
            if (s[p] == b) continue;
            std::string c = s;
            c[p] = b;
            v.push_back(std::move(c));
        }
    return v;
}

const std::string textBytes = std::string("09 \n\r\t-.e'x") + '\0' + char(0xFF);
const std::string binaryBytes = std::string("\x00\x01\x7F\x80\xFF\x40", 6);

void fieldLoad(Workspace& ws, const std::string& path, Messages& msg) {
    NoProgress p;
    readFields(ws, path, msg, p);
}

} // namespace

TEST(ReaderRobustness, DamagedRegionFiles) {
    std::string tiny = test::readFile(test::bundledData("tiny.rgn"));
    feed("r.rgn", tiny, loadRegion, truncations(tiny));
    int loaded = feed("r.rgn", tiny, loadRegion, corruptions(tiny, textBytes));
    EXPECT_GT(loaded, 0);
}

TEST(ReaderRobustness, DamagedTextFieldFiles) {
    for (const char* fixture : {"small.fld", "model.fld"}) {
        SCOPED_TRACE(fixture);
        std::string text = test::readFile(test::testData(fixture));
        feed("f.fld", text, fieldLoad, truncations(text));
        int loaded = feed("f.fld", text, fieldLoad, corruptions(text, textBytes));
        EXPECT_GT(loaded, 0);
    }
}

TEST(ReaderRobustness, DamagedBinaryFieldFiles) {
    for (bool longHeader : {false, true}) {
        SCOPED_TRACE(longHeader ? "552" : "296");
        std::string bytes = test::binaryFieldFile(longHeader);
        EXPECT_EQ(feed("f.ufld", bytes, fieldLoad, truncations(bytes)), 0);
        int loaded = feed("f.ufld", bytes, fieldLoad, corruptions(bytes, binaryBytes));
        EXPECT_GT(loaded, 0);
    }
}
