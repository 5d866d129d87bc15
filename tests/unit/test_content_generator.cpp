// The content generator: deterministic output, real pictures and sounds,
// incremental runs, and loud failures on bad descriptions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/files.h"

namespace fs = std::filesystem;

namespace {

std::string generatorPath() {
    return fs::path(MP_CONTENT_DIR).parent_path() / "bin" / "mp_contentgen";
}

struct ToolRun {
    int status = -1;
    std::string output;  // standard output and error
};

ToolRun runGenerator(const std::string& resources, const std::string& out) {
    std::string log = out + ".log";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        std::string tool = generatorPath();
        execl(tool.c_str(), tool.c_str(), resources.c_str(), out.c_str(), (char*)nullptr);
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::ostringstream ss;
    ss << in.rdbuf();
    run.output = ss.str();
    fs::remove(log);
    return run;
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).generic_string()] = readBytes(e.path());
    return files;
}

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mp_contentgen_test_XXXXXX";
        dir = mkdtemp(tmpl);
        res = dir + "/resources";
        fs::create_directories(res);
    }
    void TearDown() override { fs::remove_all(dir); }
    void describe(const std::string& name, const std::string& json) const {
        fs::create_directories((fs::path(res) / name).parent_path());
        std::ofstream(fs::path(res) / name) << json;
    }
    std::string dir, res;
};

}  // namespace

TEST_F(GeneratorTest, TheProjectsContentIsTheSameBytesOnEveryRun) {
    std::string a = dir + "/a", b = dir + "/b";
    ToolRun first = runGenerator(MP_SOURCE_DIR "/resources", a);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(runGenerator(MP_SOURCE_DIR "/resources", b).status, 0);
    auto ta = tree(a), tb = tree(b);
    EXPECT_GT(ta.size(), 20u);
    EXPECT_TRUE(ta == tb);
    for (const char* folder : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
        EXPECT_TRUE(fs::is_directory(fs::path(a) / folder)) << folder;

    // A second run into the same folder rewrites nothing.
    ToolRun again = runGenerator(MP_SOURCE_DIR "/resources", a);
    EXPECT_NE(again.output.find(" 0 rewritten"), std::string::npos) << again.output;
    EXPECT_TRUE(tree(a) == ta);
}

TEST_F(GeneratorTest, WritesPicturesSoundsParticlesScenesAndTheManifest) {
    describe("one.json", R"({
      "pictures": { "ui/ok.png": { "size": [120, 40], "color": "#3a7bd5", "shape": "round" } },
      "sounds": { "sounds/click.mp3": { "seconds": 0.2, "pitch": 660 },
                  "sounds/water.wav": { "seconds": 0.5 } },
      "particles": { "particles/p.plist": { "texture": "particles/dot.png", "life": 1 } },
      "files": { "shader/a.vsh": "void main() {}\n" },
      "scenes": { "scenes/S.csb": { "root": { "name": "S", "type": "node", "children": [
          { "name": "a", "type": "sprite", "picture": "ui/ok.png" },
          { "name": "b", "type": "sprite", "picture": "auto/wide.png", "size": [200, 50] },
          { "name": "c", "type": "button", "picture": "auto/plain.png" } ] },
        "timeline": { "tracks": [ { "node": "a", "property": "picture",
          "keys": [ { "frame": 0, "value": "auto/frame2.png" } ] } ] } } }
    })");
    std::string out = dir + "/out";
    ToolRun run = runGenerator(res, out);
    ASSERT_EQ(run.status, 0) << run.output;

    auto size = [&](const std::string& p) { return engine::pngSize(out + "/" + p); };
    EXPECT_EQ(size("ui/ok.png"), (std::pair<int, int>{120, 40}));
    EXPECT_EQ(size("auto/wide.png"), (std::pair<int, int>{200, 50}));  // the node's size
    EXPECT_EQ(size("auto/plain.png"), (std::pair<int, int>{64, 64}));
    EXPECT_EQ(size("auto/frame2.png"), (std::pair<int, int>{64, 64}));  // named by a track
    EXPECT_EQ(size("particles/dot.png"),
              (std::pair<int, int>{64, 64}));  // named by a particle file

    std::string mp3 = readBytes(out + "/sounds/click.mp3");
    ASSERT_GT(mp3.size(), 400u);
    bool frameSync = (uint8_t(mp3[0]) == 0xFF && (uint8_t(mp3[1]) & 0xE0) == 0xE0);
    EXPECT_TRUE(mp3.compare(0, 3, "ID3") == 0 || frameSync);
    std::string wav = readBytes(out + "/sounds/water.wav");
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    EXPECT_EQ(wav.size(), 44u + 2u * 11025u);  // 0.5 s of 16-bit mono at 22,050 Hz

    EXPECT_EQ(readBytes(out + "/shader/a.vsh"), "void main() {}\n");
    std::string scene = readBytes(out + "/scenes/S.csb");
    EXPECT_NE(scene.find("\"format\":1"), std::string::npos);  // added when left out
    std::string manifest = readBytes(out + "/content.json");
    EXPECT_NE(manifest.find("\"path\":\"sounds/click.mp3\""), std::string::npos);

    // A description that goes away takes its output with it on the next run.
    describe("one.json", R"({ "pictures": { "ui/ok.png": { "size": [120, 40] } } })");
    ASSERT_EQ(runGenerator(res, out).status, 0);
    EXPECT_FALSE(fs::exists(out + "/sounds/click.mp3"));
    EXPECT_TRUE(fs::exists(out + "/ui/ok.png"));
}

TEST_F(GeneratorTest, BadDescriptionsFailLoudlyNamingTheirFile) {
    struct Case {
        const char* what;
        const char* first;
        const char* second;  // a second description, or null
        const char* message;
    };
    const Case cases[] = {
        {"invalid JSON", R"({"pictures": {"a.png": )", nullptr, "bad.json:1:"},
        {"different twice", R"({"pictures": {"a.png": {"size": [10, 10]}}})",
         R"({"pictures": {"a.png": {"size": [20, 10]}}})", "described differently in bad.json"},
        {"path outside", R"({"files": {"../escape.txt": "x"}})", nullptr,
         "not a plain relative path"},
        {"absolute path", R"({"files": {"/etc/x": "x"}})", nullptr, "not a plain relative path"},
        {"unknown shape", R"({"pictures": {"a.png": {"shape": "blob"}}})", nullptr,
         "unknown \"shape\""},
        {"unknown node type", R"({"scenes": {"S.csb": {"root": {"name": "r", "type": "cube"}}}})",
         nullptr, "unknown node type"},
        {"scene without root", R"({"scenes": {"S.csb": {"format": 1}}})", nullptr,
         "needs an object \"root\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(res);
        describe("bad.json", c.first);
        if (c.second) describe("other.json", c.second);
        ToolRun run = runGenerator(res, dir + "/out");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir + "/escape.txt"));
    }
    // The same piece described twice with identical values is fine.
    fs::remove_all(res);
    describe("a.json", R"({"sounds": {"s.mp3": {}}})");
    describe("b.json", R"({"sounds": {"s.mp3": {}}})");
    EXPECT_EQ(runGenerator(res, dir + "/out2").status, 0);
}
