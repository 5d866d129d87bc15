// The few big pictures drawn by code of their own: the backgrounds of every
// screen and level, and the two sisters in their paper-doll parts.
#include <cmath>
#include <cstring>
#include <vector>

#include "draw.h"

namespace contentgen {
namespace {

// The box a scene is painted into. X and Y turn fractions of the box into cairo coordinates: with
// x = 100 and w = 800, X(0.25) is 300. Nothing is clamped, so a fraction below 0 or above 1 lands
// outside the box, and scenes rely on the clip set in drawScenery to cut that off.
struct Area {
    cairo_t* cr;
    double x, y, w, h;
    double X(double f) const { return x + f * w; }
    double Y(double f) const { return y + f * h; }
};

// A fixed pseudo-random sequence, so scenery with scattered details is the same every run.
struct Dice {
    // The whole sequence follows from this start value. Adding, removing or reordering a draw
    // moves every detail drawn later from the same Dice.
    uint32_t s;
    double next() {
        // Unsigned arithmetic wraps modulo 2^32, which the language defines, so no reduction step
        // is needed.
        s = s * 1664525u + 1013904223u;
        // Drops the low eight bits, which vary least in a generator of this kind, and scales the
        // remaining 24 to 0 up to but not including 1.
        return (s >> 8) / double(1 << 24);
    }
};

// Paints the full width of the box between two height fractions. The gradient spans exactly the
// painted stripe, so passing the same colour twice gives a flat one, as the kitchen does for its
// top border.
void band(const Area& a, double f0, double f1, const char* top, const char* bottom) {
    cairo_rectangle(a.cr, a.x, a.Y(f0), a.w, a.Y(f1) - a.Y(f0));
    verticalGradient(a.cr, a.Y(f0), a.Y(f1), hex(top), hex(bottom));
    cairo_fill(a.cr);
}

void cloud(cairo_t* cr, double cx, double cy, double s) {
    const double lobes[][3] = {{-0.5, 0.1, 0.32},
                               {-0.15, -0.15, 0.42},
                               {0.3, -0.05, 0.36},
                               {0.62, 0.15, 0.26},
                               {0.05, 0.2, 0.35}};
    // The lobes are gathered into one path and filled once. Filling them one by one would let the
    // slightly transparent white build up where they overlap and show the seams.
    for (const auto& l : lobes)
        ellipsePath(cr, cx + l[0] * s, cy + l[1] * s, l[2] * s, l[2] * s * 0.85);
    // Has to come while the path is still pending, because cairo_fill below consumes it; the white
    // then goes over the shadow.
    softShadow(cr, s * 0.06, 0.6);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
}

// Twelve rays, 30 degrees apart, run from 1.25 r to 1.6 r, so a gap stays between them and the
// disc of radius r. Allow 1.69 r around the centre, as the round caps add half the line width.
void sun(cairo_t* cr, double cx, double cy, double r) {
    cairo_set_source_rgba(cr, 1, 0.85, 0.3, 0.9);
    cairo_set_line_width(cr, r * 0.18);
    // Nothing here resets the cap, so strokes made later in the same scene can inherit the round
    // ends until drawScenery restores the context.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        cairo_move_to(cr, cx + std::cos(a) * r * 1.25, cy + std::sin(a) * r * 1.25);
        cairo_line_to(cr, cx + std::cos(a) * r * 1.6, cy + std::sin(a) * r * 1.6);
    }
    cairo_stroke(cr);
    ellipsePath(cr, cx, cy, r, r);
    // The inner circle is shifted up and left by 0.3 r, which moves the pale spot off centre and
    // makes the disc look like a lit ball.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.97, 0.6);
    cairo_pattern_add_color_stop_rgb(p, 1, 1, 0.78, 0.2);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // cairo_set_source holds its own reference to the pattern, so the one from the create call
    // must be given up here or it leaks.
    cairo_pattern_destroy(p);
}

// The foot of the trunk is at (cx, base) and s is roughly the height: the crown tops out at 1.09 s
// above base. The trunk goes first, so the crown hides its upper end.
void tree(cairo_t* cr, double cx, double base, double s) {
    cairo_rectangle(cr, cx - s * 0.08, base - s * 0.55, s * 0.16, s * 0.55);
    setColor(cr, hex("#8d5a3b"));
    cairo_fill(cr);
    ellipsePath(cr, cx, base - s * 0.75, s * 0.38, s * 0.34);
    ellipsePath(cr, cx - s * 0.22, base - s * 0.58, s * 0.25, s * 0.22);
    ellipsePath(cr, cx + s * 0.22, base - s * 0.58, s * 0.25, s * 0.22);
    // Runs from just above the crown's top to just below its lowest lobe (0.36 s above base), so
    // the three lobes share one continuous shading.
    verticalGradient(cr, base - s * 1.1, base - s * 0.35, hex("#7ed957"), hex("#3f9b3a"));
    cairo_fill(cr);
}

// Draws two ridges, the far one first so the near one overlaps it. Both shapes are closed along
// the bottom of the box and cover whatever was there, so sky must be painted before this and trees
// or flowers after it.
void hills(const Area& a, double f, const char* near, const char* far) {
    cairo_t* cr = a.cr;
    cairo_move_to(cr, a.x, a.Y(f));
    cairo_curve_to(cr, a.X(0.25), a.Y(f - 0.12), a.X(0.45), a.Y(f + 0.02), a.X(0.65),
                   a.Y(f - 0.06));
    cairo_curve_to(cr, a.X(0.8), a.Y(f - 0.1), a.X(0.92), a.Y(f - 0.02), a.X(1), a.Y(f - 0.05));
    cairo_line_to(cr, a.X(1), a.Y(1));
    cairo_line_to(cr, a.x, a.Y(1));
    cairo_close_path(cr);
    setColor(cr, hex(far));
    cairo_fill(cr);
    // The near ridge starts 8% of the height lower than the far one, which leaves a strip of the
    // far colour visible between them.
    cairo_move_to(cr, a.x, a.Y(f + 0.08));
    cairo_curve_to(cr, a.X(0.3), a.Y(f + 0.0), a.X(0.6), a.Y(f + 0.14), a.X(1), a.Y(f + 0.04));
    cairo_line_to(cr, a.X(1), a.Y(1));
    cairo_line_to(cr, a.x, a.Y(1));
    cairo_close_path(cr);
    verticalGradient(cr, a.Y(f), a.Y(1), hex(near), hex("#4caf50"));
    cairo_fill(cr);
}

// Scatters n flowers over the full width between the height fractions f0 and f1. Each takes three
// draws, for x, y and size; the separate declarators run in order, so these draws keep that order.
void flowers(const Area& a, double f0, double f1, int n, uint32_t seed) {
    Dice d{seed};
    const char* colors[] = {"#ff6fa8", "#ffd93d", "#ffffff", "#b388ff", "#ff8a65"};
    for (int i = 0; i < n; ++i) {
        double cx = a.X(d.next()), cy = a.Y(f0 + d.next() * (f1 - f0)),
               r = a.h * 0.008 + d.next() * 4;
        // Colours go round by index and not by a draw, so the five are used evenly and the random
        // sequence serves only place and size.
        setColor(a.cr, hex(colors[i % 5]));
        for (int k = 0; k < 5; ++k) {
            double ang = k * 2 * M_PI / 5;
            // Petal centres lie r from the middle, 72 degrees apart, about 1.18 r from each other.
            // With a radius of 0.7 r neighbours overlap and close into a ring, and the yellow
            // centre is painted on top.
            ellipsePath(a.cr, cx + std::cos(ang) * r, cy + std::sin(ang) * r, r * 0.7, r * 0.7);
        }
        cairo_fill(a.cr);
        ellipsePath(a.cr, cx, cy, r * 0.55, r * 0.55);
        setColor(a.cr, hex("#ffb300"));
        cairo_fill(a.cr);
    }
}

// The fractions describe the glass only. The frame adds 10 units on each side, and the curtains
// reach 24 units past the left and right, 16 above and 20 below, whatever the window's size, so
// callers must leave that room.
void window(const Area& a, double fx, double fy, double fw, double fh) {
    cairo_t* cr = a.cr;
    double x = a.X(fx), y = a.Y(fy), w = fw * a.w, h = fh * a.h;
    roundRectPath(cr, x - 10, y - 10, w + 20, h + 20, 12);
    softShadow(cr, 5, 0.8);
    setColor(cr, hex("#ffffff"));
    cairo_fill(cr);
    cairo_rectangle(cr, x, y, w, h);
    verticalGradient(cr, y, y + h, hex("#7cc8ff"), hex("#d9f1ff"));
    cairo_fill(cr);
    // The cloud is not clipped to the glass; its place and size keep it inside, spanning about
    // 0.20 to 0.51 of the width. The bars and curtains are drawn afterwards so that they lie in
    // front of it.
    cloud(cr, x + w * 0.35, y + h * 0.3, w * 0.18);
    ellipsePath(cr, x + w * 0.8, y + h * 0.22, w * 0.08, w * 0.08);
    setColor(cr, hex("#ffd54f"));
    cairo_fill(cr);
    setColor(cr, hex("#ffffff"));
    // The glazing bars grow with the window but never get thinner than 6 units, which applies up
    // to a width of 150.
    cairo_set_line_width(cr, std::max(6.0, w * 0.04));
    cairo_move_to(cr, x + w / 2, y);
    cairo_line_to(cr, x + w / 2, y + h);
    cairo_move_to(cr, x, y + h / 2);
    cairo_line_to(cr, x + w, y + h / 2);
    cairo_stroke(cr);
    // Curtains.
    for (int side = 0; side < 2; ++side) {
        // dir points towards the middle of the window, so one set of formulas draws both curtains
        // mirrored. With x = 100 and w = 200 the left top edge runs from 76 to 138 and the right
        // one from 324 to 262.
        double cx = side ? x + w + 6 : x - 6, dir = side ? -1 : 1;
        cairo_move_to(cr, cx - dir * 18, y - 16);
        cairo_line_to(cr, cx + dir * w * 0.22, y - 16);
        // The inner edge swings back towards the side on its way down, from 0.22 w at the top to
        // 0.04 w at the hem, so the curtain looks gathered.
        cairo_curve_to(cr, cx + dir * w * 0.08, y + h * 0.5, cx + dir * w * 0.16, y + h * 0.8,
                       cx + dir * w * 0.04, y + h + 20);
        cairo_line_to(cr, cx - dir * 18, y + h + 20);
        cairo_close_path(cr);
        setColor(cr, hex("#ff8fab"));
        cairo_fill(cr);
    }
}

// step is in drawing units, not a fraction, and serves both directions, so the tiles are square.
// The grid starts at the top left, and the last column and row are cut where they don't fit. step
// must be above zero, as both loops advance by it alone.
void tiles(const Area& a, double f0, double f1, double step, const char* base, const char* joint) {
    cairo_t* cr = a.cr;
    cairo_rectangle(cr, a.x, a.Y(f0), a.w, a.Y(f1) - a.Y(f0));
    setColor(cr, hex(base));
    cairo_fill(cr);
    setColor(cr, hex(joint));
    cairo_set_line_width(cr, 2);
    for (double y = a.Y(f0); y <= a.Y(f1); y += step) {
        cairo_move_to(cr, a.x, y);
        cairo_line_to(cr, a.x + a.w, y);
    }
    for (double x = a.x; x <= a.x + a.w; x += step) {
        cairo_move_to(cr, x, a.Y(f0));
        cairo_line_to(cr, x, a.Y(f1));
    }
    // All joints are one path with a single stroke, so crossings are not painted twice.
    cairo_stroke(cr);
}

// Boards fill the box from f0 down to its bottom, in rows 6% of the height tall. Call it after the
// wall and furniture, since it covers whatever reaches below f0.
void floorBoards(const Area& a, double f0, const char* light, const char* dark) {
    cairo_t* cr = a.cr;
    band(a, f0, 1, light, dark);
    setColor(cr, hex(dark), 0.6);
    cairo_set_line_width(cr, 2);
    int row = 0;
    for (double y = a.Y(f0); y < a.Y(1); y += a.h * 0.06, ++row) {
        cairo_move_to(cr, a.x, y);
        cairo_line_to(cr, a.x + a.w, y);
        // Odd rows start half a board later, so the end joints are staggered: in a box 1000 wide
        // at x = 0 they fall at 0, 180, 360 in even rows and at 90, 270, 450 in odd ones. In the
        // last row they may run past the bottom, where the clip ends them.
        for (double x = a.x + (row % 2) * a.w * 0.09; x < a.x + a.w; x += a.w * 0.18) {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x, y + a.h * 0.06);
        }
    }
    cairo_stroke(cr);
}

