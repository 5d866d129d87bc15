#include "engine/services/sound_cache.h"

namespace engine {

namespace {

size_t sizeOf(const std::unique_ptr<Sound>& sound) {
    return sound ? sound->bytes() : 0;
}

}  // namespace

bool SoundCache::find(const std::string& key, const Sound*& sound) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    it->second.lastUse = ++clock_;
    sound = it->second.sound.get();
    return true;
}

const Sound* SoundCache::add(const std::string& key, std::unique_ptr<Sound> sound) {
    Entry& entry = entries_[key];
    // A sound a voice holds stays where it is; only an unheld one is replaced.
    if (entry.sound && entry.sound->holds.load(std::memory_order_acquire) > 0) {
        entry.lastUse = ++clock_;
        return entry.sound.get();
    }
    bytes_ -= sizeOf(entry.sound);
    bytes_ += sizeOf(sound);
    entry.sound = std::move(sound);
    entry.lastUse = ++clock_;
    const Sound* kept = entry.sound.get();
    trim(key);
    return kept;
}

void SoundCache::trim(const std::string& keep) {
    while (bytes_ > budget_) {
        // A linear search: the cache holds a few dozen sounds, and trims only
        // when a new one is decoded.
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!it->second.sound || it->first == keep) continue;
            if (it->second.sound->holds.load(std::memory_order_acquire) > 0) continue;
            if (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        if (oldest == entries_.end()) return;  // all that is left is in use
        bytes_ -= sizeOf(oldest->second.sound);
        entries_.erase(oldest);
    }
}

void SoundCache::clear() {
    entries_.clear();
    bytes_ = 0;
}

}  // namespace engine
