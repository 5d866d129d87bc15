// Helpers for the tests of the generated sounds: the decoded samples of a
// content file (as the desktop host's audio player decodes it) and the recipes
// of every sound, read from resources/recipes/.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace soundfiles {

// Decodes with SDL2_mixer into mono samples in -1 .. 1 at the generator's rate.
class Decoder {
public:
    Decoder() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && (Mix_Init(MIX_INIT_MP3), true) &&
              Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024) == 0;
    }
    ~Decoder() {
        if (ok_) Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    bool ok() const { return ok_; }
    // Mono 16-bit samples; empty when the file cannot be decoded.
    std::vector<int16_t> decodePcm(const std::string& path) const {
        std::vector<int16_t> out;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) return out;
        out.resize(chunk->alen / 2);
        std::memcpy(out.data(), chunk->abuf, out.size() * sizeof(int16_t));
        Mix_FreeChunk(chunk);
        return out;
    }
    // Samples in -1 .. 1.
    std::vector<float> decode(const std::string& path) const {
        std::vector<float> out;
        for (int16_t v : decodePcm(path)) out.push_back(float(v) / 32768.0f);
        return out;
    }
    static constexpr int kRate = 22050;
    static constexpr size_t kMp3Frame = 576;  // samples per MPEG-2 layer III frame at this rate

private:
    bool ok_ = false;
};

struct Recipe {
    std::string path;   // content path, "sounds/welcome.mp3"
    std::string kind;   // "voice", "effect" or "music"
    std::string words;  // what a voice says
    std::string text;   // the whole recipe, as compact JSON with sorted keys
};

// Every sound recipe of resources/recipes/*.json, by content path.
inline std::map<std::string, Recipe> recipes() {
    std::map<std::string, Recipe> out;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(MP_SOURCE_DIR) + "/resources/recipes")) {
        if (entry.path().extension() != ".json") continue;
        json_t* root = json_load_file(entry.path().c_str(), 0, nullptr);
        const char* path;
        json_t* recipe;
        json_object_foreach(json_object_get(root, "recipes"), path, recipe) {
            if (!json_is_object(recipe)) continue;
            for (const char* kind : {"voice", "effect", "music"})
                if (json_object_get(recipe, kind)) {
                    const char* words = json_string_value(json_object_get(recipe, "voice"));
                    char* text = json_dumps(recipe, JSON_COMPACT | JSON_SORT_KEYS);
                    out[path] = {path, kind, words ? words : "", text ? text : ""};
                    free(text);
                }
        }
        json_decref(root);
    }
    return out;
}

inline std::string contentPath(const std::string& path) {
    return std::string(MP_CONTENT_DIR) + "/" + path;
}

inline constexpr int kRate = Decoder::kRate;

}  // namespace soundfiles
