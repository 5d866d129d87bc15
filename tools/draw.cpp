/*
 * Turns a JSON recipe into a picture with cairo and pango and hands it back as straight RGBA
 * bytes. drawRecipe creates the surface, passes the recipe's layers in order to drawLayer, and
 * converts the finished pixels. drawLayer works out the layer's box, turn and opacity, then picks
 * the kind of content from the key it finds. Path builders such as shapePath and parsePath paint
 * nothing themselves: they append to the context's current path, which paintPath then paints or
 * drawPattern turns into a clip. A failure travels up as false with a message in *error, and font
 * lookups are kept in function statics for the rest of the run.
 */
#include "draw.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace contentgen {
namespace {

// Pixels with the origin at the top left and y growing downwards. The path builders place their
// points as fractions of this box, so the same shape stretches to fit it.
struct Box {
    double x, y, w, h;
};

// --- fonts ------------------------------------------------------------------------

// The family fontconfig really gives for `family`, checked once per family.
bool checkFamily(const char* family, std::string* error) {
    // Failures are remembered as well as successes, so a font installed while the program runs is
    // not noticed.
    static std::map<std::string, std::string> checked;  // family -> error, empty when fine
    auto it = checked.find(family);
    if (it == checked.end()) {
        std::string problem;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        // Fontconfig expects both substitutions on a pattern before FcFontMatch; they fill in the
        // configured rules and the defaults the match depends on.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // FcFontMatch returns the nearest font even when the family is missing, so getting a
        // result proves nothing until its names are compared below.
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        bool found = false;
        std::string got;
        FcChar8* name = nullptr;
        // One font can carry several family names, for example one per language, so each is tried;
        // the first is kept for the error message.
        for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch;
             ++i) {
            if (got.empty()) got = reinterpret_cast<const char*>(name);
            if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) found = true;
        }
        if (!found)
            problem =
                std::string("the font \"") + family + "\" is not installed (got \"" + got + "\")";
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        // The name strings belong to the match destroyed above; the message already holds its own
        // copy of them.
        it = checked.emplace(family, problem).first;
    }
    if (!it->second.empty()) *error = it->second;
    return it->second.empty();
}

// Decodes UTF-8; false on a malformed sequence.
bool codepoints(const char* text, std::vector<uint32_t>* out) {
    // Unsigned bytes matter here: with a signed char, bytes from 0x80 up would turn negative and
    // the shifts and comparisons below would misread them.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        // The top bits of the first byte give the number of continuation bytes: 0xF0 >> 3 is 30,
        // so 3 follow. A stray continuation byte such as 0x80 matches no case and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) return false;
        // Strips the length marker: 0x3f >> 3 is 0x07, which keeps the low three bits of a
        // four-byte lead. F0 9F 98 80 then builds 0, 0x1F, 0x7D8 and finally 0x1F600.
        if (extra) c &= 0x3f >> extra;
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test too, so a sequence cut short ends here and the
            // loop does not read past the string.
            if ((*p & 0xc0) != 0x80) return false;
            c = (c << 6) | (*p & 0x3f);
        }
        out->push_back(c);
    }
    return true;
}

// Every character of `emoji` (joiners and variation selectors aside) must be in
// the emoji font itself, or pango would quietly draw it from another font.
bool checkEmoji(const char* emoji, std::string* error) {
    // This has to come first: it establishes that the match made below is the emoji font and not a
    // substitute with a different character list.
    if (!checkFamily(kEmojiFamily, error)) return false;
    static FcCharSet* charset = nullptr;
    if (!charset) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kEmojiFamily));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcCharSet* set = nullptr;
        // The set found belongs to the match, so a copy is taken to outlive FcPatternDestroy.
        if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch)
            charset = FcCharSetCopy(set);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        // The static is still null in this case, so the next call looks the font up again.
        if (!charset) {
            *error = "the emoji font has no character list";
            return false;
        }
    }
    std::vector<uint32_t> cps;
    // Empty text counts as an error here, since the loop below would otherwise accept it.
    if (!codepoints(emoji, &cps) || cps.empty()) {
        *error = std::string("\"") + emoji + "\" is not an emoji";
        return false;
    }
    for (uint32_t c : cps) {
        // These code points steer how their neighbours combine or look and need no glyph of their
        // own. For U+2764 U+FE0F only U+2764 is looked up.
        if (c == 0x200d || c == 0xfe0f || c == 0xfe0e) continue;
        if (!FcCharSetHasChar(charset, c)) {
            char code[16];
            snprintf(code, sizeof code, "U+%04X", c);
            *error = std::string("the emoji font has no \"") + emoji + "\" (" + code + ")";
            return false;
        }
    }
    return true;
}

