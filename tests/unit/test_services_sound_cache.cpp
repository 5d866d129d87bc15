// The decoded sounds stay within their budget: the sound played longest ago
// goes first, never one a voice still holds or the one just decoded, and a
// file that failed stays known as failing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/services/sound_cache.h"

namespace {

struct Step {
    char op;           // 'a': decoded and added, 'f': found (played again), 'x': failed to decode
    std::string name;  // the sound
    size_t bytes = 0;
};

struct Case {
    const char* what;
    size_t budget;
    std::vector<Step> steps;
    std::set<std::string> playing;
    std::set<std::string> kept;  // what is decoded at the end
    size_t bytes;
};

TEST(SoundCache, KeepsTheMostRecentlyPlayedWithinItsBudget) {
    const Case cases[] = {
        {"under the budget all stay", 100, {{'a', "a", 40}, {'a', "b", 40}}, {}, {"a", "b"}, 80},
        {"the oldest goes first",
         100,
         {{'a', "a", 40}, {'a', "b", 40}, {'a', "c", 40}},
         {},
         {"b", "c"},
         80},
        {"playing again makes a sound recent",
         100,
         {{'a', "a", 40}, {'a', "b", 40}, {'f', "a"}, {'a', "c", 40}},
         {},
         {"a", "c"},
         80},
        {"a playing sound is never freed",
         100,
         {{'a', "a", 40}, {'a', "b", 40}, {'a', "c", 40}},
         {"a"},
         {"a", "c"},
         80},
        {"a sound over the budget still stays, alone",
         100,
         {{'a', "a", 40}, {'a', "big", 150}},
         {},
         {"big"},
         150},
        {"when everything left plays, the budget waits",
         100,
         {{'a', "a", 60}, {'a', "b", 60}},
         {"a"},
         {"a", "b"},
         120},
        {"failed files cost nothing and are never evicted",
         50,
         {{'x', "broken"}, {'a', "a", 40}, {'a', "b", 40}},
         {},
         {"b"},
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SoundCache cache(c.budget);
        std::map<std::string, const engine::Sound*> added;
        for (const Step& s : c.steps) {
            const engine::Sound* found = nullptr;
            if (s.op == 'f') {
                EXPECT_TRUE(cache.find(s.name, found)) << s.name;
                continue;
            }
            ASSERT_FALSE(cache.find(s.name, found)) << s.name;
            std::unique_ptr<engine::Sound> sound;
            if (s.op == 'a') {
                sound = std::make_unique<engine::Sound>();
                sound->samples.resize(s.bytes / 2);
                // A voice holds it from the start: the mixer was handed it.
                if (c.playing.count(s.name)) sound->holds = 1;
            }
            const engine::Sound* kept = cache.add(s.name, std::move(sound));
            if (s.op == 'a') added[s.name] = kept;
        }
        std::set<std::string> kept;
        for (const auto& [name, sound] : added) {
            const engine::Sound* found = nullptr;
            // A freed sound is forgotten: the next play decodes it again.
            if (cache.find(name, found)) {
                EXPECT_EQ(found, sound) << name;
                kept.insert(name);
            }
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(cache.bytes(), c.bytes);
        const engine::Sound* broken = nullptr;
        EXPECT_EQ(cache.find("broken", broken), c.steps.front().op == 'x');
        EXPECT_EQ(broken, nullptr);
        for (const auto& name : c.playing) {
            const engine::Sound* found = nullptr;
            if (cache.find(name, found)) found->holds = 0;
        }
        cache.clear();
        EXPECT_EQ(cache.bytes(), 0u);
        EXPECT_EQ(cache.count(), 0u);
    }
}

}  // namespace
