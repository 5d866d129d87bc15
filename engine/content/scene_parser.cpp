/*
 * Reads scene JSON into a SceneDoc that no longer needs the text. parseSceneText checks size,
 * syntax, format and root, then a Parser walks the node tree first and the timeline second. Values
 * that do not fit are clamped, replaced or dropped, and counted in the Parser; the counts become
 * at most three log lines once the whole file is accepted. After the initial checks, nodes nested
 * too deep are the one thing that still refuses the file.
 */
#include "engine/content/scene_parser.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/content/json_reader.h"

namespace engine {
namespace {

// Limits for num(). Besides keeping values sane they make the later casts valid: 1e6 fits an int,
// so z and frame numbers cannot overflow.
constexpr double kMaxCoordinate = 1e5;
constexpr double kMaxScale = 1e4;
constexpr double kMaxDegrees = 1e6;
constexpr double kMaxAnchor = 10;
constexpr double kMaxZ = 1e6;
constexpr double kMaxFrame = 1e6;
constexpr double kMinFps = 1, kMaxFps = 240, kDefaultFps = 60;

const char* const kLogClamped = "scene file %s: %d value(s) out of range clamped";
const char* const kLogDropped = "scene file %s: %d unusable entr%s ignored";
const char* const kLogSorted =
    "scene file %s: keyframes of %d track(s) out of order, sorted by frame";

using J = const JsonValue*;

// These checks accept null, so the result of a lookup can be passed in without testing it first.
bool isNum(J v) {
    return v && v->isNumber();
}
bool isArr(J v) {
    return v && v->isArray();
}
bool isObj(J v) {
    return v && v->isObject();
}
bool isBool(J v) {
    return v && v->isBool();
}
bool isStr(J v) {
    return v && v->isString();
}
// The text of a string value, or null when `v` is not a string.
const std::string_view* str(J v) {
    // Points into the document's value table, so it must not be kept longer than the JsonDocument.
    return isStr(v) ? &v->text : nullptr;
}

// Works on one text. The counters count faults, not entries: a key with both an unknown ease and
// an unusable value adds two to dropped.
struct Parser {
    const JsonDocument* doc = nullptr;
    std::string name;
    int clamped = 0;
    int dropped = 0;
    int sorted = 0;
    size_t nodes = 0;
    std::string error;

    // A missing value gives the fallback silently, while one of the wrong type gives it and counts
    // as dropped. With limits 0 to 255, 300 becomes 255 and -5 becomes 0, each counted as clamped.
    double num(J v, double lo, double hi, double fallback) {
        if (!isNum(v)) {
            if (v) ++dropped;
            return fallback;
        }
        double d = v->number;
        // NaN compares false with both limits and would pass the range test below, so it is caught
        // first.
        if (!std::isfinite(d)) {
            ++clamped;
            return fallback;
        }
        if (d < lo || d > hi) {
            ++clamped;
            return std::clamp(d, lo, hi);
        }
        return d;
    }

    // A pair [a, b]; a plain number gives (n, n) when `allowNumber`.
    bool pair(J v, double lo, double hi, float out[2], bool allowNumber) {
        if (allowNumber && isNum(v)) {
            out[0] = out[1] = float(num(v, lo, hi, 0));
            return true;
        }
        // Elements past the second are ignored.
        if (!isArr(v) || doc->size(v) < 2) {
            ++dropped;
            return false;
        }
        // A bad element does not reject the pair: [10, "x"] gives (10, 0) and counts one dropped.
        out[0] = float(num(doc->at(v, 0), lo, hi, 0));
        out[1] = float(num(doc->at(v, 1), lo, hi, 0));
        return true;
    }

    // Channels come out as whole numbers from 0 to 255, so node() can cast them to bytes without
    // loss. [300, 12.5, 0] gives 255, 13, 0 with one clamped; a channel that is not a number
    // becomes 255.
    bool color(J v, float out[3]) {
        if (!isArr(v) || doc->size(v) < 3) {
            ++dropped;
            return false;
        }
        for (size_t i = 0; i < 3; ++i) out[i] = float(std::lround(num(doc->at(v, i), 0, 255, 255)));
        return true;
    }