// Lays the text out at a fixed size of 100 pixels; callers measure the result and scale the
// context to reach the size they want. The caller owns the layout and must release it with
// g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, const char* family, int weight, const char* text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Hinting would snap glyphs and advances to whole pixels at the 100 pixel size, and those
    // roundings would be magnified or squeezed by the caller's scale.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family);
    pango_font_description_set_weight(desc, PangoWeight(weight));
    // An absolute size is in device units, not points, so the resolution has no say in it.
    // drawText relies on the 100 when it turns "size" into a scale.
    pango_font_description_set_absolute_size(desc, 100 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_text(layout, text, -1);
    // The font options were set on the context behind the layout's back; this makes the layout
    // drop anything computed with the old ones.
    pango_layout_context_changed(layout);
    return layout;
}

// --- layer options -------------------------------------------------------------------

double number(const json_t* layer, const char* key, double fallback) {
    // A missing key and a value of another type both give the fallback, without an error.
    const json_t* v = json_object_get(layer, key);
    return json_is_number(v) ? json_number_value(v) : fallback;
}


// The layer's box in pixels: "box" [x, y, w, h] in fractions of the picture.
bool readBox(const json_t* layer, int width, int height, Box* box, std::string* error) {
    *box = {0, 0, double(width), double(height)};
    const json_t* v = json_object_get(layer, "box");
    // A layer without "box" covers the whole picture, as set above.
    if (!v) return true;
    if (!json_is_array(v) || json_array_size(v) != 4) {
        *error = "\"box\" must be [x, y, width, height] in fractions of the picture";
        return false;
    }
    double f[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!json_is_number(json_array_get(v, i))) {
            *error = "\"box\" must hold numbers";
            return false;
        }
        // Values are not limited to 0..1, so a box may reach past the picture. On a 200 by 100
        // picture [0.25, 0.5, 0.5, 0.25] becomes x 50, y 50, width 100, height 25.
        f[i] = json_number_value(json_array_get(v, i));
    }
    *box = {f[0] * width, f[1] * height, f[2] * width, f[3] * height};
    return true;
}

// --- paths ---------------------------------------------------------------------------

