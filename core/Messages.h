// How logic talks to the user without knowing the toolkit: messages, confirmations, file
// choices and progress of long loops. The widgets, the tests and unattended runs each
// provide their own implementation.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorlen {

enum class Answer { Yes, No };

class Messages {
  public:
    virtual ~Messages() = default;
    virtual void warning(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
    virtual void information(const std::string& text) = 0;
    // A Yes/No question. Unattended runs answer with `unattended`, the answer that lets
    // the run finish without a person.
    virtual Answer confirm(const std::string& text, Answer unattended) = 0;
};

// Filters are written as "Fields|*.fld;*.ufld|All files|*.*"; dialogs start in `dir`.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                                const std::string& dir,
                                                const std::string& defaultExt = {}) = 0;
    virtual std::vector<std::string> openFiles(const std::string& title, const std::string& filter,
                                               const std::string& dir) = 0;
    // Asks before overwriting an existing file when askOverwrite is set.
    virtual std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                                const std::string& dir,
                                                const std::string& defaultExt,
                                                const std::string& fileName = {},
                                                bool askOverwrite = true) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& title,
                                                    const std::string& dir) = 0;
};

class Progress {
  public:
    virtual ~Progress() = default;
    // Called once per outer step of a long loop; lets pending events run. Returns false
    // when the user asked to stop.
    virtual bool step() = 0;
    // The hourglass while files are read or written and computations run.
    virtual void busy(bool on) = 0;
};

// Progress that never stops and shows nothing: for unattended runs and tests.
class NoProgress final : public Progress {
  public:
    bool step() override { return true; }
    void busy(bool) override {}
};

// RAII hourglass.
class BusyScope {
  public:
    explicit BusyScope(Progress& p) : p_(p) { p_.busy(true); }
    ~BusyScope() { p_.busy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    Progress& p_;
};

} // namespace quorlen
