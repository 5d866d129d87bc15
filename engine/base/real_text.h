// Doubles to and from text, the same bytes with every standard library: the
// shortest text that reads back to the same double (the journal's numbers) and
// a strict reader of a JSON number's characters. Where the library has the
// floating-point <charconv> they are its functions; elsewhere (the browser
// build's library lacks them) printf and strtod in the "C" form do the same.
#pragma once

#include <string>

namespace engine {

// The shortest text of `value` that reads back exactly: plain or exponent
// form, whichever is shorter (plain on a tie), as std::to_chars writes it.
// `value` must be finite.
std::string shortestRealText(double value);
// Reads [first, last) whole as a number; false when it is not one, or when it
// overflows or underflows to zero.
bool readReal(const char* first, const char* last, double& out);

// The printf and strtod forms, used where the library lacks <charconv>'s;
// compiled everywhere so the tests hold them to the library's results.
std::string shortestRealTextPortable(double value);
bool readRealPortable(const char* first, const char* last, double& out);

}  // namespace engine
