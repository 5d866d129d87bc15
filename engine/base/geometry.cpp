/*
 * Computes bounding boxes and inverse transforms for the value types, building a new result from
 * the operands and leaving both unchanged.
 */
#include "engine/base/geometry.h"

#include <algorithm>

namespace engine {

Rect Rect::united(const Rect& o) const {
    float x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    float x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// Takes all four corners, since a rotation or a negative scale can make any of them the extreme
// one.
Rect Affine::apply(const Rect& r) const {
    Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                 apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A collapsed transform (scale 0) has no inverse; map onto the translation only.
    if (det == 0) return {1, 0, 0, 1, -tx, -ty};
    float inv = 1.0f / det;
    Affine r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // The translation is undone after the linear part: with a = d = 2 and tx = 10, r.a is 0.5 and
    // r.tx is -5, so 10 maps back to 0.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

}  // namespace engine
