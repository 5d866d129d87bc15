// Placeholder pictures: a clean shape in one colour with a darker border and
// its label in the pixel font, encoded as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen {

enum class Shape { Rect, Round, Circle, Frame, Star };

struct PictureDescription {
    int width = 64;
    int height = 64;
    Shape shape = Shape::Rect;
    uint8_t rgba[4] = {200, 200, 200, 255};
    std::string label;  // empty: no label
    // Transparent border around the drawing, in pixels on each side: the
    // picture is (width + 2 * marginX) x (height + 2 * marginY), so a node that
    // shows it has a larger box than what is drawn.
    int marginX = 0, marginY = 0;
};

// Parses "rect", "round", "circle", "frame", "star".
bool parseShape(const std::string& text, Shape* shape);
// Parses "#rrggbb" or "#rrggbbaa".
bool parseColor(const std::string& text, uint8_t rgba[4]);
// A clear colour derived from a name (for pictures nobody described).
void colorFromName(const std::string& name, uint8_t rgba[4]);

// RGBA pixels, rows top to bottom.
std::vector<uint8_t> drawPicture(const PictureDescription& description);
// PNG bytes of RGBA pixels; empty on failure.
std::string encodePng(const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace contentgen
