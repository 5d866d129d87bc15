// The game launched on content packs that cannot serve: one log line about the
// pack, then the game's own fallbacks for the files it cannot have (a missing
// file is a missing file), no crash, and nothing written into the pack.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "frame_journal.h"
#include "tests/temp_folder.h"
#include "tests/zip_writer.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build's pack with one byte of `entry`'s data changed. Its local header
// comes first in the file: 30 bytes, the name, an extra field.
std::string damagedEntry(const std::string& pack, const std::string& entry) {
    std::string bytes = slurp(pack);
    const size_t name = bytes.find(entry);
    if (name == std::string::npos || name < 30 || bytes.compare(name - 30, 4, "PK\3\4") != 0) {
        ADD_FAILURE() << entry << " has no local header in " << pack;
        return bytes;
    }
    const size_t extra = uint8_t(bytes[name - 2]) | size_t(uint8_t(bytes[name - 1])) << 8;
    bytes[name + entry.size() + extra + 20] ^= 0x5a;
    return bytes;
}

std::string zipOf(const std::string& path, const char* name, const std::string& bytes) {
    testzip::write(path, {{name, bytes}});
    return slurp(path);
}

}  // namespace

TEST(ContentPack, ABadPackIsOneLineAndTheGameGoesOnWithoutWhatItLacks) {
    const std::string dir = testfolder::make("mp_packs");
    const std::string good = slurp(MP_CONTENT_PACK);
    ASSERT_GT(good.size(), 1000u);
    const std::string damagedScene = "assets/scenes/MainMenu.csb";

    const struct {
        const char* file;
        std::string bytes;
        const char* line;  // after "content pack PATH: "
        std::set<std::string> missing;  // the files missing; {} for every one
    } cases[] = {
        {"cut.apk", good.substr(0, good.size() / 2), "cut short: its table of entries is missing",
         {}},
        {"resonly.apk", zipOf(dir + "/res.zip", "res/home.png", "x"),
         "nothing under assets/, no content can be found", {}},
        {"damaged.apk", damagedEntry(MP_CONTENT_PACK, damagedScene),
         "assets/scenes/MainMenu.csb is damaged", {"MainMenu.csb"}},
        {"text.apk", "<html>not a zip</html>\n", "not a zip file", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        std::ofstream(path, std::ios::binary) << c.bytes;
        const auto written = std::filesystem::last_write_time(path);

        const frames::Run run = frames::play("wait 7\n", {.resources = path});
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        // The launch chain runs as ever, to the main menu.
        std::vector<std::string> screens;
        for (const auto& e : run.all("scene")) screens.push_back(e["screen"]);
        EXPECT_EQ(screens, (std::vector<std::string>{"Policy", "Splash", "MainMenu"}));

        std::vector<std::string> packLines;
        for (const auto& e : run.all("log"))
            if (e["text"].rfind("content pack ", 0) == 0) packLines.push_back(e["text"]);
        ASSERT_EQ(packLines.size(), 1u);
        EXPECT_EQ(packLines[0].rfind("content pack " + path + ": " + c.line, 0), 0u) << packLines[0];

        std::set<std::string> missing;
        for (const auto& e : run.all("missing", {{"kind", "file"}})) missing.insert(e["name"]);
        if (c.missing.empty()) {
            // Nothing was found: the main menu's scene file and every picture before it.
            EXPECT_TRUE(missing.count("MainMenu.csb"));
            EXPECT_GE(missing.size(), 20u);
        } else {
            EXPECT_EQ(missing, c.missing);
        }
        EXPECT_EQ(slurp(path), c.bytes);
        EXPECT_EQ(std::filesystem::last_write_time(path), written);
    }
}