// Scatters n four-pointed stars over the whole box; pass a smaller Area to confine them, as the
// bedroom does. The radius is 2 to 7 units and does not scale with the box.
void stars(const Area& a, int n, uint32_t seed, double alpha) {
    Dice d{seed};
    for (int i = 0; i < n; ++i) {
        double cx = a.X(d.next()), cy = a.Y(d.next()), r = 2 + d.next() * 5;
        // Each star gets between 40% and 100% of alpha. That is why the stars are filled one at a
        // time and not as a single path.
        cairo_set_source_rgba(a.cr, 1, 1, 1, alpha * (0.4 + d.next() * 0.6));
        for (int k = 0; k < 8; ++k) {
            // Eight corners, 45 degrees apart, starting straight up. Even ones lie at the full
            // radius and odd ones at 0.4 of it, which gives the four points and the notches
            // between them.
            double ang = -M_PI / 2 + k * M_PI / 4, rr = k % 2 ? r * 0.4 : r;
            if (k == 0)
                cairo_move_to(a.cr, cx + std::cos(ang) * rr, cy + std::sin(ang) * rr);
            else
                cairo_line_to(a.cr, cx + std::cos(ang) * rr, cy + std::sin(ang) * rr);
        }
        cairo_close_path(a.cr);
        cairo_fill(a.cr);
    }
}

void skyScene(const Area& a, double horizon) {
    // The sky goes a tenth of the height past the horizon so that no gap opens where the ridge or
    // sea painted over it dips. The sun and clouds keep fixed places whatever the horizon is.
    band(a, 0, horizon + 0.1, "#6ec6ff", "#d6f0ff");
    sun(a.cr, a.X(0.86), a.Y(0.14), a.h * 0.07);
    cloud(a.cr, a.X(0.2), a.Y(0.14), a.h * 0.12);
    cloud(a.cr, a.X(0.55), a.Y(0.09), a.h * 0.09);
    cloud(a.cr, a.X(0.68), a.Y(0.28), a.h * 0.07);
}

void kitchen(const Area& a) {
    // The scene is painted from back to front: wall, border, window, cupboards, and the floor
    // last.
    tiles(a, 0, 0.72, a.w / 16, "#fff4dc", "#f0ddb4");
    band(a, 0, 0.05, "#ffc9a3", "#ffc9a3");
    window(a, 0.36, 0.12, 0.28, 0.3);
    // Cupboards.
    for (int i = 0; i < 2; ++i) {
        // The two cupboards span 0.04 to 0.26 and 0.74 to 0.96 of the width, mirrored about the
        // middle, which leaves the centre to the window at 0.36 to 0.64.
        double x = i ? a.X(0.74) : a.X(0.04);
        roundRectPath(a.cr, x, a.Y(0.1), a.w * 0.22, a.h * 0.2, 10);
        softShadow(a.cr, 5, 0.8);
        fillStroke(a.cr, hex("#8fd3c1"), hex("#5aa695"), 3);
        cairo_move_to(a.cr, x + a.w * 0.11, a.Y(0.1));
        cairo_line_to(a.cr, x + a.w * 0.11, a.Y(0.3));
        setColor(a.cr, hex("#5aa695"));
        cairo_stroke(a.cr);
        // k takes the values -1 and 1, which puts one knob 12 units to each side of the line
        // between the doors.
        for (int k = -1; k <= 1; k += 2) {
            ellipsePath(a.cr, x + a.w * 0.11 + k * 12, a.Y(0.2), 5, 5);
            setColor(a.cr, hex("#ffffff"));
            cairo_fill(a.cr);
        }
    }
    floorBoards(a, 0.72, "#e7b98a", "#c98f5e");
}