void starPath(cairo_t* cr, const Box& b, int points, double inner) {
    // Goes round the ellipse that fits the box, with outer tips on even steps and notches on odd
    // ones. Five points give ten vertices, 36 degrees apart.
    for (int i = 0; i < points * 2; ++i) {
        double r = i % 2 ? inner : 1.0;
        // Starting at minus a quarter turn puts the first tip at the top centre, because y grows
        // downwards.
        double a = -M_PI / 2 + i * M_PI / points;
        double px = b.x + b.w / 2 + r * b.w / 2 * std::cos(a);
        double py = b.y + b.h / 2 + r * b.h / 2 * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
}

// Runs from the notch over the left lobe to the tip at the bottom centre, then up the right side
// and back. The control points mirror each other about the middle, so a change on one side needs
// the same on the other.
void heartPath(cairo_t* cr, const Box& b) {
    auto P = [&](double fx, double fy) { return std::pair{b.x + fx * b.w, b.y + fy * b.h}; };
    auto [x0, y0] = P(0.5, 0.28);
    cairo_move_to(cr, x0, y0);
    auto [a1, a2] = P(0.5, 0.0);
    auto [a3, a4] = P(0.0, 0.0);
    auto [a5, a6] = P(0.0, 0.35);
    // The lifted control point lies above the box, but the curve is only pulled towards it: the
    // lobe peaks at about 0.06 of the height below the top edge.
    cairo_curve_to(cr, a1, a2 - b.h * 0.05, a3, a4, a5, a6);
    auto [c1, c2] = P(0.0, 0.62);
    auto [c3, c4] = P(0.35, 0.8);
    auto [c5, c6] = P(0.5, 1.0);
    cairo_curve_to(cr, c1, c2, c3, c4, c5, c6);
    auto [d1, d2] = P(0.65, 0.8);
    auto [d3, d4] = P(1.0, 0.62);
    auto [d5, d6] = P(1.0, 0.35);
    cairo_curve_to(cr, d1, d2, d3, d4, d5, d6);
    auto [e1, e2] = P(1.0, 0.0);
    auto [e3, e4] = P(0.5, 0.0);
    cairo_curve_to(cr, e1, e2, e3, e4 - b.h * 0.05, x0, y0);
    cairo_close_path(cr);
}

// Starts at the tip in the top centre and goes clockwise. The drop touches both sides of the box
// at 0.68 of its height, and the left half mirrors the right.
void dropPath(cairo_t* cr, const Box& b) {
    cairo_move_to(cr, b.x + b.w / 2, b.y);
    cairo_curve_to(cr, b.x + b.w * 0.55, b.y + b.h * 0.25, b.x + b.w, b.y + b.h * 0.45, b.x + b.w,
                   b.y + b.h * 0.68);
    cairo_curve_to(cr, b.x + b.w, b.y + b.h * 0.9, b.x + b.w * 0.78, b.y + b.h, b.x + b.w / 2,
                   b.y + b.h);
    cairo_curve_to(cr, b.x + b.w * 0.22, b.y + b.h, b.x, b.y + b.h * 0.9, b.x, b.y + b.h * 0.68);
    cairo_curve_to(cr, b.x, b.y + b.h * 0.45, b.x + b.w * 0.45, b.y + b.h * 0.25, b.x + b.w / 2,
                   b.y);
    cairo_close_path(cr);
}

// Each lobe is centre x, centre y and radius in box fractions, with the vertical radius stretched
// by 1.25. The outer lobes just touch the sides: 0.22 - 0.22 = 0 and 0.8 + 0.2 = 1. The lobes
// overlap, so the path needs the winding fill rule to come out solid.
void cloudPath(cairo_t* cr, const Box& b) {
    const double lobes[][3] = {{0.22, 0.62, 0.22},
                               {0.42, 0.42, 0.28},
                               {0.65, 0.45, 0.24},
                               {0.8, 0.64, 0.2},
                               {0.5, 0.7, 0.25}};
    for (const auto& l : lobes) {
        cairo_new_sub_path(cr);
        ellipsePath(cr, b.x + l[0] * b.w, b.y + l[1] * b.h, l[2] * b.w, l[2] * b.h * 1.25);
    }
}

// A path in box fractions: "M x y L x y Q x1 y1 x y C x1 y1 x2 y2 x y Z".
bool parsePath(cairo_t* cr, const Box& b, const char* text, std::string* error) {
    const char* p = text;
    // strtod skips leading white space itself and leaves end at p when there is no number. Numbers
    // are therefore parted by spaces; a comma is skipped only ahead of a command letter.
    auto num = [&](double* v) {
        char* end = nullptr;
        *v = strtod(p, &end);
        if (end == p) return false;
        p = end;
        return true;
    };
    auto X = [&](double f) { return b.x + f * b.w; };
    auto Y = [&](double f) { return b.y + f * b.h; };
    double lastX = 0, lastY = 0;
    while (*p) {
        while (*p == ' ' || *p == ',') ++p;
        if (!*p) break;
        char op = *p++;
        double v[6];
        // Every command needs its own capital letter: a further pair of numbers after "L x y" is
        // read as an unknown command, and so is a lower-case letter.
        int n = op == 'M' || op == 'L' ? 2 : op == 'Q' ? 4 : op == 'C' ? 6 : op == 'Z' ? 0 : -1;
        if (n < 0) {
            *error = std::string("unknown path command '") + op + "'";
            return false;
        }
        for (int i = 0; i < n; ++i)
            if (!num(&v[i])) {
                *error = std::string("path command '") + op + "' needs " + std::to_string(n) +
                         " numbers";
                return false;
            }
        if (op == 'M') cairo_move_to(cr, X(v[0]), Y(v[1]));
        if (op == 'L') cairo_line_to(cr, X(v[0]), Y(v[1]));
        if (op == 'Q') {
            // A quadratic curve as the cubic with the same shape.
            double cx = X(v[0]), cy = Y(v[1]), ex = X(v[2]), ey = Y(v[3]);
            // The conversion needs the curve's starting point, which cairo reports in the same
            // pixel coordinates that X and Y produce.
            cairo_get_current_point(cr, &lastX, &lastY);
            // Each cubic control point lies two thirds of the way from an end point to the
            // quadratic one. On one axis, start 0, control 30 and end 60 give 20 and 40.
            cairo_curve_to(cr, lastX + 2.0 / 3 * (cx - lastX), lastY + 2.0 / 3 * (cy - lastY),
                           ex + 2.0 / 3 * (cx - ex), ey + 2.0 / 3 * (cy - ey), ex, ey);
        }
        if (op == 'C') cairo_curve_to(cr, X(v[0]), Y(v[1]), X(v[2]), Y(v[3]), X(v[4]), Y(v[5]));
        if (op == 'Z') cairo_close_path(cr);
    }
    return true;
}

// Only builds the path, so that drawLayer can paint it and drawPattern can clip to it. The extra
// options ("radius", "points", "inner", "thick") come from the same layer object.
bool shapePath(cairo_t* cr, const char* shape, const Box& b, const json_t* layer,
               std::string* error) {
    // "radius" and "thick" are fractions of the shorter side, so corners stay round and the frame
    // is equally thick on all sides even in a long box.
    double m = std::min(b.w, b.h);
    if (!strcmp(shape, "rect"))
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    else if (!strcmp(shape, "round"))
        roundRectPath(cr, b.x, b.y, b.w, b.h, number(layer, "radius", 0.22) * m);
    else if (!strcmp(shape, "circle"))
        ellipsePath(cr, b.x + b.w / 2, b.y + b.h / 2, b.w / 2, b.h / 2);
    else if (!strcmp(shape, "star"))
        starPath(cr, b, int(number(layer, "points", 5)), number(layer, "inner", 0.45));
    else if (!strcmp(shape, "heart"))
        heartPath(cr, b);
    else if (!strcmp(shape, "drop"))
        dropPath(cr, b);
    else if (!strcmp(shape, "cloud"))
        cloudPath(cr, b);
    else if (!strcmp(shape, "triangle")) {
        cairo_move_to(cr, b.x + b.w / 2, b.y);
        cairo_line_to(cr, b.x + b.w, b.y + b.h);
        cairo_line_to(cr, b.x, b.y + b.h);
        cairo_close_path(cr);
    } else if (!strcmp(shape, "frame")) {
        double t = number(layer, "thick", 0.06) * m;
        roundRectPath(cr, b.x, b.y, b.w, b.h, t);
        cairo_new_sub_path(cr);
        // The negative width makes the inner rectangle run against the outer outline, so under the
        // winding rule the two cancel and the middle stays open. A 100 by 50 box with "thick" 0.06
        // gives t = 3 and a 94 by 44 hole.
        cairo_rectangle(cr, b.x + b.w - t, b.y + t, -(b.w - 2 * t), b.h - 2 * t);
    } else {
        *error = std::string("unknown shape \"") + shape + "\"";
        return false;
    }
    return true;
}

// --- painting ----------------------------------------------------------------------

// Fills and outlines the current path as the layer says: "fill" a colour or a
// list of two (top to bottom; "radial": true from the centre out), "outline",
// "line" (pixels), "shadow", "gloss".
bool paintPath(cairo_t* cr, const Box& b, const json_t* layer, double autoLine,
               std::string* error) {
    // The shapes depend on this rule: even-odd would punch holes where the lobes of a cloud
    // overlap.
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    cairo_set_fill_rule(cr, rule);
    // The shadow goes down first so that the fill covers its middle; softShadow puts the path back
    // for the steps after it.
    if (json_is_true(json_object_get(layer, "shadow")))
        softShadow(cr, std::max(2.0, b.h * 0.03), 1);
    const json_t* fill = json_object_get(layer, "fill");
    // A layer without "fill" passes through all the branches and leaves the inside unpainted,
    // which suits a plain outline.
    if (json_is_string(fill)) {
        Rgba c;
        if (!readColor(layer, "fill", &c, error)) return false;
        setColor(cr, c);
        // The preserving call keeps the path, which a plain fill would clear.
        cairo_fill_preserve(cr);
    } else if (json_is_array(fill) && json_array_size(fill) == 2) {
        Rgba c0, c1;
        // json_string_value gives null for an element that is not a string, and parseRgba rejects
        // null, so both mistakes end in the same message.
        if (!parseRgba(json_string_value(json_array_get(fill, 0)), &c0) ||
            !parseRgba(json_string_value(json_array_get(fill, 1)), &c1)) {
            *error = "\"fill\" must be a colour or a list of two colours";
            return false;
        }
        cairo_pattern_t* pat;
        // The radial version starts a little up and left of the centre, which reads as light from
        // that side. Beyond its outer circle cairo goes on with the last colour.
        if (json_is_true(json_object_get(layer, "radial")))
            pat = cairo_pattern_create_radial(b.x + b.w * 0.4, b.y + b.h * 0.35, 0, b.x + b.w / 2,
                                              b.y + b.h / 2, std::max(b.w, b.h) * 0.6);
        else
            pat = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
        cairo_pattern_add_color_stop_rgba(pat, 0, c0.r, c0.g, c0.b, c0.a);
        cairo_pattern_add_color_stop_rgba(pat, 1, c1.r, c1.g, c1.b, c1.a);
        cairo_set_source(cr, pat);
        cairo_fill_preserve(cr);
        // The context holds its own reference to the pattern, so ours can be dropped here.
        cairo_pattern_destroy(pat);
    } else if (fill) {
        *error = "\"fill\" must be a colour or a list of two colours";
        return false;
    }
    if (json_is_true(json_object_get(layer, "gloss"))) {
        cairo_save(cr);
        // The clip keeps the highlight inside the shape: the ellipse spans from 0.12 of the height
        // above the box to 0.48 below its top.
        cairo_clip_preserve(cr);
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h * 0.55);
        cairo_pattern_add_color_stop_rgba(pat, 0, 1, 1, 1, 0.55);
        cairo_pattern_add_color_stop_rgba(pat, 1, 1, 1, 1, 0.0);
        cairo_new_path(cr);
        ellipsePath(cr, b.x + b.w / 2, b.y + b.h * 0.18, b.w * 0.42, b.h * 0.3);
        cairo_set_source(cr, pat);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
        cairo_restore(cr);
    }
    Rgba outline;
    std::string err;
    // readColor also returns false when the key is absent, but then leaves err empty. The local
    // string tells "no outline" apart from a bad colour.
    if (readColor(layer, "outline", &outline, &err)) {
        setColor(cr, outline);
        cairo_set_line_width(cr, number(layer, "line", autoLine));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    } else if (!err.empty()) {
        *error = err;
        return false;
    }
    // cairo_restore does not drop the current path, so a leftover would join whatever the next
    // layer builds.
    cairo_new_path(cr);
    return true;
}

