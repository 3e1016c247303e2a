#pragma once
// Numbers as the library's status texts show them.

#include <string>

namespace vorlix {

// A number in general format as the library's texts show it: the value rounded to `precision`
// significant digits, trailing zeros dropped, fixed notation while the decimal exponent lies in
// -5 .. precision-1 and otherwise d.dddE<exponent> ("1E20", "1.5E-7"); `separator` is the
// decimal separator. NaN and infinities give "NAN", "INF" and "-INF".
std::string GeneralNumberText(double value, int precision, char separator);

// How SingleText lays out the digits of a single-precision value.
enum class SingleFormat {
  // GeneralNumberText's layout with 15 digits at most ("12.3", "1E20", "NAN").
  kGeneral,
  // The shortest of the plain and the scientific C++ texts ("12.3", "1e+20", "nan").
  kShortest,
};

// A single-precision value with the fewest digits that read back as the same single (12.3f gives
// "12.3", not the 15 digits of its double), `separator` as the decimal separator.
std::string SingleText(float value, char separator, SingleFormat format = SingleFormat::kGeneral);

}  // namespace vorlix
