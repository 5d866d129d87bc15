// The photo screen: the picture fills the design area whatever size it was
// taken at, the buttons' layout, home back to the main menu, replay a click.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/png_image.h"
#include "engine/services/files.h"
#include "frame_journal.h"
#include "game/levels/photo.h"
#include "game/menus/snapshot.h"
#include "level_play.h"

namespace {

// A writable folder holding a photo of `width` x `height` pixels (none for 0).
std::string folderWithPhoto(int width, int height) {
    // A width of 0 leaves the folder without a photo, whatever the height; the folder itself is
    // made in both cases.
    const std::string folder = testfolder::make();
    if (width > 0) {
        // The cast comes first so that the whole product is computed in size_t. There are four
        // bytes to a pixel, so 960 x 640 makes 2,457,600 bytes, each of them 200.
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 200);
        std::string png;
        // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which a
        // function returning a string cannot do.
        EXPECT_TRUE(engine::encodePng(rgba.data(), width, height, png));
        EXPECT_TRUE(engine::writeFileAtomic(folder + "/" + kPhotoFile, png));
    }
    return folder;
}

// What the screen looked like at the end of a run. The defaults differ from what the layout test
// expects (save shown, replay hidden, scales 0, z -1), so a field that was not filled in fails
// instead of passing by chance.
struct Seen {
    bool built = false;
    engine::Vec2 home, replay, save, photoAnchor;
    bool saveVisible = true, saveEnabled = true, replayVisible = false;
    float scaleX = 0, scaleY = 0;
    engine::Rect photoBox;
    int menuZ = -1, photoZ = -1;
};

// Runs the script on the photo screen and fills `seen` when the run ends. Pass null when only the
// journal matters. `seen` is captured as a pointer, so it must outlive the call to play.
frames::Run playSnapshot(const std::string& script, const std::string& folder, Seen* seen) {
    return frames::play(script,
                        {.start = "GamePlaySceneSnapShot", .writable = folder, .atEnd = [seen] {
                             // The running layer is another one when the script has left for the
                             // main menu; then nothing is written and `built` stays false.
                             auto* s = levelplay::runningLayer<GamePlaySceneSnapShot>();
                             if (!s || !seen) return;
                             seen->built = true;
                             seen->home = s->homeItem->position();
                             seen->replay = s->replayItem->position();
                             seen->save = s->saveItem->position();
                             seen->saveVisible = s->saveItem->visible();
                             seen->saveEnabled = s->saveItem->enabled();
                             seen->replayVisible = s->replayItem->visible();
                             seen->scaleX = s->photoSprite->scaleX();
                             seen->scaleY = s->photoSprite->scaleY();
                             seen->photoAnchor = s->photoSprite->anchor();
                             seen->photoBox = s->photoSprite->worldBox();
                             seen->menuZ = s->photoMenu->z();
                             seen->photoZ = s->photoSprite->z();
                         }});
}

}  // namespace

