// Number notation and parsing.
#include "core/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <iterator>

namespace quorlen {

double roundHalfEven(double x) {
    return std::nearbyint(x); // the default rounding mode goes to the nearest even
}

namespace {

// Fixed-width columns only separate numbers while each value fits its width: a depth of
// 12195 m in a 7:2 column, or a longitude of -170.1234 in a 9:4 one, would otherwise run into
// the number before it and the file could not be read back. Such a value is pushed one blank
// further; a value that fits is written exactly as before.
bool endsInNumber(const std::string& out) {
    return !out.empty() && ((out.back() >= '0' && out.back() <= '9') || out.back() == '.');
}

void keepApart(std::string& out, std::size_t start, bool afterNumber) {
    if (afterNumber && start < out.size() && out[start] != ' ') out.insert(start, 1, ' ');
}

} // namespace

void appendWD(std::string& out, double v, int w, int d) {
    const bool afterNumber = endsInNumber(out);
    std::size_t start = out.size();
    fmt::format_to(std::back_inserter(out), "{:>{}.{}f}", v, w, d);
    // A value that rounds to zero is written without a sign ("0.00", not "-0.00").
    std::size_t minus = out.find('-', start);
    if (minus != std::string::npos && out.find_first_not_of("0.", minus + 1) == std::string::npos) {
        out.erase(minus, 1);
        if (int(out.size() - start) < w) out.insert(start, 1, ' ');
    }
    keepApart(out, start, afterNumber);
}

void appendW(std::string& out, long long v, int w) {
    const bool afterNumber = endsInNumber(out);
    std::size_t start = out.size();
    fmt::format_to(std::back_inserter(out), "{:>{}}", v, w);
    keepApart(out, start, afterNumber);
}

std::string fmtWD(double v, int w, int d) {
    std::string s;
    appendWD(s, v, w, d);
    return s;
}

std::string fmtW(long long v, int w) {
    return fmt::format("{:>{}}", v, w);
}

std::string fmtZeros(double v, int intDigits, int d) {
    std::string s = fmt::format("{:.{}f}", std::fabs(v), d);
    std::size_t intLen = s.find('.');
    if (intLen == std::string::npos) intLen = s.size();
    if (int(intLen) < intDigits) s.insert(0, std::size_t(intDigits) - intLen, '0');
    if (v < 0 && s.find_first_not_of("0.") != std::string::npos) s.insert(0, 1, '-');
    return s;
}

namespace {

// Decimal digits and exponent of |v| rounded to p significant digits: v ~ 0.d1d2..dp * 10^e.
struct Decimal {
    bool negative = false;
    std::string digits; // exactly p digits, first non-zero unless v == 0
    int exponent = 0;   // position of the decimal point relative to the digits
};

Decimal toDecimal(double v, int p) {
    Decimal r;
    r.negative = std::signbit(v) && v != 0;
    if (v == 0) {
        r.digits.assign(std::size_t(p), '0');
        r.exponent = 1;
        return r;
    }
    std::string s = fmt::format("{:.{}e}", std::fabs(v), p - 1); // d.ddde+XX
    auto e = s.find('e');
    r.digits = s.substr(0, 1) + (p > 1 ? s.substr(2, e - 2) : std::string());
    r.exponent = std::atoi(s.c_str() + e + 1) + 1;
    return r;
}

std::string exponentText(int e, int minDigits, bool plusSign) {
    std::string s = fmt::format("{}", std::abs(e));
    if (int(s.size()) < minDigits) s.insert(0, std::size_t(minDigits) - s.size(), '0');
    if (e < 0) return "E-" + s;
    return (plusSign ? "E+" : "E") + s;
}

std::string trimZeros(std::string digits) {
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return digits;
}

std::string generalExponent(const Decimal& d, int expDigits) {
    std::string m = trimZeros(d.digits);
    std::string s = d.negative ? "-" : "";
    s += m.substr(0, 1);
    if (m.size() > 1) s += "." + m.substr(1);
    return s + exponentText(d.exponent - 1, expDigits, false);
}

} // namespace

std::string fmtFixedSig(double v, int p, int d) {
    Decimal dec = toDecimal(v, p);
    if (v != 0 && dec.exponent > p) return generalExponent(dec, d);
    double rounded = std::strtod((std::string(dec.negative ? "-" : "") + "0." + dec.digits + "e" +
                                  std::to_string(dec.exponent))
                                     .c_str(),
                                 nullptr);
    return fmtWD(rounded, 0, d);
}

std::string fmtGeneral(double v, int p, int expDigits) {
    if (v == 0) return "0";
    Decimal dec = toDecimal(v, p);
    if (dec.exponent > p || dec.exponent < -3) return generalExponent(dec, expDigits);
    std::string m = trimZeros(dec.digits);
    std::string s = dec.negative ? "-" : "";
    if (dec.exponent <= 0) {
        s += "0." + std::string(std::size_t(-dec.exponent), '0') + m;
    } else if (int(m.size()) <= dec.exponent) {
        s += m + std::string(std::size_t(dec.exponent) - m.size(), '0');
    } else {
        s += m.substr(0, std::size_t(dec.exponent)) + "." + m.substr(std::size_t(dec.exponent));
    }
    return s;
}

std::string fmtExponent(double v, int p, int expDigits) {
    Decimal dec = toDecimal(v, p);
    std::string s = dec.negative ? "-" : "";
    s += dec.digits.substr(0, 1);
    if (p > 1) s += "." + dec.digits.substr(1);
    return s + exponentText(v == 0 ? 0 : dec.exponent - 1, expDigits, true);
}

namespace {
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}
} // namespace

void appendShortest(std::string& out, double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc() ? end : buf);
}

std::optional<long long> parseInt(std::string_view s) {
    s = trimBlanks(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parseReal(std::string_view s) {
    s = trimBlanks(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    // from_chars also takes "inf" and "nan", which are not numbers in our files
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

} // namespace quorlen
