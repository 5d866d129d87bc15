/*
 * Paints a simple labelled shape into an RGBA buffer and packs such a buffer into PNG bytes held
 * in memory. parseShape, parseColor and colorFromName turn text into the shape and colour values
 * that a description carries. drawPicture then decides which pixels the shape covers, fills them
 * with a darker border and lays the label over the result in a pixel font. encodePng is a separate
 * step that takes the finished rows. The functions share no mutable state, so the only order
 * needed is description, pixels, PNG.
 */
#include "picture.h"

#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pixel_font.h"

namespace contentgen {
namespace {

// Upper limit on how many pixels wide and high one font dot may grow.
constexpr int kMaxLabelScale = 4;
constexpr float kBorderShade = 0.6f;

// Tests the pixel's centre, hence the added 0.5, so a shape comes out symmetric. Coverage is yes
// or no, with no smoothing at edges.
bool insideShape(const PictureDescription& s, int x, int y) {
    float px = float(x) + 0.5f, py = float(y) + 0.5f;
    float w = float(s.width), h = float(s.height);
    switch (s.shape) {
        case Shape::Rect:
            return true;
        case Shape::Round: {
            float r = std::min(w, h) / 5;
            // Clamping gives the nearest point of the inner rectangle, so only corner pixels can
            // lie further away than r. At 50x20, r is 4; pixel (0,0) is 3.5 away on both axes, and
            // 24.5 exceeds 16, so it is outside.
            float cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
            float dx = px - cx, dy = py - cy;
            return dx * dx + dy * dy <= r * r;
        }
        case Shape::Circle: {
            // Each axis is scaled by its own half size, so a picture that is not square gets an
            // ellipse.
            float dx = (px - w / 2) / (w / 2), dy = (py - h / 2) / (h / 2);
            return dx * dx + dy * dy <= 1;
        }
        case Shape::Frame: {
            // The band is a sixteenth of the shorter side but at least 2 pixels: 64x64 gives 4,
            // 16x16 gives 2.
            int t = std::max(2, std::min(s.width, s.height) / 16);
            return x < t || y < t || x >= s.width - t || y >= s.height - t;
        }
        case Shape::Star: {
            // Five points, the first straight up; even-odd test against the ten corners.
            float vx[10], vy[10];
            for (int i = 0; i < 10; ++i) {
                float r = (i % 2 == 0) ? 1.0f : 0.45f;
                float a = float(M_PI) / 2 + float(i) * float(M_PI) / 5;
                vx[i] = w / 2 + r * (w / 2) * std::cos(a);
                // Minus, because y grows downwards while the angle is measured with y up.
                vy[i] = h / 2 - r * (h / 2) * std::sin(a);
            }
            bool in = false;
            for (int i = 0, j = 9; i < 10; j = i++) {
                // The first test also protects the division: it holds only when the two corners
                // lie on different sides of py, so their y values differ.
                if ((vy[i] > py) != (vy[j] > py) &&
                    px < (vx[j] - vx[i]) * (py - vy[i]) / (vy[j] - vy[i]) + vx[i])
                    in = !in;
            }
            return in;
        }
    }
    return true;
}

// The box the label may use, as (x, y, w, h) in pixels.
void labelBox(const PictureDescription& s, int box[4]) {
    int w = s.width, h = s.height;
    switch (s.shape) {
        case Shape::Circle:
            // A box of 0.7 of each side fits inside the ellipse, as 0.7² + 0.7² = 0.98 is below 1.
            box[2] = int(float(w) * 0.7f), box[3] = int(float(h) * 0.7f);
            break;
        case Shape::Star:
            box[2] = int(float(w) * 0.45f), box[3] = int(float(h) * 0.35f);
            break;
        case Shape::Frame: {
            // Just inside the top band, so the middle stays clear.
            int t = std::max(2, std::min(w, h) / 16);
            box[0] = t + 2, box[1] = t + 2, box[2] = w - 2 * t - 4;
            box[3] = std::min(h - 2 * t - 4, kGlyphHeight * kMaxLabelScale);
            return;
        }
        default:
            box[2] = w - 4, box[3] = h - 4;
    }
    box[0] = (w - box[2]) / 2, box[1] = (h - box[3]) / 2;
}

// Splits the label into lines of at most `perLine` characters.
std::vector<std::string> wrap(const std::string& text, size_t perLine) {
    // perLine must be at least 1, or the loop would not advance; drawLabel ensures this. Words are
    // cut wherever the limit falls.
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.size(); i += perLine) lines.push_back(text.substr(i, perLine));
    return lines;
}

void drawLabel(const PictureDescription& s, std::vector<uint8_t>& px, const uint8_t ink[4]) {
    int box[4];
    labelBox(s, box);
    // A tiny picture can give a box with a negative size; this check also stops that, and the
    // picture stays unlabelled.
    if (s.label.empty() || box[2] < kGlyphWidth || box[3] < kGlyphHeight) return;
    int scale = 1;
    std::vector<std::string> lines{s.label};
    int oneLine = textWidth(s.label);
    // Grows the text only while the next size still fits both ways. A label too wide at scale 1
    // leaves the loop at once, so wrapped text is always at scale 1.
    while (scale < kMaxLabelScale && oneLine * (scale + 1) <= box[2] &&
           kGlyphHeight * (scale + 1) <= box[3])
        ++scale;
    if (oneLine > box[2]) {
        size_t perLine = size_t((box[2] + 1) / kGlyphAdvance);
        // Lines are one dot apart and the last needs no gap, hence the +1. Lines beyond this count
        // are dropped.
        size_t maxLines = size_t((box[3] + 1) / (kGlyphHeight + 1));
        lines = wrap(s.label, std::max<size_t>(perLine, 1));
        if (lines.size() > maxLines) lines.resize(maxLines);
    }
    int lineHeight = (kGlyphHeight + 1) * scale;
    int totalHeight = int(lines.size()) * lineHeight - scale;
    int y0 = box[1] + (box[3] - totalHeight) / 2;
    if (s.shape == Shape::Frame) y0 = box[1];
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::string& line = lines[li];
        int x0 = box[0] + (box[2] - textWidth(line) * scale) / 2;
        int ly = y0 + int(li) * lineHeight;
        for (size_t ci = 0; ci < line.size(); ++ci) {
            const uint8_t* rows = glyphRows(line[ci]);
            for (int gy = 0; gy < kGlyphHeight; ++gy)
                for (int gx = 0; gx < kGlyphWidth; ++gx) {
                    // Bit 4 is the leftmost column of a glyph row.
                    if (!(rows[gy] & (0x10 >> gx))) continue;
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) {
                            int x = x0 + (int(ci) * kGlyphAdvance + gx) * scale + sx;
                            int y = ly + gy * scale + sy;
                            if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
                            // Replaces all four bytes instead of blending, so the ink also shows
                            // on transparent pixels, as in the middle of a frame.
                            std::copy(ink, ink + 4, &px[(size_t(y) * s.width + x) * 4]);
                        }
                }
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Matches exact lower-case names; on false, *shape is left untouched.
bool parseShape(const std::string& text, Shape* shape) {
    static const std::pair<const char*, Shape> kNames[] = {{"rect", Shape::Rect},
                                                           {"round", Shape::Round},
                                                           {"circle", Shape::Circle},
                                                           {"frame", Shape::Frame},
                                                           {"star", Shape::Star}};
    for (const auto& [name, value] : kNames)
        if (text == name) {
            *shape = value;
            return true;
        }
    return false;
}

bool parseColor(const std::string& text, uint8_t rgba[4]) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Parsed into a local copy so that a bad digit leaves the caller's colour unchanged. Alpha
    // stays 255 when only six digits are given: "#ff8000" becomes 255, 128, 0, 255.
    uint8_t out[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out[i / 2] = uint8_t(hi * 16 + lo);
    }
    std::copy(out, out + 4, rgba);
    return true;
}

// Depends only on the name, so the same name gets the same colour in each run.
void colorFromName(const std::string& name, uint8_t rgba[4]) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    // A hue from the hash at fixed saturation and value keeps colours clear and apart.
    float hue = float(h % 360u), sat = 0.55f + float((h >> 9) % 30u) / 100, val = 0.85f;
    // c is the span between strongest and weakest channel, x the middle channel and m the base
    // added to all three. Hue 90 falls in sector 1 with x = c / 2, giving a yellowish green.
    float c = val * sat, x = c * (1 - std::fabs(std::fmod(hue / 60, 2.0f) - 1)), m = val - c;
    float r = 0, g = 0, b = 0;
    int sector = int(hue / 60);
    switch (sector) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    rgba[0] = uint8_t(std::lround((r + m) * 255));
    rgba[1] = uint8_t(std::lround((g + m) * 255));
    rgba[2] = uint8_t(std::lround((b + m) * 255));
    rgba[3] = 255;
}

