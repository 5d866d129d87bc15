// The content check on the generated content: every scene file loads and plays,
// every name a screen or level asks for is there, and the scripted runs report
// nothing missing. The check's own code is compiled in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#define MP_CONTENT_CHECK_NO_MAIN
#include "desktop/node_path.h"
#include "engine/render/png_image.h"
#include "engine/scene/stage.h"
#include "tests/temp_folder.h"
#include "tools/content_check.cpp"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

TEST(ContentCheck, EverySceneFileAndEveryManifestNameIsThere) {
    ContentCheckOptions o;
    o.content = MP_CONTENT_DIR;
    o.manifests = MP_SOURCE_DIR "/resources/manifest";
    ContentCheckReport r = runContentCheck(o);
    EXPECT_TRUE(r.ok()) << joined(r.problems);
    EXPECT_GT(r.sceneFiles, 3);
    EXPECT_GT(r.animations, 3);
    EXPECT_GT(r.manifestNames, 20);
}

TEST(ContentCheck, TheScriptedRunsReportNothingMissing) {
    ContentCheckOptions o;
    o.content = MP_CONTENT_DIR;
    for (const auto& e : std::filesystem::directory_iterator(MP_SOURCE_DIR "/tests/scripts"))
        if (e.path().extension() == ".txt") o.scripts.push_back(e.path().string());
    std::sort(o.scripts.begin(), o.scripts.end());
    ContentCheckReport r = runContentCheck(o);
    EXPECT_TRUE(r.ok()) << joined(r.problems);
}

// The check itself finds what is absent: names in a manifest, broken scene
// files and a script that asks for a node the content lacks.
TEST(ContentCheck, ReportsEveryKindOfAbsence) {
    std::string dir = testfolder::make("mp_check_test");
    std::filesystem::create_directories(dir + "/content/scenes");
    std::filesystem::create_directories(dir + "/manifest");
    std::ofstream(dir + "/content/scenes/A.csb") << R"({"root": {"name": "A", "type": "node",
        "children": [{"name": "x", "type": "sprite", "picture": "gone.png"}]},
      "timeline": {"animations": [{"name": "go", "start": 0, "end": 6}],
        "tracks": [{"node": "ghost", "property": "opacity", "keys": [{"frame": 0, "value": 1}]}]}})";
    std::ofstream(dir + "/content/scenes/Broken.csb") << "{ not json";
    std::ofstream(dir + "/manifest/m.json") << R"({"screen": "Test", "files": ["nope.png"],
        "nodes": {"A.csb": ["x", "x/y"]}, "animations": {"A.csb": ["go", "stop"]},
        "sounds": ["sounds/none.mp3"]})";

    ContentCheckOptions o;
    o.content = dir + "/content";
    o.manifests = dir + "/manifest";
    ContentCheckReport r = runContentCheck(o);
    std::string all = joined(r.problems);
    for (const char* expected : {
             "scene file scenes/A.csb: missing file \"gone.png\"",
             "scene file scenes/A.csb: missing node \"ghost\" in scenes/A.csb",
             "scene file scenes/Broken.csb: missing file \"scenes/Broken.csb\"",
             "m.json (Test): file \"nope.png\" not in the content",
             "m.json (Test): sound \"sounds/none.mp3\" not in the content",
             "m.json (Test): node \"x/y\" not in A.csb",
             "m.json (Test): animation \"stop\" not in A.csb",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    EXPECT_EQ(all.find("node \"x\" not"), std::string::npos);
    EXPECT_EQ(all.find("animation \"go\" not"), std::string::npos);
}

// A headless screenshot shows each generated placeholder where its scene file
// puts it: the pixel a quarter of the way into the "Play" button is the colour
// of the button's own picture there.
TEST(ContentCheck, AScreenshotShowsThePlaceholdersWhereTheFileSays) {
    std::string dir = testfolder::make("mp_shot_test");
    std::string shot = dir + "/menu.png";
    engine::Rect box;
    std::string picture;
    HostOptions o;
    o.startScreen = "MainMenu";
    o.atEnd = [&] {
        engine::Node* play = findNodeByPath(engine::runtime().stage.running(), "Play");
        ASSERT_NE(play, nullptr);
        // The button or the first picture it holds.
        if (play->textureFile().empty())
            for (const auto& c : play->children())
                if (!c->textureFile().empty()) {
                    play = c.get();
                    break;
                }
        box = play->worldBox();
        picture = play->textureFile();
    };
    RunResult run = runScript("wait 0.5\nscreenshot " + shot + "\n", o);
    ASSERT_EQ(run.status, 0) << run.error;
    ASSERT_FALSE(picture.empty());

    auto decode = [](const std::string& path, std::vector<uint8_t>& px, int& w, int& h) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return engine::decodePngPremultiplied(bytes, px, w, h);
    };
    std::vector<uint8_t> screen, pic;
    int sw = 0, sh = 0, pw = 0, ph = 0;
    ASSERT_TRUE(decode(shot, screen, sw, sh));
    ASSERT_TRUE(decode(std::string(MP_CONTENT_DIR) + "/" + picture, pic, pw, ph));
    // Design space has its origin bottom left; picture rows run top to bottom.
    int sx = int(box.minX() + box.size.width * 0.25f), sy = sh - 1 - int(box.midY());
    int px = pw / 4, py = ph / 2;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(screen[(size_t(sy) * sw + sx) * 4 + c], pic[(size_t(py) * pw + px) * 4 + c], 3)
            << "channel " << c;
}