void bathroom(const Area& a) {
    tiles(a, 0, 0.75, a.w / 14, "#d8f3ff", "#aee0f5");
    band(a, 0.52, 0.56, "#7cc6e8", "#5fb3da");
    // Mirror and a few bubbles.
    ellipsePath(a.cr, a.X(0.5), a.Y(0.24), a.w * 0.1, a.h * 0.16);
    softShadow(a.cr, 5, 0.8);
    cairo_set_line_width(a.cr, 8);
    setColor(a.cr, hex("#ffffff"));
    // The path is kept for the fill below. That fill covers the inner half of the 8 unit stroke,
    // so about 4 units of white frame remain visible.
    cairo_stroke_preserve(a.cr);
    verticalGradient(a.cr, a.Y(0.08), a.Y(0.4), hex("#e9fbff"), hex("#b8e6f7"));
    cairo_fill(a.cr);
    Dice d{7};
    for (int i = 0; i < 14; ++i) {
        double r = 6 + d.next() * 16;
        // The height draw is halved, so bubble centres stay in the upper half of the picture.
        ellipsePath(a.cr, a.X(d.next()), a.Y(d.next() * 0.5), r, r);
        cairo_set_source_rgba(a.cr, 1, 1, 1, 0.55);
        cairo_set_line_width(a.cr, 2.5);
        cairo_stroke(a.cr);
    }
    tiles(a, 0.75, 1, a.w / 10, "#9fd4e8", "#7fbcd4");
}

void bedroom(const Area& a) {
    band(a, 0, 0.74, "#ffe3f1", "#ffd0e6");
    // stars spreads over the whole Area it is given, so the wall gets one of its own that ends
    // where the floor starts, at 0.74 of the height.
    Area wall{a.cr, a.x, a.y, a.w, a.h * 0.74};
    for (int i = 0; i < 16; ++i) {  // wallpaper stripes
        // Sixteen stripes, each a third of its 1/16 share of the width, collected into one path
        // for the half-transparent fill below.
        cairo_rectangle(a.cr, a.X(i / 16.0), a.y, a.w / 48, a.h * 0.74);
    }
    cairo_set_source_rgba(a.cr, 1, 1, 1, 0.5);
    cairo_fill(a.cr);
    stars(wall, 24, 11, 0.9);
    window(a, 0.42, 0.1, 0.2, 0.26);
    // A wardrobe and a mirror.
    roundRectPath(a.cr, a.X(0.76), a.Y(0.18), a.w * 0.2, a.h * 0.58, 14);
    softShadow(a.cr, 6, 0.8);
    fillStroke(a.cr, hex("#f8bbd0"), hex("#d48aa8"), 3);
    cairo_move_to(a.cr, a.X(0.86), a.Y(0.2));
    cairo_line_to(a.cr, a.X(0.86), a.Y(0.74));
    cairo_stroke(a.cr);
    floorBoards(a, 0.74, "#f1c7a2", "#d39f78");
    ellipsePath(a.cr, a.X(0.5), a.Y(0.88), a.w * 0.3, a.h * 0.07);
    setColor(a.cr, hex("#ce93d8"), 0.8);
    cairo_fill(a.cr);
}

// One product standing on a shelf in the box (x, y - h, w, h): a cereal box, a
// bottle, a jar, a can, a milk carton or a pile of fruit, in colour c.
void product(cairo_t* cr, int kind, double x, double y, double w, double h, const Rgba& c) {
    Rgba dark = mix(c, hex("#000000"), 0.35), white = hex("#ffffff");
    double line = std::max(1.0, w * 0.04), top = y - h;
    switch (kind) {
        case 0:  // a cereal box with a bowl on its front
            roundRectPath(cr, x + w * 0.08, top, w * 0.84, h, w * 0.06);
            fillStroke(cr, c, dark, line);
            ellipsePath(cr, x + w * 0.5, top + h * 0.3, w * 0.3, h * 0.12);
            setColor(cr, white);
            cairo_fill(cr);
            cairo_arc(cr, x + w * 0.5, top + h * 0.58, w * 0.26, 0, M_PI);
            setColor(cr, hex("#fff3c4"));
            cairo_fill(cr);
            break;
        case 1:  // a bottle with a neck and a label
            cairo_move_to(cr, x + w * 0.4, top);
            cairo_line_to(cr, x + w * 0.6, top);
            cairo_line_to(cr, x + w * 0.6, top + h * 0.25);
            cairo_curve_to(cr, x + w * 0.82, top + h * 0.32, x + w * 0.82, top + h * 0.4,
                           x + w * 0.82, top + h * 0.45);
            cairo_line_to(cr, x + w * 0.82, y);
            cairo_line_to(cr, x + w * 0.18, y);
            cairo_line_to(cr, x + w * 0.18, top + h * 0.45);
            cairo_curve_to(cr, x + w * 0.18, top + h * 0.4, x + w * 0.18, top + h * 0.32,
                           x + w * 0.4, top + h * 0.25);
            cairo_close_path(cr);
            fillStroke(cr, mix(c, white, 0.25), dark, line);
            cairo_rectangle(cr, x + w * 0.18, top + h * 0.55, w * 0.64, h * 0.25);
            setColor(cr, white);
            cairo_fill(cr);
            cairo_rectangle(cr, x + w * 0.38, top - h * 0.02, w * 0.24, h * 0.1);
            setColor(cr, dark);
            cairo_fill(cr);
            break;
        case 2:  // a jar of jam with a lid
            roundRectPath(cr, x + w * 0.14, top + h * 0.3, w * 0.72, h * 0.7, w * 0.15);
            fillStroke(cr, c, dark, line);
            roundRectPath(cr, x + w * 0.18, top + h * 0.16, w * 0.64, h * 0.18, w * 0.05);
            fillStroke(cr, hex("#eeeeee"), hex("#9e9e9e"), line);
            cairo_rectangle(cr, x + w * 0.24, top + h * 0.52, w * 0.52, h * 0.24);
            setColor(cr, hex("#fffde7"));
            cairo_fill(cr);
            break;
        case 3:  // a can with silver rims
            roundRectPath(cr, x + w * 0.16, top + h * 0.25, w * 0.68, h * 0.75, w * 0.08);
            fillStroke(cr, c, dark, line);
            for (double f : {0.25, 0.95}) {
                ellipsePath(cr, x + w * 0.5, top + h * f, w * 0.34, h * 0.05);
                fillStroke(cr, hex("#e0e0e0"), hex("#9e9e9e"), line * 0.7);
            }
            ellipsePath(cr, x + w * 0.5, top + h * 0.6, w * 0.2, h * 0.12);
            setColor(cr, white);
            cairo_fill(cr);
            break;
        case 4:  // a milk carton with its gable top
            cairo_move_to(cr, x + w * 0.15, y);
            cairo_line_to(cr, x + w * 0.15, top + h * 0.3);
            cairo_line_to(cr, x + w * 0.5, top + h * 0.08);
            cairo_line_to(cr, x + w * 0.85, top + h * 0.3);
            cairo_line_to(cr, x + w * 0.85, y);
            cairo_close_path(cr);
            fillStroke(cr, white, hex("#90a4ae"), line);
            cairo_rectangle(cr, x + w * 0.15, top + h * 0.5, w * 0.7, h * 0.3);
            setColor(cr, c);
            cairo_fill(cr);
            break;
        default:  // a little pile of fruit
            for (int k = 0; k < 3; ++k) {
                double fx = x + w * (0.28 + 0.22 * k), fy = y - h * 0.2;
                ellipsePath(cr, fx, fy, w * 0.2, w * 0.2);
                fillStroke(cr, c, dark, line);
            }
            ellipsePath(cr, x + w * 0.5, y - h * 0.2 - w * 0.3, w * 0.2, w * 0.2);
            fillStroke(cr, c, dark, line);
            cairo_move_to(cr, x + w * 0.5, y - h * 0.2 - w * 0.48);
            cairo_line_to(cr, x + w * 0.56, y - h * 0.2 - w * 0.62);
            setColor(cr, hex("#5d4037"));
            cairo_set_line_width(cr, line);
            cairo_stroke(cr);
            break;
    }
}

