// The parsed form of a scene file's timeline, shared (read-only) by every
// timeline object made from the same file.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class TrackProperty { Position, Scale, Rotation, Opacity, Color, Visible, Picture };

enum class KeyEase {
    Linear,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    BounceOut,
    BackOut,
    Constant  // holds the key's value until the next key
};

struct Keyframe {
    double frame = 0;
    float v[3] = {0, 0, 0};          // number / pair / colour, by property
    std::string picture;             // picture tracks
    KeyEase ease = KeyEase::Linear;  // for the segment that starts at this key
};

struct Track {
    std::string node;  // node name inside the subtree the timeline runs on
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;  // sorted by frame, never empty
};

struct TimelineAnimation {
    std::string name;
    int start = 0;
    int end = 0;
};

struct TimelineData {
    double fps = 60;
    std::vector<TimelineAnimation> animations;
    std::vector<Track> tracks;
    int lastFrame = 0;  // highest frame of any key or animation

    const TimelineAnimation* animation(const std::string& name) const {
        for (const TimelineAnimation& a : animations)
            if (a.name == name) return &a;
        return nullptr;
    }
};

// Easing curve of a segment: the engine's curve of that name, t held to 0..1.
float applyKeyEase(KeyEase ease, float t);

}  // namespace engine
