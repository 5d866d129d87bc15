// The host's writable folder: resolved once whatever form it is given in, held
// by one game at a time, and cleared of temporary files a killed run left.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "desktop/folder_lock.h"
#include "engine/render/png_image.h"
#include "engine/services/files.h"
#include "frame_journal.h"
#include "game/levels/photo.h"

namespace fs = std::filesystem;

namespace {

// Makes a fresh folder holding one valid 96 by 64 PNG under the name the photo screen loads. The
// checks inside are non-fatal, so the path comes back even if a write fails; the caller removes
// the folder.
std::string folderWithPhoto() {
    const std::string folder = testfolder::make();
    std::vector<uint8_t> rgba(size_t(96) * 64 * 4, 200);
    std::string png;
    EXPECT_TRUE(engine::encodePng(rgba.data(), 96, 64, png));
    EXPECT_TRUE(engine::writeFileAtomic(folder + "/" + kPhotoFile, png));
    return folder;
}

// Each log event adds 0 or 1, so a line that holds the text twice still counts once.
size_t logsContaining(const frames::Run& run, const std::string& part) {
    size_t n = 0;
    for (const auto& e : run.all("log")) n += e["text"].find(part) != std::string::npos;
    return n;
}

}  // namespace

TEST(HostWritable, PhotoIsFoundWithARelativeOrAnAbsoluteFolder) {
    const std::string absolute = folderWithPhoto();
    const std::string relative = fs::relative(absolute, fs::current_path()).string();
    // Without this the relative case could silently repeat the absolute one.
    ASSERT_NE(relative.front(), '/');
    for (const std::string& folder : {absolute, relative, "./" + relative + "/"}) {
        SCOPED_TRACE(folder);
        frames::Run run =
            frames::play("wait 0.7\n", {.start = "GamePlaySceneSnapShot", .writable = folder});
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        EXPECT_EQ(run.count("missing"), 0u);
        EXPECT_EQ(logsContaining(run, "picture not found"), 0u);
    }
    fs::remove_all(absolute);
}

TEST(HostWritable, SecondGameOnTheSameFolderIsRefused) {
    const std::string folder = testfolder::make();
    FolderLock other;  // another game holding the folder
    ASSERT_EQ(other.take(folder), FolderLock::Result::Taken);
    frames::Run refused = frames::play("set soundState bool false\n", {.writable = folder});
    EXPECT_EQ(refused.result.status, 3);
    // The message names the resolved path, so the expected text goes through canonical too; the
    // plain string could differ, for example through a symbolic link.
    EXPECT_NE(refused.result.error.find(fs::canonical(folder).string()), std::string::npos)
        << refused.result.error;
    EXPECT_NE(refused.result.error.find("in use"), std::string::npos);
    // The refusal comes before the game starts: no event is recorded and the script's "set" never
    // reaches a settings file.
    EXPECT_TRUE(refused.events.empty());
    EXPECT_FALSE(fs::exists(folder + "/settings.json"));

    // Once the holder has gone, the folder is free, and free again after a run.
    other.release();
    // The second pass would be refused if the first run kept its lock.
    for (int i = 0; i < 2; ++i) {
        frames::Run run = frames::play("set soundState bool false\n", {.writable = folder});
        EXPECT_EQ(run.result.status, 0) << run.result.error;
    }
    // The same script does write the file once it may run, which gives its absence after the
    // refusal a meaning.
    EXPECT_TRUE(fs::exists(folder + "/settings.json"));
}

TEST(HostWritable, StaleTemporaryFilesAreRemovedAtStart) {
    const std::string folder = testfolder::make();
    const std::string part = engine::kTemporarySuffix;
    const std::vector<std::string> stale = {"settings.json.a1B2c3" + part, "newImage.png" + part};
    // Three near misses the sweep must spare: no suffix, the suffix inside a subfolder, and a name
    // that is nothing but the suffix.
    const std::vector<std::string> kept = {"notes.txt", "gallery/photo" + part, part};
    fs::create_directories(folder + "/gallery");
    // Results are not checked here: a stale file that was never written would make the logged
    // count below fall short of 2.
    for (const auto& name : stale) engine::writeFileAtomic(folder + "/" + name, "x");
    for (const auto& name : kept) engine::writeFileAtomic(folder + "/" + name, "x");
    frames::Run run = frames::play("wait 0.1\n", {.writable = folder});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    // The number in the text is the size of the stale list, so the two change together.
    EXPECT_EQ(logsContaining(run, "removed 2 stale temporary file(s)"), 1u);
    // Nothing is left behind by the run itself, and nothing is logged next time.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), part) << entry.path();
    // The kept files are still in the folder, so this run also shows they are not reported as
    // stale.
    EXPECT_EQ(logsContaining(frames::play("wait 0.1\n", {.writable = folder}), "stale"), 0u);
}
