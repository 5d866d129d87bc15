// Level 2: cleaning the kitchen in three stations. The kitchen floor (four
// pieces of rubbish into the bin, the towel into the bucket, the cloth rubbed
// over two dirt spots, a girl mopping), the fridge (five pieces of rubbish into
// its bin, the hand shower, the towel rubbed over five spots) and the sink
// (sponge rubbed until the plate foams, the tap rinses it, the plate goes onto
// the stand; twice). One item is armed at a time; a timed sequence arms the next.
#pragma once

#include <array>

#include "game/levels/rubbing_level.h"

class GamePlaySceneKitchenCleaning : public LevelOf<GamePlaySceneKitchenCleaning, 2, RubbingLevel> {
public:
    using LevelOf::LevelOf;
    bool init(engine::PhysicsWorld* world) override;

    static constexpr int kKitchenItems = 8;
    static constexpr int kKitchenRubbish = 4;
    static constexpr int kKitchenSpots = 2;
    static constexpr int kFridgeItems = 7;
    static constexpr int kFridgeRubbish = 5;
    static constexpr int kFridgeSpots = 5;
    static constexpr int kPasses = 2;

private:
    // Level state.
    std::array<bool, kKitchenItems> kitchenArmed{};
    std::array<bool, kKitchenItems> kitchenDragging{};  // items 1-4 and 6
    int lastKitchenReleased = 0;
    int kitchenRubCount = 0;
    std::array<bool, kKitchenSpots> kitchenSpotClean{};
    bool girlTapArmed = false;
    std::array<bool, kFridgeItems> fridgeArmed{};
    std::array<bool, kFridgeItems> fridgeDragging{};  // items 1-5 and 7
    int lastFridgeReleased = 0;
    int fridgeRubCount = 0;
    std::array<bool, kFridgeSpots> fridgeSpotClean{};
    std::array<bool, kPasses> spongeArmed{};
    std::array<bool, kPasses> tapArmed{};
    std::array<bool, kPasses> plateArmed{};
    std::array<bool, kPasses> spongeDragging{};
    std::array<int, kPasses> foamCount{};
    void reportState(PlayState& state) const override;

    void loadContent();

    // The kitchen floor's and the fridge's rubbish: the same chain of pieces
    // into a bin at both stations, each station described by one entry.
    struct RubbishStation;
    enum Station { kKitchenStation, kFridgeStation };
    RubbishStation station(Station which);
    void pickRubbish(Station which, int index);
    void dragRubbish(Station which, engine::Vec2 point);
    void dropRubbish(Station which, int index);
    void releaseRubbish(Station which);
    // Kitchen station.
    void tapTowel();
    void pickCloth();
    void rubCloth();
    void clothDone();
    void tapGirl();
    void tapFridgeOpener();
    void tapSinkOpener();
    // Fridge station.
    void tapHandShower();
    void pickFridgeTowel();
    void rubFridgeTowel();
    void fridgeTowelDone();
    // Sink station.
    void pickSponge(int pass);
    void rubSponge(int pass);
    void spongeDone(int pass);
    void tapWaterTap(int pass);
    void tapPlate(int pass);
    // Touch released: every dragged item flies home and its hint restarts.
    void releaseDrags();

    engine::Node* girl1_ = nullptr;
    engine::Node* girl2_ = nullptr;
    std::array<engine::Node*, kKitchenItems> items_{};
    std::array<engine::Node*, kKitchenSpots> dust_{};
    engine::Node* curtain_ = nullptr;
    engine::Node* dustBin_ = nullptr;
    engine::Node* waterBucket_ = nullptr;
    engine::Node* handMoveBg_ = nullptr;
    engine::Node* popUp_ = nullptr;
    engine::Node* fridgeBg_ = nullptr;
    std::array<engine::Node*, kFridgeItems> fridgeItems_{};
    std::array<engine::Node*, kFridgeSpots> fridgeDust_{};
    engine::Node* fridgeBin_ = nullptr;
    engine::Node* washBg_ = nullptr;
    std::array<engine::Node*, 4> sinkItems_{};  // sponge, tap, plate 1, plate 2
    engine::Node* bubble_ = nullptr;

    engine::Ref<engine::Timeline> girl1Timeline_, girl2Timeline_, curtainTimeline_, binTimeline_,
        bucketTimeline_, handMoveTimeline_, popupTimeline_, fridgeTimeline_, fridgeBinTimeline_,
        sinkTimeline_;
    engine::Weak<engine::Action> idleLoopA_;  // stopped when girl 1 starts mopping

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};
