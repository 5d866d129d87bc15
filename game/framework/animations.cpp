/*
 * Gives screens their touch gate, scene changes and small node motions. The gate is a bool in the
 * context's settings, so objects sharing that context see the same state. Scene changes end in
 * runScene, which passes the scene to the stage with the common fade and returns the stage's
 * answer. The motion helpers queue actions on the node they are given and ignore a null one.
 */
#include "game/framework/animations.h"

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/context_services.h"
#include "game/framework/pixel_collision.h"
#include "game/framework/settings_keys.h"

namespace {
constexpr double kSceneFade = 0.5;  // every scene change of the game fades through black this long
constexpr float kDesignWidth = 960;
constexpr float kDesignHeight = 640;
constexpr const char* kEyePositionLog = "eye position  = %f,%f";
constexpr const char* kQuadrantLog = "%d";
}  // namespace

Animations::Animations(engine::Context& ctx) : loadBanner(ctx), music_(ctx) {
    // Building any object of this class opens the gate, even if another one had closed it.
    ctx.settings.setBool(keys::kTouchState, true);
    pixelCollision = PixelCollision::getInstance(ctx);
}

Animations::~Animations() = default;

void Animations::enableSceneTouch() {
    ctx().settings.setBool(keys::kTouchState, true);
}

void Animations::disableSceneTouch() {
    ctx().settings.setBool(keys::kTouchState, false);
}

bool Animations::isSceneTouchEnable() const {
    return keys::read(ctx().settings, keys::kTouchState);
}

bool Animations::runScene(engine::Scene* scene) {
    if (!scene) return false;
    return ctx().stage.replace(scene, kSceneFade);
}

bool Animations::runWithInterScene(engine::Scene* scene) {
    return runScene(scene);
}

bool Animations::canChangeScene() const {
    return ctx().stage.sceneChangeAllowed();
}

bool Animations::runNewScene(SceneFactory factory) {
    if (!factory || !canChangeScene()) return false;
    // The temporary Ref lives until the whole expression ends, so the raw pointer stays valid
    // while runScene passes it on.
    return runScene(factory(ctx()).get());
}

void Animations::scaleUpDown(engine::Node* node, float t, float firstScale, float secondScale) {
    if (!node) return;
    using namespace engine::act;
    // The easing wraps the whole sequence, waits included, and not each scaling. One cycle lasts
    // 4t, so t = 0.5 repeats every 2 s.
    node->runAction(forever(easeBounceInOut(
        sequence({wait(t), scaleTo(t, firstScale), wait(t), scaleTo(t, secondScale)}))));
}

void Animations::shakeNode(engine::Node* node, float dx, float dy, float t) {
    if (!node) return;
    using namespace engine::act;
    node->runAction(forever(sequence({moveBy(t, {dx, dy}), moveBy(t, {-dx, -dy})})));
}

void Animations::reSetNode(engine::Node* node) {
    if (!node) return;
    // Stopped first, or a repeating action such as scaleUpDown's would go on changing the scale
    // restored below. Position and rotation are left as they are.
    node->stopAllActions();
    node->runAction(engine::act::tintTo(0, engine::Color3{255, 255, 255}));
    node->setScale(1.0f);
}

void Animations::iMover(float factor, engine::Node* node, engine::Vec2 restPosition,
                        engine::Vec2 target) {
    if (!node) return;
    node->stopAllActions();
    const engine::Vec2 p = node->toWorldSpace(node->position());
    engine::logLine(kEyePositionLog, p.x, p.y);
    const int quadrant = getQuardent(p, target);
    engine::Vec2 placed = p;
    if (quadrant != 0) {
        // A node standing on the right or top edge would divide by zero: it
        // stays at its rest coordinate there instead of flying off to infinity.
        const float roomX = kDesignWidth - p.x;
        const float roomY = kDesignHeight - p.y;
        // Shifts the rest position by `factor` times the target's distance as a share of the room
        // to the edge. With factor 10, p.x = 480 and target.x = 720 the shift is 10 * 240 / 480 =
        // 5.
        placed.x = restPosition.x + (roomX != 0 ? factor * (target.x - p.x) / roomX : 0);
        placed.y = restPosition.y + (roomY != 0 ? factor * (target.y - p.y) / roomY : 0);
    }
    node->setPosition(placed);
    engine::logLine(kQuadrantLog, quadrant);
}

// Tells where `b` lies as seen from `a`, with y growing upwards: 1 is up right, then
// counterclockwise to 4. Equality on either axis gives 0, so (0, 0) and (5, 0) have no quadrant.
int Animations::getQuardent(engine::Vec2 a, engine::Vec2 b) const {
    if (a.x < b.x && a.y < b.y) return 1;
    if (a.x > b.x && a.y < b.y) return 2;
    if (a.x > b.x && a.y > b.y) return 3;
    if (a.x < b.x && a.y > b.y) return 4;
    return 0;
}

engine::Rect Animations::getChildRect(engine::Node* parent, engine::Node* child) const {
    if (!parent || !child) return {};
    const engine::Rect box = child->boundingBox();
    // Only the origin goes through the parent's transform; the size is carried over unchanged.
    return engine::Rect(parent->toParent().apply(box.origin), box.size);
}
