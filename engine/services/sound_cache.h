// Decoded sounds by file, kept within a budget of bytes. Past the budget the
// sounds played longest ago are freed, never one a voice still holds and never
// the one just added (a sound larger than the budget still plays). A file that
// failed to decode is remembered as failing, at no cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/services/sound.h"

namespace engine {

class SoundCache {
public:
    explicit SoundCache(size_t budgetBytes) : budget_(budgetBytes) {}
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    // Whether `key` is known; `sound` is then its sound (null: it failed).
    // Counts as a use.
    bool find(const std::string& key, const Sound*& sound);
    // Keeps `sound` for `key` (null for a failed file), then frees what is over
    // the budget. Returns the sound kept.
    const Sound* add(const std::string& key, std::unique_ptr<Sound> sound);
    // Frees everything: only once no voice holds any sound.
    void clear();
    // Frees what is over the new budget at the next add.
    void setBudget(size_t budgetBytes) { budget_ = budgetBytes; }

    size_t bytes() const { return bytes_; }
    size_t count() const { return entries_.size(); }

private:
    struct Entry {
        std::unique_ptr<Sound> sound;
        uint64_t lastUse = 0;
    };
    void trim(const std::string& keep);

    size_t budget_;
    std::unordered_map<std::string, Entry> entries_;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
};

}  // namespace engine
