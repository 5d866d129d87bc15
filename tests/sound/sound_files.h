// Helpers for the tests of the generated sounds: the decoded samples of a
// content file (as the engine's mixer decodes it) and the recipes
// of every sound, read from resources/recipes/.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/files.h"
#include "engine/services/sound.h"

namespace soundfiles {

// Decodes as the engine's mixer does (MP3 through its decoder, WAV files as
// written by the generator) into mono samples at the mix rate.
class Decoder {
public:
    // Mono 16-bit samples; empty when the file cannot be decoded.
    std::vector<int16_t> decodePcm(const std::string& path) const {
        std::optional<std::string> bytes = engine::readFile(path);
        if (!bytes) return {};
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0) return wavPcm(*bytes);
        std::unique_ptr<engine::Sound> sound = engine::decodeSound(*bytes);
        return sound ? sound->samples : std::vector<int16_t>{};
    }
    // Samples in -1 .. 1.
    std::vector<float> decode(const std::string& path) const {
        std::vector<float> out;
        for (int16_t v : decodePcm(path)) out.push_back(float(v) / 32768.0f);
        return out;
    }
    static constexpr int kRate = engine::kMixRate;
    static constexpr size_t kMp3Frame = 576;  // samples per MPEG-2 layer III frame at this rate

private:
    // The 16-bit mono PCM of a plain WAV file at the mix rate; empty otherwise.
    static std::vector<int16_t> wavPcm(const std::string& bytes) {
        auto u16 = [&](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
        auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
        if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return {};
        bool format = false;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const size_t size = u32(at + 4), body = at + 8;
            if (size > bytes.size() - body) return {};
            if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16)
                format = u16(body) == 1 && u16(body + 2) == 1 && u32(body + 4) == unsigned(kRate) &&
                         u16(body + 14) == 16;
            if (bytes.compare(at, 4, "data") == 0) {
                if (!format) return {};
                std::vector<int16_t> out(size / 2);
                std::memcpy(out.data(), bytes.data() + body, out.size() * sizeof(int16_t));
                return out;
            }
            at = body + size + (size & 1);
        }
        return {};
    }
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
