// What every converter of outside text files into station files must hold to: a damaged
// file is refused naming the place and leaves an earlier station file as it was, and a file
// cut anywhere gives exactly its whole lines or nothing.
#pragma once

#include "core/FileError.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorlen::test {

// `convert(textPath, dbPath)` must throw a FileError whose text holds the path and `error`,
// and leave nothing but the text and the earlier station file.
template <class Convert>
void expectRefused(const std::string& text, const std::string& error, Convert&& convert) {
    SCOPED_TRACE(error);
    TempDir dir;
    const std::string txt = dir.file("bad.txt"), db = dir.file("bad.sqlite");
    writeFile(txt, text);
    writeFile(db, "the earlier file");
    try {
        convert(txt, db);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(txt + ", " + error), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(db), "the earlier file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// Every cut of `good` after its first `heads` lines (comments and titles) is refused or gives
// the rows (`rows(dbPath)`) of exactly the whole lines before the cut; a cut at a line end is
// read. Returns how many cuts were read.
template <class Convert, class Rows>
int expectCutsGiveWholeLines(const std::string& good, int heads, Convert&& convert, Rows&& rows) {
    TempDir dir;
    const std::string txt = dir.file("cut.txt"), db = dir.file("cut.sqlite");
    std::vector<std::vector<std::string>> whole(std::size_t(heads) + 1); // by lines read
    std::size_t from = 0;
    forEachCut(good + " ", 0, [&](const std::string& text, int lines) {
        if (lines == heads && from == 0) from = text.size();
        if (text.empty() || text.back() != '\n' || lines <= heads) return;
        writeFile(txt, text);
        convert(txt, db);
        whole.push_back(rows(db));
    });
    int read = 0;
    forEachCut(good, from, [&](const std::string& text, int lines) {
        SCOPED_TRACE(text.size());
        writeFile(txt, text);
        try {
            convert(txt, db);
        } catch (const FileError&) {
            EXPECT_FALSE(text.back() == '\n' && lines > heads) << "whole lines refused";
            return;
        }
        ++read;
        EXPECT_EQ(rows(db), whole.at(std::size_t(lines)));
    });
    return read;
}

} // namespace quorlen::test
