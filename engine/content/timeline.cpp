/*
 * Plays frame-range animations by writing interpolated keyframe values into nodes. runOn() matches
 * tracks to nodes by name and registers with the Context; play() or resume() sets the playing
 * flag, and advance() then turns elapsed time into a fractional frame position, which
 * State::apply() translates into node properties. The run state sits in State, which points into
 * the shared TimelineData and holds nodes and context weakly, so a vanished node is skipped. Until
 * runOn() has bound a live, running node, advance() leaves the position where it is.
 */
#include "engine/content/timeline.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/content/scene_parser.h"
#include "engine/content/timeline_data.h"
#include "engine/context.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

namespace engine {
namespace {

// Positions are sums of dt * fps, so rounding can leave them a hair short of a key. With this
// slack 11.9999999 counts as frame 12.
constexpr double kFrameTolerance = 1e-6;
constexpr double kMaxStopFrame = 1e6;

const char* const kLogNoAnimation = "timeline %s: no animation \"%s\"";
const char* const kLogNoNode = "timeline %s: no node \"%s\" under \"%s\"";

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Rounds, then clamps, because an overshooting curve can leave the byte range: 260.4 becomes 255,
// where a bare cast of 260 would wrap to 4.
uint8_t toByte(float v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

float applyKeyEase(KeyEase ease, float t) {
    switch (ease) {
        case KeyEase::Linear:
            return std::clamp(t, 0.f, 1.f);
        case KeyEase::SineIn:
            return ease::sineIn(t);
        case KeyEase::SineOut:
            return ease::sineOut(t);
        case KeyEase::SineInOut:
            return ease::sineInOut(t);
        case KeyEase::QuadIn:
            return ease::quadIn(t);
        case KeyEase::QuadOut:
            return ease::quadOut(t);
        case KeyEase::QuadInOut:
            return ease::quadInOut(t);
        case KeyEase::BounceOut:
            return ease::bounceOut(t);
        case KeyEase::BackOut:
            return ease::backOut(t);
        // Zero makes the lerp in apply() yield the left key's value for the whole segment; the
        // jump comes when the cursor reaches the next key.
        case KeyEase::Constant:
            return 0;
    }
    return t;
}

struct Timeline::State {
    struct Bound {
        // Points into data->tracks, as `animation` below points into data->animations, so both
        // stay valid while `data` is held.
        const Track* track;
        Weak<Node> node;
        size_t cursor = 0;         // key at or before the last applied frame
        long appliedPicture = -1;  // picture tracks: key whose picture is shown
    };

    Weak<Context> context;
    std::shared_ptr<const TimelineData> data;
    Weak<Node> node;
    Weak<Node> keeper;  // the node that holds this timeline alive
    std::string nodeName;
    std::vector<Bound> bound;
    const TimelineAnimation* animation = nullptr;
    bool playing = false;
    bool loop = false;
    bool fresh = false;  // played in frame `playFrame` and not advanced yet
    bool registered = false;
    int64_t playFrame = -1;
    double position = 0;  // frame, fractional between engine frames
    std::function<void(const std::string&)> onEnd;

    void apply(double frame);
};

// The cursor moves on from where it last stood, so ordinary playback costs few steps per track,
// while a loop or an earlier stopAt() frame walks it back. Keys must be sorted and non-empty,
// since keys[c] is read unchecked.
void Timeline::State::apply(double frame) {
    for (Bound& b : bound) {
        Node* n = b.node.get();
        if (!n) continue;
        const std::vector<Keyframe>& keys = b.track->keys;
        size_t& c = b.cursor;
        while (c + 1 < keys.size() && keys[c + 1].frame <= frame + kFrameTolerance) ++c;
        while (c > 0 && keys[c].frame > frame + kFrameTolerance) --c;
        const Keyframe& k0 = keys[c];
        // Blends only between two keys; before the first, on a key or after the last, the key's
        // own value holds. The next key lies beyond `frame` here, so the divisor is positive even
        // where two keys share a frame. Linear keys at 10 and 20 with values 100 and 200 give t =
        // 0.5 and 150 at frame 15.
        const Keyframe* k1 = (c + 1 < keys.size() && frame > k0.frame) ? &keys[c + 1] : nullptr;
        float t = 0;
        if (k1) t = applyKeyEase(k0.ease, float((frame - k0.frame) / (k1->frame - k0.frame)));
        auto value = [&](int i) { return k1 ? lerp(k0.v[i], k1->v[i], t) : k0.v[i]; };
        switch (b.track->property) {
            case TrackProperty::Position:
                n->setPosition(value(0), value(1));
                break;
            case TrackProperty::Scale:
                n->setScale(value(0), value(1));
                break;
            case TrackProperty::Rotation:
                n->setRotation(value(0));
                break;
            case TrackProperty::Opacity:
                n->setOpacity(toByte(value(0)));
                break;
            case TrackProperty::Color:
                n->setColor({toByte(value(0)), toByte(value(1)), toByte(value(2))});
                break;
            case TrackProperty::Visible:
                n->setVisible(k0.v[0] != 0);
                break;
            case TrackProperty::Picture:
                // Only on a change: setting a texture is a cache lookup by name.
                if (b.appliedPicture != long(c)) {
                    b.appliedPicture = long(c);
                    if (auto* sprite = dynamic_cast<Sprite*>(n)) sprite->setTexture(k0.picture);
                }
                break;
        }
    }
}

Ref<Timeline> Timeline::empty(Context& ctx, const std::string& file) {
    return make<Timeline>(ctx, emptyTimelineData(), file);
}

Timeline::Timeline(Context& ctx, std::shared_ptr<const TimelineData> data, std::string file)
    : file_(std::move(file)), state_(std::make_unique<State>()) {
    state_->context = Weak<Context>(&ctx);
    // Null data becomes the shared empty timeline, so the other methods can read `data` without a
    // check.
    state_->data = data ? std::move(data) : emptyTimelineData();
}

Timeline::~Timeline() = default;

void Timeline::runOn(Node* root) {
    if (!root) return;
    State& s = *state_;
    s.node = root;
    s.nodeName = root->name();
    s.bound.clear();

    // First match breadth-first, so a name near the root wins over a deeper one.
    std::unordered_map<std::string_view, Node*> byName;
    std::deque<Node*> queue{root};
    while (!queue.empty()) {
        Node* n = queue.front();
        queue.pop_front();
        byName.emplace(n->name(), n);
        for (const Ref<Node>& c : n->children()) queue.push_back(c.get());
    }
    std::set<std::string_view> reported;
    for (const Track& t : s.data->tracks) {
        auto it = byName.find(t.node);
        if (it == byName.end()) {
            // Several tracks can name the same absent node; the set limits that to one report per
            // runOn().
            if (reported.insert(t.node).second) {
                logLine(kLogNoNode, file_.c_str(), t.node.c_str(), s.nodeName.c_str());
                trace::missing("node", t.node, file_);
            }
            continue;
        }
        s.bound.push_back({&t, Weak<Node>(it->second)});
    }

    // Running again on the same root rebinds the tracks but must not hand that node a second
    // owning reference.
    if (s.keeper.get() != root) {
        root->keepAlive(Ref<Object>(this));
        s.keeper = root;
    }
    Context* ctx = s.context.get();
    if (!s.registered && ctx) {
        ctx->addTimeline(this);
        s.registered = true;
    }
}

Node* Timeline::node() const {
    return state_->node.get();
}

void Timeline::play(const std::string& animation, bool loop) {
    State& s = *state_;
    const TimelineAnimation* a = s.data->animation(animation);
    if (!a) {
        logLine(kLogNoAnimation, file_.c_str(), animation.c_str());
        trace::missing("animation", animation, file_);
        return;
    }
    Node* n = s.node.get();
    trace::report("anim", {{"file", file_},
                           {"node", n ? std::string_view(n->name()) : std::string_view()},
                           {"name", animation},
                           {"loop", loop}});
    s.animation = a;
    s.loop = loop;
    s.playing = true;
    s.fresh = true;
    // advance() compares this with its own frame number: a play() during frame 100 is held at its
    // start if timelines advance later in frame 100, and takes its first dt in frame 101.
    s.playFrame = frameNumberOf(s.context.get(), -1);
    s.position = a->start;
    s.apply(s.position);
}

bool Timeline::hasAnimation(const std::string& animation) const {
    return state_->data->animation(animation) != nullptr;
}

std::vector<std::string> Timeline::animations() const {
    std::vector<std::string> names;
    for (const TimelineAnimation& a : state_->data->animations) names.push_back(a.name);
    return names;
}

// Leaves `animation` set, so after stopAt(5) in a 0..20 animation resume() carries on from 5.
// Negative frames become 0.
void Timeline::stopAt(int frame) {
    State& s = *state_;
    s.playing = false;
    s.position = std::clamp(double(frame), 0.0, kMaxStopFrame);
    s.apply(s.position);
}

void Timeline::pause() {
    state_->playing = false;
}

void Timeline::resume() {
    State& s = *state_;
    if (!s.animation || s.playing) return;
    s.playing = true;
    s.fresh = true;
    s.playFrame = frameNumberOf(s.context.get(), -1);
}

bool Timeline::playing() const {
    return state_->playing;
}

int Timeline::currentFrame() const {
    return int(std::floor(state_->position + kFrameTolerance));
}

double Timeline::fps() const {
    return state_->data->fps;
}

void Timeline::setEndCallback(std::function<void(const std::string& animation)> cb) {
    state_->onEnd = std::move(cb);
}

void Timeline::advance(double dt, int64_t frame) {
    State& s = *state_;
    Node* n = s.node.get();
    if (!n || !s.playing || !s.animation || !n->running()) return;
    // Like actions: a play started earlier in this frame begins at its first frame.
    double step = (s.fresh && frame == s.playFrame) ? 0 : dt;
    s.fresh = false;
    const TimelineAnimation& a = *s.animation;
    // Frames gained are seconds times fps, so 0.5 s at 60 fps adds 30; a negative step counts as
    // zero and cannot run the animation backwards.
    s.position += std::max(step, 0.0) * s.data->fps;
    if (s.position + kFrameTolerance < a.end) {
        s.apply(s.position);
        return;
    }
    if (s.loop) {
        double span = a.end - a.start;
        // Keeps the overshoot so that loops don't lose time: in 10..30 a position of 35 becomes 10
        // + fmod(25, 20) = 15. An empty range stays on its start, as fmod by zero would give NaN.
        s.position = span > 0 ? a.start + std::fmod(s.position - a.start, span) : a.start;
        s.apply(s.position);
        return;
    }
    // Overshoot is dropped so that the last frame's values are applied exactly. Playing is cleared
    // before the callback, which may itself call play().
    s.position = a.end;
    s.playing = false;
    s.apply(s.position);
    if (!s.onEnd) return;
    // The callback may drop the node that keeps this timeline alive.
    Ref<Timeline> self(this);
    // Called through a copy, since the callback may replace itself with setEndCallback() while it
    // runs.
    auto onEnd = s.onEnd;
    onEnd(a.name);
}

}  // namespace engine
