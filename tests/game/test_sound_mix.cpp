// What a player hears: the engine's mix of scripted runs, written by the
// headless host frame for frame, held slice by slice (1/30 s, 735 samples)
// against what the journal says was played. The expected mix is made from the
// journal alone: the track from its `music` play event (heard at the volume
// of the last `music` volume event), each effect from its `effect` event to
// its end or its stop, all at full gain, summed and clipped to 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/wav_file.h"
#include "engine/services/files.h"
#include "engine/services/sound.h"
#include "frame_journal.h"

namespace {

constexpr int64_t kSlice = engine::kMixRate / 30;

// The content's sounds by game name, decoded as the engine decodes them.
const std::vector<int16_t>* decoded(const std::string& name) {
    static std::map<std::string, std::unique_ptr<engine::Sound>> sounds;
    auto it = sounds.find(name);
    if (it == sounds.end()) {
        std::unique_ptr<engine::Sound> sound;
        for (const char* folder : {"", "sounds/"}) {
            std::optional<std::string> bytes =
                engine::readFile(std::string(MP_CONTENT_DIR) + "/" + folder + name);
            if (bytes) {
                sound = engine::decodeSound(*bytes);
                break;
            }
        }
        it = sounds.emplace(name, std::move(sound)).first;
    }
    return it->second ? &it->second->samples : nullptr;
}

struct Voice {
    const std::vector<int16_t>* samples;
    int64_t from;  // first sample of the mix it sounds in
    int64_t to;    // past its last
    bool loop;
    bool music;
};

struct Expected {
    std::vector<int16_t> pcm;
    std::vector<Voice> voices;
    uint64_t saturated = 0;
    // Slices in which something sounds, and in which the track is heard.
    std::vector<bool> busy, musicHeard;
};

// The mix the journal of `run` asks for, `length` samples long.
Expected fromJournal(const frames::Run& run, size_t length) {
    Expected x;
    std::map<std::string, size_t> effectById;
    std::vector<std::pair<int64_t, bool>> volume = {{0, true}};  // (frame, heard)
    long music = -1;
    auto end = [&](size_t v, int64_t frame) {
        x.voices[v].to = std::min(x.voices[v].to, frame * kSlice);
    };
    for (const frames::Event& e : run.events) {
        if (e.ev == "music" && e["op"] == "volume") volume.push_back({e.frame, e["volume"] != "0"});
        if (e.ev == "music" && (e["op"] == "play" || e["op"] == "stop") && music >= 0) {
            end(size_t(music), e.frame);
            music = -1;
        }
        if (e.ev == "music" && e["op"] == "play")
            if (const std::vector<int16_t>* s = decoded(e["file"])) {
                music = long(x.voices.size());
                x.voices.push_back({s, e.frame * kSlice, INT64_MAX, true, true});
            }
        if (e.ev == "effect")
            if (const std::vector<int16_t>* s = decoded(e["file"])) {
                effectById[e["id"]] = x.voices.size();
                const bool loop = e["loop"] == "true";
                x.voices.push_back({s, e.frame * kSlice,
                                    loop ? INT64_MAX : e.frame * kSlice + int64_t(s->size()), loop,
                                    false});
            }
        if (e.ev == "effect_stopped" && effectById.count(e["id"]))
            end(effectById[e["id"]], e.frame);
        if (e.ev == "effects_stopped")
            for (auto& [id, v] : effectById) end(v, e.frame);
    }
    auto heardAt = [&](int64_t frame) {
        bool heard = true;
        for (auto& [f, on] : volume)
            if (f <= frame) heard = on;
        return heard;
    };
    const size_t slices = length / size_t(kSlice);
    x.busy.assign(slices, false);
    x.musicHeard.assign(slices, false);
    std::vector<int32_t> sum(length, 0);
    for (const Voice& v : x.voices) {
        const int64_t to = std::min<int64_t>(v.to, int64_t(length));
        for (int64_t i = v.from; i < to; ++i) {
            const int64_t slice = i / kSlice;
            if (v.music && !heardAt(slice)) continue;
            const int16_t s = (*v.samples)[size_t(i - v.from) % v.samples->size()];
            sum[size_t(i)] += s;
            if (s != 0) x.busy[size_t(slice)] = true;
            if (v.music) x.musicHeard[size_t(slice)] = true;
        }
    }
    x.pcm.resize(length);
    for (size_t i = 0; i < length; ++i) {
        x.pcm[i] = int16_t(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
        x.saturated += x.pcm[i] != sum[i];
    }
    return x;
}

struct Heard {
    frames::Run run;
    std::vector<int16_t> pcm;
    std::string bytes;  // the WAV file
};

Heard listen(const std::string& script) {
    Heard h;
    const std::string wav = testfolder::make("mp_mix") + "/mix.wav";
    h.run = frames::play(script, {.audioOut = wav});
    std::optional<WavSound> sound = readWav(wav);
    if (sound) h.pcm = sound->samples;
    h.bytes = engine::readFile(wav).value_or("");
    return h;
}

bool silent(const std::vector<int16_t>& pcm, int64_t slice) {
    for (int64_t i = slice * kSlice; i < (slice + 1) * kSlice; ++i)
        if (pcm[size_t(i)] != 0) return false;
    return true;
}

}  // namespace

namespace {

// The frame of the first event of kind `ev` with these fields at or after `from`; -1 if none.
int64_t frameOf(const frames::Run& run, const std::string& ev,
                const std::map<std::string, std::string>& match, int64_t from = 0) {
    for (const frames::Event& e : run.all(ev, match))
        if (e.frame >= from) return e.frame;
    return -1;
}

struct Case {
    const char* what;
    std::string script;
    std::function<void(const Heard&, const Expected&)> rules;
};

}  // namespace

TEST(SoundMix, WhatIsHeardFollowsTheJournalSliceBySlice) {
    // The main menu starts the track at 6.4 s; its sound button is at (480, 30).
    const std::string menu = "wait 8\n";
    const std::string toggle = "tap 480 30\n";
    const std::string toLevel1 = "tap-node Play\nwait 4\ntap-node btn1\nwait 12\n";
    const std::string heard = menu + toggle + "wait 0.5\n" + toLevel1 + "tap-node item1\nwait 4\n";
    const Case cases[] = {
        {"the track is heard from the main menu's start on", menu + "wait 12\n",
         [](const Heard& h, const Expected& x) {
             const int64_t start = frameOf(h.run, "music", {{"op", "play"}});
             ASSERT_GT(start, 0);
             EXPECT_FALSE(silent(h.pcm, start));
             // Past the end of the 17 s track it starts again.
             EXPECT_GT(int64_t(h.pcm.size()) - start * kSlice,
                       int64_t(x.voices[0].samples->size()));
             for (size_t s = size_t(start); s < x.musicHeard.size(); ++s)
                 ASSERT_TRUE(x.musicHeard[s]) << "slice " << s;
         }},
        {"the sound button silences the track in its slice, and it comes back where it is",
         menu + toggle + "wait 2\n" + toggle + "wait 2\n",
         [](const Heard& h, const Expected& x) {
             const int64_t start = frameOf(h.run, "music", {{"op", "play"}});
             const int64_t off =
                 frameOf(h.run, "music", {{"op", "volume"}, {"volume", "0"}}, start);
             const int64_t on = frameOf(h.run, "music", {{"op", "volume"}, {"volume", "1"}}, off);
             ASSERT_GT(off, start);
             ASSERT_GT(on, off);
             int quiet = 0;
             for (int64_t s = off; s < on; ++s) {
                 EXPECT_FALSE(x.musicHeard[size_t(s)]) << "slice " << s;
                 if (!x.busy[size_t(s)]) quiet += silent(h.pcm, s);
             }
             EXPECT_GT(quiet, 30);  // the click is short; then nothing
             EXPECT_TRUE(x.musicHeard[size_t(on)]);
             EXPECT_FALSE(silent(h.pcm, on));
         }},
        {"each effect sounds from the slice of its event", heard,
         [](const Heard& h, const Expected&) {
             const int64_t off = frameOf(h.run, "music", {{"op", "volume"}, {"volume", "0"}}, 1);
             int effects = 0;
             for (const frames::Event& e : h.run.all("effect")) {
                 const std::vector<int16_t>* s = decoded(e["file"]);
                 if (e.frame <= off || !s) continue;
                 ++effects;
                 const bool startsAtOnce = std::any_of(
                     s->begin(), s->begin() + std::min<int64_t>(kSlice, int64_t(s->size())),
                     [](int16_t v) { return v != 0; });
                 if (startsAtOnce) {
                     EXPECT_FALSE(silent(h.pcm, e.frame)) << e["file"];
                 }
             }
             EXPECT_GE(effects, 6);  // clicks, the level's speech and popups, the oil
         }},
        {"effects played while \"effectState\" is off make no sound",
         menu + toggle + "set effectState bool false\n" + toLevel1 + "tap-node item1\nwait 4\n",
         [](const Heard& h, const Expected& x) {
             // The level selection and the level are built with effects off.
             const int64_t selection =
                 frameOf(h.run, "scene", {{"screen", "GamePlaySceneSelection"}});
             ASSERT_GT(selection, 0);
             EXPECT_EQ(frameOf(h.run, "effect", {}, selection), -1);
             int64_t lastEnd = 0;
             for (const Voice& v : x.voices)
                 if (!v.music) lastEnd = std::max(lastEnd, v.to);
             for (int64_t s = lastEnd / kSlice + 1; s < int64_t(x.busy.size()); ++s)
                 ASSERT_TRUE(silent(h.pcm, s)) << "slice " << s;
             EXPECT_LT(lastEnd / kSlice + 300, int64_t(x.busy.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard h = listen(c.script);
        ASSERT_EQ(h.run.result.status, 0) << h.run.result.error;
        // Every frame run is one slice, to the script's end.
        ASSERT_EQ(h.pcm.size() % size_t(kSlice), 0u);
        ASSERT_GT(int64_t(h.pcm.size()), h.run.events.back().frame * kSlice);
        Expected x = fromJournal(h.run, h.pcm.size());
        // The first slice that differs, with what sounds in it.
        for (size_t s = 0; s < x.busy.size(); ++s) {
            const auto from = h.pcm.begin() + int64_t(s) * kSlice;
            if (!std::equal(from, from + kSlice, x.pcm.begin() + int64_t(s) * kSlice)) {
                ADD_FAILURE() << "slice " << s << " differs (music " << x.musicHeard[s]
                              << ", anything " << x.busy[s] << ")";
                break;
            }
        }
        EXPECT_EQ(h.run.result.saturatedSamples, x.saturated);
        c.rules(h, x);
        if (c.script == heard) {
            // The same run again: the same bytes.
            Heard again = listen(c.script);
            EXPECT_TRUE(again.bytes == h.bytes) << "a second run's mix differs";
        }
    }
}
