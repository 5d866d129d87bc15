// Fuzzes the scene-file parser, the node tree built from it and its timeline.
#include <cstdint>
#include <string>

#include "engine/base/log.h"
#include "engine/content/scene_file.h"
#include "engine/content/timeline.h"
#include "engine/runtime.h"

namespace {
// No content: nested files and pictures are reported missing, never read.
void setUpRuntime() {
    engine::runtime().files.setResourceRoot("/nonexistent-content");
}
int runs = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogEcho(false);
    engine::createRuntime();
    setUpRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::string text(reinterpret_cast<const char*>(data), size);
        engine::LoadedScene scene =
            engine::sceneFromText(engine::runtime().context(), text, "fuzz.csb");
        scene.timeline->runOn(scene.root);
        for (int frame : {0, 1, 7, 30, 1000000}) scene.timeline->stopAt(frame);
        scene.timeline->play("a", true);
        scene.root->child("missing");
    }
    // The runtime keeps handles of timelines and placeholders until teardown.
    if (++runs % 1000 == 0) {
        engine::runtime().teardown();
        setUpRuntime();
    }
    return 0;
}
