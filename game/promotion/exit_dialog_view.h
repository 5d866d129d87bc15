// The exit dialog as both of its owners place it (the exit dialog layer and the
// promotion panel): the default form "exitMenu.csb" with yes and no, the rules
// form "exitMenuLand.csb" with rate-us and two promoted-app tiles cut from the
// downloaded exit picture, the tile rows and the button hit tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/content/timeline.h"
#include "engine/scene/sprite.h"

namespace engine {
class Layer;
struct HttpResponse;
}  // namespace engine

class ExitDialogView {
public:
    enum class Button { No, RateUs, Tile0, Tile1, Yes };

    // The default dialog on `layer`: "text"/"Sprite_1" sits 80 points higher.
    void placeDefault(engine::Layer* layer);
    // The rules dialog on `layer`: both tiles show `imagePath`; the store ids
    // come from the stored exit rules `rules`.
    void placeRules(engine::Layer* layer, const std::string& imagePath, const std::string& rules);

    bool built() const { return root_ != nullptr; }
    bool hasTiles() const { return exitAd0 != nullptr; }
    // Shows row 0 (ids 0 and 1) or row 1 (ids 2 and 3) of the exit picture.
    void showRow(int row);
    int shownRow() const { return row_; }
    // The store id behind a tile of the row on show.
    const std::string& tileId(Button tile) const;
    // Every button whose box holds the design point, in the order they are tested:
    // no, rate-us, the two tiles, yes.
    std::vector<Button> buttonsAt(engine::Vec2 location) const;
    // The timeline's "exitIn" and "exitOut".
    void slideIn();
    void slideOut();

    engine::Node* root() const { return root_; }
    engine::Node* text = nullptr;
    engine::Node* yes = nullptr;
    engine::Node* no = nullptr;
    engine::Sprite* rateus = nullptr;  // rules dialog only
    engine::Sprite* exitAd0 = nullptr;
    engine::Sprite* exitAd1 = nullptr;
    std::array<std::string, 4> ids;  // id0 ... id3 of the exit rules

private:
    void place(engine::Layer* layer, const char* file);

    engine::Node* root_ = nullptr;
    engine::Ref<engine::Timeline> timeline_;
    int row_ = 0;
};

// Whether a design point lies in `node`'s box, taken in its parent's space.
bool boxHolds(const engine::Node* node, engine::Vec2 location);

// Whether a web answer counts as the server answering: status 200.
bool answeredOk(const engine::HttpResponse& response);

// GET `path` on the promotion server with the promotion screens' tag and a 4 s
// connect time-out; `done` gets the answer (status 0 when there is none).
void requestFromPromotionServer(engine::Context& ctx, const char* path,
                                std::function<void(const engine::HttpResponse&)> done);

// True while `node`'s screen is the one shown or coming in: an answer for a
// screen that is being left (or is gone) is dropped.
bool screenStillShown(engine::Node* node);