void shop(const Area& a) {
    band(a, 0, 0.78, "#fff8e1", "#ffecb3");
    // Awning stripes along the top.
    for (int i = 0; i < 12; ++i) {
        cairo_rectangle(a.cr, a.X(i / 12.0), a.y, a.w / 12, a.h * 0.08);
        setColor(a.cr, hex(i % 2 ? "#ffffff" : "#ef5350"));
        cairo_fill(a.cr);
    }
    for (int i = 0; i < 12; ++i) {
        cairo_arc(a.cr, a.X((i + 0.5) / 12.0), a.Y(0.08), a.w / 24, 0, M_PI);
        setColor(a.cr, hex(i % 2 ? "#ffffff" : "#ef5350"));
        cairo_fill(a.cr);
    }
    // Shelves with rows of goods: boxes, bottles, jars, cans, cartons and fruit.
    const char* colors[] = {"#ef5350", "#ffca28", "#66bb6a", "#42a5f5", "#ab47bc", "#ff7043"};
    for (int row = 0; row < 3; ++row) {
        double y = a.Y(0.25 + row * 0.18);
        for (int i = 0; i < 14; ++i)
            product(a.cr, (i * 5 + row * 3) % 6, a.X(0.05 + i * 0.065), y, a.w * 0.05, a.h * 0.09,
                    hex(colors[(i + row) % 6]));
        cairo_rectangle(a.cr, a.X(0.03), y, a.w * 0.94, a.h * 0.02);
        softShadow(a.cr, 3, 0.8);
        setColor(a.cr, hex("#a1887f"));
        cairo_fill(a.cr);
    }
    tiles(a, 0.78, 1, a.w / 12, "#e0e0e0", "#bdbdbd");
}

void park(const Area& a) {
    skyScene(a, 0.5);
    hills(a, 0.5, "#8bd66b", "#a5e08a");
    tree(a.cr, a.X(0.08), a.Y(0.62), a.h * 0.3);
    tree(a.cr, a.X(0.92), a.Y(0.6), a.h * 0.34);
    flowers(a, 0.62, 0.98, 40, 3);
}

void artroom(const Area& a) {
    band(a, 0, 0.7, "#e8f5e9", "#c8e6c9");
    Dice d{5};
    const char* splats[] = {"#ff8a80", "#ffd180", "#80d8ff", "#b9f6ca", "#ea80fc"};
    for (int i = 0; i < 18; ++i) {
        double r = 8 + d.next() * 20;
        // Blobs are centred in the top 65%, and the floor painted later hides what still reaches
        // below 0.7. Their fill is partly transparent, so overlapping blobs mix.
        ellipsePath(a.cr, a.X(d.next()), a.Y(d.next() * 0.65), r, r * 0.85);
        setColor(a.cr, hex(splats[i % 5]), 0.55);
        cairo_fill(a.cr);
    }
    window(a, 0.4, 0.08, 0.2, 0.24);
    floorBoards(a, 0.7, "#ffe0b2", "#e0b07f");
}

void easel(const Area& a) {
    band(a, 0, 1, "#fff3e0", "#ffe0b2");
    roundRectPath(a.cr, a.X(0.06), a.Y(0.06), a.w * 0.88, a.h * 0.88, 18);
    softShadow(a.cr, 8, 1);
    fillStroke(a.cr, hex("#c69060"), hex("#8d5a3b"), 4);
    // The sheet spans 0.1 to 0.9 of the width and 0.11 to 0.89 of the height, leaving a wooden rim
    // of 4% at the sides and 5% at top and bottom.
    cairo_rectangle(a.cr, a.X(0.1), a.Y(0.11), a.w * 0.8, a.h * 0.78);
    setColor(a.cr, hex("#fffdf7"));
    cairo_fill(a.cr);
}

// Sky, sea and sand; "shore" is where the sand starts (the sky is left out when
// the sea reaches the top).
void beach(const Area& a, double shore) {
    double seaTop = std::max(0.0, shore - 0.22);
    if (seaTop > 0) skyScene(a, seaTop);
    band(a, seaTop, shore + 0.02, "#29b6f6", "#0288d1");
    cairo_set_source_rgba(a.cr, 1, 1, 1, 0.6);
    cairo_set_line_width(a.cr, 3);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 10; ++i) {
            double x = a.X(i / 10.0 + row * 0.03), y = a.Y(seaTop + 0.05 + row * 0.05);
            cairo_move_to(a.cr, x, y);
            cairo_curve_to(a.cr, x + 12, y - 6, x + 24, y - 6, x + 36, y);
            cairo_stroke(a.cr);
        }
    cairo_move_to(a.cr, a.x, a.Y(shore));
    for (int i = 0; i <= 12; ++i)
        cairo_line_to(a.cr, a.X(i / 12.0), a.Y(shore + (i % 2 ? 0.015 : -0.01)));
    cairo_line_to(a.cr, a.X(1), a.Y(1));
    cairo_line_to(a.cr, a.x, a.Y(1));
    cairo_close_path(a.cr);
    verticalGradient(a.cr, a.Y(shore), a.Y(1), hex("#ffe9a8"), hex("#f4cf7a"));
    cairo_fill(a.cr);
    Dice d{9};
    for (int i = 0; i < 60; ++i) {
        ellipsePath(a.cr, a.X(d.next()), a.Y(0.63 + d.next() * 0.37), 1.8, 1.8);
        setColor(a.cr, hex("#d9ac5a"), 0.7);
        cairo_fill(a.cr);
    }
    // A palm tree, between the slide's place and the sisters' (the ship sails and
    // the phone comes on the right).
    double px = a.X(0.29), py = a.Y(0.72);
    cairo_move_to(a.cr, px, py);
    cairo_curve_to(a.cr, px - 10, py - a.h * 0.2, px + 20, py - a.h * 0.35, px + 5,
                   py - a.h * 0.45);
    cairo_set_line_width(a.cr, a.w * 0.018);
    setColor(a.cr, hex("#a1683a"));
    cairo_stroke(a.cr);
    for (int k = 0; k < 5; ++k) {
        double ang = M_PI + k * M_PI / 4;
        cairo_move_to(a.cr, px + 5, py - a.h * 0.45);
        cairo_curve_to(a.cr, px + 5 + std::cos(ang) * 40, py - a.h * 0.5 + std::sin(ang) * 30,
                       px + 5 + std::cos(ang) * 80, py - a.h * 0.45 + std::sin(ang) * 20,
                       px + 5 + std::cos(ang) * 95, py - a.h * 0.4 + std::sin(ang) * 10);
        cairo_set_line_width(a.cr, a.w * 0.014);
        setColor(a.cr, hex("#43a047"));
        cairo_stroke(a.cr);
    }
}