std::vector<uint8_t> drawPicture(const PictureDescription& s) {
    int w = s.width, h = s.height;
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    // The whole mask is filled before painting, because finding the border means looking at
    // neighbours to the right and below.
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mask[size_t(y) * w + x] = insideShape(s, x, y);
    auto in = [&](int x, int y) {
        // Positions off the picture count as outside, so a rect gets its border along the
        // picture's own edges.
        return x >= 0 && y >= 0 && x < w && y < h && mask[size_t(y) * w + x];
    };
    uint8_t border[4] = {uint8_t(s.rgba[0] * kBorderShade), uint8_t(s.rgba[1] * kBorderShade),
                         uint8_t(s.rgba[2] * kBorderShade), s.rgba[3]};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!in(x, y)) continue;
            bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            const uint8_t* c = edge ? border : s.rgba;
            std::copy(c, c + 4, &px[(size_t(y) * w + x) * 4]);
        }
    uint8_t ink[4] = {0, 0, 0, 255};
    // Weighted brightness from 0 to 255. Pure green gives 149 and black ink, pure red 76 and white
    // ink.
    int luma = (s.rgba[0] * 299 + s.rgba[1] * 587 + s.rgba[2] * 114) / 1000;
    // A frame's label sits over the clear middle, not on the fill, so it takes the band's colour,
    // fully opaque.
    if (s.shape == Shape::Frame)
        std::copy(s.rgba, s.rgba + 3, ink);
    else if (luma < 140)
        ink[0] = ink[1] = ink[2] = 255;
    drawLabel(s, px, ink);
    return px;
}

// Expects width * height * 4 bytes without row padding. An empty string means that encoding
// failed.
std::string encodePng(const std::vector<uint8_t>& rgba, int width, int height) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return {};
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(width);
    ihdr.height = uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    std::string out;
    // SPNG_FMT_PNG says the pixels are already in the layout given in the header; the finalize
    // flag writes the closing chunk.
    int err = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (err == 0) {
        size_t len = 0;
        void* buf = spng_get_png_buffer(ctx, &len, &err);
        if (buf) {
            out.assign(static_cast<const char*>(buf), len);
            // The buffer belongs to the caller once fetched, and freeing the context would not
            // release it.
            free(buf);
        }
    }
    spng_ctx_free(ctx);
    return out;
}

}  // namespace contentgen
