// The grown-ups' check in front of everything that leaves the app (store
// pages, the privacy page): a panel over the screen asks in words for one
// number and shows four big digits; the right one opens the link, a wrong one,
// the close button or the back key gives up. A child who cannot read cannot
// pass it, and taps elsewhere do nothing while it is up.
//
// Off unless the settings key "parentalGate" is true (the build option
// MP_PARENTAL_GATE makes true the default). Each step is a `gate` trace event.
#pragma once

#include <array>
#include <string>

#include "engine/input/dispatcher.h"
#include "engine/scene/layer.h"

namespace engine {
class Sprite;
}

class ParentalGate : public engine::Layer {
public:
    enum class Purpose { Store, Privacy };

    // Whether links wait for the check ("parentalGate", default from the build).
    static bool enabled(engine::Context& ctx);
    // Opens `url` at once when the check is off. Otherwise shows the check on
    // the scene of `host` (the running scene when `host` has none) and opens
    // the link only when it is passed; a check already up is given up first.
    static void openGuarded(engine::Node* host, Purpose purpose, const std::string& url);
    // The check that is up, or null.
    static ParentalGate* current();

    bool init(Purpose purpose, std::string url);
    int askedDigit() const { return asked_; }
    // The four digits from left to right.
    const std::array<int, 4>& digits() const { return digits_; }

private:
    bool touchBegan(engine::Touch& touch);
    void keyReleased(engine::KeyCode key);
    // Journals the outcome, takes the check down and, when passed, opens the link.
    void finish(bool passed);

    Purpose purpose_ = Purpose::Store;
    std::string url_;
    int asked_ = 0;
    std::array<int, 4> digits_{};
    std::array<engine::Sprite*, 4> digitSprites_{};
    engine::Sprite* close_ = nullptr;
    bool finished_ = false;
    engine::Ref<engine::TouchListener> touchListener_;
    engine::Ref<engine::KeyListener> keyListener_;
};
