// First class of every screen's base chain: the banner request and the squeeze
// of the screen under the banner.
#pragma once

#include "engine/context.h"
#include "engine/scene/layer.h"

namespace engine {
class Node;
class ValueDictionary;
}  // namespace engine

class loadBanner : public engine::Layer {
public:
    // The screen joins the engine of `ctx` as it is made and keeps it.
    explicit loadBanner(engine::Context& ctx);
    ~loadBanner() override;

    // The engine this screen was made with: its store, stage, audio, dispatcher ...
    engine::Context& ctx() const { return ctx_; }

    void loadBannerAd(engine::Layer* layer);
    void setSceneScale(engine::Layer* layer);
    void setScale();
    void stretchBack(engine::Layer* layer);
    void returnFromBanner(engine::Node* node, engine::ValueDictionary* params);

    // The banner-size rule, run when the Java part reports the banner height:
    // the height and "scaleY" go to the store, the squeeze it gives is logged
    // and the banner hidden. The bridge's banner-height handler.
    static void storeBannerHeight(engine::Context& ctx, int height);

    // The layer the latest banner request was made for (not owned).
    engine::Weak<engine::Layer> bannerLayer;

private:
    engine::Context& ctx_;
};