// The map of the level selection: meadow, river and a dotted path through the stops.
bool map(const Area& a, const json_t* layer, std::string* error) {
    band(a, 0, 1, "#a8e6a1", "#6cc36a");
    Dice d{21};
    for (int i = 0; i < 30; ++i) {
        double r = 10 + d.next() * 30;
        ellipsePath(a.cr, a.X(d.next()), a.Y(d.next()), r * 1.4, r);
        setColor(a.cr, hex("#c5f0b8"), 0.5);
        cairo_fill(a.cr);
    }
    cairo_move_to(a.cr, a.X(0.0), a.Y(0.12));
    cairo_curve_to(a.cr, a.X(0.3), a.Y(0.02), a.X(0.5), a.Y(0.3), a.X(1.0), a.Y(0.18));
    cairo_set_line_width(a.cr, a.h * 0.06);
    setColor(a.cr, hex("#64b5f6"));
    cairo_stroke(a.cr);
    flowers(a, 0.05, 0.98, 60, 12);
    const json_t* stops = json_object_get(layer, "stops");
    if (stops && !json_is_array(stops)) {
        *error = "\"stops\" must be a list of [x, y]";
        return false;
    }
    size_t n = json_array_size(stops);
    if (n >= 2) {
        std::vector<std::pair<double, double>> p;
        for (size_t i = 0; i < n; ++i) {
            const json_t* q = json_array_get(stops, i);
            p.push_back({a.X(json_number_value(json_array_get(q, 0))),
                         a.Y(json_number_value(json_array_get(q, 1)))});
        }
        // One smooth curve through the stops in their order (each piece leaves a stop
        // in the direction from the one before to the one after), so it never doubles
        // back on itself at a stop.
        auto trace = [&] {
            cairo_move_to(a.cr, p[0].first, p[0].second);
            for (size_t i = 0; i + 1 < n; ++i) {
                auto prev = p[i ? i - 1 : 0], from = p[i], to = p[i + 1],
                     next = p[i + 2 < n ? i + 2 : n - 1];
                cairo_curve_to(a.cr, from.first + (to.first - prev.first) / 6,
                               from.second + (to.second - prev.second) / 6,
                               to.first - (next.first - from.first) / 6,
                               to.second - (next.second - from.second) / 6, to.first, to.second);
            }
        };
        cairo_set_line_cap(a.cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(a.cr, CAIRO_LINE_JOIN_ROUND);
        trace();
        cairo_set_line_width(a.cr, a.h * 0.065);
        setColor(a.cr, hex("#c98f5e"));
        cairo_stroke_preserve(a.cr);
        cairo_set_line_width(a.cr, a.h * 0.05);
        setColor(a.cr, hex("#f3d9a4"));
        cairo_stroke(a.cr);
        // Arrows along the path, away from the stops, show the way from 1 to the end.
        trace();
        cairo_path_t* flat = cairo_copy_path_flat(a.cr);
        cairo_new_path(a.cr);
        double step = a.h * 0.075, keep = a.h * 0.09, since = step / 2;
        double lx = 0, ly = 0;
        for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
            const cairo_path_data_t& d = flat->data[i];
            if (d.header.type == CAIRO_PATH_MOVE_TO) {
                lx = flat->data[i + 1].point.x, ly = flat->data[i + 1].point.y;
                continue;
            }
            if (d.header.type != CAIRO_PATH_LINE_TO) continue;
            double x = flat->data[i + 1].point.x, y = flat->data[i + 1].point.y;
            double seg = std::hypot(x - lx, y - ly);
            since += seg;
            bool nearStop = false;
            for (auto& q : p) nearStop |= std::hypot(x - q.first, y - q.second) < keep;
            if (since >= step && seg > 0 && !nearStop) {
                since = 0;
                double ux = (x - lx) / seg, uy = (y - ly) / seg, s2 = a.h * 0.014;
                cairo_move_to(a.cr, x - ux * s2 * 1.2 + uy * s2 * 1.4, y - uy * s2 * 1.2 - ux * s2 * 1.4);
                cairo_line_to(a.cr, x + ux * s2 * 1.2, y + uy * s2 * 1.2);
                cairo_line_to(a.cr, x - ux * s2 * 1.2 - uy * s2 * 1.4, y - uy * s2 * 1.2 + ux * s2 * 1.4);
                cairo_set_line_width(a.cr, a.h * 0.008);
                setColor(a.cr, hex("#c98f5e"));
                cairo_stroke(a.cr);
            }
            lx = x, ly = y;
        }
        cairo_path_destroy(flat);
    }
    return true;
}

void meadow(const Area& a) {
    skyScene(a, 0.55);
    hills(a, 0.58, "#9be07a", "#b7eb9c");
    // A little house on the hill.
    double hx = a.X(0.8), hy = a.Y(0.5), s = a.h * 0.16;
    cairo_rectangle(a.cr, hx - s * 0.6, hy - s * 0.6, s * 1.2, s * 0.8);
    softShadow(a.cr, 4, 0.8);
    setColor(a.cr, hex("#fff3e0"));
    cairo_fill(a.cr);
    // The roof overhangs the wall by 0.15 s on each side and overlaps its top by 0.05 s, so no gap
    // shows between them.
    cairo_move_to(a.cr, hx - s * 0.75, hy - s * 0.55);
    cairo_line_to(a.cr, hx, hy - s * 1.15);
    cairo_line_to(a.cr, hx + s * 0.75, hy - s * 0.55);
    cairo_close_path(a.cr);
    setColor(a.cr, hex("#ef5350"));
    cairo_fill(a.cr);
    // Starts 0.35 s above hy and is 0.55 s tall, so the door's foot meets the bottom of the wall
    // at 0.2 s below hy. Change both together.
    roundRectPath(a.cr, hx - s * 0.15, hy - s * 0.35, s * 0.3, s * 0.55, 4);
    setColor(a.cr, hex("#8d5a3b"));
    cairo_fill(a.cr);
    tree(a.cr, a.X(0.1), a.Y(0.66), a.h * 0.3);
    tree(a.cr, a.X(0.62), a.Y(0.6), a.h * 0.2);
    flowers(a, 0.7, 0.98, 50, 4);
}

void splash(const Area& a) {
    band(a, 0, 1, "#7e57c2", "#4a2f8f");
    cairo_t* cr = a.cr;
    for (int i = 0; i < 16; ++i) {
        // Sixteen wedges start every 22.5 degrees and are half that wide, so rays and gaps are
        // equal. Their length of one box width carries them past the corners of a landscape
        // picture.
        double a0 = i * M_PI / 8, a1 = a0 + M_PI / 16;
        cairo_move_to(cr, a.X(0.5), a.Y(0.5));
        cairo_line_to(cr, a.X(0.5) + std::cos(a0) * a.w, a.Y(0.5) + std::sin(a0) * a.w);
        cairo_line_to(cr, a.X(0.5) + std::cos(a1) * a.w, a.Y(0.5) + std::sin(a1) * a.w);
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
    cairo_fill(cr);
    stars(a, 40, 17, 0.8);
}

void loading(const Area& a) {
    band(a, 0, 1, "#ffb3d1", "#a0c4ff");
    stars(a, 50, 23, 0.9);
    cloud(a.cr, a.X(0.15), a.Y(0.82), a.h * 0.14);
    cloud(a.cr, a.X(0.85), a.Y(0.86), a.h * 0.12);
}

void wood(const Area& a) {
    roundRectPath(a.cr, a.x, a.y, a.w, a.h, std::min(a.w, a.h) * 0.08);
    verticalGradient(a.cr, a.y, a.y + a.h, hex("#d7a06a"), hex("#a86d3d"));
    // The path is kept because the clip below is made from the same rounded outline.
    cairo_fill_preserve(a.cr);
    // Save and restore limit the clip to the grain lines, which would otherwise stick out at the
    // rounded corners. Without the restore, the highlight below would be clipped too.
    cairo_save(a.cr);
    cairo_clip(a.cr);
    cairo_set_source_rgba(a.cr, 0.45, 0.25, 0.1, 0.25);
    cairo_set_line_width(a.cr, 2);
    Dice d{31};
    for (int i = 0; i < 8; ++i) {
        double y = a.Y(d.next());
        cairo_move_to(a.cr, a.x, y);
        cairo_curve_to(a.cr, a.X(0.3), y - 6, a.X(0.6), y + 6, a.X(1), y);
    }
    cairo_stroke(a.cr);
    cairo_restore(a.cr);
    roundRectPath(a.cr, a.x, a.y, a.w, std::max(4.0, a.h * 0.08), 3);
    cairo_set_source_rgba(a.cr, 1, 1, 1, 0.25);
    cairo_fill(a.cr);
}

void road(const Area& a) {
    band(a, 0, 1, "#6d6d6d", "#505050");
    band(a, 0, 0.1, "#9e9e9e", "#8a8a8a");
    cairo_set_line_width(a.cr, a.h * 0.06);
    setColor(a.cr, hex("#ffffff"));
    // Dashes scale with the road's height, not its length: on a road 100 high they are 60 long
    // with gaps of 50, and a longer road simply gets more of them.
    double dash[] = {a.h * 0.6, a.h * 0.5};
    cairo_set_dash(a.cr, dash, 2, 0);
    cairo_move_to(a.cr, a.x, a.Y(0.55));
    cairo_line_to(a.cr, a.X(1), a.Y(0.55));
    cairo_stroke(a.cr);
    cairo_set_dash(a.cr, nullptr, 0, 0);
}

// A town street: houses in a row, the pavement and the road.
void street(const Area& a) {
    skyScene(a, 0.6);
    const char* walls[] = {"#ffccbc", "#fff9c4", "#c8e6c9", "#bbdefb", "#f8bbd0", "#ffe0b2"};
    const char* roofs[] = {"#e53935", "#8d6e63", "#43a047", "#1e88e5", "#ab47bc", "#fb8c00"};
    for (int i = 0; i < 6; ++i) {
        // Six houses at a pitch of 0.165 end at 0.985 of the width. Roof lines alternate between
        // 0.36 and 0.42 of the height.
        double x = a.X(0.02 + i * 0.165), w = a.w * 0.14, top = a.Y(0.36 + (i % 2) * 0.06);
        // The height is worked out from the roof line, so houses of both sizes end at 0.66, where
        // the pavement begins.
        cairo_rectangle(a.cr, x, top, w, a.Y(0.66) - top);
        softShadow(a.cr, 4, 0.6);
        setColor(a.cr, hex(walls[i]));
        cairo_fill(a.cr);
        cairo_move_to(a.cr, x - w * 0.08, top);
        cairo_line_to(a.cr, x + w / 2, top - w * 0.45);
        cairo_line_to(a.cr, x + w * 1.08, top);
        cairo_close_path(a.cr);
        setColor(a.cr, hex(roofs[i]));
        cairo_fill(a.cr);
        for (int k = 0; k < 2; ++k) {
            cairo_rectangle(a.cr, x + w * (0.15 + k * 0.45), top + a.h * 0.04, w * 0.3, a.h * 0.07);
            setColor(a.cr, hex("#b3e5fc"));
            cairo_fill_preserve(a.cr);
            setColor(a.cr, hex("#ffffff"));
            cairo_set_line_width(a.cr, 3);
            cairo_stroke(a.cr);
        }
    }
    band(a, 0.66, 0.73, "#e0e0e0", "#bdbdbd");
    // The road gets the bottom 27% as an Area of its own, so its fractions apply to the lane: its
    // centre line at 0.55 lands at about 0.88 of the street's height.
    Area lane{a.cr, a.x, a.Y(0.73), a.w, a.h * 0.27};
    road(lane);
}

void sea(const Area& a) {
    band(a, 0, 1, "#4fc3f7", "#0277bd");
    cairo_set_source_rgba(a.cr, 1, 1, 1, 0.5);
    cairo_set_line_width(a.cr, 3);
    for (int row = 0; row < 4; ++row)
        for (double x = a.x + row * 20; x < a.x + a.w; x += 70) {
            double y = a.Y(0.15 + row * 0.22);
            cairo_move_to(a.cr, x, y);
            cairo_curve_to(a.cr, x + 10, y - 6, x + 22, y - 6, x + 32, y);
            cairo_stroke(a.cr);
        }
}

// Paints only white foam and no background, so what lies underneath stays visible above the humps.
void wave(const Area& a) {
    cairo_move_to(a.cr, a.x, a.Y(1));
    // Each hump begins where the previous one ended. The extra unit in the bound absorbs rounding
    // in the repeated addition, and a hump that passes the right edge is cut by the clip. The
    // width must be above zero, since the step is a fraction of it.
    for (double x = a.x; x <= a.x + a.w + 1; x += a.w / 24)
        cairo_curve_to(a.cr, x + a.w / 96, a.Y(0.1), x + a.w / 48, a.Y(0.1), x + a.w / 24,
                       a.Y(0.7));
    cairo_line_to(a.cr, a.X(1), a.Y(1));
    cairo_close_path(a.cr);
    cairo_set_source_rgba(a.cr, 1, 1, 1, 0.85);
    cairo_fill(a.cr);
}

void grass(const Area& a) {
    band(a, 0, 1, "#8bd66b", "#4caf50");
    Dice d{41};
    cairo_set_line_width(a.cr, 2);
    // All blades are collected first and stroked once, so the partly transparent green does not
    // darken where they cross. Each leans 3 units right over a height of 9.
    for (int i = 0; i < 160; ++i) {
        double x = a.X(d.next()), y = a.Y(0.05 + d.next() * 0.95);
        cairo_move_to(a.cr, x, y);
        cairo_line_to(a.cr, x + 3, y - 9);
    }
    setColor(a.cr, hex("#3e8e41"), 0.6);
    cairo_stroke(a.cr);
    flowers(a, 0.1, 0.95, 30, 42);
}

}  // namespace