TEST(SnapShot, PictureFillsTheDesignAreaAndButtonsStandInPlace) {
    // Expected scales are 960 / width and 640 / height, each axis on its own, so the proportions
    // may change: 1920 x 1080 gives 0.5 across and about 0.593 down, while 480 x 320 is doubled
    // both ways.
    struct Case {
        int width, height;
        float scaleX, scaleY;
    };
    const Case cases[] = {{1920, 1080, 0.5f, 640.0f / 1080.0f}, {960, 640, 1, 1}, {480, 320, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Made anew for each size, so that values from the previous case cannot satisfy this one.
        Seen seen;
        frames::Run run = playSnapshot("wait 0.7\n", folderWithPhoto(c.width, c.height), &seen);
        // Fatal, because the checks below would only compare defaults if the screen was not
        // running at the end.
        ASSERT_TRUE(seen.built);
        EXPECT_EQ(run.count("missing"), 0u);
        EXPECT_NEAR(seen.scaleX, c.scaleX, 1e-4);
        EXPECT_NEAR(seen.scaleY, c.scaleY, 1e-4);
        EXPECT_NEAR(seen.photoBox.origin.x, 0, 1e-3);
        EXPECT_NEAR(seen.photoBox.origin.y, 0, 1e-3);
        // The box is checked besides the scales because it also depends on the picture's own size
        // and its anchor: 1920 * 0.5 = 960.
        EXPECT_NEAR(seen.photoBox.size.width, 960, 1e-2);
        EXPECT_NEAR(seen.photoBox.size.height, 640, 1e-2);
        EXPECT_EQ(seen.photoAnchor, (engine::Vec2{0, 0}));
        EXPECT_EQ(seen.home, (engine::Vec2{84, 220}));
        // Replay and save share one spot, so only one of them may show. The flags below expect
        // replay visible and save both hidden and disabled.
        EXPECT_EQ(seen.replay, (engine::Vec2{84, 80}));
        EXPECT_EQ(seen.save, (engine::Vec2{84, 80}));
        EXPECT_TRUE(seen.replayVisible);
        EXPECT_FALSE(seen.saveVisible);
        EXPECT_FALSE(seen.saveEnabled);
        EXPECT_EQ(seen.menuZ, 5);
        EXPECT_EQ(seen.photoZ, 0);
    }
}

// The two home taps in a row are deliberate: the second must add neither a click nor a scene
// change.
TEST(SnapShot, ReplayOnlyClicksAndHomeLeadsToTheMainMenuOnce) {
    frames::Run run = playSnapshot(
        "wait 0.7\n"
        "echo replay\n"
        "tap-node replayItem\n"
        "wait 1\n"
        "echo home\n"
        "tap-node homeItem\n"
        "tap-node homeItem\n"
        "wait 1\n",
        folderWithPhoto(960, 640), nullptr);
    const int64_t replay = run.first("mark", {{"text", "replay"}}).frame;
    const int64_t home = run.first("mark", {{"text", "home"}}).frame;
    ASSERT_GE(replay, 0);
    ASSERT_GT(home, replay);
    // Replay: every effect stopped, then the click, and nothing else.
    EXPECT_EQ(levelplay::countFrom(run, "effects_stopped", {}, replay) -
                  levelplay::countFrom(run, "effects_stopped", {}, home),
              1u);
    // Subtracting the count from the home mark leaves what happened between the two marks, so the
    // clicks of the home button do not blur the replay result.
    EXPECT_EQ(levelplay::countFrom(run, "effect", {{"file", "sounds/selection.mp3"}}, replay) -
                  levelplay::countFrom(run, "effect", {{"file", "sounds/selection.mp3"}}, home),
              1u);
    EXPECT_EQ(levelplay::countFrom(run, "scene", {}, replay) -
                  levelplay::countFrom(run, "scene", {}, home),
              0u);
    // Home: one click and one scene change, to the main menu.
    EXPECT_EQ(levelplay::countFrom(run, "effect", {{"file", "sounds/selection.mp3"}}, home), 1u);
    // Exactly one despite two taps; the next check makes sure that the first main menu scene comes
    // after the mark.
    EXPECT_EQ(levelplay::countFrom(run, "scene", {}, home), 1u);
    EXPECT_GT(run.first("scene", {{"screen", "MainMenu"}}).frame, home);
}

TEST(SnapShot, MissingPictureShowsNothingAndKeepsTheButtons) {
    frames::Run run =
        playSnapshot("wait 0.7\ntap-node homeItem\nwait 1\n", folderWithPhoto(0, 0), nullptr);
    // The absent photo is journaled once, and the home tap must still reach the main menu.
    EXPECT_EQ(run.count("missing", {{"kind", "file"}}), 1u);
    EXPECT_EQ(run.count("scene", {{"screen", "MainMenu"}}), 1u);
}