// Scales the glyph by its ink, not its line box, so the visible drawing fills the box whatever
// margins the font adds.
bool drawEmoji(cairo_t* cr, const char* emoji, const Box& b, bool stretch, std::string* error) {
    if (!checkEmoji(emoji, error)) return false;
    PangoLayout* layout = makeLayout(cr, kEmojiFamily, PANGO_WEIGHT_NORMAL, emoji);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Besides reporting an emoji without ink, this keeps the divisions below from meeting a zero.
    if (ink.width <= 0 || ink.height <= 0) {
        g_object_unref(layout);
        *error = std::string("the emoji \"") + emoji + "\" draws nothing";
        return false;
    }
    double sx = b.w / ink.width, sy = b.h / ink.height;
    // Taking the smaller scale keeps the proportions. Ink of 120 by 100 in a 60 by 60 box has
    // scales 0.5 and 0.6, so it is drawn 60 by 50 with 5 pixels free above and below.
    if (!stretch) sx = sy = std::min(sx, sy);
    cairo_save(cr);
    // Cairo applies the transform added last first: the ink's corner moves to the origin, is
    // scaled there, and then goes to its centred place.
    cairo_translate(cr, b.x + (b.w - ink.width * sx) / 2, b.y + (b.h - ink.height * sy) / 2);
    cairo_scale(cr, sx, sy);
    cairo_translate(cr, -ink.x, -ink.y);
    // Pango places the layout at the current point, so a path left over from before would shift
    // it.
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    return true;
}

