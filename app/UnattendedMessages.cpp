// Unattended messages on standard error.
#include "app/UnattendedMessages.h"

namespace quorlen {

void UnattendedMessages::put(const char* kind, const std::string& text) {
    // Each message is one line, flushed at once so it reaches the stream even if the run ends
    // abruptly.
    std::string line = std::string(kind) + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

Answer UnattendedMessages::confirm(const std::string& text, Answer unattended) {
    // Logs the preset answer, as in "confirm: <text> -> No", and returns it unchanged, so nothing
    // waits.
    put("confirm", text + (unattended == Answer::Yes ? " -> Yes" : " -> No"));
    return unattended;
}

} // namespace quorlen