// Finds the scene by its exact, case-sensitive name and paints it into the box. On failure it
// returns false with a message in *error; on success *error is left alone. layer is read only for
// "beach" and "map". A map with a bad "stops" value has already painted its background when it
// fails.
bool drawScenery(cairo_t* cr, const char* name, double x, double y, double w, double h,
                 const json_t* layer, std::string* error) {
    Area a{cr, x, y, w, h};
    // Backgrounds that need nothing but their box.
    static const std::pair<const char*, void (*)(const Area&)> kPlain[] = {
        {"kitchen", kitchen},
        {"kitchenWall",
         [](const Area& a) {
             tiles(a, 0, 1, a.w / 16, "#fff4dc", "#f0ddb4");
             window(a, 0.08, 0.1, 0.2, 0.24);
         }},
        {"bathroom", bathroom},
        {"bedroom", bedroom},
        {"sky",
         [](const Area& a) {
             skyScene(a, 0.75);
             hills(a, 0.72, "#9be07a", "#b7eb9c");
         }},
        {"skyOnly", [](const Area& a) { skyScene(a, 1); }},
        {"shop", shop},
        {"park", park},
        {"artroom", artroom},
        {"easel", easel},
        {"meadow", meadow},
        {"street", street},
        {"splash", splash},
        {"loading", loading},
        {"wood", wood},
        {"road", road},
        {"sea", sea},
        {"wave", wave},
        {"grass", grass},
        {"floor", [](const Area& a) { floorBoards(a, 0, "#e7b98a", "#c98f5e"); }},
        {"tiles",
         [](const Area& a) { tiles(a, 0, 1, std::min(a.w, a.h) / 3, "#d8f3ff", "#aee0f5"); }},
    };
    // The clip lets scenes draw past their box freely. The matching restore below runs on success
    // and failure alike and also undoes the line widths, caps, dashes and colours the scenes leave
    // behind.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    bool ok = true, known = false;
    // Scenes share one signature, and the lambdas capture nothing, so they convert to plain
    // function pointers. There is no early exit, so a name entered twice would be painted twice.
    for (const auto& [key, paint] : kPlain)
        if (!strcmp(name, key)) {
            paint(a);
            known = true;
        }
    if (!known && !strcmp(name, "beach")) {
        const json_t* shore = json_object_get(layer, "shore");
        // A shore that is missing or not a number gives 0.6.
        beach(a, json_is_number(shore) ? json_number_value(shore) : 0.6);
        known = true;
    }
    if (!known && !strcmp(name, "map")) {
        ok = map(a, layer, error);
        known = true;
    }
    if (!known) {
        *error = std::string("unknown scene \"") + name + "\"";
        ok = false;
    }
    cairo_restore(cr);
    return ok;
}

// --- the sisters ----------------------------------------------------------------------
//
// Both sisters are one paper doll: a round face with dot eyes, pink cheeks and a
// small smile, a head about a third of her height, a dress, short arms that end at
// her hips and red shoes. What tells them apart (hair colour and style, the
// ribbon, the dress) comes from the sisters table in the resources; a layer may
// still change her dress or hair colour for one picture.

namespace {

struct Look {
    Rgba skin = hex("#ffd9bf"), skinLine = hex("#d99a78"), hair = hex("#7a4528"), hairLine,
         dress = hex("#ff80b5"), dressLine, shoes = hex("#e53958"), accent = hex("#ffd54f"),
         eyes = hex("#3b2a2a"), cheeks = hex("#ff8fa3"), mouth = hex("#e25a7a");
    bool buns = true;  // two buns on top; else a bob with a hair band
    bool boy = false;  // the boy by the road: short hair, shirt and shorts
};

// A colour the table or the layer may give; true when it is missing.
bool color(const json_t* from, const char* key, Rgba* out, std::string* error) {
    return readColor(from, key, out, error) || error->empty();
}

bool lookFor(const json_t* layer, const json_t* sisters, int sister, Look* k,
             std::string* error) {
    if (sister == 2) {
        k->hair = hex("#f0b040");
        k->dress = hex("#64b5f6");
        k->accent = hex("#ff5c8a");
        k->buns = false;
    }
    const json_t* entry = json_object_get(sisters, std::to_string(sister).c_str());
    if (entry) {
        for (auto [key, out] : {std::pair{"skin", &k->skin}, {"hair", &k->hair},
                                {"dress", &k->dress}, {"shoes", &k->shoes},
                                {"ribbon", &k->accent}, {"eyes", &k->eyes},
                                {"cheeks", &k->cheeks}, {"mouth", &k->mouth}})
            if (!color(entry, key, out, error)) {
                *error = "sister " + std::to_string(sister) + ": " + *error;
                return false;
            }
        const char* style = json_string_value(json_object_get(entry, "hairStyle"));
        if (style && strcmp(style, "buns") != 0 && strcmp(style, "bob") != 0) {
            *error = "sister " + std::to_string(sister) + ": \"hairStyle\" is \"buns\" or \"bob\"";
            return false;
        }
        if (style) k->buns = !strcmp(style, "buns");
    }
    if (!color(layer, "dress", &k->dress, error) || !color(layer, "hair", &k->hair, error))
        return false;
    const char* look = json_string_value(json_object_get(layer, "look"));
    if (look && strcmp(look, "boy") != 0) {
        *error = "\"look\" can only be \"boy\"";
        return false;
    }
    k->boy = look != nullptr;
    k->skinLine = mix(k->skin, hex("#a0522d"), 0.45);
    k->hairLine = mix(k->hair, hex("#000000"), 0.35);
    k->dressLine = mix(k->dress, hex("#000000"), 0.3);
    return true;
}

double lineFor(double r) { return std::max(1.2, r * 0.045); }

// Sister 1's two buns on top of her head, each with a curl so it reads as hair
// wound up.
void buns(cairo_t* cr, const Look& k, double cx, double cy, double r) {
    for (int side = -1; side <= 1; side += 2) {
        ellipsePath(cr, cx + side * r * 0.84, cy - r * 0.8, r * 0.38, r * 0.38);
        fillStroke(cr, k.hair, k.hairLine, lineFor(r));
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + side * r * 0.84, cy - r * 0.8, r * 0.2, 0.2 * M_PI, 1.5 * M_PI);
        setColor(cr, k.hairLine, 0.7);
        cairo_set_line_width(cr, std::max(1.0, r * 0.04));
        cairo_stroke(cr);
    }
}