// Text in the round font, as large as fits the box, with an outline.
bool drawText(cairo_t* cr, const char* text, const Box& b, const json_t* layer,
              std::string* error) {
    const char* family = json_string_value(json_object_get(layer, "font"));
    if (!family) family = kTextFamily;
    if (!checkFamily(family, error)) return false;
    Rgba color = hex("#ffffff"), outline = hex("#00000000");
    std::string err;
    // An absent key keeps the default and a bad value leaves a message in err, so the return value
    // is not needed here.
    readColor(layer, "color", &color, &err);
    bool hasOutline = readColor(layer, "outline", &outline, &err);
    if (!err.empty()) {
        *error = err;
        return false;
    }
    PangoLayout* layout = makeLayout(cr, family, PANGO_WEIGHT_BOLD, text);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Text without ink, such as spaces, counts as drawn, unlike in drawEmoji. Leaving here also
    // avoids dividing by a zero ink width.
    if (ink.width <= 0 || ink.height <= 0) {
        g_object_unref(layout);
        return true;
    }
    // Fit the line box (not just the ink) so capitals and descenders line up.
    double lineTop = logical.y + logical.height * 0.12, lineH = logical.height * 0.8;
    double s = std::min(b.w / ink.width, b.h / lineH);
    // "size" is an upper limit in pixels: the layout is 100 pixels high, so 40 caps the scale at
    // 0.4. The huge default means no limit beyond the box.
    s = std::min(s, number(layer, "size", 1e9) / 100);
    cairo_save(cr);
    // Centred across by the ink but down by the line box, so words with and without descenders
    // keep the same baseline in equal boxes when their scale is the same.
    cairo_translate(cr, b.x + (b.w - ink.width * s) / 2, b.y + (b.h - lineH * s) / 2);
    cairo_scale(cr, s, s);
    cairo_translate(cr, -ink.x, -lineTop);
    pango_cairo_layout_path(cr, layout);
    if (hasOutline) {
        setColor(cr, outline);
        // The context's scale also applies to the pen, so the width is divided by it: 4 pixels at
        // scale 0.5 are set as 8.
        cairo_set_line_width(cr, number(layer, "line", std::max(2.0, 0.05 * b.h)) / s);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Stroked before the fill, so the letters cover the inner half of the line and keep their
        // full weight.
        cairo_stroke_preserve(cr);
    }
    setColor(cr, color);
    cairo_fill(cr);
    cairo_restore(cr);
    g_object_unref(layout);
    return true;
}

