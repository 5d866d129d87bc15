// Node transforms and boxes: anchor, scale, rotation (clockwise), nesting.
#include <gtest/gtest.h>

#include "engine/scene/node.h"

using namespace engine;

namespace {

// Checks node geometry against numbers worked out by hand: boxes in the parent's space, conversion
// to world space and back, rectangle edges and opacity passed down the tree. The nodes are made
// without an engine or a stage, since transforms depend just on a node's own values and its
// parents. Comparisons allow a small error where rotation or scaling rounds, and are exact where
// two nodes must go through the same arithmetic.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.minX(), x, 1e-3);
    EXPECT_NEAR(r.minY(), y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

// One node of size 100 x 50 and the box expected in its parent's space, given as lowest corner and
// size.
struct BoxCase {
    const char* what;
    Vec2 position, anchor;
    float sx, sy, rotation;
    Rect expected;
};

}  // namespace

TEST(CoreGeometry, BoundingBoxes) {
    // The box starts at position - anchor * size * scale: centred, 100 - 0.5 * 100 = 50 and 100 -
    // 0.5 * 50 = 75. A mirrored node still has a positive width, reaching from 100 - 100 = 0 to
    // 100. A clockwise quarter turn takes (x, y) to (y, -x), so 100 x 50 from the origin covers x
    // 0 to 50 and y -100 to 0.
    const BoxCase cases[] = {
        {"plain", {10, 20}, {0, 0}, 1, 1, 0, {10, 20, 100, 50}},
        {"centred anchor", {100, 100}, {0.5f, 0.5f}, 1, 1, 0, {50, 75, 100, 50}},
        {"scaled about the anchor", {100, 100}, {0.5f, 0.5f}, 2, 2, 0, {0, 50, 200, 100}},
        {"negative scale mirrors", {100, 100}, {0, 0}, -1, 1, 0, {0, 100, 100, 50}},
        {"quarter turn clockwise", {0, 0}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
        {"turn about the centre", {100, 100}, {0.5f, 0.5f}, 1, 1, 90, {75, 50, 50, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Node> n = make<Node>();
        n->setSize({100, 50});
        n->setPosition(c.position);
        n->setAnchor(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        const Rect& e = c.expected;
        expectRect(n->boundingBox(), e.minX(), e.minY(), e.size.width, e.size.height);
    }
}

// The transform is kept between changes: each setter, used after the transform
// was read, must give what a node set up that way from the start gives.
TEST(CoreGeometry, KeptTransformFollowsEverySetter) {
    struct SetterCase {
        const char* what;
        void (*set)(Node&);
    };
    const SetterCase cases[] = {
        {"position", [](Node& n) { n.setPosition(30, -4); }},
        {"position vector", [](Node& n) { n.setPosition(Vec2{-7, 12}); }},
        {"anchor", [](Node& n) { n.setAnchor({0.25f, 1}); }},
        {"size", [](Node& n) { n.setSize({8, 60}); }},
        {"scale", [](Node& n) { n.setScale(3); }},
        {"scale x y", [](Node& n) { n.setScale(-1, 0.5f); }},
        {"scale x", [](Node& n) { n.setScaleX(2); }},
        {"scale y", [](Node& n) { n.setScaleY(-3); }},
        {"rotation", [](Node& n) { n.setRotation(33); }},
        {"skew", [](Node& n) { n.setSkew(10, -20); }},
    };
    // Anchor and rotation are set away from zero on purpose: with an anchor of 0, a change of size
    // would not alter the transform and the size case would prove nothing.
    auto setUp = [](Node& n) {
        n.setSize({40, 20});
        n.setAnchor({0.5f, 0.5f});
        n.setPosition(5, 6);
        n.setRotation(10);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Node> used = make<Node>(), fresh = make<Node>();
        setUp(*used);
        setUp(*fresh);
        // Without this read there would be no kept transform for the setter to make stale.
        used->toParent();  // kept from here on
        c.set(*used);
        c.set(*fresh);
        const Affine a = used->toParent(), b = fresh->toParent();
        // Exact comparison is right here, as both nodes end with the same values and compute from
        // them in the same way.
        EXPECT_EQ(a.a, b.a);
        EXPECT_EQ(a.b, b.b);
        EXPECT_EQ(a.c, b.c);
        EXPECT_EQ(a.d, b.d);
        EXPECT_EQ(a.tx, b.tx);
        EXPECT_EQ(a.ty, b.ty);
    }
    // A parent's change reaches its child's world transform.
    Ref<Node> parent = make<Node>(), child = make<Node>();
    parent->addChild(child);
    child->setPosition(10, 0);
    // Read once before the parent moves, so that the second read would show a stale world
    // transform. The parent's 100 plus the child's 10 gives 110.
    EXPECT_NEAR(child->toWorldSpace({0, 0}).x, 10, 1e-4);
    parent->setPosition(100, 0);
    EXPECT_NEAR(child->toWorldSpace({0, 0}).x, 110, 1e-4);
}

TEST(CoreGeometry, ClockwiseRotationMovesUpIntoRight) {
    Ref<Node> n = make<Node>();
    n->setRotation(90);
    Vec2 p = n->toParent().apply(Vec2{0, 10});  // a point above the origin
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
}

TEST(CoreGeometry, NestedConversionRoundTrips) {
    Ref<Node> root = make<Node>();
    Ref<Node> parent = make<Node>();
    Ref<Node> child = make<Node>();
    root->addChild(parent);
    parent->addChild(child);
    parent->setPosition(200, 100);
    parent->setScale(2);
    parent->setRotation(30);
    parent->setSize({50, 50});
    parent->setAnchor({0.5f, 0.5f});
    child->setPosition(10, 5);
    child->setSize({20, 10});

    Vec2 world = child->toWorldSpace({3, 4});
    Vec2 back = child->toNodeSpace(world);
    EXPECT_NEAR(back.x, 3, 1e-3);
    EXPECT_NEAR(back.y, 4, 1e-3);
    // The child's world box is its parent-space box carried by the parent.
    Rect viaParent = parent->toWorld().apply(child->boundingBox());
    expectRect(child->worldBox(), viaParent.minX(), viaParent.minY(), viaParent.size.width,
               viaParent.size.height);
    // A scaled parent: the child origin lands at position + scale * (offset - anchor point).
    parent->setRotation(0);
    // The parent's anchor point is 0.5 * 50 = 25 on each axis, which puts the child's origin at
    // (170, 60).
    Vec2 origin = child->toWorldSpace({0, 0});
    EXPECT_NEAR(origin.x, 200 + 2 * (10 - 25), 1e-3);
    EXPECT_NEAR(origin.y, 100 + 2 * (5 - 25), 1e-3);
}

// With scale 0 the transform has no inverse, and dividing by its determinant would give infinity
// or NaN. The result just has to be finite; no particular point is promised.
TEST(CoreGeometry, CollapsedScaleHasSafeInverse) {
    Ref<Node> n = make<Node>();
    n->setScale(0);
    Vec2 p = n->toNodeSpace({5, 5});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(CoreGeometry, RectUnionAndEdges) {
    Rect a(0, 0, 10, 10), b(10, 5, 5, 20);
    // b reaches to x 10 + 5 = 15 and y 5 + 20 = 25, and a supplies the corner at 0, 0.
    EXPECT_EQ(a.united(b), Rect(0, 0, 15, 25));
    EXPECT_TRUE(a.intersects(b));  // touching edges count
    EXPECT_TRUE(a.contains({10, 10}));
}

TEST(CoreGeometry, DisplayedOpacityCascades) {
    Ref<Node> parent = make<Node>();
    Ref<Node> child = make<Node>();
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(255);
    EXPECT_EQ(child->displayedOpacity(), 128);
    child->setOpacity(128);
    // Opacities multiply as fractions of 255: 128 * 128 / 255 is 64.25, cut to 64.
    EXPECT_EQ(child->displayedOpacity(), 64);
}
