// Small value types: points, sizes, rectangles, colours and 2D affine transforms.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }
    float midX() const { return origin.x + size.width * 0.5f; }
    float midY() const { return origin.y + size.height * 0.5f; }
    Vec2 center() const { return {midX(), midY()}; }
    // Edges count as inside, so a tap on a border hits.
    bool contains(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Boxes that only touch at an edge intersect (a zero-area overlap).
    bool intersects(const Rect& o) const {
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() ||
                 o.maxY() < minY());
    }
    // Smallest rectangle holding both.
    Rect united(const Rect& o) const;
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3 {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3&) const = default;
};

struct Color4 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4&) const = default;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr Affine identity() { return {}; }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The box holding the transformed rectangle.
    Rect apply(const Rect& r) const;
    // this ∘ inner: first inner, then this.
    Affine operator*(const Affine& in) const {
        Affine r;
        r.a = a * in.a + c * in.b;
        r.b = b * in.a + d * in.b;
        r.c = a * in.c + c * in.d;
        r.d = b * in.c + d * in.d;
        r.tx = a * in.tx + c * in.ty + tx;
        r.ty = b * in.tx + d * in.ty + ty;
        return r;
    }
    Affine inverse() const;
};

}  // namespace engine
