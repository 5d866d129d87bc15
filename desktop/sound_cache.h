// Decoded sound effects by file, kept within a budget of bytes. Past the
// budget the sounds played longest ago are freed, never one still playing
// and never the one just added (a sound larger than the budget still plays).
// A file that failed to decode is remembered as failing, at no cost.
#pragma once

#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class SoundCache {
public:
    using Free = std::function<void(Mix_Chunk*)>;
    using Playing = std::function<bool(const Mix_Chunk*)>;

    SoundCache(size_t budgetBytes, Free free) : budget_(budgetBytes), free_(std::move(free)) {}
    ~SoundCache() { clear(); }
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    // Whether `path` is known; `chunk` is then its sound (null: it failed).
    // Counts as a use.
    bool find(const std::string& path, Mix_Chunk*& chunk);
    // Keeps `chunk` for `path` (null for a failed file), then frees what is
    // over the budget.
    void add(const std::string& path, Mix_Chunk* chunk, const Playing& playing);
    void clear();
    // Frees what is over the new budget at the next add.
    void setBudget(size_t budgetBytes) { budget_ = budgetBytes; }

    size_t bytes() const { return bytes_; }
    size_t count() const { return entries_.size(); }

private:
    struct Entry {
        Mix_Chunk* chunk = nullptr;
        uint64_t lastUse = 0;
    };
    void trim(const std::string& keep, const Playing& playing);

    size_t budget_;
    Free free_;
    std::unordered_map<std::string, Entry> entries_;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
};
