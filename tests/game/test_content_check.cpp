// The content check on the generated content: every scene file loads and plays,
// every name a screen or level asks for is there, and the scripted runs report
// nothing missing. The check's own code is compiled in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#define MP_CONTENT_CHECK_NO_MAIN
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
    char tmpl[] = "/tmp/mp_check_test_XXXXXX";
    std::string dir = mkdtemp(tmpl);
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
    std::filesystem::remove_all(dir);
}
