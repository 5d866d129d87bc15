// Level 9: painting. Three activities one after the other: a colouring picture
// (pick one of three sketches, colour its three areas with three brushes, add a
// sticker, choose a page design), a face design (pick a drawing that lands on a
// girl's face and colour it with a brush) and glasses (pick a pair). Colouring
// raises the opacity of a finished colour layer while a brush is rubbed over it.
#pragma once

#include <array>

#include "game/levels/rubbing_level.h"

class GamePlayScenePainting : public LevelOf<GamePlayScenePainting, 9, RubbingLevel> {
public:
    using LevelOf::LevelOf;
    bool init(engine::PhysicsWorld* world) override;

    static constexpr int kActivities = 3;
    static constexpr int kSketches = 3;
    static constexpr int kTools = 3;
    static constexpr int kBrushes = 3;
    static constexpr int kPaints = kSketches * kBrushes;
    static constexpr int kGridButtons = 9;
    static constexpr int kChoices = 6;
    enum Grid { Sticker, Page, Face, Glasses, kGrids };

    // Clears the flags and counters and puts the picture board back at its start.
    void workingreset();
    // The opening: the popup comes, then the hand points at the first activity.
    void workingStart();

private:
    // Level state.
    std::array<bool, kActivities> activityArmed{};
    std::array<bool, kSketches> sketchArmed{};
    std::array<bool, kTools> toolArmed{};
    std::array<bool, kBrushes> brushArmed{};
    std::array<std::array<bool, kGridButtons>, kGrids> gridArmed{};
    bool faceBrushArmed = false;
    std::array<bool, kBrushes> brushDragging{};
    bool faceBrushDragging = false;
    int sketchIndex = -1;
    std::array<int, kBrushes> brushMoves{};
    int faceBrushMoves = 0;
    int itemIndex = 0;
    int pageIndex = 0;
    int lastReleasedBrush = 0;
    std::array<engine::Vec2, kBrushes> brushHome{};
    void reportState(PlayState& state) const override;

    void loadContent();
    bool gridOpen(Grid grid) const;

    // Activity buttons, sketches and tool buttons.
    void tapPicture();
    void tapSketch(int i);
    void tapBrushes();
    void tapStickers();
    void tapPages();
    void tapFaceDesign();
    void tapGlasses();
    // Brushes of the picture.
    void pickBrush(int i);
    void colourBrush(int i);
    void brushDone(int i);
    void pulseBrushLater(int i);
    // Choice grids.
    void openGrid(Grid grid);
    void tapGridButton(Grid grid, int k);
    void choose(Grid grid, int k);
    void closeGrid(Grid grid);
    // The face brush.
    void pickFaceBrush();
    void colourFace();
    void faceDone();

    engine::Node* girl1_ = nullptr;
    engine::Node* girl2_ = nullptr;
    engine::Node* curtain_ = nullptr;
    std::array<engine::Node*, kActivities> activities_{};
    engine::Node* paintBg_ = nullptr;
    engine::Node* sketchGrid_ = nullptr;
    std::array<engine::Node*, kSketches> sketches_{};
    std::array<engine::Node*, kSketches> sketchDrawings_{};
    std::array<engine::Node*, kTools> tools_{};
    engine::Node* brushTray_ = nullptr;
    std::array<engine::Node*, kBrushes> brushes_{};
    std::array<engine::Node*, kPaints> paints_{};
    std::array<engine::Node*, 2> boardMoveItems_{};  // sticker, page design
    std::array<engine::Node*, 2> appliedItems_{};    // sticker, page design
    std::array<engine::Node*, kGrids> grids_{};
    std::array<std::array<engine::Node*, kGridButtons>, kGrids> gridButtons_{};
    std::array<engine::Node*, 2> faceMoveItems_{};  // face drawing, glasses
    std::array<engine::Node*, 3> faceLayers_{};     // outline, colour, glasses
    engine::Node* faceBrush_ = nullptr;
    engine::Node* faceTarget_ = nullptr;

    engine::Ref<engine::Timeline> workingTimeline_, girl1Timeline_, girl2Timeline_,
        curtainTimeline_;
    // Bumped by every brush pick, so a pulse scheduled by an earlier release is stale.
    int brushPickSerial_ = 0;
    // Bumped by every choice in a grid, so only the latest choice's delayed step applies.
    std::array<int, kGrids> choiceSerial_{};

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};
