// A layer: the full design area (960 x 640), anchored at its bottom-left corner.
// Every screen of the game is one layer.
#pragma once

#include "engine/scene/node.h"

namespace engine {

class Layer : public Node {
public:
    static Ref<Layer> create(Context& ctx);
    Layer();
    // Plain layer initialisation; answers false only when the layer cannot be set up.
    virtual bool initLayer();
    const char* typeName() const override { return "layer"; }
};

}  // namespace engine
