// Argument reading for script commands.
#include "app/ScriptLine.h"

#include "core/Format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace quorlen {

ScriptLine::ScriptLine(std::vector<std::string> tokens, std::string scriptPath, int lineNumber,
                       std::string baseDir)
    : tokens_(std::move(tokens)), script_(std::move(scriptPath)), baseDir_(std::move(baseDir)),
      line_(lineNumber) {
    // A line with no tokens leaves command_ empty.
    if (!tokens_.empty()) {
        command_ = tokens_[0];
        // Lower-casing the command word lets "ZOOM" and "zoom" find the same table entry, whose
        // names are stored in lower case.
        std::transform(command_.begin(), command_.end(), command_.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
    }
}

void ScriptLine::fail(const std::string& what) const {
    throw ScriptError(script_, line_, what);
}

const std::string& ScriptLine::text(int n) const {
    // Arguments count from 1 because tokens_[0] is the command word; for "zoom 1 2", argCount() is
    // 2 and text(3) fails with "needs argument 3, the line has 2".
    if (n < 1 || n > argCount())
        fail("\"" + command_ + "\" needs argument " + fmtW(n, 0) + ", the line has " +
             fmtW(argCount(), 0));
    return tokens_[std::size_t(n)];
}

double ScriptLine::real(int n) const {
    const std::string& t = text(n);
    auto v = parseReal(t);
    if (!v)
        fail("argument " + fmtW(n, 0) + " of \"" + command_ + "\": '" + t +
             "' is not a valid floating point value");
    return *v;
}

long long ScriptLine::integer(int n) const {
    const std::string& t = text(n);
    auto v = parseInt(t);
    if (!v)
        fail("argument " + fmtW(n, 0) + " of \"" + command_ + "\": '" + t +
             "' is not a valid integer value");
    return *v;
}

bool ScriptLine::boolean(int n) const {
    // "1" and "7" give true, while "0" and "-1" give false; a non-integer such as "yes" fails
    // through integer().
    return integer(n) > 0;
}

std::chrono::year_month_day ScriptLine::date(int n) const {
    const std::string& t = text(n);
    auto d = parseScriptDate(t);
    if (!d)
        fail("argument " + fmtW(n, 0) + " of \"" + command_ + "\": '" + t +
             "' is not a valid date");
    return *d;
}

std::string ScriptLine::path(int n) const {
    std::filesystem::path p(text(n));
    // For a base folder "/data/run", "../x.png" becomes "/data/x.png" after lexical normalisation,
    // which does not touch the file system; an empty path and an absolute path are returned as
    // given.
    if (p.empty() || p.is_absolute()) return p.string();
    return (std::filesystem::path(baseDir_) / p).lexically_normal().string();
}

std::optional<std::chrono::year_month_day> parseScriptDate(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    // Only the first two dashes split the text, so a third dash ends up in the day part and fails
    // the digit check; a leading dash leaves an empty year, which is rejected.
    auto dash1 = s.find('-');
    if (dash1 == std::string_view::npos) return std::nullopt;
    auto dash2 = s.find('-', dash1 + 1);
    if (dash2 == std::string_view::npos) return std::nullopt;
    // The year must have exactly four digits and the month and day one or two, so signs and longer
    // numbers never reach parseInt.
    auto digits = [](std::string_view p, std::size_t lo, std::size_t hi) -> std::optional<int> {
        if (p.size() < lo || p.size() > hi) return std::nullopt;
        for (char c : p)
            if (c < '0' || c > '9') return std::nullopt;
        return int(*parseInt(p));
    };
    auto y = digits(s.substr(0, dash1), 4, 4);
    auto m = digits(s.substr(dash1 + 1, dash2 - dash1 - 1), 1, 2);
    auto d = digits(s.substr(dash2 + 1), 1, 2);
    if (!y || !m || !d) return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(unsigned(*m)),
                                    std::chrono::day(unsigned(*d))};
    // Fields that parse but do not form a real date are rejected, for example "2021-02-30" or
    // month 13.
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

} // namespace quorlen
