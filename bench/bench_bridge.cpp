// The bridge's costs: an incoming message through the text entry point to a
// registered selector (against parsing the same text alone), and an outgoing
// message handed to a real JVM.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <jansson.h>
#include <jni.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/log.h"
#include "engine/base/value.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "game/bridge/java_side.h"
#include "game/bridge/ndk_helper.h"
#include "game/bridge/send_message.h"

// Declared by hand because BM_OutgoingThroughJni calls it itself: a JVM calls JNI_OnLoad on its
// own only for native libraries that Java code loads.
extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

namespace {

const std::string kIncoming =
    R"({"calling_method_name":"probe","calling_method_params":{"placement":"loadADMob","level":"3","flag":true}})";

class Target : public engine::Node {
public:
    // A call without params is not counted, so losing them fails the count check in
    // BM_IncomingToSelector.
    void onMessage(engine::Node*, engine::ValueDictionary* params) { calls += params ? 1 : 0; }
    int64_t calls = 0;
};

struct World {
    World() {
        engine::createRuntime();
        engine::setLogEcho(false);
        scene = engine::Scene::create(engine::runtime().context());
        target = engine::make<Target>();
        scene->addChild(target);
        engine::runtime().stage.runFirst(scene);
        engine::runtime().frame(1.0 / 30);
        NDKHelper::AddSelector("bench", "probe", &Target::onMessage, target.get());
    }
    // Members are destroyed only after this body, so without the two resets the references would
    // outlive the runtime.
    ~World() {
        scene = nullptr;
        target = nullptr;
        engine::destroyRuntime();
    }
    engine::Ref<engine::Scene> scene;
    engine::Ref<Target> target;
};

void BM_JanssonParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        json_error_t error;
        json_t* root = json_loadb(kIncoming.data(), kIncoming.size(), 0, &error);
        benchmark::DoNotOptimize(root);
        json_decref(root);
    }
}
BENCHMARK(BM_JanssonParseOnly);

// Parse, dispatch, conversion and the deferred call (the scheduler step that runs it).
void BM_IncomingToSelector(benchmark::State& state) {
    World world;
    auto& scheduler = engine::runtime().scheduler;
    // The loop steps the scheduler alone, not a whole frame, so it numbers the frames itself: from
    // 1, the first update gets 2.
    int64_t frame = engine::runtime().context().frameNumber();
    for (auto _ : state) {
        handleNativeCallText(kIncoming);
        scheduler.update(1.0 / 30, ++frame);
    }
    // Each message must reach the selector exactly once: 1000 iterations with 999 calls report an
    // error instead of a timing.
    if (world.target->calls != int64_t(state.iterations()))
        state.SkipWithError(
            ("selector called " + std::to_string(world.target->calls) + " times").c_str());
}
BENCHMARK(BM_IncomingToSelector);

// --- outgoing through JNI -------------------------------------------------------

JavaVM* startJvm() {
    // The library may run a benchmark function several times to settle its iteration count, and a
    // process can hold only one JVM, so the first is kept for reuse. After a failure this stays
    // null and the next call tries again.
    static JavaVM* vm = nullptr;
    if (vm) return vm;
    const char* home = std::getenv("JAVA_HOME");
    std::string lib =
        std::string(home ? home : "/usr/lib/jvm/java-17-openjdk-amd64") + "/lib/server/libjvm.so";
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) return nullptr;
    using Create = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<Create>(dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) return nullptr;
    // The harness classes are compiled next to the build's content.
    std::string classes =
        std::filesystem::path(MP_CONTENT_DIR).parent_path().string() + "/java/classes";
    // The options hold a bare pointer into this string, so it must live until create returns. A
    // content folder /b/content gives the class path /b/java/classes.
    std::string option = "-Djava.class.path=" + classes;
    JavaVMOption options[2] = {{const_cast<char*>(option.c_str()), nullptr},
                               {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    void* env = nullptr;
    if (create(&vm, &env, &args) != JNI_OK) vm = nullptr;
    return vm;
}

void BM_OutgoingThroughJni(benchmark::State& state) {
    JavaVM* vm = startJvm();
    if (!vm) {
        state.SkipWithError("no JVM (set JAVA_HOME)");
        return;
    }
    JNIEnv* env = nullptr;
    // Creating the JVM attached this thread to it, so GetEnv finds an env without
    // AttachCurrentThread.
    vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    jclass helper = env->FindClass("com/dezuzad/Mellowpine/AndroidNDKHelper");
    if (!helper) {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        env->ExceptionClear();
        state.SkipWithError("harness class not built (build jni_tests first)");
        return;
    }
    jmethodID clear = env->GetStaticMethodID(helper, "clear", "()V");
    JNI_OnLoad(vm, nullptr);  // installs the JNI Java part in this process

    World world;
    auto params = engine::make<engine::ValueDictionary>();
    params->set("bundleid", engine::make<engine::ValueString>("loadADMob"));
    params->set("level", engine::make<engine::ValueString>("3"));
    params->set("name", engine::make<engine::ValueString>("Mellowpine"));
    int64_t n = 0;
    for (auto _ : state) {
        SendMessageWithParams("loadAdMobInterstitial", params);
        // Pausing the timer has a cost of its own, so the harness is cleared once per 4096
        // messages: 10000 sends clear at 4096 and 8192, and the last 1808 go after the loop.
        if (++n % 4096 == 0) {
            state.PauseTiming();
            env->CallStaticVoidMethod(helper, clear);  // the harness keeps what it receives
            state.ResumeTiming();
        }
    }
    env->CallStaticVoidMethod(helper, clear);
    // World is destroyed after this line, so its teardown finds no Java part installed.
    setJavaSide(nullptr);
}
BENCHMARK(BM_OutgoingThroughJni);

}  // namespace

BENCHMARK_MAIN();