    // False means the whole file is refused and error is set; lesser faults are just counted.
    bool node(J j, SceneNodeDesc& d, int depth);
    // Gives an empty timeline rather than null when `j` is missing or not an object.
    std::shared_ptr<TimelineData> timeline(J j);
    // The "animations" list into `data`; returns the highest end frame (0 for none).
    double animations(J list, TimelineData& data);
    // One entry of "tracks", its keys in frame order. False (counted as dropped)
    // without a node, a known property or any usable key.
    bool track(J item, Track& t);
    // One key of a track; false when it is left out.
    bool keyframe(J key, TrackProperty property, Keyframe& f);
    // A key's "value" read the way `property` needs it; false when it does not fit.
    bool keyValue(J value, TrackProperty property, Keyframe& f);
};

// A missing type, or one that is not a string, means a plain node. Other names become Unknown,
// which the builder reports using typeName.
SceneNodeDesc::Type typeFromName(const std::string_view* t) {
    using T = SceneNodeDesc::Type;
    if (!t || *t == "node") return T::Node;
    if (*t == "sprite") return T::Sprite;
    if (*t == "button") return T::Button;
    if (*t == "particles") return T::Particles;
    if (*t == "file") return T::File;
    return T::Unknown;
}

bool Parser::node(J j, SceneNodeDesc& d, int depth) {
    // The root is at depth 1. Each node level takes two JSON levels, an object and its children
    // array, so node 256 sits near JSON level 512, well inside the reader's limit of 1024.
    if (depth > kMaxNodeDepth) {
        error = "nodes nested deeper than " + std::to_string(kMaxNodeDepth);
        return false;
    }
    ++nodes;
    const std::string_view* type = str(doc->get(j, "type"));
    d.type = typeFromName(type);
    if (type) d.typeName = *type;
    if (const std::string_view* s = str(doc->get(j, "name"))) {
        d.name = *s;
        d.fields |= SceneNodeDesc::kName;
    }
    if (const std::string_view* s = str(doc->get(j, "picture"))) d.picture = *s;
    if (const std::string_view* s = str(doc->get(j, "file"))) d.file = *s;

    float p[2];
    // Testing `v` first keeps an absent member from being counted as dropped by pair(). When the
    // pair is unusable the field bit stays clear, so the built node keeps its own value.
    if (J v = doc->get(j, "position"); v && pair(v, -kMaxCoordinate, kMaxCoordinate, p, false)) {
        d.position = {p[0], p[1]};
        d.fields |= SceneNodeDesc::kPosition;
    }
    if (J v = doc->get(j, "size"); v && pair(v, 0, kMaxCoordinate, p, false)) {
        d.size = {p[0], p[1]};
        d.fields |= SceneNodeDesc::kSize;
    }
    if (J v = doc->get(j, "anchor"); v && pair(v, -kMaxAnchor, kMaxAnchor, p, false)) {
        d.anchor = {p[0], p[1]};
        d.fields |= SceneNodeDesc::kAnchor;
    }
    // A single number stands for both axes: 2 gives (2, 2).
    if (J v = doc->get(j, "scale"); v && pair(v, -kMaxScale, kMaxScale, p, true)) {
        d.scaleX = p[0], d.scaleY = p[1];
        d.fields |= SceneNodeDesc::kScale;
    }
    if (J v = doc->get(j, "skew"); v && pair(v, -kMaxDegrees, kMaxDegrees, p, true)) {
        d.skewX = p[0], d.skewY = p[1];
        d.fields |= SceneNodeDesc::kSkew;
    }
    // Unlike the pairs, a value of the wrong type still sets the field, here with the fallback 0.
    if (J v = doc->get(j, "rotation")) {
        d.rotation = float(num(v, -kMaxDegrees, kMaxDegrees, 0));
        d.fields |= SceneNodeDesc::kRotation;
    }
    if (J v = doc->get(j, "opacity")) {
        // num() limits the value before rounding, so the result fits a byte: 127.5 gives 128.
        d.opacity = uint8_t(std::lround(num(v, 0, 255, 255)));
        d.fields |= SceneNodeDesc::kOpacity;
    }
    float c[3];
    if (J v = doc->get(j, "color"); v && color(v, c)) {
        d.color = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
        d.fields |= SceneNodeDesc::kColor;
    }
    if (J v = doc->get(j, "visible")) {
        // Only true and false count; a number such as 1 is dropped.
        if (isBool(v)) {
            d.visible = (v && v->isTrue());
            d.fields |= SceneNodeDesc::kVisible;
        } else {
            ++dropped;
        }
    }
    if (J v = doc->get(j, "z")) {
        d.z = int(std::lround(num(v, -kMaxZ, kMaxZ, 0)));
        d.fields |= SceneNodeDesc::kZ;
    }
    J children = doc->get(j, "children");
    if (children && !isArr(children)) ++dropped;
    // The size is 0 for a missing or non-array value, so the loop below then does nothing.
    size_t n = doc->size(children);
    // Reserving keeps finished subtrees from being moved as siblings are added. The reference
    // handed to the recursive call stays valid because that call appends to the child's own list.
    d.children.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        J child = doc->at(children, i);
        if (!isObj(child)) {
            ++dropped;
            continue;
        }
        d.children.emplace_back();
        if (!node(child, d.children.back(), depth + 1)) return false;
    }
    return true;
}

// Null or an unknown name gives false and leaves `*p` untouched.
bool parseProperty(const std::string_view* s, TrackProperty* p) {
    static const std::pair<const char*, TrackProperty> kNames[] = {
        {"position", TrackProperty::Position}, {"scale", TrackProperty::Scale},
        {"rotation", TrackProperty::Rotation}, {"opacity", TrackProperty::Opacity},
        {"color", TrackProperty::Color},       {"visible", TrackProperty::Visible},
        {"picture", TrackProperty::Picture}};
    for (const auto& [name, value] : kNames)
        if (s && *s == name) {
            *p = value;
            return true;
        }
    return false;
}

// On an unknown name `*e` is unchanged, so the key keeps its default ease.
bool parseEase(std::string_view s, KeyEase* e) {
    static const std::pair<const char*, KeyEase> kNames[] = {
        {"linear", KeyEase::Linear},       {"sineIn", KeyEase::SineIn},
        {"sineOut", KeyEase::SineOut},     {"sineInOut", KeyEase::SineInOut},
        {"quadIn", KeyEase::QuadIn},       {"quadOut", KeyEase::QuadOut},
        {"quadInOut", KeyEase::QuadInOut}, {"bounceOut", KeyEase::BounceOut},
        {"backOut", KeyEase::BackOut},     {"constant", KeyEase::Constant}};
    for (const auto& [name, value] : kNames)
        if (s == name) {
            *e = value;
            return true;
        }
    return false;
}

std::shared_ptr<TimelineData> Parser::timeline(J j) {
    auto data = std::make_shared<TimelineData>();
    if (!j) return data;
    if (!isObj(j)) {
        ++dropped;
        return data;
    }
    // A rate of 500 becomes 240 and 0 becomes 1; a value that is not a number gives the default
    // 60.
    if (J fps = doc->get(j, "fps")) data->fps = num(fps, kMinFps, kMaxFps, kDefaultFps);
    double last = animations(doc->get(j, "animations"), *data);

    J tracks = doc->get(j, "tracks");
    for (size_t i = 0; i < doc->size(tracks); ++i) {
        Track t;
        if (!track(doc->at(tracks, i), t)) continue;
        // track() succeeds only with at least one key and leaves them sorted, so back() exists and
        // holds the track's highest frame.
        last = std::max(last, t.keys.back().frame);
        data->tracks.push_back(std::move(t));
    }
    // The later of the last animation end and the last key, with any fraction cut off: 30.5 gives
    // 30.
    data->lastFrame = int(last);
    return data;
}

double Parser::animations(J list, TimelineData& data) {
    double last = 0;
    for (size_t i = 0; i < doc->size(list); ++i) {
        J item = doc->at(list, i);
        const std::string_view* name = str(doc->get(item, "name"));
        // The first animation of a name stays and later ones are dropped. An item that is not an
        // object has no name and is dropped here too.
        if (!name || data.animation(std::string(*name))) {
            ++dropped;
            continue;
        }
        TimelineAnimation a;
        a.name = *name;
        a.start = int(num(doc->get(item, "start"), 0, kMaxFrame, 0));
        // Without an end the animation covers just its start frame. An end of 5 with a start of 10
        // is raised to 10 below and counted as clamped.
        a.end = int(num(doc->get(item, "end"), 0, kMaxFrame, a.start));
        if (a.end < a.start) {
            ++clamped;
            a.end = a.start;
        }
        last = std::max(last, double(a.end));
        data.animations.push_back(std::move(a));
    }
    return last;
}

bool Parser::track(J item, Track& t) {
    const std::string_view* node = str(doc->get(item, "node"));
    // The property must be known before the keys are read, because it decides how each value is
    // read.
    if (!node || !parseProperty(str(doc->get(item, "property")), &t.property)) {
        ++dropped;
        return false;
    }
    t.node = *node;
    J keys = doc->get(item, "keys");
    t.keys.reserve(doc->size(keys));
    for (size_t k = 0; k < doc->size(keys); ++k) {
        Keyframe f;
        if (keyframe(doc->at(keys, k), t.property, f)) t.keys.push_back(std::move(f));
    }
    // Counted on top of the keys themselves: a track whose two keys are both unusable can add
    // three to dropped.
    if (t.keys.empty()) {
        ++dropped;
        return false;
    }
    auto byFrame = [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; };
    if (!std::is_sorted(t.keys.begin(), t.keys.end(), byFrame)) {
        // The sort is stable, so keys on the same frame keep their file order. Frames 0, 20, 10
        // become 0, 10, 20, and the track counts once however many keys moved.
        std::stable_sort(t.keys.begin(), t.keys.end(), byFrame);
        ++sorted;
    }
    return true;
}

bool Parser::keyframe(J key, TrackProperty property, Keyframe& f) {
    J frame = doc->get(key, "frame");
    J value = doc->get(key, "value");
    // A key without a numeric frame is left out rather than placed at 0, where it could disturb
    // the real first key.
    if (!isNum(frame) || !value) {
        ++dropped;
        return false;
    }
    f.frame = num(frame, 0, kMaxFrame, 0);
    // An unknown ease is counted but does not cost the key.
    if (const std::string_view* e = str(doc->get(key, "ease")); e && !parseEase(*e, &f.ease))
        ++dropped;
    return keyValue(value, property, f);
}

// `value` must not be null, which keyframe() has checked. Rotation and opacity keep a key whose
// value has the wrong type, using 0 and 255; the other properties reject it.
bool Parser::keyValue(J value, TrackProperty property, Keyframe& f) {
    switch (property) {
        case TrackProperty::Position:
            return pair(value, -kMaxCoordinate, kMaxCoordinate, f.v, false);
        case TrackProperty::Scale:
            return pair(value, -kMaxScale, kMaxScale, f.v, true);
        case TrackProperty::Rotation:
            f.v[0] = float(num(value, -kMaxDegrees, kMaxDegrees, 0));
            return true;
        case TrackProperty::Opacity:
            f.v[0] = float(num(value, 0, 255, 255));
            return true;
        case TrackProperty::Color:
            return color(value, f.v);
        case TrackProperty::Visible:
            // Visibility is stored as 1 or 0 in the first float.
            f.v[0] = value->isTrue() ? 1.f : 0.f;
            if (isBool(value)) return true;
            ++dropped;
            return false;
        case TrackProperty::Picture:
            if (!isStr(value)) {
                ++dropped;
                return false;
            }
            f.picture = value->text;
            return true;
    }
    return true;
}

}  // namespace

