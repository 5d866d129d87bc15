/*
 * Makes a node of the design size and gives it its context before initLayer runs; a refusal yields
 * null.
 */
#include "engine/scene/layer.h"

#include "engine/render/view.h"

namespace engine {

Ref<Layer> Layer::create(Context& ctx) {
    Ref<Layer> layer = make<Layer>();
    layer->setContext(ctx);
    if (!layer->initLayer()) return nullptr;
    return layer;
}

Layer::Layer() {
    setSize(kDesignSize);
}

bool Layer::initLayer() {
    return true;
}

}  // namespace engine
