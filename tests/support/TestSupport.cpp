// Test helpers.
#include "tests/support/TestSupport.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quorlen::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // Each attempt tries a random name, and create_directory returns false if that name already
    // exists, so an existing folder is never reused; after 100 failed attempts construction
    // throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto p = base / ("quorlen-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner permissions are added back first, so a test that made the folder read-only does not
    // stop its removal.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // Errors are kept in ec rather than thrown, so the destructor cannot throw.
    std::filesystem::remove_all(path_, ec);
}

ProgramFolder::ProgramFolder()
    : startDir(std::filesystem::current_path()), exe(dir.file("quorlen")) {
    writeFile(exe, "");
}

ProgramFolder::~ProgramFolder() {
    std::error_code ec;
    // Restores the directory that was current at construction, and ignores any error.
    std::filesystem::current_path(startDir, ec);
}

std::string readFile(const std::string& path) {
    // Binary mode keeps line ends as they are stored, so tests can compare CR and LF bytes
    // exactly.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
    // The stream is checked only after writing, so a failure to open or to write both throw.
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string testData(const std::string& name) {
    return std::string(QUORLEN_TEST_DATA) + "/" + name;
}
std::string bundledData(const std::string& name) {
    return std::string(QUORLEN_DATA) + "/" + name;
}

Answer ScriptedMessages::confirm(const std::string& text, Answer unattended) {
    // Every question is logged, even when no answer is queued.
    log.push_back({"confirm", text});
    if (answers.empty()) return unattended;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

bool ScriptedMessages::has(const std::string& kind, const std::string& text) const {
    for (const auto& r : log)
        if (r.kind == kind && r.text == text) return true;
    return false;
}

std::optional<std::string> ScriptedFileDialogs::next(Call c) {
    // The call is recorded before the choice is taken, so tests can check titles and folders even
    // for a cancelled dialog.
    calls.push_back(std::move(c));
    if (choices.empty()) return std::nullopt;
    std::string s = choices.front();
    choices.pop_front();
    // An empty queued choice is returned as nullopt, the same result as an empty queue.
    if (s.empty()) return std::nullopt;
    return s;
}

std::optional<std::string> ScriptedFileDialogs::openFile(const std::string& title,
                                                         const std::string& filter,
                                                         const std::string& dir,
                                                         const std::string& defaultExt) {
    return next({title, filter, dir, defaultExt});
}

std::vector<std::string> ScriptedFileDialogs::openFiles(const std::string& title,
                                                        const std::string& filter,
                                                        const std::string& dir) {
    // Multi-file dialogs draw from their own queue and return an empty list when it runs out.
    calls.push_back({title, filter, dir, {}});
    if (manyChoices.empty()) return {};
    auto v = manyChoices.front();
    manyChoices.pop_front();
    return v;
}

std::optional<std::string> ScriptedFileDialogs::saveFile(const std::string& title,
                                                         const std::string& filter,
                                                         const std::string& dir,
                                                         const std::string& defaultExt,
                                                         const std::string&, bool) {
    return next({title, filter, dir, defaultExt});
}

std::optional<std::string> ScriptedFileDialogs::chooseFolder(const std::string& title,
                                                             const std::string& dir) {
    return next({title, {}, dir, {}});
}

} // namespace quorlen::test
