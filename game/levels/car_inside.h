// Level 6: the car ride. After two speech pop-ups the background scrolls and
// five activity buttons light up one after the other: music, a snack panel
// (eat snacks on two pages), a belt panel (put the belt on, pick a design),
// a money box (three coins and two notes into the box, then the key) and a
// painting (rub the brush over the flower). The painting ends the level.
#pragma once

#include <array>

#include "game/levels/rubbing_level.h"

class GamePlaySceneCarInside : public LevelOf<GamePlaySceneCarInside, 6, RubbingLevel> {
public:
    using LevelOf::LevelOf;
    bool init(engine::PhysicsWorld* world) override;

    static constexpr int kButtons = 5;
    static constexpr int kSnacks = 5;
    static constexpr int kPanelButtons = 3;  // second page, first page, done
    static constexpr int kDesigns = 6;
    static constexpr int kMoneyItems = 6;  // three coins, two notes, the key
    static constexpr int kHeldItems = 5;   // the key is tapped, not held

private:
    // Level state.
    std::array<bool, kButtons> buttonArmed{};
    std::array<bool, kSnacks> snackArmed{};
    std::array<bool, kPanelButtons> snackPanelArmed{};
    int eatenSnack = 0;
    int snackPage = -1;  // -1 at start, 0 after "gridbtn1", 1 after "gridbtn2"
    bool plainBeltArmed = false;
    std::array<bool, kDesigns> designArmed{};
    std::array<bool, kPanelButtons> beltPanelArmed{};
    int chosenDesign = 0;
    std::array<bool, kMoneyItems> moneyArmed{};
    std::array<bool, kHeldItems> moneyHeld{};
    int releasedMoney = 0;
    bool brushArmed = false;
    bool brushHeld = false;
    int strokeCount = 0;
    void reportState(PlayState& state) const override;

    void loadContent();

    void startActivity(int button);
    // Snack panel.
    void eatSnack(int index);
    void showSnackPage(int page);
    void snackDone();
    void enableSnackPage();
    // Belt panel.
    void putBeltOn();
    void chooseDesign(int design);
    void showDesignPage(int page);
    void beltDone();
    // Money box.
    void pickMoney(int index);
    void dropMoney(int index);
    void turnKey();
    engine::Node* moneyTarget(int index) const;
    // Painting.
    void pickBrush();
    void paint();
    void paintingDone();

    std::array<engine::Node*, kButtons> buttons_{};
    engine::Node* carBg_ = nullptr;
    engine::Node* car_ = nullptr;
    engine::Node* girl_ = nullptr;
    engine::Sprite* belt_ = nullptr;
    engine::Node* popUp1_ = nullptr;
    engine::Node* popUp2_ = nullptr;
    engine::Node* eatingBg_ = nullptr;
    std::array<engine::Node*, kSnacks> snacks_{};
    std::array<engine::Node*, kPanelButtons> snackPanelButtons_{};
    engine::Node* beltBg_ = nullptr;
    engine::Node* plainBelt_ = nullptr;
    engine::Sprite* beltMove_ = nullptr;
    std::array<engine::Node*, kDesigns> designs_{};
    std::array<engine::Node*, kPanelButtons> beltPanelButtons_{};
    engine::Node* moneyBg_ = nullptr;
    std::array<engine::Node*, kMoneyItems> money_{};
    engine::Node* shadow1_ = nullptr;
    engine::Node* shadow2_ = nullptr;
    engine::Node* drawingBg_ = nullptr;
    engine::Node* flower_ = nullptr;
    engine::Node* brush_ = nullptr;

    engine::Ref<engine::Timeline> carBgTimeline_, carTimeline_, girlTimeline_, popUp1Timeline_,
        popUp2Timeline_, eatTimeline_, beltTimeline_, moneyTimeline_, drawingTimeline_;

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};
