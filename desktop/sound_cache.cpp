#include "desktop/sound_cache.h"

namespace {

size_t sizeOf(const Mix_Chunk* chunk) { return chunk ? chunk->alen : 0; }

}  // namespace

bool SoundCache::find(const std::string& path, Mix_Chunk*& chunk) {
    auto it = entries_.find(path);
    if (it == entries_.end()) return false;
    it->second.lastUse = ++clock_;
    chunk = it->second.chunk;
    return true;
}

void SoundCache::add(const std::string& path, Mix_Chunk* chunk, const Playing& playing) {
    Entry& entry = entries_[path];
    if (entry.chunk != nullptr && entry.chunk != chunk) {
        bytes_ -= sizeOf(entry.chunk);
        free_(entry.chunk);
    }
    if (entry.chunk != chunk) bytes_ += sizeOf(chunk);
    entry.chunk = chunk;
    entry.lastUse = ++clock_;
    trim(path, playing);
}

void SoundCache::trim(const std::string& keep, const Playing& playing) {
    while (bytes_ > budget_) {
        // A linear search: the cache holds a few dozen sounds, and trims only
        // when a new one is decoded.
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->second.chunk == nullptr || it->first == keep) continue;
            if (playing && playing(it->second.chunk)) continue;
            if (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        if (oldest == entries_.end()) return;  // all that is left is in use
        bytes_ -= sizeOf(oldest->second.chunk);
        free_(oldest->second.chunk);
        entries_.erase(oldest);
    }
}

void SoundCache::clear() {
    for (auto& [path, entry] : entries_)
        if (entry.chunk) free_(entry.chunk);
    entries_.clear();
    bytes_ = 0;
}
