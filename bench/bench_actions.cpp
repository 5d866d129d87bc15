// One frame of action updates for a busy screen: 2,000 running nodes, each
// pulsing forever through a four-step sequence.
#include <benchmark/benchmark.h>

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/runtime.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

using namespace engine;

// The inner block drops the scene and layer references before destroyRuntime, so they are released
// while the runtime still exists.
static void BM_SchedulerFrame(benchmark::State& state) {
    setLogEcho(false);
    createRuntime();
    {
        Ref<Scene> scene = Scene::create(engine::runtime().context());
        Ref<Layer> layer = Layer::create(engine::runtime().context());
        scene->addChild(layer);
        runtime().stage.runFirst(scene);
        const int count = int(state.range(0));
        for (int i = 0; i < count; ++i) {
            Ref<Node> n = Node::create(engine::runtime().context());
            layer->addChild(n);
            // One cycle lasts 4 x 0.3 = 1.2 s, about 36 updates of 1/30 s. The two moves cancel
            // out, so a node does not drift.
            n->runAction(
                act::forever(act::sequence({act::wait(0.3), act::scaleTo(0.3, 1.1f),
                                            act::moveBy(0.3, {5, 0}), act::moveBy(0.3, {-5, 0})})));
        }
        int64_t frame = 1;
        for (auto _ : state) {
            runtime().scheduler.update(1.0 / 30, frame++);
        }
        // Makes the reported rate count node updates: 10 iterations over 2,000 nodes are 20,000
        // items.
        state.SetItemsProcessed(state.iterations() * count);
    }
    destroyRuntime();
}
BENCHMARK(BM_SchedulerFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
