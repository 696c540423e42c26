// Helpers shared by the tests: a private temporary folder, file access, and scripted
// seams that record messages and answer questions and file dialogs from queues.
#pragma once

#include "core/Messages.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace quorlen::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// A fresh folder standing in for the program's own, with a stand-in executable path in it.
// Start-up moves the current directory there; it is restored at the end.
class ProgramFolder {
  public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    std::string file(const std::string& name) const { return dir.file(name); }

    const std::filesystem::path startDir;
    TempDir dir;
    const std::string exe;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// Path of a file in tests/data or in the repository's data/ folder.
std::string testData(const std::string& name);
std::string bundledData(const std::string& name);

// A text cut short after each of its bytes from `from` on: `check(prefix, lines)` is called
// with the number of line ends in the prefix, for readers that must refuse a cut file or
// take exactly its whole lines.
template <class Check> void forEachCut(const std::string& text, std::size_t from, Check&& check) {
    for (std::size_t n = from; n < text.size(); ++n) {
        const std::string prefix = text.substr(0, n);
        check(prefix, int(std::count(prefix.begin(), prefix.end(), '\n')));
    }
}

struct Recorded {
    std::string kind; // "warning", "error", "information", "confirm"
    std::string text;
};

class ScriptedMessages final : public Messages {
  public:
    void warning(const std::string& text) override { log.push_back({"warning", text}); }
    void error(const std::string& text) override { log.push_back({"error", text}); }
    void information(const std::string& text) override { log.push_back({"information", text}); }
    // Takes the next queued answer, or `unattended` when the queue is empty.
    Answer confirm(const std::string& text, Answer unattended) override;

    bool has(const std::string& kind, const std::string& text) const;
    std::vector<Recorded> log;
    std::deque<Answer> answers;
};

class ScriptedFileDialogs final : public FileDialogs {
  public:
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& dir,
                                        const std::string& defaultExt) override;
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter,
                                       const std::string& dir) override;
    std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                        const std::string& dir, const std::string& defaultExt,
                                        const std::string& fileName, bool askOverwrite) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& dir) override;

    // Each dialog takes the next queued choice; an empty string stands for Cancel.
    std::deque<std::string> choices;
    std::deque<std::vector<std::string>> manyChoices;
    struct Call {
        std::string title, filter, dir, defaultExt;
    };
    std::vector<Call> calls;

  private:
    std::optional<std::string> next(Call c);
};

} // namespace quorlen::test
