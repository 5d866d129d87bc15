// First class of every screen's base chain: the banner request and the squeeze
// of the screen under the banner.
#pragma once

#include "engine/scene/layer.h"

namespace engine {
class Node;
class ValueDictionary;
}  // namespace engine

class loadBanner : public engine::Layer {
public:
    loadBanner();
    ~loadBanner() override;

    void loadBannerAd(engine::Layer* layer);
    void setSceneScale(engine::Layer* layer);
    void setScale();
    void stretchBack(engine::Layer* layer);
    void returnFromBanner(engine::Node* node, engine::ValueDictionary* params);

    // The layer the latest banner request was made for (not owned).
    engine::Weak<engine::Layer> bannerLayer;
};
