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

    // The layer the latest banner request was made for (not owned).
    engine::Weak<engine::Layer> bannerLayer;

private:
    engine::Context& ctx_;
};
