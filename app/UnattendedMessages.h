// Messages for runs without a person: every message becomes one line on standard error
// ("warning: <text>", "error: <text>", "information: <text>") and nothing ever waits.
#pragma once

#include "core/Messages.h"

#include <cstdio>

namespace quorlen {

class UnattendedMessages final : public Messages {
  public:
    explicit UnattendedMessages(std::FILE* out = stderr) : out_(out) {}
    void warning(const std::string& text) override { put("warning", text); }
    void error(const std::string& text) override { put("error", text); }
    void information(const std::string& text) override { put("information", text); }
    // Takes the answer that lets the run finish and says so on the stream.
    Answer confirm(const std::string& text, Answer unattended) override;

  private:
    void put(const char* kind, const std::string& text);
    std::FILE* out_;
};

} // namespace quorlen