// Hair behind the head: the crown, and sister 1's two buns on top or sister 2's bob
// down to her chin.
void hairBack(cairo_t* cr, const Look& k, double cx, double cy, double r) {
    ellipsePath(cr, cx, cy - r * 0.05, r * 1.1, r * 1.1);
    if (k.boy) {
        // Short hair: the crown alone.
    } else if (!k.buns) {
        roundRectPath(cr, cx - r * 1.14, cy - r * 0.4, r * 2.28, r * 1.32, r * 0.42);
    }
    fillStroke(cr, k.hair, k.hairLine, lineFor(r));
    if (k.buns && !k.boy) buns(cr, k, cx, cy, r);
}

// The face: dot eyes with a shine, pink cheeks and a small smile.
void face(cairo_t* cr, const Look& k, double cx, double cy, double r, bool mouth = true,
          bool eyes = true, bool cheeks = true) {
    ellipsePath(cr, cx, cy, r, r * 1.02);
    fillStroke(cr, k.skin, k.skinLine, lineFor(r));
    for (int side = -1; side <= 1; side += 2) {
        double ex = cx + side * r * 0.36, ey = cy + r * 0.12;
        if (eyes) {
            ellipsePath(cr, ex, ey, r * 0.13, r * 0.17);
            setColor(cr, k.eyes);
            cairo_fill(cr);
            ellipsePath(cr, ex + r * 0.04, ey - r * 0.06, r * 0.05, r * 0.05);
            setColor(cr, hex("#ffffff"));
            cairo_fill(cr);
        }
        if (cheeks) {
            ellipsePath(cr, cx + side * r * 0.6, cy + r * 0.42, r * 0.16, r * 0.1);
            setColor(cr, k.cheeks, 0.6);
            cairo_fill(cr);
        }
    }
    if (mouth) {
        cairo_arc(cr, cx, cy + r * 0.36, r * 0.18, 0.18 * M_PI, 0.82 * M_PI);
        setColor(cr, k.mouth);
        cairo_set_line_width(cr, std::max(1.5, r * 0.065));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

// Her talking mouth, open in a smile, filling the box (for the speech bubbles).
void talkingMouth(cairo_t* cr, const Look& k, double x, double y, double w, double h) {
    double cx = x + w / 2, top = y + h * 0.12, rx = std::min(w * 0.42, h * 1.1);
    double line = std::max(1.2, h * 0.09);
    cairo_move_to(cr, cx - rx, top);
    cairo_curve_to(cr, cx - rx * 0.5, top + h * 0.08, cx + rx * 0.5, top + h * 0.08, cx + rx, top);
    cairo_curve_to(cr, cx + rx * 0.7, y + h * 0.98, cx - rx * 0.7, y + h * 0.98, cx - rx, top);
    cairo_close_path(cr);
    fillStroke(cr, mix(k.mouth, hex("#7a1f3d"), 0.35), mix(k.mouth, hex("#000000"), 0.25), line);
    ellipsePath(cr, cx, y + h * 0.72, rx * 0.42, h * 0.18);
    setColor(cr, hex("#ff9eb5"));
    cairo_fill(cr);
}

// The fringe over the forehead, and the ribbons: sister 1's ties at her buns,
// sister 2's hair band. `lift` raises its lower edge (fractions of r) for a face
// drawn large, whose brows sit higher.
void fringe(cairo_t* cr, const Look& k, double cx, double cy, double r, double lift = 0) {
    double l = lift * r;
    cairo_move_to(cr, cx - r * 1.03, cy + r * 0.1 - l);
    cairo_curve_to(cr, cx - r * 1.08, cy - r * 1.3, cx + r * 1.08, cy - r * 1.3, cx + r * 1.03,
                   cy + r * 0.1 - l);
    cairo_curve_to(cr, cx + r * 0.85, cy - r * 0.2 - l, cx + r * 0.55, cy - r * 0.42 - l,
                   cx + r * 0.2, cy - r * 0.38 - l);
    cairo_curve_to(cr, cx + r * 0.05, cy - r * 0.5 - l, cx - r * 0.1, cy - r * 0.52 - l,
                   cx - r * 0.2, cy - r * 0.4 - l);
    cairo_curve_to(cr, cx - r * 0.55, cy - r * 0.45 - l, cx - r * 0.85, cy - r * 0.2 - l,
                   cx - r * 1.03, cy + r * 0.1 - l);
    cairo_close_path(cr);
    fillStroke(cr, k.hair, k.hairLine, lineFor(r));
    // A shine on the hair.
    cairo_arc(cr, cx - r * 0.1, cy - r * 0.1 - l * 0.5, r * 0.8, 1.28 * M_PI, 1.42 * M_PI);
    setColor(cr, hex("#ffffff"), 0.3);
    cairo_set_line_width(cr, r * 0.07);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    if (k.boy) return;
    if (!k.buns) {
        cairo_arc(cr, cx, cy + r * 0.12, r * 1.02, 1.15 * M_PI, 1.85 * M_PI);
        setColor(cr, k.accent);
        cairo_set_line_width(cr, r * 0.12);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        // A small bow on the band.
        double bx = cx + r * 0.62, by = cy - r * 0.72;
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, bx, by);
            cairo_line_to(cr, bx + side * r * 0.24, by - r * 0.14);
            cairo_line_to(cr, bx + side * r * 0.24, by + r * 0.14);
            cairo_close_path(cr);
            fillStroke(cr, k.accent, mix(k.accent, hex("#000000"), 0.3), lineFor(r) * 0.7);
        }
        ellipsePath(cr, bx, by, r * 0.07, r * 0.07);
        setColor(cr, mix(k.accent, hex("#000000"), 0.2));
        cairo_fill(cr);
    } else {
        for (int side = -1; side <= 1; side += 2) {
            ellipsePath(cr, cx + side * r * 0.62, cy - r * 0.64 - l * 0.9, r * 0.13, r * 0.13);
            fillStroke(cr, k.accent, mix(k.accent, hex("#000000"), 0.3), lineFor(r) * 0.7);
        }
    }
}

void head(cairo_t* cr, const Look& k, double cx, double cy, double r, bool mouth = true) {
    hairBack(cr, k, cx, cy, r);
    face(cr, k, cx, cy, r, mouth);
    fringe(cr, k, cx, cy, r);
}

