// Drawn pictures: a recipe (a JSON list of layers, see tools/README.md) is
// painted with cairo and pango into RGBA pixels. Emoji come from the colour
// emoji font, text from the round font; both fonts are checked before use, so
// a missing family or glyph stops the build instead of drawing a substitute.
#pragma once

#include <cairo.h>
#include <jansson.h>

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen {

inline constexpr const char* kTextFamily = "Quicksand";
inline constexpr const char* kEmojiFamily = "Noto Color Emoji";

// Draws `recipe` at width x height into straight-alpha RGBA rows, top to bottom.
// `sisters` (may be null) is the sisters table that `sister` layers are drawn
// from. False with a message on a recipe that cannot be drawn (unknown layer,
// emoji or font).
bool drawRecipe(const json_t* recipe, int width, int height, const json_t* sisters,
                std::vector<uint8_t>* rgba, std::string* error);

// Colour "#rrggbb" or "#rrggbbaa" as 0..1 components.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
bool parseRgba(const char* text, Rgba* out);
// The colour `key` of a layer: false when it is missing, and false with a
// message when it is not a colour.
bool readColor(const json_t* layer, const char* key, Rgba* out, std::string* error);

// The big hand-drawn pictures (backgrounds, the sisters), in scenery.cpp.
// Each paints the box (x, y, w, h) in pixels; `layer` holds its options.
bool drawScenery(cairo_t* cr, const char* name, double x, double y, double w, double h,
                 const json_t* layer, std::string* error);
bool drawSister(cairo_t* cr, double x, double y, double w, double h, const json_t* layer,
                const json_t* sisters, std::string* error);

// Shared painting helpers for scenery.cpp.
void setColor(cairo_t* cr, const Rgba& c, double alpha = 1);
Rgba mix(const Rgba& a, const Rgba& b, double t);
Rgba hex(const char* text);  // a colour known to be valid
void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);
void verticalGradient(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom);
void softShadow(cairo_t* cr, double dy, double strength);  // of the current path, kept
void fillStroke(cairo_t* cr, const Rgba& fill, const Rgba& outline, double line);

}  // namespace contentgen
