// A built-in 5 x 7 pixel font for the labels of placeholder pictures.
#pragma once

#include <cstdint>
#include <string>

namespace contentgen {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;  // one column of space between glyphs

// Seven rows of the glyph for `c`, top row first; bit 4 is the leftmost column.
// Characters without a glyph give the question mark.
const uint8_t* glyphRows(char c);

// Width in font pixels of `text` on one line (no trailing space).
inline int textWidth(const std::string& text) {
    return text.empty() ? 0 : int(text.size()) * kGlyphAdvance - 1;
}

}  // namespace contentgen
