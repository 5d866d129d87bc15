// The host's decoded sounds stay within their budget: the sound played longest
// ago goes first, never one still playing or the one just decoded, and a file
// that failed stays known as failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/sound_cache.h"

namespace {

// Replays scripted plays against a SoundCache and checks what stays decoded, what was freed and
// the byte total. Each Case pairs a budget with Steps, run in order on a fresh cache, with bare
// Mix_Chunk structs standing in for decoded audio. The free callback only records names, and a
// fixed set of names answers whether a sound is playing.
struct Step {
    char op;           // 'a': decoded and added, 'f': found (played again), 'x': failed to decode
    std::string name;  // the sound
    Uint32 bytes = 0;
};

struct Case {
    const char* what;
    size_t budget;
    std::vector<Step> steps;
    std::set<std::string> playing;
    std::set<std::string> kept;  // what is decoded at the end
    // Expected total at the end; it may exceed the budget, as with 60 + 60 = 120 against 100 while
    // "a" plays and "b" was just added.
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
        // Map nodes never move, so chunk pointers held by the cache stay valid as more sounds are
        // inserted.
        std::map<std::string, Mix_Chunk> chunks;
        std::map<const Mix_Chunk*, std::string> names;
        std::vector<std::string> freed;
        SoundCache cache(c.budget, [&](Mix_Chunk* chunk) { freed.push_back(names[chunk]); });
        const auto playing = [&](const Mix_Chunk* chunk) {
            return c.playing.count(names[chunk]) > 0;
        };
        for (const Step& s : c.steps) {
            Mix_Chunk* found = nullptr;
            if (s.op == 'f') {
                EXPECT_TRUE(cache.find(s.name, found)) << s.name;
                continue;
            }
            // A sound must be unknown before it is added, so a name may recur in the steps only as
            // 'f' or after its eviction.
            ASSERT_FALSE(cache.find(s.name, found)) << s.name;
            Mix_Chunk* chunk = nullptr;
            // For 'x' the chunk stays null, which is how a failed decode is handed to the cache.
            if (s.op == 'a') {
                chunk = &chunks[s.name];
                chunk->alen = s.bytes;
                names[chunk] = s.name;
            }
            cache.add(s.name, chunk, playing);
        }
        std::set<std::string> kept;
        for (const auto& [name, chunk] : chunks) {
            Mix_Chunk* found = nullptr;
            const bool known = cache.find(name, found);
            if (known && found == &chunk) kept.insert(name);
            // A freed sound is forgotten: the next play decodes it again.
            const bool wasFreed =
                std::find(freed.begin(), freed.end(), name) != freed.end();
            EXPECT_EQ(known, !wasFreed) << name;
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(cache.bytes(), c.bytes);
        // Starts non-null, so a null afterwards proves that find() wrote it; on a miss the pointer
        // must stay untouched.
        Mix_Chunk* broken = &chunks["unused"];
        // Looks only at the first step, so a case with a failing file must begin with it.
        EXPECT_EQ(cache.find("broken", broken), c.steps.front().op == 'x');
        EXPECT_EQ(broken == nullptr, c.steps.front().op == 'x');
        // Forgets earlier evictions, so the count covers clear() alone; the null entry of "broken"
        // must not reach the callback.
        freed.clear();
        cache.clear();
        EXPECT_EQ(freed.size(), c.kept.size());
        EXPECT_EQ(cache.bytes(), 0u);
    }
}

}  // namespace
