// The content generator: deterministic output, real pictures and sounds,
// incremental runs, and loud failures on bad descriptions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/wav_file.h"
#include "engine/render/png_image.h"
#include "engine/services/files.h"
#include "tests/sound/sound_files.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The generator is expected beside the content folder: for content in build/content it is
// build/bin/mp_contentgen.
std::string generatorPath() {
    return fs::path(MP_CONTENT_DIR).parent_path() / "bin" / "mp_contentgen";
}

struct ToolRun {
    // Exit code, or -1 if the program did not exit by itself, such as after a signal.
    int status = -1;
    std::string output;  // standard output and error
};

// Runs the generator as a child process and waits for it to end. The log lies next to the output
// folder, not in it, so tree(out) does not pick it up; the folder above out must already exist for
// the log to be opened.
ToolRun runGenerator(const std::string& resources, const std::string& out,
                     const std::string& tool = generatorPath()) {
    std::string log = out + ".log";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and so one write position, which keeps their texts from
        // overwriting each other.
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execl(tool.c_str(), tool.c_str(), resources.c_str(), out.c_str(), (char*)nullptr);
        // Reached when execl fails. _exit ends the child without running the test program's exit
        // handlers or flushing its copied buffers; 127 is what a shell reports for a command it
        // cannot find.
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

// Maps each regular file's path below dir, with forward slashes, to its bytes. Two trees are equal
// when names and contents agree; the order of the directory walk does not matter and empty folders
// do not count.
std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).generic_string()] = readBytes(e.path());
    return files;
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Takes a place as fractions of the width and height, so a check does not depend on the size
    // in pixels: 0.5 of 80 is column 40, and 1.0 is held to column 79. The picture must not be
    // empty, and the pointer is good for as long as rgba is unchanged.
    const uint8_t* at(double fx, double fy) const {
        int x = std::min(width - 1, int(fx * width)), y = std::min(height - 1, int(fy * height));
        return &rgba[(size_t(y) * width + x) * 4];
    }
    // How many pixels are close to the colour (opaque ones only).
    int count(uint8_t r, uint8_t g, uint8_t b, int tolerance = 24) const {
        // The tolerance applies to each channel by itself. Translucent edge pixels are left out
        // because their colours are already multiplied by alpha.
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i + 3] == 255 && std::abs(rgba[i] - r) <= tolerance &&
                std::abs(rgba[i + 1] - g) <= tolerance && std::abs(rgba[i + 2] - b) <= tolerance)
                ++n;
        return n;
    }
};

// The colours come back multiplied by alpha, so exact colour comparisons are meant for opaque
// pixels; where a picture is clear the tests look at alpha alone.
Pixels readPng(const std::string& path) {
    Pixels p;
    engine::decodePngPremultiplied(readBytes(path), p.rgba, p.width, p.height);
    return p;
}

// Decodes a sound the way the engine's mixer loads it.
using Decoder = soundfiles::Decoder;

// Widened to int first because the magnitude of -32768 is 32768, one more than int16_t can hold.
int peak(const std::vector<int16_t>& s) {
    int top = 0;
    for (int16_t v : s) top = std::max(top, std::abs(int(v)));
    return top;
}

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testfolder::make("mp_contentgen_test");
        res = dir + "/resources";
        fs::create_directories(res);
    }
    // Writes one description file, replacing an earlier one of the same name. It also makes the
    // missing folders, which lets a test delete res and go on.
    void describe(const std::string& name, const std::string& json) const {
        fs::create_directories((fs::path(res) / name).parent_path());
        std::ofstream(fs::path(res) / name) << json;
    }
    std::string dir, res;
};

}  // namespace

