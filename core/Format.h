// Number notation and parsing used by every file, dialog and message of the program.
// The decimal separator is always "." whatever the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlen {

// Rounding to an integer with halves going to the even neighbour.
double roundHalfEven(double x);

// n:w:d — fixed notation with d decimals, right-aligned in at least w characters.
std::string fmtWD(double v, int w, int d);
// n:w — an integer right-aligned in at least w characters.
std::string fmtW(long long v, int w);
// The same, appended to `out` (for writers of large files). A value too wide for its column
// is kept one blank apart from a number that `out` ends with, so columns always read back.
void appendWD(std::string& out, double v, int w, int d);
void appendW(std::string& out, long long v, int w);
// The shortest text that reads back to exactly v ("14.717", "1e-05"), for exchange files
// whose numbers must survive a round trip.
void appendShortest(std::string& out, double v);
// A pattern of zeros: at least `intDigits` integer digits (leading zeros) and d decimals;
// a negative value carries its minus sign ("00.00" gives "05.50" and "-30.00").
std::string fmtZeros(double v, int intDigits, int d);

// Fixed notation with d decimals after rounding to p significant digits; when the integer
// part has more digits than p the general exponent form is used ("2.5E02" for 250, p 2, d 2).
std::string fmtFixedSig(double v, int p, int d);
// General format with up to p significant digits: fixed when the exponent fits, otherwise
// "1.5E-05"-style with at least expDigits exponent digits; trailing zeros removed.
std::string fmtGeneral(double v, int p, int expDigits = 0);
// Scientific notation with p significant digits and a signed exponent of at least expDigits
// digits ("1.2500000000000E+01" for 12.5, p 14, expDigits 2).
std::string fmtExponent(double v, int p, int expDigits);

// Strict parsing of a whole text (surrounding blanks allowed): decimal integers with an
// optional sign; reals with "." and an optional exponent.
std::optional<long long> parseInt(std::string_view s);
std::optional<double> parseReal(std::string_view s);

} // namespace quorlen
