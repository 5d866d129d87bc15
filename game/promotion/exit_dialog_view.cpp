/*
 * Places one of two exit dialog forms on a layer, keeps pointers to its buttons and turns a touch
 * point into the buttons under it. Both forms go through place, which must run first because the
 * buttons are looked up below the text node it finds. The row on show decides both the picture
 * part that is cut out and the store id returned, so the two stay in step. The free functions at
 * the end serve the promotion requests and their late answers.
 */
#include "game/promotion/exit_dialog_view.h"

#include "engine/content/scene_file.h"
#include "engine/context_services.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/services/http.h"
#include "game/framework/screen.h"
#include "game/promotion/promotion.h"

namespace {
constexpr const char* kDefaultFile = "exitMenu.csb";
constexpr const char* kRulesFile = "exitMenuLand.csb";
constexpr const char* kSlideIn = "exitIn";
constexpr const char* kSlideOut = "exitOut";
constexpr float kDialogGlobalZ = 20;
constexpr float kQuestionRaise = 80;
constexpr float kTile = promo::kExitTileSize;  // the exit picture holds 2 x 2 tiles
constexpr int kStatusOk = 200;
}  // namespace

bool boxHolds(const engine::Node* node, engine::Vec2 location) {
    // A missing node counts as not hit, which lets buttonsAt test the rules-only buttons on the
    // default form too.
    if (!node || !node->parent()) return false;
    return node->boundingBox().contains(node->parent()->toNodeSpace(location));
}

void ExitDialogView::place(engine::Layer* layer, const char* file) {
    root_ = addCentredSceneFile(layer, file, 0);
    root_->setGlobalZ(kDialogGlobalZ);
    timeline_ = attachTimeline(root_, file);
    text = root_->child("text");
}

void ExitDialogView::placeDefault(engine::Layer* layer) {
    place(layer, kDefaultFile);
    engine::Node* question = text->child("Sprite_1");
    question->setPosition(question->position().x, question->position().y + kQuestionRaise);
    yes = text->child("yes");
    no = text->child("no");
}

void ExitDialogView::placeRules(engine::Layer* layer, const std::string& imagePath,
                                const std::string& rules) {
    place(layer, kRulesFile);
    rateus = text->childAs<engine::Sprite>("rateus");
    yes = text->child("yes");
    no = text->child("no");
    exitAd0 = text->childAs<engine::Sprite>("exitAd_0");
    exitAd1 = text->childAs<engine::Sprite>("exitAd_1");
    ids = parseExitRules(rules).ids;
    for (engine::Sprite* tile : {exitAd0, exitAd1})
        if (tile) tile->setTexture(imagePath);
    // Cuts the tiles only after the new texture is set, so each shows a quarter of the picture
    // instead of the whole.
    showRow(0);
}

void ExitDialogView::showRow(int row) {
    // Values other than 1 become row 0, which keeps the index in tileId within the four ids.
    row_ = row == 1 ? 1 : 0;
    const float y = float(row_) * kTile;
    if (exitAd0) exitAd0->setTextureRect({0, y, kTile, kTile});
    if (exitAd1) exitAd1->setTextureRect({kTile, y, kTile, kTile});
}

const std::string& ExitDialogView::tileId(Button tile) const {
    const size_t column = tile == Button::Tile1 ? 1 : 0;
    // Ids run row by row: Tile1 on row 1 gives 1 * 2 + 1 = 3, Tile0 on row 0 gives 0. A button
    // other than Tile1 counts as the left column.
    return ids[size_t(row_) * 2 + column];
}

std::vector<ExitDialogView::Button> ExitDialogView::buttonsAt(engine::Vec2 location) const {
    std::vector<Button> hit;
    if (!built()) return hit;
    // Null entries are allowed here. A point inside both the no and yes boxes yields both, with no
    // first.
    const std::pair<const engine::Node*, Button> order[] = {{no, Button::No},
                                                            {rateus, Button::RateUs},
                                                            {exitAd0, Button::Tile0},
                                                            {exitAd1, Button::Tile1},
                                                            {yes, Button::Yes}};
    for (const auto& [node, button] : order)
        if (boxHolds(node, location)) hit.push_back(button);
    return hit;
}

void ExitDialogView::slideIn() {
    if (timeline_) timeline_->play(kSlideIn, false);
}

void ExitDialogView::slideOut() {
    if (timeline_) timeline_->play(kSlideOut, false);
}

bool answeredOk(const engine::HttpResponse& response) {
    return response.status == kStatusOk;
}

void requestFromPromotionServer(engine::Context& ctx, const char* path,
                                std::function<void(const engine::HttpResponse&)> done) {
    engine::HttpClient& http = ctx.http();
    http.get(engine::serverBase() + path, promo::kRequestTag, std::move(done));
    http.setConnectTimeout(promo::kConnectTimeoutSeconds);
}

bool screenStillShown(engine::Node* node) {
    // A node that is not running, such as a dialog not yet added to its screen, counts as not
    // shown.
    if (!node || !node->running()) return false;
    engine::Node* top = node;
    while (top->parent()) top = top->parent();
    const engine::Context* ctx = node->context();
    if (!ctx) return false;
    const engine::Stage& stage = ctx->stage;
    // During a scene change only the incoming scene counts, so a node in the outgoing one gives
    // false although it is still running.
    if (stage.incoming()) return stage.incoming() == top;
    return stage.running() == top;
}
