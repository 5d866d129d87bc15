/*
 * Draws a frame by walking each shown scene depth first, passing the parent's world transform and
 * opacity down as arguments. One shared DrawContext carries the current node's values into its
 * draw(). drawStage opens and closes the renderer's frame around the walk and puts the fade quad
 * on top, while drawSubtree runs the same walk inside a pass that is already open.
 */
#include "engine/scene/draw_walk.h"

#include <algorithm>
#include <cfloat>

#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/stage.h"

namespace engine {

namespace {

constexpr float kOverlayZ = FLT_MAX;

// Siblings are often far apart in memory (made in another order than they are
// drawn): the visit asks for a sibling's cache lines a few siblings ahead. A
// sprite's extent covers what drawing reads of the node kinds that draw.
constexpr size_t kPrefetchAhead = 4;
inline void prefetchNode(const Node* n) {
    const char* p = reinterpret_cast<const char*>(n);
    for (size_t at = 0; at < sizeof(Sprite); at += 64) __builtin_prefetch(p + at);
    __builtin_prefetch(p + sizeof(Sprite) - 1);
}

void visit(DrawContext& ctx, Node* node, const Affine& parentWorld, unsigned parentOpacity) {
    // A hidden node prunes its whole subtree, whatever its children's own flags say.
    if (!node->visible()) return;
    Affine world = parentWorld * node->toParent();
    // Integer maths rounds down at each level: 128 under 128 gives 64.
    unsigned opacity =
        node->opacity() == 255 ? parentOpacity : parentOpacity * node->opacity() / 255;
    const auto& children = node->sortedChildren();
    auto visitChild = [&](size_t i) {
        if (i + kPrefetchAhead < children.size()) prefetchNode(children[i + kPrefetchAhead].get());
        visit(ctx, children[i].get(), world, opacity);
    };
    size_t i = 0;
    // Children with negative z lie behind their parent, so they are drawn before it. The list is
    // sorted by z, so the second loop carries on from the same index.
    for (; i < children.size() && children[i]->z() < 0; ++i) visitChild(i);
    // Set only now, because the children just drawn have overwritten the shared context.
    ctx.world = world;
    ctx.opacity = uint8_t(opacity);
    ctx.globalZ = node->globalZ();
    node->draw(ctx);
    for (; i < children.size(); ++i) visitChild(i);
}

}  // namespace

void drawStage(Renderer& renderer, const Stage& stage, const View& view) {
    renderer.beginFrame(view);
    DrawContext& ctx = renderer.drawContext();
    for (Scene* scene : stage.drawnScenes()) {
        if (scene) visit(ctx, scene, Affine::identity(), 255);
    }
    float darkness = stage.fadeDarkness();
    if (darkness > 0) {
        const Size design = view.designSize();
        ctx.world = Affine::identity();
        ctx.opacity = 255;
        ctx.globalZ = kOverlayZ;
        // Adding 0.5 rounds to nearest: a darkness of 0.5 gives 128.
        uint8_t a = uint8_t(std::clamp(darkness, 0.0f, 1.0f) * 255 + 0.5f);
        ctx.quad(nullptr, Rect(0, 0, design.width, design.height), Rect(0, 0, 1, 1),
                 Color4{0, 0, 0, a}, BlendMode::PremultipliedAlpha, nullptr);
    }
    renderer.endFrame();
}

void drawSubtree(Renderer& renderer, Node* node, const Affine& parentWorld) {
    if (!node || !renderer.passOpen()) return;
    unsigned opacity = node->parent() ? node->parent()->displayedOpacity() : 255;
    visit(renderer.drawContext(), node, parentWorld, opacity);
}

}  // namespace engine