// Stripes, dots or checks over the layer's box in "color", clipped to "shape".
bool drawPattern(cairo_t* cr, const char* kind, const Box& b, const json_t* layer,
                 std::string* error) {
    Rgba color = hex("#ffffff80");
    std::string err;
    readColor(layer, "color", &color, &err);
    if (!err.empty()) {
        *error = err;
        return false;
    }
    double step = number(layer, "step", std::max(4.0, std::min(b.w, b.h) / 6));
    cairo_save(cr);
    const json_t* shape = json_object_get(layer, "clip");
    // "clip" takes the same names as "shape"; without it the pattern fills the plain box.
    if (json_is_string(shape)) {
        if (!shapePath(cr, json_string_value(shape), b, layer, error)) {
            // Each way out after cairo_save needs its restore, or the caller's own restore would
            // undo the wrong state.
            cairo_restore(cr);
            return false;
        }
    } else {
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    }
    cairo_clip(cr);
    setColor(cr, color);
    if (!strcmp(kind, "stripes")) {
        cairo_set_line_width(cr, step / 2.5);
        // Each line leans left by the box height on its way down, so d must run on to b.w + b.h to
        // cover the bottom right corner. In a 60 by 40 box, d = 90 goes from x 90 at the top to x
        // 50 at the bottom.
        for (double d = -b.h; d < b.w + b.h; d += step) {
            cairo_move_to(cr, b.x + d, b.y);
            cairo_line_to(cr, b.x + d - b.h, b.y + b.h);
        }
        cairo_stroke(cr);
    } else if (!strcmp(kind, "dots")) {
        int row = 0;
        // Odd rows move half a step to the right. Both loops go on a step past the edge so that
        // dots cut by the clip still fill the border.
        for (double y = b.y + step / 2; y < b.y + b.h + step; y += step, ++row)
            for (double x = b.x + (row % 2 ? step : step / 2); x < b.x + b.w + step; x += step) {
                // Without a new sub-path cairo would join each dot to the previous one with a
                // straight line.
                cairo_new_sub_path(cr);
                cairo_arc(cr, x, y, step / 5, 0, 2 * M_PI);
            }
        cairo_fill(cr);
    } else if (!strcmp(kind, "checks") || !strcmp(kind, "tiles")) {
        bool tiles = !strcmp(kind, "tiles");
        int row = 0;
        // Squares start at the box's top left corner, and those at the right and bottom edges are
        // cut by the clip.
        for (double y = b.y; y < b.y + b.h; y += step, ++row) {
            int col = 0;
            for (double x = b.x; x < b.x + b.w; x += step, ++col)
                if (tiles || (row + col) % 2 == 0) cairo_rectangle(cr, x, y, step, step);
        }
        // Neighbouring tiles share edges, but one stroke for the whole grid paints each line once,
        // so a half-clear colour does not darken there.
        if (tiles) {
            cairo_set_line_width(cr, std::max(1.0, step / 14));
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    } else {
        cairo_restore(cr);
        *error = std::string("unknown pattern \"") + kind + "\"";
        return false;
    }
    cairo_restore(cr);
    return true;
}

// Keys are tried in a fixed order and the first one present decides: a layer with both "emoji" and
// "text" draws the emoji. The transform and the group wrap whatever is drawn, so the branches can
// work in plain box coordinates.
bool drawLayer(cairo_t* cr, const json_t* layer, int width, int height, const json_t* sisters,
               std::string* error) {
    if (!json_is_object(layer)) {
        *error = "a drawing layer must be an object";
        return false;
    }
    Box b;
    if (!readBox(layer, width, height, &b, error)) return false;
    // Taken from the picture and not the box, so default lines look equally heavy on large and
    // small layers. A 720 by 360 picture gives 10 pixels.
    double autoLine = std::max(1.5, std::min(width, height) / 36.0);
    cairo_save(cr);
    double rotate = number(layer, "rotate", 0);
    bool flip = json_is_true(json_object_get(layer, "flip"));
    if (rotate != 0 || flip) {
        // Moving the box's centre to the origin and back makes the layer turn and mirror in place.
        // The flip is applied before the turn, since cairo runs the last added transform first,
        // and positive degrees turn clockwise.
        cairo_translate(cr, b.x + b.w / 2, b.y + b.h / 2);
        cairo_rotate(cr, rotate * M_PI / 180);
        if (flip) cairo_scale(cr, -1, 1);
        cairo_translate(cr, -(b.x + b.w / 2), -(b.y + b.h / 2));
    }
    double alpha = number(layer, "alpha", 1);
    // A see-through layer is drawn into a group and blended once as a whole. Applying alpha to
    // each step would let the fill show through the outline.
    if (alpha < 1) cairo_push_group(cr);
    bool ok = true;
    const json_t* v;
    if ((v = json_object_get(layer, "emoji"))) {
        // The type test short-circuits, so the drawing call never gets a null string; the message
        // for that case is set below.
        ok = json_is_string(v) && drawEmoji(cr, json_string_value(v), b,
                                            json_is_true(json_object_get(layer, "stretch")), error);
        if (!json_is_string(v)) *error = "\"emoji\" must be a string";
    } else if ((v = json_object_get(layer, "shape"))) {
        ok = json_is_string(v) && shapePath(cr, json_string_value(v), b, layer, error) &&
             paintPath(cr, b, layer, autoLine, error);
        if (!json_is_string(v)) *error = "\"shape\" must be a string";
    } else if ((v = json_object_get(layer, "path"))) {
        ok = json_is_string(v) && parsePath(cr, b, json_string_value(v), error) &&
             paintPath(cr, b, layer, autoLine, error);
        if (!json_is_string(v)) *error = "\"path\" must be a string";
    } else if ((v = json_object_get(layer, "polyline"))) {
        // The list is flat, x then y, so two points take four numbers. An odd last number is
        // ignored, and an element that is not a number counts as 0.
        ok = json_is_array(v) && json_array_size(v) >= 4;
        if (!ok) *error = "\"polyline\" must list at least two points";
        Rgba c = hex("#000000");
        std::string err;
        readColor(layer, "color", &c, &err);
        for (size_t i = 0; ok && i + 1 < json_array_size(v); i += 2) {
            double px = b.x + json_number_value(json_array_get(v, i)) * b.w;
            double py = b.y + json_number_value(json_array_get(v, i + 1)) * b.h;
            if (i == 0)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
        }
        if (ok) {
            setColor(cr, c);
            cairo_set_line_width(cr, number(layer, "width", autoLine));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
    } else if ((v = json_object_get(layer, "text"))) {
        ok = json_is_string(v) && drawText(cr, json_string_value(v), b, layer, error);
        if (!json_is_string(v)) *error = "\"text\" must be a string";
    } else if ((v = json_object_get(layer, "pattern"))) {
        ok = json_is_string(v) && drawPattern(cr, json_string_value(v), b, layer, error);
        if (!json_is_string(v)) *error = "\"pattern\" must be a string";
    } else if ((v = json_object_get(layer, "scene"))) {
        ok = json_is_string(v) &&
             drawScenery(cr, json_string_value(v), b.x, b.y, b.w, b.h, layer, error);
        if (!json_is_string(v)) *error = "\"scene\" must be a string";
    } else if (json_object_get(layer, "sister")) {
        ok = drawSister(cr, b.x, b.y, b.w, b.h, layer, sisters, error);
    } else {
        *error =
            "a drawing layer needs one of \"emoji\", \"shape\", \"path\", \"polyline\", "
            "\"text\", \"pattern\", \"scene\", \"sister\"";
        ok = false;
    }
    // The group is closed after a failure too, because it must be popped before the matching
    // cairo_restore. What was half drawn does not matter, since drawRecipe then returns no pixels.
    if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    return ok;
}

}  // namespace

// Writes *out only on success, so callers can put a default there first.
bool parseRgba(const char* text, Rgba* out) {
    if (!text || text[0] != '#') return false;
    size_t n = strlen(text);
    if (n != 7 && n != 9) return false;
    // Alpha starts at 255, so the six-digit form is opaque. "#ff8000" gives 255, 128, 0, 255, or
    // about 1, 0.502, 0, 1.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (n - 1) / 2; ++i) {
        unsigned x = 0;
        for (int k = 0; k < 2; ++k) {
            char c = text[1 + i * 2 + k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return false;
            x = x * 16 + unsigned(d);
        }
        v[i] = x;
    }
    *out = {v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
    return true;
}

// There are three results: true with the colour, false with a message for a bad value, and false
// with *error untouched for an absent key. Callers tell the last two apart by passing an empty
// string.
bool readColor(const json_t* layer, const char* key, Rgba* out, std::string* error) {
    const json_t* v = json_object_get(layer, key);
    if (!v) return false;
    if (!json_is_string(v) || !parseRgba(json_string_value(v), out)) {
        *error = std::string("\"") + key + "\" must be \"#rrggbb\" or \"#rrggbbaa\"";
        return false;
    }
    return true;
}

// The parse result is dropped, so the text must be well formed; values from a recipe go through
// readColor or parseRgba instead.
Rgba hex(const char* text) {
    Rgba c;
    parseRgba(text, &c);
    return c;
}

// alpha multiplies the colour's own alpha and does not replace it.
void setColor(cairo_t* cr, const Rgba& c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}

// Moves every channel, alpha included, from a at t = 0 to b at t = 1: 0.2 and 0.6 at t = 0.25 give
// 0.3. t is not clamped, so values outside that range overshoot.
Rgba mix(const Rgba& a, const Rgba& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The cap keeps opposite corners from overlapping: 30 asked for on a 100 by 40 box becomes 20,
    // which gives fully round ends.
    r = std::min({r, w / 2, h / 2});
    // Keeps the first arc from being joined to an earlier point. The arcs run clockwise and cairo
    // adds the straight sides between them; the "frame" shape depends on that direction.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A scale of zero cannot be inverted and would put the context into an error state that blocks
    // later drawing.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    // Path points are already fixed at this stage, so undoing the scale now leaves the ellipse
    // alone but lets a later stroke have an even width.
    cairo_restore(cr);
}

// Only sets the source; the caller fills afterwards. Beyond y0 and y1 the end colours carry on.
void verticalGradient(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom) {
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(pat, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(pat, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, pat);
    cairo_pattern_destroy(pat);
}

// A soft drop shadow: the path offset downwards, widened in a few steps of
// falling strength (cairo has no blur).
void softShadow(cairo_t* cr, double dy, double strength) {
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_translate(cr, 0, dy);
    cairo_new_path(cr);
    // The copied points are in user coordinates, so appending them under the moved origin shifts
    // the shadow by dy.
    cairo_append_path(cr, path);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The faint strokes pile up near the edge and thin out further away. With dy = 10 the widths
    // are 36, 27, 18 and 9, so four layers overlap within 4.5 pixels of the edge and one reaches
    // 18.
    for (int i = 4; i >= 1; --i) {
        cairo_set_source_rgba(cr, 0.1, 0.05, 0.15, 0.07 * strength);
        cairo_set_line_width(cr, dy * i * 0.9);
        cairo_stroke_preserve(cr);
    }
    cairo_set_source_rgba(cr, 0.1, 0.05, 0.15, 0.18 * strength);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    // Put back after the restore, so the caller finds its path at the original place, ready to
    // fill.
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

// Stroked after the fill, so the full line width stays visible. The stroke also clears the path,
// so it cannot be used again afterwards.
void fillStroke(cairo_t* cr, const Rgba& fill, const Rgba& outline, double line) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    setColor(cr, outline);
    cairo_set_line_width(cr, line);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Accepts an array of layers, painted so that later ones cover earlier ones, or a single layer
// object. *rgba is written only on success.
bool drawRecipe(const json_t* recipe, int width, int height, const json_t* sisters,
                std::vector<uint8_t>* rgba, std::string* error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    bool ok = true;
    if (json_is_array(recipe)) {
        size_t i;
        const json_t* layer;
        json_array_foreach(recipe, i, layer) {
            if (!drawLayer(cr, layer, width, height, sisters, error)) {
                *error = "layer " + std::to_string(i + 1) + ": " + *error;
                ok = false;
                break;
            }
        }
    } else {
        ok = drawLayer(cr, recipe, width, height, sisters, error);
    }
    cairo_destroy(cr);
    // Pending drawing has to reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    if (ok) {
        // Premultiplied native-endian ARGB to straight RGBA.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows may be padded, so they are stepped by the stride and not by width * 4.
        int stride = cairo_image_surface_get_stride(surface);
        rgba->assign(size_t(width) * height * 4, 0);
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = data + size_t(y) * size_t(stride);
            for (int x = 0; x < width; ++x) {
                uint32_t p;
                std::memcpy(&p, row + size_t(x) * 4, 4);
                unsigned a = p >> 24;
                uint8_t* o = &(*rgba)[(size_t(y) * width + x) * 4];
                // Avoids a division by zero; the bytes stay at the zeros from assign.
                if (a == 0) continue;
                // Undoes the premultiplication with rounding: a channel of 64 at alpha 128 gives
                // (64 * 255 + 64) / 128 = 128. The cap covers a channel larger than its alpha,
                // which would not fit a byte.
                o[0] = uint8_t(std::min(255u, (((p >> 16) & 255) * 255 + a / 2) / a));
                o[1] = uint8_t(std::min(255u, (((p >> 8) & 255) * 255 + a / 2) / a));
                o[2] = uint8_t(std::min(255u, ((p & 255) * 255 + a / 2) / a));
                o[3] = uint8_t(a);
            }
        }
    }
    // The pixel data belongs to the surface, so it can go only after the copy above.
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace contentgen
