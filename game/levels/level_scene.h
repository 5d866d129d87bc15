// The skeleton every level shares: scene with a physics world, shared set-up,
// button bar, hand pointer, emitters, completion effect, the touch prologue
// (gate, home, next, camera, touch trail) and the level end.
//
// A level class derives from LevelScene, builds its content in init() between
// the shared set-up and LoadButton(), plays its intro in levelIntro(), and
// handles its own touches in the level* hooks (points in the layer's space).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/content/timeline.h"
#include "engine/input/dispatcher.h"
#include "engine/physics/physics.h"
#include "engine/scene/particle_emitter.h"
#include "engine/scene/sprite.h"
#include "game/framework/load_ad.h"
#include "game/framework/screen.h"

class exitMenu;

// The skeleton's per-level table.
struct LevelLayout {
    int number;
    const char* className;
    const char* sceneFile;
    const char* startSound;
    std::optional<engine::Vec2> next;
    std::optional<engine::Vec2> camera;
    engine::Vec2 home;
    engine::Vec2 sound;
    const char* handFile;   // null: no hand pointer made by LoadButton
    const char* hand2File;  // level 7's second pointer, else null
    const char* explosionFile;
    bool dressParticle;
    bool completionEffect;
    enum class End { LevelUp, None, EndMenu } end;
};

// Rows for levels 1 ... 10 (null outside).
const LevelLayout* levelLayout(int number);

// What a level shows of its state where the journal and the node tree cannot:
// the items that answer a touch now, those the finger holds, and the counters
// of its rubs and strokes. Items are named by their group and index ("plate2").
struct PlayState {
    std::vector<std::string> armed;
    std::vector<std::string> dragged;
    std::map<std::string, int> counts;

    // Adds `group` + i for every set flag i, counting from `first`.
    static void add(std::vector<std::string>& to, const char* group, std::span<const bool> flags,
                    int first = 0);
    static void add(std::vector<std::string>& to, const char* group, bool flag);
};

class LevelScene : public loadAd {
public:
    LevelScene(engine::Context& ctx, int number);
    ~LevelScene() override;

    // Shared set-up (base layer, texture cache, edge box, listeners, scene file).
    // A level's init calls this first, then builds its content, then LoadButton().
    virtual bool init(engine::PhysicsWorld* world);
    void setPhyWorld(engine::PhysicsWorld* world);
    void LoadButton();
    void ExplosionParticalPlay();

    void onEnter() override;  // black entry sprite
    void onReady() override;  // start sound, then levelIntro()

    int levelNumber() const { return number_; }
    const LevelLayout& layout() const { return *layout_; }
    // The camera button while it answers ("cameraButton"), then the level's own.
    PlayState playState() const;

    // Members of the skeleton (nodes are owned by the layer's tree).
    engine::PhysicsWorld* physicsWorld = nullptr;
    engine::Sprite* homeButton = nullptr;
    engine::Sprite* nextButton = nullptr;
    engine::Sprite* cameraButton = nullptr;
    engine::Node* sceneRoot = nullptr;
    engine::Ref<engine::Timeline> sceneTimeline;
    engine::Node* handPointer = nullptr;
    engine::Ref<engine::Timeline> handTimeline;
    engine::Node* handPointer2 = nullptr;
    engine::Ref<engine::Timeline> handTimeline2;
    engine::ParticleEmitter* explosionParticle = nullptr;
    engine::ParticleEmitter* touchParticle = nullptr;
    engine::ParticleEmitter* dressParticle = nullptr;
    engine::Sprite* photoFrame = nullptr;
    engine::Node* completionEffect = nullptr;
    std::array<engine::ParticleEmitter*, 5> completionStars{};
    exitMenu* exitDialog = nullptr;  // the exit dialog on the back key, added when entered

protected:
    // Hooks for the level.
    virtual void levelIntro() {}
    // Every touch the gate lets in, before home, next and camera are tested
    // (so it also sees the touches that then leave or take a photo).
    virtual void levelTouchStarted(engine::Vec2 point) { (void)point; }
    // After the prologue; `point` is in the layer's space. Answer whether the
    // touch is claimed (levels 1-3 claim every touch once the gate is open).
    virtual bool levelTouchBegan(engine::Vec2 point) {
        (void)point;
        return true;
    }
    virtual void levelTouchMoved(engine::Vec2 point) { (void)point; }
    // Also called for a cancelled touch.
    virtual void levelTouchEnded(engine::Vec2 point) { (void)point; }
    // Levels 4, 5, 10: the camera button (only when the level allows it).
    virtual void forwardButtonTapped() {}
    virtual bool cameraAllowed() const { return false; }
    // The level's part of playState().
    virtual void reportState(PlayState& state) const { (void)state; }

