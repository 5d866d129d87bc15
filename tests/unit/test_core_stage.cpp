// Scene changes: first scene, replacement through a fade, refusal of a second
// change, release of the old scene.
#include <gtest/gtest.h>

#include <type_traits>

#include "core_test_support.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

using namespace engine;

// Screens of the test (global namespace, as the game's screens are).
class TitleScreen : public Layer {
public:
    // `destroyed` points to a flag of the test, which must outlive the screen because the
    // destructor writes to it.
    explicit TitleScreen(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~TitleScreen() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override { enteredAt = runtime().context().frameNumber(); }
    void onReady() override { readyAt = runtime().context().frameNumber(); }
    // Frame numbers of the two callbacks; -1 means not called yet, as frame 0 is a real value.
    int64_t enteredAt = -1, readyAt = -1;

private:
    bool* destroyed_;
};
// A type of its own, so that the journal can tell the new screen from the old one by name.
class PlayScreen : public TitleScreen {};

namespace {

// Wraps a new screen in a scene. `out` receives a bare pointer that lives as long as the scene
// holds the layer.
template <class T>
Ref<Scene> sceneOf(T** out = nullptr, bool* destroyed = nullptr) {
    Ref<Scene> s = Scene::create(runtime().context());
    Ref<T> layer;
    // PlayScreen has no constructor taking the flag, so the choice must be made at compile time;
    // for it `destroyed` is ignored.
    if constexpr (std::is_same_v<T, TitleScreen>)
        layer = make<T>(destroyed);
    else
        layer = make<T>();
    if (out) *out = layer.get();
    s->addChild(layer);
    return s;
}

using CoreStage = CoreTest;

}  // namespace

TEST_F(CoreStage, FirstSceneIsEnteredAndReadyAtOnce) {
    TitleScreen* title = nullptr;
    runtime().stage.runFirst(sceneOf(&title));
    EXPECT_EQ(journal({"scene", "entered", "ready"}),
              (std::vector<std::string>{"scene:TitleScreen@0", "entered:TitleScreen@0",
                                        "ready:TitleScreen@0"}));
    EXPECT_EQ(field(events[0], "fade"), std::to_string(0.0));
    EXPECT_TRUE(title->running());
    EXPECT_TRUE(title->isReady());
}

TEST_F(CoreStage, ReplacementEntersNowReadyAfterFadeOldReleasedThen) {
    bool titleGone = false;
    TitleScreen* title = nullptr;
    runtime().stage.runFirst(sceneOf(&title, &titleGone));
    frames(3);
    PlayScreen* play = nullptr;
    ASSERT_TRUE(runtime().stage.replace(sceneOf(&play), 0.5));
    EXPECT_TRUE(runtime().stage.transitioning());
    // The number of the next frame to run, 3 here, from which the rest of the test counts. At 30
    // frames a second the 0.5 fade takes 15 frames.
    int64_t f = frameNo();
    frames(1);
    EXPECT_EQ(play->enteredAt, f);
    EXPECT_TRUE(title->running());  // the old scene keeps running during the fade
    frames(7);
    // Eight frames of the fade have run. Fifteen frames have no exact middle, hence the wide
    // tolerance.
    EXPECT_NEAR(runtime().stage.fadeDarkness(), 1.0f, 0.15f);  // black at mid-fade
    EXPECT_EQ(runtime().stage.drawnScenes().front()->children().front().get(), title);
    frames(1);
    EXPECT_EQ(runtime().stage.drawnScenes().front()->children().front().get(), play);
    frames(6);
    // Frames f to f + 14 are done, so the old screen must still exist and the new one must not be
    // ready.
    EXPECT_FALSE(titleGone);
    EXPECT_EQ(play->readyAt, -1);
    frames(1);  // frame f + 15
    EXPECT_EQ(play->readyAt, f + 15);
    EXPECT_TRUE(titleGone);  // released at the end of that frame
    EXPECT_FALSE(runtime().stage.transitioning());
    EXPECT_EQ(runtime().stage.fadeDarkness(), 0.0f);
    EXPECT_EQ(journal({"scene", "entered", "ready"}),
              (std::vector<std::string>{"scene:TitleScreen@0", "entered:TitleScreen@0",
                                        "ready:TitleScreen@0", "scene:PlayScreen@3",
                                        "entered:PlayScreen@3", "ready:PlayScreen@18"}));
}

TEST_F(CoreStage, SecondChangeIsRefusedWhilePendingOrFading) {
    runtime().stage.runFirst(sceneOf<TitleScreen>());
    frames(1);
    EXPECT_TRUE(runtime().stage.sceneChangeAllowed());
    EXPECT_TRUE(runtime().stage.replace(sceneOf<PlayScreen>(), 0.5));
    // Same frame, before the transition step: refused.
    EXPECT_FALSE(runtime().stage.replace(sceneOf<PlayScreen>(), 0.5));
    frames(5);
    // During the fade: refused, with the log line, and asking first says so too.
    EXPECT_FALSE(runtime().stage.sceneChangeAllowed());
    EXPECT_FALSE(runtime().stage.replace(sceneOf<TitleScreen>(), 0.5));
    EXPECT_TRUE(logged("scene change refused: transition running"));
    frames(20);
    // The first scene and the one accepted change: refused changes leave no entry in the journal.
    EXPECT_EQ(journal({"scene"}).size(), 2u);
    EXPECT_TRUE(runtime().stage.replace(sceneOf<TitleScreen>(), 0.8));
    frames(1);
    // 1 + 5 + 20 frames have run before this change, so it is carried out in frame 26.
    EXPECT_EQ(journal({"scene"}).back(), "scene:TitleScreen@26");
}

TEST_F(CoreStage, OldSceneActionsEndWhenItLeaves) {
    TitleScreen* title = nullptr;
    runtime().stage.runFirst(sceneOf(&title));
    int calls = 0;
    // The call is due after about 30 frames. The fade ends after about half of that and the old
    // scene goes with it, so the 40 frames below pass the due time without a call.
    title->runAction(act::sequence({act::wait(1), act::call([&] { ++calls; })}));
    frames(1);
    runtime().stage.replace(sceneOf<PlayScreen>(), 0.5);
    frames(40);
    EXPECT_EQ(calls, 0);
}
