// Level 8: the sisters' picnic. Four plates onto the cloth, four dishes onto
// the plates, a tap on each dish so the girls eat it, the toy piano repaired
// (two broken buttons into the bin, two new ones into its frame) and four books
// put in their places. One item is offered at a time; a timed sequence offers
// the next. The level makes its own buttons, emitters and scene root in init
// and adds them when it is entered (no LoadButton, no completion effect).
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "game/levels/level_scene.h"

class GamePlayScenePicnic : public LevelOf<GamePlayScenePicnic, 8> {
public:
    using LevelOf::LevelOf;
    bool init(engine::PhysicsWorld* world) override;
    void onEnter() override;

    static constexpr int kPlates = 4;
    static constexpr int kFoods = 4;
    static constexpr int kPianoButtons = 2;  // broken ones and new ones alike
    static constexpr int kBooks = 4;
    static constexpr int kExpressionSounds = 13;

private:
    // Level state.
    std::array<bool, kPlates> plateArmed{};
    std::array<bool, kPlates> plateDragging{};
    std::array<bool, kFoods> foodArmed{};
    std::array<bool, kFoods> foodDragging{};
    std::array<bool, kFoods> placedFoodArmed{};  // tapped to eat
    bool pianoCallArmed = false;                 // "2ndBtn0"
    std::array<bool, kPianoButtons> roughArmed{};
    std::array<bool, kPianoButtons> roughDragging{};
    std::array<bool, kPianoButtons> pianoButtonArmed{};
    std::array<bool, kPianoButtons> pianoButtonDragging{};
    bool bookCallArmed = false;  // "2ndBtn1"
    std::array<bool, kBooks> bookArmed{};
    std::array<bool, kBooks> bookDragging{};
    int expressionIndex = 0;
    void reportState(PlayState& state) const override;

    void buildBarAndEmitters();
    void loadContent();
    void startGirlsLoop();
    void startExpressionLoop();

    void explosion();
    void bob(engine::Node* node, float seconds);
    // The finger takes `item`: its glide home stops and hints of earlier releases go stale.
    void pick(engine::Node* item);
    // A released item glides home; 1 s later `hint` runs unless an item was
    // picked since or `stillOffered` answers false by then.
    void glideHome(engine::Node* item, engine::Vec2 home, std::function<void()> hint,
                   std::function<bool()> stillOffered);

    // Plates.
    void pickPlate(int i);
    void dropPlate(int i);
    void offerPlate(int i);
    // Food.
    void pickFood(int i);
    void dropFood(int i);
    void offerFood(int i);
    // Eating.
    void offerPlacedFood(int i);
    void eatFood(int i);
    // Piano.
    void tapPianoCall();
    void pickRough(int i);
    void dropRough(int i);
    void offerRough(int i);
    void pickPianoButton(int i);
    void dropPianoButton(int i);
    void offerPianoButton(int i);
    // Books.
    void tapBookCall();
    void pickBook(int i);
    void dropBook(int i);
    void offerBook(int i);

    void releaseDrags();

    // Made in init, added to the layer when it is entered.
    struct Pending {
        engine::Ref<engine::Node> node;
        int z;
        const char* name;
    };
    std::vector<Pending> pending_;
    bool contentAdded_ = false;
    int picks_ = 0;

    engine::Node* girl1_ = nullptr;
    engine::Node* girl2_ = nullptr;
    engine::Node* car_ = nullptr;
    std::array<engine::Node*, kPlates> plates_{};
    std::array<engine::Node*, kPlates> platePlaced_{};
    std::array<engine::Node*, kFoods> foods_{};
    std::array<engine::Node*, kFoods> foodPlaced_{};
    engine::Node* pianoCall_ = nullptr;
    engine::Node* bookCall_ = nullptr;
    std::array<engine::Node*, kPianoButtons> rough_{};
    engine::Node* binFront_ = nullptr;
    std::array<engine::Node*, kPianoButtons> pianoButtons_{};
    engine::Node* frame_ = nullptr;
    std::array<engine::Node*, kPianoButtons> slots_{};
    std::array<engine::Node*, kBooks> bookButtons_{};
    std::array<engine::Node*, kBooks> books_{};
    engine::Ref<engine::Timeline> girl1Timeline_, girl2Timeline_, carTimeline_;

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};