    // Runs a sequence of steps on the layer (ends when the layer stops its actions).
    engine::Action* runSteps(engine::ActionList steps);
    // A call for a timed sequence; skipped once home or next has been accepted.
    engine::Ref<engine::Action> step(std::function<void()> fn);
    // Opens the level-up popup for this level once; never after leaving began.
    void openLevelUp();
    // "item" and 3 give "item3": node and animation names of numbered items.
    static std::string numbered(const char* prefix, int n) { return prefix + std::to_string(n); }
    // Hand pointer helpers.
    void showHand();
    void hideHand();
    void moveHand(engine::Vec2 p);

    // Hit-test helpers. Boxes are carried into the layer's space, so a touch
    // point (layer space) and boxes of nested nodes compare in one space.
    engine::Rect layerBox(const engine::Node* node) const;
    bool hits(const engine::Node* node, engine::Vec2 point) const;
    bool boxesMeet(const engine::Node* a, const engine::Node* b) const;
    // A layer-space point in the space of `node`'s parent (for dragging it).
    engine::Vec2 toParentSpace(const engine::Node* node, engine::Vec2 point) const;
    // A dragged item follows the finger (`point` in the layer's space).
    void dragTo(engine::Node* item, engine::Vec2 point) {
        item->setPosition(toParentSpace(item, point));
    }
    // True once home or next has been accepted: pending steps must not act any more.
    bool leaving() const { return leaving_; }
    // Whether a touch restarts the touch-trail particle (levels may turn it off).
    bool touchTrailOn = true;

private:
    bool touchBegan(engine::Touch& touch);
    void touchMoved(engine::Touch& touch);
    void touchEnded(engine::Touch& touch);
    void goHome();
    void goNext();

    int number_;
    const LevelLayout* layout_;
    bool leaving_ = false;
    bool levelUpOpened_ = false;
};

// What every level class has on top of its base (LevelScene, or a shared
// level base derived from it): its number, and the creation pair the scene
// changes call. createScene(ctx) builds a scene with a physics world holding the
// level's layer, or no layer when the layer's initialisation fails;
// create(ctx, physicsWorld) makes and initialises the layer, null on failure.
//   class GamePlaySceneTwinSpa : public LevelOf<GamePlaySceneTwinSpa, 3, RubbingLevel>
template <class Level, int Number, class Base = LevelScene>
class LevelOf : public Base {
public:
    static constexpr int kLevelNumber = Number;

    static engine::Ref<engine::Scene> createScene(engine::Context& ctx) {
        engine::Ref<engine::Scene> scene = engine::Scene::createWithPhysics(ctx);
        if (engine::Ref<Level> layer = Level::create(ctx, scene->physicsWorld()))
            scene->addChild(layer);
        return scene;
    }
    static engine::Ref<Level> create(engine::Context& ctx, engine::PhysicsWorld* world) {
        return createScreen<Level>(ctx, world);
    }

    // The engine, then the base's arguments after the level number.
    template <class... Args>
    explicit LevelOf(engine::Context& ctx, Args&&... args)
        : Base(ctx, Number, std::forward<Args>(args)...) {}
};
