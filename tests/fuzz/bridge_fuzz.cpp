// The bridge's entry point on arbitrary text: parse, dispatch to a registered
// selector (and the banner-size rule), and the deferred call in the next frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/log.h"
#include "engine/base/value.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "game/bridge/ndk_helper.h"
#include "game/framework/load_banner.h"

namespace {

// Receiver for both selectors the harness registers; it walks the parameters of each call it gets,
// so the parsed dictionary is actually read.
class Target : public engine::Node {
public:
    void onMessage(engine::Node*, engine::ValueDictionary* params) {
        if (!params) return;
        // A two-letter key with a non-null value adds 3, with a null value 2.
        for (const auto& [key, value] : params->items()) seen += key.size() + (value ? 1 : 0);
    }
    size_t seen = 0;
};

struct World {
    // The runtime must exist before the scene is created from its context.
    World() {
        engine::createRuntime();
        engine::setLogEcho(false);
        scene = engine::Scene::create(engine::runtime().context());
        target = engine::make<Target>();
        scene->addChild(target);
        engine::runtime().stage.runFirst(scene);
        NDKHelper::setBannerHeightHandler(&loadBanner::storeBannerHeight);  // as the game does
        engine::runtime().frame(1.0 / 30);
    }
    void reRegister() {
        // The list is static and outlives an input, so clearing it gives each input the same two
        // selectors.
        NDKHelper::selectorList.clear();
        NDKHelper::AddSelector("fuzz", "probe", &Target::onMessage, target.get());
        NDKHelper::AddSelector("bannerSel", "returnFromBanner", &Target::onMessage, target.get());
    }
    engine::Ref<engine::Scene> scene;
    engine::Ref<Target> target;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and never deleted, so runtime and scene carry over between inputs.
    static World* world = new World;
    world->reRegister();
    // The explicit size keeps embedded zero bytes; the input has no terminator.
    handleNativeCallText(std::string(reinterpret_cast<const char*>(data), size));
    // Runs the deferred call before the next input clears the selectors.
    engine::runtime().frame(1.0 / 30);
    return 0;
}