TEST_F(GeneratorTest, TheProjectsContentIsTheSameBytesOnEveryRunAndFullyDrawn) {
    // One extra run against the content the build made from the same descriptions.
    std::string a = dir + "/a";
    ToolRun first = runGenerator(MP_SOURCE_DIR "/resources", a);
    ASSERT_EQ(first.status, 0) << first.output;
    // The leading space matters: without it "10 placeholders" would match too.
    EXPECT_NE(first.output.find(" 0 placeholders"), std::string::npos) << first.output;
    auto ta = tree(a);
    // Rules out two empty trees comparing as equal.
    EXPECT_GT(ta.size(), 20u);
    EXPECT_TRUE(ta == tree(MP_CONTENT_DIR));
    for (const char* folder : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
        EXPECT_TRUE(fs::is_directory(fs::path(a) / folder)) << folder;

    // A second run into the same folder rewrites nothing.
    ToolRun again = runGenerator(MP_SOURCE_DIR "/resources", a);
    EXPECT_NE(again.output.find(" 0 rewritten"), std::string::npos) << again.output;
    EXPECT_TRUE(tree(a) == ta);
}

// The auto/ pictures and particles/dot.png are not listed under "pictures"; being named by a scene
// node, a timeline key or a particle file is enough for them to be made.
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
    // An MP3 begins with an ID3 tag or straight with a frame, whose first eleven bits are ones:
    // 0xFF, then the top three bits of the next byte. The casts keep a signed char from comparing
    // as -1.
    bool frameSync = (uint8_t(mp3[0]) == 0xFF && (uint8_t(mp3[1]) & 0xE0) == 0xE0);
    EXPECT_TRUE(mp3.compare(0, 3, "ID3") == 0 || frameSync);
    std::string wav = readBytes(out + "/sounds/water.wav");
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // A 44-byte header and 11,025 samples of two bytes: 22,094.
    EXPECT_EQ(wav.size(), 44u + 2u * 11025u);  // 0.5 s of 16-bit mono at 22,050 Hz

    // The backslash-n in the raw string is JSON's escape, so it is the generator that turns it
    // into the line break expected here.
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
    // first is written as bad.json and second, if given, as other.json. message is a part of the
    // expected output, which names the file or the fault.
    struct Case {
        const char* what;
        const char* first;
        const char* second;  // a second description, or null
        const char* message;
    };
    // The margin counts on both sides: a width of 4000 with a margin of 60 makes 4120. The path
    // rows try to leave the output folder, one through ".." and one by an absolute path.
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
        {"emoji the font lacks",
         R"({"pictures": {"a.png": {}}, "recipes": {"a.png": [{"emoji": "\ua66e"}]}})", nullptr,
         "bad.json: recipe \"a.png\": error: layer 1: the emoji font has no"},
        {"font not installed",
         R"({"pictures": {"a.png": {}}, "recipes": {"a.png": [{"text": "A", "font": "Nofont Sans"}]}})",
         nullptr,
         "bad.json: recipe \"a.png\": error: layer 1: the font \"Nofont Sans\" is not installed"},
        {"unknown layer", R"({"pictures": {"a.png": {}}, "recipes": {"a.png": [{"blob": 1}]}})",
         nullptr, "bad.json: recipe \"a.png\": error: layer 1: a drawing layer needs one of"},
        {"unknown effect", R"({"sounds": {"s.mp3": {}}, "recipes": {"s.mp3": {"effect": "moo"}}})",
         nullptr, "bad.json: recipe \"s.mp3\": error: unknown effect \"moo\""},
        {"negative margin", R"({"pictures": {"a.png": {"size": [10, 10], "margin": -1}}})",
         nullptr, "\"margin\" must be pixels"},
        {"margin past the largest picture",
         R"({"pictures": {"a.png": {"size": [4000, 10], "margin": [60, 0]}}})", nullptr,
         "\"margin\" must be pixels"},
        {"recipe for nothing", R"({"recipes": {"ghost.png": [{"emoji": "\ud83e\udd5a"}]}})",
         nullptr, "no picture or sound of that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the descriptions of the case before, which would otherwise fail this run for
        // their own reason.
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

// Each recipe is drawn on a picture where a few sampled points or a pixel count can prove it.
// Coordinates in the recipes are fractions of the picture from the top left, as are the points
// given to at().
TEST_F(GeneratorTest, EveryKindOfLayerDrawsAtThePicturesSizeInItsColours) {
    describe("art.json", R"({
      "pictures": { "shape.png": { "size": [80, 40] }, "path.png": { "size": [50, 50] },
                    "line.png": { "size": [40, 40] }, "text.png": { "size": [200, 80] },
                    "pattern.png": { "size": [60, 60] }, "emoji.png": { "size": [64, 64] },
                    "scene.png": { "size": [96, 64] }, "sister.png": { "size": [60, 120] },
                    "layers.png": { "size": [64, 64] },
                    "margin.png": { "size": [40, 20], "margin": [10, 20] } },
      "scenes": { "S.csb": { "root": { "name": "S", "type": "node", "children": [
          { "name": "n", "type": "sprite", "picture": "fromScene.png", "size": [30, 20] } ] } } },
      "recipes": {
        "shape.png": [ { "shape": "round", "fill": "#ff0000", "outline": "#0000ff", "line": 4 } ],
        "path.png": [ { "path": "M 0 0 L 1 0 L 1 1 Z", "fill": "#00ff00" } ],
        "line.png": [ { "polyline": [0, 0.5, 1, 0.5], "color": "#0000ff", "width": 6 } ],
        "text.png": [ { "text": "PLAY", "color": "#ffff00", "outline": "#000000" } ],
        "pattern.png": [ { "shape": "rect", "fill": "#ffffff" },
                         { "pattern": "checks", "color": "#000000", "step": 30 } ],
        "emoji.png": [ { "emoji": "\ud83e\udd5a" } ],
        "scene.png": [ { "scene": "beach" } ],
        "sister.png": [ { "sister": 2, "dress": "#00ff00" } ],
        "layers.png": [ { "shape": "rect", "fill": "#ffffff" },
                        { "shape": "circle", "box": [0.5, 0.5, 0.5, 0.5], "fill": "#000000",
                          "alpha": 0.5 } ],
        "fromScene.png": [ { "shape": "rect", "fill": "#123456" } ],
        "margin.png": [ { "shape": "rect", "fill": "#ff0000" } ] } })");
    std::string out = dir + "/out";
    ToolRun run = runGenerator(res, out);
    ASSERT_EQ(run.status, 0) << run.output;
    // fromScene.png has no entry under "pictures", yet its recipe is used, so it does not count as
    // a placeholder.
    EXPECT_NE(run.output.find(" 0 placeholders"), std::string::npos) << run.output;

    auto px = [&](const char* name) { return readPng(out + "/" + name); };
    auto rgb = [](const uint8_t* p) { return std::vector<int>{p[0], p[1], p[2], p[3]}; };
    Pixels shape = px("shape.png");
    EXPECT_EQ(shape.width, 80);
    EXPECT_EQ(shape.height, 40);
    EXPECT_EQ(rgb(shape.at(0.5, 0.5)), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgb(shape.at(0.5, 0.01)), (std::vector<int>{0, 0, 255, 255}));  // the outline
    EXPECT_EQ(shape.at(0, 0)[3], 0);                                          // round corner

    Pixels path = px("path.png");
    // The triangle has its corners at top left, top right and bottom right, so (0.8, 0.2) is
    // inside it.
    EXPECT_EQ(rgb(path.at(0.8, 0.2)), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(path.at(0.2, 0.8)[3], 0);  // the other side of the diagonal

    Pixels line = px("line.png");
    // A 6-pixel line centred at y = 20 covers rows 17 to 22; row 20 is in it and row 4 is not.
    EXPECT_EQ(rgb(line.at(0.5, 0.5)), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(line.at(0.5, 0.1)[3], 0);

    Pixels text = px("text.png");
    EXPECT_GT(text.count(255, 255, 0), 300);  // the letters
    EXPECT_GT(text.count(0, 0, 0), 100);      // their outline

    Pixels pattern = px("pattern.png");
    // A step of 30 cuts the 60-pixel picture into two by two squares: pixel (6, 6) is in the black
    // one at top left, (54, 6) in the white one beside it.
    EXPECT_EQ(rgb(pattern.at(0.1, 0.1)), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(rgb(pattern.at(0.9, 0.1)), (std::vector<int>{255, 255, 255, 255}));

    Pixels emoji = px("emoji.png");
    int opaque = 0;
    for (size_t i = 3; i < emoji.rgba.size(); i += 4) opaque += emoji.rgba[i] > 200;
    EXPECT_GT(opaque, 64 * 64 / 4);  // the egg fills the picture
    EXPECT_EQ(emoji.at(0.02, 0.02)[3], 0);

    Pixels beach = px("scene.png");
    const uint8_t* sky = beach.at(0.3, 0.05);
    const uint8_t* sand = beach.at(0.3, 0.95);
    EXPECT_GT(sky[2], sky[0]);    // blue sky above
    EXPECT_GT(sand[0], sand[2]);  // yellow sand below

    Pixels sister = px("sister.png");
    EXPECT_GT(sister.count(0, 255, 0, 60), 200);     // the dress in the colour asked for
    EXPECT_GT(sister.count(0xff, 0xd9, 0xbf), 200);  // skin

    Pixels layers = px("layers.png");
    EXPECT_EQ(rgb(layers.at(0.2, 0.2)), (std::vector<int>{255, 255, 255, 255}));
    // The circle's box is the lower right quarter, so (0.75, 0.75) is its centre; half of 255 is
    // 127.5, hence 128 with room for rounding.
    EXPECT_NEAR(layers.at(0.75, 0.75)[0], 128, 2);  // half-transparent black over white

    EXPECT_EQ(engine::pngSize(out + "/fromScene.png"), (std::pair<int, int>{30, 20}));

    // A margin grows the picture with a transparent border; the drawing keeps its size.
    Pixels margin = px("margin.png");
    // 40 + 2 * 10 and 20 + 2 * 20: both sides come to 60.
    EXPECT_EQ(margin.width, 60);
    EXPECT_EQ(margin.height, 60);
    EXPECT_EQ(margin.count(255, 0, 0, 0), 40 * 20);
    EXPECT_EQ(rgb(margin.at(0.5, 0.5)), (std::vector<int>{255, 0, 0, 255}));
    // Column 6 lies in the 10-pixel side margin and, on the next line, row 12 in the 20-pixel top
    // margin.
    EXPECT_EQ(margin.at(0.1, 0.5)[3], 0);
    EXPECT_EQ(margin.at(0.5, 0.2)[3], 0);

    // The same recipes draw the same bytes again.
    ToolRun second = runGenerator(res, dir + "/again");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(tree(out) == tree(dir + "/again"));
}

TEST_F(GeneratorTest, ARebuiltGeneratorRemakesWhatAnEarlierBuildMade) {
    describe("a.json", R"({ "pictures": { "a.png": { "size": [20, 20] } },
                            "recipes": { "a.png": [ { "shape": "circle", "fill": "#ff0000" } ] } })");
    std::string out = dir + "/out";
    ASSERT_EQ(runGenerator(res, out).status, 0);
    std::string drawn = readBytes(out + "/a.png");
    // The same build keeps what it made from the same recipe...
    std::ofstream(out + "/a.png", std::ios::binary | std::ios::trunc) << "made by an old build";
    // The planted text is not even a PNG, and it survives: the decision rests on the recipe and
    // the build, not on what the picture file holds.
    ASSERT_EQ(runGenerator(res, out).status, 0);
    EXPECT_EQ(readBytes(out + "/a.png"), "made by an old build");
    // ...but another build of the generator draws everything again.
    std::string other = dir + "/mp_contentgen";
    fs::copy_file(generatorPath(), other);
    // One byte after the end of the program changes the file but not how it runs. The stream is
    // closed by the end of the statement; an executable still open for writing could not be
    // started.
    std::ofstream(other, std::ios::binary | std::ios::app) << '\n';
    fs::permissions(other, fs::perms::owner_exec, fs::perm_options::add);
    ToolRun run = runGenerator(res, out, other);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readBytes(out + "/a.png"), drawn);
}

TEST_F(GeneratorTest, VoicesLastAsLongAsTheSpeechAndEffectsAsTheirRecipeSays) {
    describe("sounds.json", R"({
      "sounds": { "voice.mp3": {}, "quick.mp3": {}, "pour.mp3": {}, "pop.wav": {} },
      "recipes": { "voice.mp3": { "voice": "All the fruits are in!" },
                   "quick.mp3": { "voice": "All the fruits are in!", "pace": 1.4 },
                   "pour.mp3": { "effect": "pour", "seconds": 0.8, "pitch": 400 },
                   "pop.wav": { "effect": "pop", "seconds": 0.25 } } })");
    std::string out = dir + "/out";
    ToolRun run = runGenerator(res, out);
    ASSERT_EQ(run.status, 0) << run.output;

    Decoder decoder;
    // The words start at once and the clip ends with them: no lead-in or
    // trailing silence of the synthesiser's, which would delay the line and
    // keep it sounding after it is said.
    std::vector<int16_t> voice = decoder.decodePcm(out + "/voice.mp3");
    ASSERT_GT(voice.size(), size_t(Decoder::kRate));  // more than a second of speech
    auto loud = [](int16_t v) { return std::abs(int(v)) > 300; };
    // Counts the quiet samples before the first loud one from the front and, below, from the back.
    // Each may last 0.1 s plus one MP3 frame, as the encoder works in whole frames. A clip without
    // a loud sample counts in full and fails.
    size_t head = size_t(std::find_if(voice.begin(), voice.end(), loud) - voice.begin());
    size_t tail = size_t(std::find_if(voice.rbegin(), voice.rend(), loud) - voice.rbegin());
    EXPECT_LT(head, 0.1 * Decoder::kRate + Decoder::kMp3Frame);
    EXPECT_LT(tail, 0.1 * Decoder::kRate + Decoder::kMp3Frame);
    // A quicker pace says the same words in less time.
    std::vector<int16_t> quick = decoder.decodePcm(out + "/quick.mp3");
    // A pace of 1.4 comes to about 1 / 1.4 = 0.71 of the length; 0.85 leaves room for what does
    // not shrink.
    EXPECT_LT(double(quick.size()), 0.85 * double(voice.size()));

    std::vector<int16_t> pour = decoder.decodePcm(out + "/pour.mp3");
    // An MP3 holds a whole number of frames, so one frame of difference is allowed; the WAV below
    // must match to the sample. The casts to long keep the subtraction from wrapping when the clip
    // is shorter.
    EXPECT_LE(std::abs(long(pour.size()) - long(0.8 * Decoder::kRate)), long(Decoder::kMp3Frame));
    EXPECT_GT(peak(pour), 3000);
    std::vector<int16_t> pop = decoder.decodePcm(out + "/pop.wav");
    EXPECT_EQ(pop.size(), size_t(0.25 * Decoder::kRate));
    EXPECT_GT(peak(pop), 3000);
    // Faded in and out: no click at either end.
    EXPECT_LT(std::abs(int(pop.front())), 200);
    EXPECT_LT(std::abs(int(pop.back())), 200);
}

TEST_F(GeneratorTest, AMissingVoiceProgramStopsTheBuildWithItsPackages) {
    describe("sounds.json", R"({ "sounds": { "voice.mp3": {} },
                                 "recipes": { "voice.mp3": { "voice": "Hello!" } } })");
    const char* path = getenv("PATH");
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::string saved = path ? path : "";
    // lame is found, the voice program is not.
    std::string bin = dir + "/bin";
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/lame", bin + "/lame");
    // The child inherits this PATH. The generator itself still starts, because execl takes a path
    // and does not search.
    setenv("PATH", bin.c_str(), 1);
    ToolRun run = runGenerator(res, dir + "/out");
    // Restored before the checks, so a failure cannot leave the later tests without their
    // programs.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("the text2wave program was not found (install the Debian packages "
                              "festival and festvox-us-slt-hts"),
              std::string::npos)
        << run.output;
}

// Reads the music that the build made, so it needs no folder or generator run of its own.
TEST(GeneratedMusic, LoopsWithoutAGap) {
    Decoder decoder;
    std::vector<int16_t> music = decoder.decodePcm(std::string(MP_CONTENT_DIR) + "/sounds/bg.mp3");
    ASSERT_GT(music.size(), size_t(8 * Decoder::kRate));
    // Near-silence at the two ends is the gap heard at every turn of the loop.
    auto quiet = [](int16_t v) { return std::abs(int(v)) < 200; };
    size_t head = size_t(std::find_if_not(music.begin(), music.end(), quiet) - music.begin());
    size_t tail = size_t(std::find_if_not(music.rbegin(), music.rend(), quiet) - music.rbegin());
    // The end of one pass meets the start of the next, so the two silences are heard as one gap
    // and their sum is what counts.
    EXPECT_LE(head + tail, Decoder::kMp3Frame) << head << " + " << tail;
}
