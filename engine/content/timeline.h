// Timelines of scene files: named animations (frame ranges) over keyframed
// tracks, run on a node subtree whose node names match the tracks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/object.h"

namespace engine {

class Context;
class Node;
struct TimelineData;  // parsed tracks and animations, shared between copies

class Timeline : public Object {
public:
    // A timeline that does nothing (for missing content).
    static Ref<Timeline> empty(Context& ctx, const std::string& file);
    // Runs on `ctx`'s frame clock once it is run on a node.
    Timeline(Context& ctx, std::shared_ptr<const TimelineData> data, std::string file);
    ~Timeline() override;

    // Binds the tracks to the nodes of `root`'s subtree (by name) and runs the
    // timeline on it; it is paused at frame 0 until an animation is played. The
    // timeline lives as long as the node does.
    void runOn(Node* root);
    Node* node() const;

    // Plays a named animation once or looped (an `anim` trace event). An unknown
    // name is reported as missing and changes nothing.
    void play(const std::string& animation, bool loop);
    bool hasAnimation(const std::string& animation) const;
    // Names of the file's animations, in file order.
    std::vector<std::string> animations() const;
    // Stops and pauses on `frame` (its keyframe values are applied).
    void stopAt(int frame);
    void pause();
    void resume();
    bool playing() const;
    int currentFrame() const;
    double fps() const;
    const std::string& file() const { return file_; }
    // Called when a played (not looped) animation reaches its last frame.
    void setEndCallback(std::function<void(const std::string& animation)> cb);

    // Called by the engine once per frame (timelines phase).
    void advance(double dt, int64_t frame);

    struct State;

private:
    std::string file_;
    std::unique_ptr<State> state_;
};

}  // namespace engine
