// Level 3: the twin spa. Each treatment is done for one girl, then the other:
// soap rubbed into foam, shower, towel rubbed dry, shampoo, a face mask rubbed
// on by hand, a second shower and towel round, the leaf picker, ear cleaning
// (drops, then a stick rubbed over three dirt spots) and combing (two tangles).
// Rubs are counted per touch move through the opacity of overlay sprites.
#pragma once

#include <array>

#include "game/levels/rubbing_level.h"

class GamePlaySceneTwinSpa : public LevelOf<GamePlaySceneTwinSpa, 3, RubbingLevel> {
public:
    using LevelOf::LevelOf;
    bool init(engine::PhysicsWorld* world) override;

private:
    // Level state.
    std::array<bool, 2> soapArmed{};
    std::array<bool, 4> showerArmed{};
    std::array<bool, 4> towelArmed{};
    std::array<bool, 2> shampooArmed{};
    std::array<bool, 2> maskArmed{};
    std::array<bool, 2> pickerArmed{};
    bool earStickArmed = false;
    std::array<bool, 2> earItemArmed{};
    bool combArmed = false;
    std::array<bool, 2> soapDragging{};
    std::array<bool, 4> towelDragging{};
    std::array<bool, 2> maskDragging{};
    bool earItem2Dragging = false;
    bool combDragging = false;
    std::array<int, 2> soapCount{};
    std::array<int, 4> towelCount{};
    std::array<int, 2> maskCount{};
    int earCount = 0;
    int combCount = 0;
    std::array<bool, 3> dirtClean{};
    std::array<bool, 2> tangleClean{};
    void reportState(PlayState& state) const override;

    void loadContent();

    void pickSoap(int pass);
    void soapDone(int pass);
    void tapShower(int pass);
    void pickTowel(int pass);
    void towelDone(int pass);
    void tapShampoo(int pass);
    void pickMask(int pass);
    void maskDone(int pass);
    void tapPicker(int pass);
    void tapEarStick();
    void tapEarDrops();
    void pickEarCleaner();
    void rubEar();
    void earDone();
    void pickComb();
    void rubComb();
    void combDone();
    void releaseDrags();

    engine::Node* spaBg_ = nullptr;
    engine::Node* popUp_ = nullptr;
    std::array<engine::Node*, 2> girls_{};
    std::array<engine::Node*, 2> tangles_{};  // each girl's "hairKha"
    std::array<engine::Node*, 2> maskHands_{};
    std::array<engine::Node*, 8> dummies_{};
    std::array<engine::Node*, 7> items_{};  // 0-3 under the root, 4-6 on the shelf
    engine::Node* earBg_ = nullptr;
    std::array<engine::Node*, 3> dirt_{};
    std::array<engine::Node*, 2> earItems_{};

    engine::Ref<engine::Timeline> shelfTimeline_, popupTimeline_, earTimeline_;
    std::array<engine::Ref<engine::Timeline>, 2> girlTimelines_;

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};
