#include "engine/base/real_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

std::string shortestRealTextPortable(double value) {
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    // The fewest significant digits that read back to the same double.
    char sci[40];
    int precision = 1;
    for (; precision <= 17; ++precision) {
        std::snprintf(sci, sizeof sci, "%.*e", precision - 1, value);
        if (std::strtod(sci, nullptr) == value) break;
    }
    // sci is "[-]d[.ddd]e±XX": split it into sign, digits and exponent.
    const char* p = sci;
    std::string sign;
    if (*p == '-') sign = "-", ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') digits.push_back(*p);
    const int exponent = std::atoi(p + 1);  // p stays at the "e"
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = int(digits.size());

    std::string plain;
    if (exponent >= n - 1) {
        // An integer: the library writes all its digits exactly, not the
        // shortest ones padded with zeros (the same length either way).
        char whole[320];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
        plain = whole;
    } else if (exponent >= 0) {
        plain = digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    } else {
        plain = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    scientific += p;  // printf's exponent: "e", its sign and at least two digits
    return sign + (scientific.size() < plain.size() ? scientific : plain);
}

bool readRealPortable(const char* first, const char* last, double& out) {
    if (first == last) return false;
    std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    // strtod flags small results that keep a value (subnormals) as well; only
    // a result lost to infinity or zero is out of range.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return false;
    out = v;
    return true;
}

#if defined(__cpp_lib_to_chars)
std::string shortestRealText(double value) {
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}

bool readReal(const char* first, const char* last, double& out) {
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last) return false;
    out = v;
    return true;
}
#else
std::string shortestRealText(double value) {
    return shortestRealTextPortable(value);
}

bool readReal(const char* first, const char* last, double& out) {
    return readRealPortable(first, last, out);
}
#endif

}  // namespace engine
