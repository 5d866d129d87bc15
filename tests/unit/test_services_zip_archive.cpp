// The resource root as an APK-shaped zip: the same lookups as a folder, every
// file read in place, and packs that cannot serve reported in one line each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/services/files.h"
#include "tests/temp_folder.h"
#include "tests/zip_writer.h"

namespace fs = std::filesystem;
using engine::Files;

namespace {

using testzip::Entry;

void writeZip(const std::string& path, const std::vector<Entry>& entries) {
    ASSERT_TRUE(testzip::write(path, entries));
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The same content tree, as files below a folder and as entries of a pack.
const std::vector<Entry> kTree = {
    {"home.png", "root"},
    {"Armatures/home.png", "armatures"},
    {"Armatures/girl.csb", "armatures", false},
    {"misc/girl.csb", "misc", false},
    {"misc/only.txt", "misc", false},
    {"sounds/bg.mp3", std::string(5000, 'm')},
    {"scenes/sounds/bg.mp3", "nested"},
};

class ZipPackTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        dir_ = testfolder::make("mp_zip");
    }
    // Log lines about packs.
    std::vector<std::string> packLines() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.ev == "log" && field(e, "text").rfind("content pack ", 0) == 0)
                out.push_back(field(e, "text"));
        return out;
    }
    std::string dir_;
};

TEST_F(ZipPackTest, LooksUpAsTheFolderDoesAndReadsInPlace) {
    std::vector<Entry> packed;
    for (const Entry& e : kTree) {
        spit(dir_ + "/folder/" + e.name, e.bytes);
        packed.push_back({"assets/" + e.name, e.bytes, e.stored});
    }
    packed.push_back({"assets/Armatures/", ""});  // a folder entry, as some tools write
    packed.push_back({"res/home.png", "outside assets"});
    packed.push_back({"classes.dex", "code"});
    const std::string pack = dir_ + "/app.apk";
    writeZip(pack, packed);
    spit(dir_ + "/beside.txt", "on disk");

    Files folder, zipped;
    folder.setResourceRoot(dir_ + "/folder");
    zipped.setResourceRoot(pack);
    ASSERT_TRUE(zipped.readsFromPack());
    for (const char* f : {"Armatures", "misc", "scenes", "sounds"}) {
        folder.addSearchFolder(f);
        zipped.addSearchFolder(f);
    }
    const char* names[] = {"home.png", "girl.csb", "only.txt", "sounds/bg.mp3", "bg.mp3",
                           "./misc//only.txt", "misc/../home.png", "absent.png", "misc",
                           "Armatures", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string inFolder = folder.fullPath(name);
        const std::string inPack = zipped.fullPath(name);
        ASSERT_EQ(inPack.empty(), inFolder.empty());
        if (inFolder.empty()) {
            EXPECT_FALSE(zipped.open(name));
            continue;
        }
        // The pack's path, then the entry's name, as if the pack were a folder.
        EXPECT_EQ(inPack, pack + "/assets" + inFolder.substr(folder.resourceRoot().size()));
        const std::optional<std::string> bytes = engine::readFile(inFolder);
        EXPECT_EQ(zipped.open(name).read(), bytes);
        EXPECT_EQ(zipped.read(inPack), bytes);
        EXPECT_EQ(zipped.readText(name), bytes);
    }
    // No name climbs out of the pack (a folder root lets it: the pack is all there is).
    for (const char* name : {"../app.apk", "../res/home.png", "misc/../../classes.dex"})
        EXPECT_FALSE(zipped.exists(name)) << name;
    // Absolute names: into the pack, or the file system as they are.
    EXPECT_EQ(zipped.readText(pack + "/assets/misc/only.txt").value_or(""), "misc");
    EXPECT_FALSE(zipped.exists(pack + "/res/home.png"));  // only assets/ is content
    EXPECT_EQ(zipped.readText(dir_ + "/beside.txt").value_or(""), "on disk");
    // A pack entry may be read again, and a moved handle still reads it.
    engine::FoundFile bg = zipped.open("bg.mp3");
    EXPECT_EQ(bg.read().value_or("").size(), 5000u);
    engine::FoundFile taken = std::move(bg);
    EXPECT_FALSE(bg);
    EXPECT_EQ(taken.read().value_or("").size(), 5000u);
    errno = 0;
    EXPECT_FALSE(taken.read(4999));
    EXPECT_EQ(errno, EFBIG);
    // Nothing opened a pack twice, or complained.
    EXPECT_TRUE(packLines().empty());
    // The handle keeps the pack readable after the root has moved on.
    zipped.setResourceRoot(dir_ + "/folder");
    EXPECT_FALSE(zipped.readsFromPack());
    EXPECT_EQ(taken.read().value_or("").size(), 5000u);
}

TEST_F(ZipPackTest, APackThatCannotServeIsOneLineAndMissingFiles) {
    const std::string good = dir_ + "/good.zip";
    writeZip(good, {{"assets/home.png", std::string(4000, 'h')},
                    {"assets/misc/a.csb", std::string(3000, 'a'), false},
                    {"assets/misc/b.csb", "bbbb"}});
    const std::string goodBytes = slurp(good);
    // Where each entry's data starts: its local header is 30 bytes plus its name.
    const size_t homeData = 30 + std::string("assets/home.png").size();

    struct Case {
        const char* name;
        std::string bytes;
        const char* line;       // the one log line, after the pack's path
        bool damagedEntry;      // the pack opens, but home.png cannot be read
    };
    std::string flipped = goodBytes;
    flipped[homeData + 100] ^= 0x55;
    std::string noAssets = dir_ + "/noassets.zip";
    writeZip(noAssets, {{"res/home.png", "h"}, {"AndroidManifest.xml", "<x/>"}});
    const Case cases[] = {
        {"cut.zip", goodBytes.substr(0, goodBytes.size() / 2),
         "cut short: its table of entries is missing", false},
        {"noassets.zip", slurp(noAssets), "nothing under assets/, no content can be found", false},
        {"damaged.zip", flipped, "assets/home.png is damaged (CRC error)", true},
        {"text.zip", "just some text, not a zip at all\n", "not a zip file", false},
        {"empty.zip", "", "not a zip file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        const std::string path = dir_ + "/" + c.name;
        spit(path, c.bytes);
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        Files files;
        files.setResourceRoot(path);
        files.addSearchFolder("misc");
        // Twice over: the trouble is told once.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(files.exists("home.png"), c.damagedEntry);
            errno = 0;
            EXPECT_FALSE(files.readText("home.png"));
            if (c.damagedEntry) {
                EXPECT_EQ(errno, EIO);
            }
            // What is sound in a pack with a damaged entry is still read.
            EXPECT_EQ(files.readText("a.csb").value_or("-"),
                      c.damagedEntry ? std::string(3000, 'a') : "-");
        }
        EXPECT_EQ(packLines(), std::vector<std::string>{"content pack " + path + ": " + c.line});
        // Nothing was written into the pack.
        struct stat after;
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(slurp(path), c.bytes);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

}  // namespace