// Neck, dress, arms, legs and shoes in the box (the head above it is drawn apart).
// The dress and arms keep their size to the box's width, so a tall box makes
// longer legs, not arms down to the knees. Without `clothes` the dress is left
// out (the dress-up level puts its outfits on her); `hands` [dx, dy] places her
// hands (fractions of the box from its top middle); without `rightArm` the arm on
// the picture's right is left out, for the levels that move that arm as a picture
// of its own.
void body(cairo_t* cr, const Look& k, double x, double y, double w, double h,
          bool clothes = true, const json_t* hands = nullptr, bool rightArm = true) {
    double line = std::max(1.5, w * 0.022), cx = x + w / 2;
    double hem = std::min(h * 0.64, w * 0.9);      // bottom of the dress
    double hand = std::min(h * 0.46, w * 0.62);    // where the hands end, at her hips
    // Legs as long as a toddler's; a tall box leaves room under her feet (she stands
    // further back), except under the dress-up outfits, whose skirts reach the floor.
    double foot = y + h * 0.955;
    if (clothes) foot = std::min(foot, y + hem * 0.85 + w * 0.8);
    // Legs and shoes.
    for (int side = -1; side <= 1; side += 2) {
        double lx = cx + side * w * 0.13;
        roundRectPath(cr, lx - w * 0.065, y + hem * 0.85, w * 0.13, foot - (y + hem * 0.85),
                      w * 0.06);
        fillStroke(cr, k.skin, k.skinLine, line);
        ellipsePath(cr, lx + side * w * 0.02, foot, w * 0.11, std::min(h * 0.035, w * 0.06));
        fillStroke(cr, k.shoes, mix(k.shoes, hex("#000000"), 0.35), line);
    }
    // Arms, a little away from the dress, ending in round hands.
    for (int side = -1; side <= (rightArm ? 1 : -1); side += 2) {
        double sx = cx + side * w * 0.17, sy = y + h * 0.1;
        double hx = cx + side * w * 0.36, hy = y + hand;
        if (json_array_size(hands) == 2) {
            // Where a level puts something in her hands (a bracelet, a ring).
            hx = cx + side * w * json_number_value(json_array_get(hands, 0));
            hy = y + h * json_number_value(json_array_get(hands, 1));
        }
        cairo_move_to(cr, sx, sy);
        cairo_curve_to(cr, cx + side * w * 0.3, sy + (hy - sy) * 0.2, hx, sy + (hy - sy) * 0.5, hx,
                       hy);
        cairo_set_line_width(cr, w * 0.11);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, k.skinLine);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, w * 0.11 - 2 * line);
        setColor(cr, k.skin);
        cairo_stroke(cr);
    }
    // Neck.
    cairo_rectangle(cr, cx - w * 0.06, y, w * 0.12, h * 0.08);
    fillStroke(cr, k.skin, k.skinLine, line);
    if (k.boy) {
        roundRectPath(cr, cx - w * 0.25, y + hem * 0.6, w * 0.5, hem * 0.42, w * 0.06);
        fillStroke(cr, hex("#1e88e5"), hex("#0d47a1"), line);
        roundRectPath(cr, cx - w * 0.24, y + h * 0.06, w * 0.48, hem * 0.62, w * 0.1);
        verticalGradient(cr, y, y + hem, mix(k.dress, hex("#ffffff"), 0.25), k.dress);
        cairo_fill_preserve(cr);
        setColor(cr, k.dressLine);
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
        return;
    }
    if (!clothes) {
        // A slim vest the outfits cover.
        roundRectPath(cr, cx - w * 0.17, y + h * 0.06, w * 0.34, hem * 0.8, w * 0.08);
        fillStroke(cr, hex("#ffffff"), hex("#e0c8d0"), line);
        return;
    }
    double top = y + h * 0.06, bottom = y + hem;
    cairo_move_to(cr, cx - w * 0.19, top);
    cairo_line_to(cr, cx + w * 0.19, top);
    cairo_curve_to(cr, cx + w * 0.24, top + (bottom - top) * 0.4, cx + w * 0.34,
                   top + (bottom - top) * 0.75, cx + w * 0.38, bottom);
    cairo_curve_to(cr, cx + w * 0.15, bottom + w * 0.04, cx - w * 0.15, bottom + w * 0.04,
                   cx - w * 0.38, bottom);
    cairo_curve_to(cr, cx - w * 0.34, top + (bottom - top) * 0.75, cx - w * 0.24,
                   top + (bottom - top) * 0.4, cx - w * 0.19, top);
    cairo_close_path(cr);
    verticalGradient(cr, top, bottom, mix(k.dress, hex("#ffffff"), 0.25), k.dress);
    cairo_fill_preserve(cr);
    setColor(cr, k.dressLine);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // A white collar and buttons.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx, top + w * 0.02);
        cairo_curve_to(cr, cx + side * w * 0.06, top + w * 0.12, cx + side * w * 0.18,
                       top + w * 0.08, cx + side * w * 0.17, top);
        cairo_close_path(cr);
        fillStroke(cr, hex("#ffffff"), k.dressLine, line * 0.8);
    }
    for (int i = 0; i < 3; ++i) {
        ellipsePath(cr, cx, top + (bottom - top) * (0.22 + i * 0.14), w * 0.022, w * 0.022);
        setColor(cr, hex("#ffffff"));
        cairo_fill(cr);
    }
}

}  // namespace

bool drawSister(cairo_t* cr, double x, double y, double w, double h, const json_t* layer,
                const json_t* sisters, std::string* error) {
    const json_t* number = json_object_get(layer, "sister");
    int sister = int(json_integer_value(number));
    if (!json_is_integer(number) || (sister != 1 && sister != 2)) {
        *error = "\"sister\" must be 1 or 2";
        return false;
    }
    Look k;
    if (!lookFor(layer, sisters, sister, &k, error)) return false;
    auto on = [&](const char* key) { return !json_is_false(json_object_get(layer, key)); };
    const char* part = json_string_value(json_object_get(layer, "part"));
    if (!part) part = "full";
    double m = std::min(w, h);
    if (!strcmp(part, "full")) {
        // Head about a third of the height, as a toddler's picture-book figure.
        double r = std::min(w * 0.3, h * 0.165);
        body(cr, k, x, y + r * 1.9, w, h - r * 1.9, true, nullptr, on("rightArm"));
        head(cr, k, x + w / 2, y + r * 1.3, r);
    } else if (!strcmp(part, "head")) {
        // Small enough that the buns stay inside the box.
        head(cr, k, x + w / 2, y + h * 0.55, m * 0.34, on("mouth"));
    } else if (!strcmp(part, "face")) {
        // The face for the paper dolls whose fringe (and eyes, lips) are layers of their
        // own; "hairline": false leaves out the hair behind it too, "fringe" (a lift)
        // draws the fringe on it.
        double r = m * (on("hairline") ? 0.44 : 0.46);
        if (on("hairline")) hairBack(cr, k, x + w / 2, y + h / 2, r * 0.98);
        face(cr, k, x + w / 2, y + h / 2, r, on("mouth"), on("eyes"), on("cheeks"));
        const json_t* lift = json_object_get(layer, "fringe");
        if (json_is_number(lift)) fringe(cr, k, x + w / 2, y + h / 2, r, json_number_value(lift));
    } else if (!strcmp(part, "back")) {
        // The hair behind the head, seen around a face drawn in front of it.
        double r = std::min(w / 2.6, h / 2.3);
        hairBack(cr, k, x + w / 2, y + h / 2, r);
    } else if (!strcmp(part, "hair")) {
        // The fringe; sister 1's buns come with it, as the face under it may be drawn
        // without the hair behind.
        double r = w * 0.44;
        r *= std::min(1.0, h / (r * 1.1));
        if (k.buns && !k.boy) buns(cr, k, x + w / 2, y + h * 0.95, r * 0.92);
        fringe(cr, k, x + w / 2, y + h * 0.95, r);
    } else if (!strcmp(part, "body")) {
        body(cr, k, x, y, w, h, on("clothes"), json_object_get(layer, "hands"), on("rightArm"));
    } else if (!strcmp(part, "mouth")) {
        talkingMouth(cr, k, x, y, w, h);
    } else if (!strcmp(part, "arm")) {
        bool across = w > h;
        roundRectPath(cr, x + 1, y + 1, w - 2, h - 2, m / 2);
        fillStroke(cr, k.skin, k.skinLine, std::max(1.2, m * 0.08));
        double sleeve = (across ? w : h) * 0.35;
        if (across)
            roundRectPath(cr, x + 1, y + 1, sleeve, h - 2, m / 2);
        else
            roundRectPath(cr, x + 1, y + 1, w - 2, sleeve, m / 2);
        fillStroke(cr, k.dress, k.dressLine, std::max(1.2, m * 0.08));
    } else {
        *error = std::string("unknown sister part \"") + part + "\"";
        return false;
    }
    return true;
}

}  // namespace contentgen