// Made on the first call and then shared; the data is const, so callers cannot change it for each
// other.
std::shared_ptr<const TimelineData> emptyTimelineData() {
    static const auto empty = std::make_shared<const TimelineData>();
    return empty;
}

std::shared_ptr<const SceneDoc> parseSceneText(std::string_view text, const std::string& name,
                                               std::string* error) {
    // Text handed over directly has not passed the limit on file reads, so it is checked here as
    // well. Exactly 64 MB is still accepted.
    if (text.size() > kMaxSceneFileBytes) {
        *error = "larger than 64 MB";
        return nullptr;
    }
    // The string views used while parsing depend on this object and on `text`, so both must stay
    // alive until the Parser is done.
    JsonDocument json;
    if (!json.parse(text, error)) return nullptr;
    J root = json.root();
    Parser p;
    p.doc = &json;
    p.name = name;
    auto doc = std::make_shared<SceneDoc>();
    // Looking up members before checking that the root is an object is fine, as get() then gives
    // null. The format may be absent; if given it must be a whole number from 1 to kSceneFormat,
    // so 1 passes while 1.5, 2 and "1" are refused.
    J format = json.get(root, "format");
    J rootNode = json.get(root, "root");
    bool ok = false;
    if (!isObj(root)) {
        p.error = "not a JSON object";
    } else if (format && (!isNum(format) || format->number != std::floor(format->number) ||
                          format->number < 1 || format->number > kSceneFormat)) {
        p.error = "unsupported format";
    } else if (!isObj(rootNode)) {
        p.error = "no root node";
    } else if (p.node(rootNode, doc->root, 1)) {
        doc->timeline = p.timeline(json.get(root, "timeline"));
        doc->nodeCount = p.nodes;
        ok = true;
    }
    if (!ok) {
        *error = p.error;
        return nullptr;
    }
    // Reached only for an accepted file; a refused one returns its reason through `error` and logs
    // no counts.
    if (p.clamped) logLine(kLogClamped, name.c_str(), p.clamped);
    if (p.dropped) logLine(kLogDropped, name.c_str(), p.dropped, p.dropped == 1 ? "y" : "ies");
    if (p.sorted) logLine(kLogSorted, name.c_str(), p.sorted);
    return doc;
}

}  // namespace engine
