/*
 * Runs one scene and swaps it for another through a fade. replace() parks the request in pending_,
 * step() moves it to next_ and enters it, and finish() makes it current_, tells it that it is
 * ready and exits the old scene. Exited scenes wait in dead_ until releaseDead(), so the stage
 * does not drop its reference in the middle of a change.
 */
#include "engine/scene/stage.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace engine {

namespace {
constexpr const char* kRefusedLine = "scene change refused: transition running";

// The screen's name for the trace, looked up only when someone listens.
std::string tracedName(const Scene* scene) {
    return trace::enabled() ? Stage::screenName(scene) : std::string();
}
}  // namespace

std::string Stage::screenName(const Scene* scene) {
    if (!scene || scene->children().empty()) return {};
    const Node& layer = *scene->children().front();
    const char* mangled = typeid(layer).name();
    int status = 0;
    // The demangled text is allocated with malloc and must be freed here; on failure the mangled
    // name is used.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && plain) ? plain : mangled;
    std::free(plain);
    return name;
}

void Stage::runFirst(Ref<Scene> scene) {
    if (!scene) return;
    // A fade in progress is completed first, so its incoming scene becomes current and is then
    // exited below like any old scene. A pending scene is dropped without having been entered.
    if (next_) finish();
    pending_ = nullptr;
    Ref<Scene> old = current_;
    current_ = scene;
    std::string screen = tracedName(scene);
    trace::report("scene", {{"screen", screen}, {"fade", 0.0}});
    trace::report("entered", {{"screen", screen}});
    scene->enter();
    trace::report("ready", {{"screen", screen}});
    scene->ready();
    if (old) {
        old->exit();
        dead_.push_back(old);
    }
}

bool Stage::sceneChangeAllowed() {
    if (!transitioning()) return true;
    logLine("%s", kRefusedLine);
    return false;
}

bool Stage::replace(Ref<Scene> scene, double seconds) {
    if (!sceneChangeAllowed()) return false;
    if (!scene) return false;
    pending_ = std::move(scene);
    // A negative time counts as 0, which makes step() enter and finish the new scene in one call.
    pendingFade_ = seconds < 0 ? 0 : seconds;
    return true;
}

float Stage::fadeDarkness() const {
    if (!next_ || fade_ <= 0) return 0;
    double p = elapsed_ / fade_;
    if (p < 0) p = 0;
    if (p > 1) p = 1;
    // Rises to full black at the midpoint and falls again: in a 2 s fade, 0.5 s gives 0.5, 1 s
    // gives 1 and 1.5 s gives 0.5.
    return float(p < 0.5 ? p * 2 : (1 - p) * 2);
}

void Stage::step(double dt) {
    // A fade started in this step takes its first time in the next frame.
    if (next_) {
        elapsed_ += dt;
        if (elapsed_ >= fade_ - kTimeTolerance) finish();
    }
    if (pending_) {
        next_ = std::move(pending_);
        pending_ = nullptr;
        fade_ = pendingFade_;
        elapsed_ = 0;
        std::string screen = tracedName(next_);
        trace::report("scene", {{"screen", screen}, {"fade", fade_}});
        trace::report("entered", {{"screen", screen}});
        // next_ is already set, so a scene change asked for while the scene is entering is
        // refused.
        next_->enter();
        if (fade_ <= kTimeTolerance) finish();
    }
}

void Stage::finish() {
    Ref<Scene> old = current_;
    current_ = next_;
    // Cleared before ready() and exit() run, so a scene change requested from either can be
    // accepted.
    next_ = nullptr;
    elapsed_ = 0;
    if (current_) {
        trace::report("ready", {{"screen", tracedName(current_)}});
        current_->ready();
    }
    if (old) {
        old->exit();
        dead_.push_back(old);
    }
}

std::vector<Scene*> Stage::drawnScenes() const {
    // The switch falls at the midpoint, where fadeDarkness() reaches 1 and the cut is hidden.
    if (next_ && fade_ > 0 && elapsed_ / fade_ >= 0.5) return {next_.get()};
    if (current_) return {current_.get()};
    if (next_) return {next_.get()};
    return {};
}

void Stage::releaseDead() {
    std::vector<Ref<Scene>> dead;
    // Swapping first means that code run by a scene's destructor finds dead_ already empty.
    dead.swap(dead_);
    dead.clear();  // the old scenes' destructors run here
}

void Stage::clear() {
    pending_ = nullptr;
    // Both scenes of a fade have been entered, so both must exit; a pending one has not.
    if (next_) next_->exit();
    if (current_) current_->exit();
    next_ = nullptr;
    current_ = nullptr;
    releaseDead();
}

}  // namespace engine
