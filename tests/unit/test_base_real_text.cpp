// The portable double conversions (the browser build's) give the bytes the
// standard library's <charconv> gives on the desktop: a table of edge values
// everywhere, and random doubles against the library where it has them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "engine/base/real_text.h"

namespace {

// Real numbers are checked in both directions, to text and back, and in each the portable routine
// is held against the default one or the library. Writing is compared as exact text, first with
// fixed expectations and then with generated values. Reading is compared by acceptance and by the
// resulting bits. The generated comparison is built only where the library offers floating-point
// to_chars.
TEST(RealText, EdgeValuesReadAsTheLibraryWritesThem) {
    struct Case {
        double value;
        // The fixed form is expected unless the exponent form is shorter: 0.001 ties with 1e-03 at
        // five characters and stays fixed, while 0.0001 has six against five and becomes 1e-04.
        // Large whole numbers in fixed form show the double's exact value, so 144115188075855877
        // ends in 872.
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {100.0, "100"},
        {1e15, "1e+15"},
        {1e16, "1e+16"},
        {1e21, "1e+21"},
        {1e22, "1e+22"},
        {123456789012345680.0, "123456789012345680"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {1e-5, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {33.3333, "33.3333"},
        {0.6666, "0.6666"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"},
        {0.3, "0.3"},
        {1e23, "1e+23"},
        {4.35, "4.35"},
        {144115188075855877.0, "144115188075855872"},
        {8.41e21, "8.41e+21"},
        {469.5, "469.5"},
        {1.0 / 30, "0.03333333333333333"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::shortestRealTextPortable(c.value), c.text) << c.text;
        EXPECT_EQ(engine::shortestRealText(c.value), c.text) << c.text;
    }
}

#if defined(__cpp_lib_to_chars)
std::string libraryText(double v) {
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so its end pointer bounds the text; on an error the
    // result is empty.
    return std::string(buf, ec == std::errc() ? end : buf);
}

TEST(RealText, PortableTextIsTheLibrarysForRandomDoubles) {
    std::mt19937_64 bits(7);
    std::mt19937 small(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns reach the whole exponent range, subnormals included; infinities and
        // NaNs are skipped below.
        uint64_t b = bits();
        double v = 0;
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(engine::shortestRealTextPortable(v), libraryText(v)) << v;
        // Numbers like the journal's: frames over 30, volumes, positions.
        double w = double(small() % 100000) / double(1 + small() % 1000);
        ASSERT_EQ(engine::shortestRealTextPortable(w), libraryText(w)) << w;
    }
}
#endif

TEST(RealText, ReadersAgreeOnNumbersAndRanges) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"0", true},
                 {"-0", true},
                 {"12.5", true},
                 {"1e3", true},
                 {"-2.5E-3", true},
                 {"1e308", true},
                 {"1e309", false},
                 {"-1e400", false},
                 {"1e-400", false},
                 {"4e-320", true},
                 {"", false},
                 {"1x", false},
                 {"0.1000000000000000055511151231257827", true}};
    // Out-of-range text is refused at both ends: 1e309 is above the largest double and 1e-400
    // below the smallest subnormal, yet the subnormal 4e-320 is accepted. "1x" fails because the
    // whole range must be a number.
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        // No accepted case equals -7, so a reader that reports success without storing its result
        // differs from one that stores it.
        double a = -7, b = -7;
        EXPECT_EQ(engine::readReal(c.text, end, a), c.ok) << c.text;
        EXPECT_EQ(engine::readRealPortable(c.text, end, b), c.ok) << c.text;
        if (c.ok) {
            // Comparing bytes tells -0 from 0, which == would treat as equal.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.text;
        }
    }
}

}  // namespace
