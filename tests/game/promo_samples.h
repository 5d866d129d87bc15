// A publisher folder for the promotion screens' tests: both rule files and the
// three pictures (tile sheets whose tiles differ in colour), served by the
// sample server of promo_server.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/render/png_image.h"
#include "frame_journal.h"
#include "promo_server.h"

namespace promo_test {

inline constexpr const char* kNewAppIds[] = {"app.zero", "app.one", "app.two", "app.three"};
inline constexpr const char* kExitIds[] = {"exit.zero", "exit.one", "exit.two", "exit.three"};
inline constexpr const char* kAdId = "com.sample.ad";

// A PNG of `columns` x `rows` square tiles of `tile` pixels, each in its own colour.
inline std::string tileSheet(int tile, int columns, int rows) {
    const int w = tile * columns, h = tile * rows;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int index = (y / tile) * columns + x / tile;
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(60 * index + 40);
            p[1] = uint8_t(200 - 40 * index);
            p[2] = uint8_t(120 + 30 * index);
            p[3] = 255;
        }
    std::string png;
    engine::encodePng(rgba.data(), w, h, png);
    return png;
}

struct Rules {
    const char* switchA = "on";
    const char* switchB = "on";
    std::string adId = kAdId;
    bool exitRules = true;  // false: the exit rules answer 404
    std::array<std::string, 4> exitIds = {kExitIds[0], kExitIds[1], kExitIds[2], kExitIds[3]};
};

// Writes the folder for `rules` and returns it.
inline std::string samplePublisher(const Rules& rules = {}) {
    const std::string folder = testfolder::make();
    std::string apps;
    for (const char* id : kNewAppIds) apps += (apps.empty() ? "" : ",") + std::string(id);
    writeFile(folder, kStartRules + 1,
              std::string("panel=") + rules.switchA + "|privacy=" + rules.switchB +
                  "|useCase=1|load=3|show=2|apps=" + apps + "|newApps=@SERVER@/pics/new.png|adId=" +
                  rules.adId + "|adImage=@SERVER@/pics/ad.png");
    if (rules.exitRules) {
        std::string ids;
        for (const std::string& id : rules.exitIds) ids += (ids.empty() ? "" : ",") + id;
        writeFile(folder, kExitRules + 1,
                  "<ids>" + ids + "</ids><img>@SERVER@/pics/exit.png</img>");
    }
    writeFile(folder, "pics/new.png", tileSheet(150, 2, 2));
    writeFile(folder, "pics/exit.png", tileSheet(200, 2, 2));
    writeFile(folder, "pics/ad.png", tileSheet(160, 3, 2));
    return folder;
}

inline std::string storeLink(const std::string& id) {
    return "market://details?id=" + id;
}

}  // namespace promo_test
