// Level 10: an afternoon on the beach, the last level of the day. Six activity
// buttons are offered one after the other: build and paint a slide, build a
// toy ship and colour it, the fish picking, digging shells and threading a
// necklace, brushing the sand off a sand house and colouring it, and the
// finale (speech popups, then the end-of-game menu with home, replay and a
// photo). There is no next level and no level-up popup.
#pragma once

#include <array>
#include <string>

#include "game/levels/rubbing_level.h"

class GamePlaySceneBeachParty : public LevelOf<GamePlaySceneBeachParty, 10, RubbingLevel> {
public:
    using LevelOf::LevelOf;
    bool init(engine::PhysicsWorld* world) override;

    static constexpr int kActivities = 6;
    static constexpr int kPieces = 4;
    static constexpr int kGridButtons = 9;
    static constexpr int kSandLayers = 3;

    // A board of four drag pieces (slide, ship, necklace).
    struct Board {
        engine::Node* node = nullptr;
        engine::Ref<engine::Timeline> timeline;
        std::array<engine::Node*, kPieces> pieces{};
        std::array<engine::Node*, kPieces> shadows{};
        std::array<bool, kPieces> armed{};
        std::array<bool, kPieces> dragging{};
        int lastReleased = 0;
    };
    // A colour grid: buttons 0-5 colours (three shown at a time), 6 and 7 page, 8 closes.
    struct Grid {
        engine::Node* node = nullptr;
        std::array<engine::Node*, kGridButtons> buttons{};
        std::array<bool, kGridButtons> armed{};
    };

    // The finale's end-of-game menu: shown, then its hearts and sounds.
    void completionendShow();
    // Completion of the photo: a successful capture leads to the photo screen.
    void onScreenShot(bool success, const std::string& path);

protected:
    void forwardButtonTapped() override;
    bool cameraAllowed() const override { return true; }

private:
    // Level state.
    std::array<bool, kActivities> activityArmed{};
    Board slide, ship, necklace;
    Grid shipGrid, sandGrid;
    int paintCount = 0;
    int colourIndex = 0;
    bool sandBrushArmed = false;
    bool sandBrushDragging = false;
    std::array<bool, kSandLayers> sandDone{};
    int sandCount = 0;
    bool endMenuShown = false;
    bool photoTaken = false;
    void reportState(PlayState& state) const override;

    engine::Node* endMenu = nullptr;
    engine::Ref<engine::Timeline> endMenuTimeline;

    // 0 slide, 1 ship, 2 necklace.
    int boardIndex(const Board& board) const;
    void loadContent();
    void loadBoard(Board& board, const char* name, const char* file, int slots);
    static void loadGrid(Grid& grid, engine::Node* parent);

    // Activity buttons.
    void tapActivity(int index);
    void startSlide();
    void startShip();
    void startFish();
    void startShells();
    void startSandHouse();
    void startFinale();

    // Drag pieces.
    bool pickPiece(Board& board, int index);
    void movePieces(engine::Vec2 point);
    void dropSlidePiece(int index);
    void dropShipPiece(int index);
    void dropShell(int index);
    void paintSlide();
    void paintingDone();
    void releasePieces();

    // Colour grids.
    bool tapGrid(Grid& grid, engine::Vec2 point, bool ship);
    void openGrid(Grid& grid);
    void chooseShipColour(int k);
    void closeShipGrid();
    void chooseSandColour(int k);
    void closeSandGrid();

    // Sand house.
    void pickSandBrush();
    void brushSand(engine::Vec2 point);
    void sandRemoved();

    // End menu.
    bool tapEndMenu(engine::Vec2 point);
    void menuHome();
    void menuReplay();
    void menuCapture();

    engine::Node* girl1_ = nullptr;
    engine::Node* girl2_ = nullptr;
    engine::Node* beachBack_ = nullptr;
    std::array<engine::Node*, kActivities> activityButtons_{};
    std::array<engine::Node*, 2> beachItems_{};
    std::array<engine::Node*, 2> slidePaint_{};   // unpainted, painted
    std::array<engine::Node*, 2> shipTargets_{};  // being built, coloured
    engine::Node* moveShip_ = nullptr;
    engine::Node* fish_ = nullptr;
    std::array<engine::Node*, 2> necklaces_{};
    engine::Node* sandBoard_ = nullptr;
    std::array<engine::Node*, kSandLayers> sandLayers_{};
    engine::Node* sandBrush_ = nullptr;
    engine::Node* sandHouse_ = nullptr;
    engine::Node* moveHouse_ = nullptr;
    std::array<engine::Node*, 2> popUps_{};
    engine::Node* menuHome_ = nullptr;
    engine::Node* menuCapture_ = nullptr;
    engine::Node* menuReplay_ = nullptr;
    engine::ParticleEmitter* heart0_ = nullptr;
    engine::ParticleEmitter* heart1_ = nullptr;
    bool menuLeft_ = false;

    // What the photo step hid or changed, put back when the photo can't be written.
    struct BeforePhoto {
        bool home = false, camera = false, sound = false, endMenu = false, timeline = false;
        std::array<bool, 4> boards{};
        float scaleY = 1;
        engine::Dispatcher::Lists listeners;
    };
    BeforePhoto beforePhoto_;
    void photoFailed();

    engine::Ref<engine::Timeline> girl1Timeline_, girl2Timeline_, backTimeline_, houseTimeline_;
    std::array<engine::Ref<engine::Timeline>, 2> popUpTimelines_;

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};
