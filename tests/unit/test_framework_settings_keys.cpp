// Every key of the settings-key table read from an empty store gives the
// table's default; the promotion panel's reading of the exit rules gets its own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <variant>

#include "game/framework/settings_keys.h"
#include "tests/temp_folder.h"

namespace {

using Expected = std::variant<bool, int, std::string>;
// One row of the table: a key of one of the three kinds, and the value expected from it in the
// matching alternative of Expected.
struct Case {
    std::variant<keys::Flag, keys::Number, keys::Text> key;
    Expected value;
};

TEST(SettingsKeys, AnEmptyStoreGivesEveryKeyItsDefault) {
    const std::string path = testfolder::make("mp_keys") + "/settings.json";
    // The temporary stream creates the file and closes it at the end of the statement, so open()
    // finds an existing file with no settings in it.
    std::ofstream(path) << "";
    engine::Settings store;
    store.open(path);
    const Case cases[] = {
        {keys::kTouchState, true},
        {keys::kSoundState, false},
        {keys::kEffectState, false},
        {keys::kFirstStart, false},
        {keys::kIsAdLoaded, false},
        {keys::kScaleY, false},
        {keys::kAdData, 0},
        {keys::kBannerAllowed, false},
        {keys::kUseCase, 2},
        {keys::kLoad, 5},
        {keys::kShow, 1},
        {keys::kIsOnLoading, false},
        {keys::kIsOnMain, false},
        {keys::kIsAdShowing, false},
        {keys::kHandPointerPosition, 0},
        {keys::kRulesMetaResponce, std::string("NULL")},
        {keys::kRulesExitMetaResponce, std::string("NULL")},
        {keys::kRulesExitMetaResponceInPanel, std::string("")},
        {keys::kNewImagePath, std::string("NULL")},
        {keys::kAdImagePath, std::string("NULL")},
        {keys::kExitImagePath, std::string("NULL")},
        {keys::kDownloadThumbImageComplete, false},
        {keys::kDownloadAdImageComplete, false},
        {keys::kDownloadExitImageComplete, false},
        {keys::kLaodingImages, false},
#if defined(MP_PARENTAL_GATE) && MP_PARENTAL_GATE
        {keys::kParentalGate, true},
#else
        {keys::kParentalGate, false},
#endif
    };
    for (const Case& c : cases) {
        // The visit picks the read() for the key's own type. Comparing variants also compares
        // which alternative they hold, so an int 0 read for a key whose row says false would fail.
        std::visit(
            [&](const auto& key) {
                SCOPED_TRACE(key.name);
                EXPECT_EQ(Expected(keys::read(store, key)), c.value);
            },
            c.key);
    }
    // The panel's exception reads the same stored key.
    EXPECT_STREQ(keys::kRulesExitMetaResponceInPanel.name, keys::kRulesExitMetaResponce.name);
    // The two keys differ in what they give while nothing is stored. Once a value is set under the
    // shared name, the panel's key returns it unchanged.
    store.setString(keys::kRulesExitMetaResponce, "rules");
    EXPECT_EQ(keys::read(store, keys::kRulesExitMetaResponceInPanel), "rules");
}

}  // namespace
