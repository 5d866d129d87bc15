// No voice line starts while another is still sounding, over the whole day as
// the QA scripts play it: where the game plays two lines a fixed time apart,
// their words must fit that time. Where the second line waits for the player's
// own touch, how far they overlap depends on the player's pace: those are
// listed, not failed, and so are lines the game starts closer together than
// the shortest line lasts, which no words can fit.
//
// The shopping level's girls cheer on a loop of their own from its start to its
// end, so where one of their lines meets another line after the player has
// touched the level, the two meet at the player's pace.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "sound_files.h"
#include "tests/game/level_play.h"

namespace {

// The day of tests/scripts, as the whole-day test plays it, with a mark before
// every touch so the journal shows where the player acted.
std::string dayWithTouchMarks() {
    auto afterMapButton = [](const std::string& name) {
        const std::string text = levelplay::readScript(name);
        const size_t tap = text.find("\ntap-node btn");
        return text.substr(text.find('\n', tap + 1) + 1);
    };
    std::string day = "wait 7.5\ntap-node Play\nwait 2.5\n" + levelplay::readScript("level1.txt");
    for (int n = 2; n <= 10; ++n) {
        // Levels 4, 5 and 10 end on their own next or photo buttons.
        if (n != 5 && n != 6) day += "tap-node next\n";
        day += afterMapButton("level" + std::to_string(n) + ".txt");
    }
    day += "wait 6\n";
    std::istringstream in(day);
    std::string line, out;
    while (std::getline(in, line)) {
        std::string command = line.substr(0, line.find(' '));
        if (command == "tap-node" || command == "drag-node" || command == "rub-node" ||
            command == "tap" || command == "down")
            out += "echo touch\n";
        out += line + "\n";
    }
    return out;
}

bool shoppingCheer(const std::string& screen, const std::string& file) {
    static const std::set<std::string> cheers = {
        "sounds/expressions/2.mp3",  "sounds/expressions/6.mp3", "sounds/expressions/11.mp3",
        "sounds/expressions/14.mp3", "sounds/expressions/5.mp3", "sounds/expressions/1.mp3"};
    return screen == "GamePlaySceneShopping" && cheers.count(file);
}

struct Line {
    std::string file;
    int64_t frame;
    double end;  // seconds
    std::string id;
};

std::string describe(const Line& a, const Line& b, const std::string& screen) {
    char text[512];
    std::snprintf(text, sizeof text, "%s: \"%s\" at %.2f s (until %.2f s) and \"%s\" at %.2f s",
                  screen.c_str(), a.file.c_str(), double(a.frame) / 30, a.end, b.file.c_str(),
                  double(b.frame) / 30);
    return text;
}

TEST(VoiceTiming, NoLineStartsOverAnotherWhereTheGamesTimingIsFixed) {
    soundfiles::Decoder decoder;
    std::map<std::string, double> seconds;  // voice file -> its length
    for (const auto& [path, recipe] : soundfiles::recipes())
        if (recipe.kind == "voice")
            seconds[path] =
                double(decoder.decode(soundfiles::contentPath(path)).size()) / soundfiles::kRate;

    const frames::Run run = levelplay::play(dayWithTouchMarks(), {.start = ""});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_EQ(run.count("missing"), 0u);

    std::vector<Line> sounding;
    double shortest = 1e9;
    for (const auto& [path, length] : seconds) shortest = std::min(shortest, length);
    std::vector<std::string> fixed, paced, together;
    int64_t lastTouch = -1;
    bool touchedScreen = false;
    std::string screen;
    size_t lines = 0;
    for (const frames::Event& e : run.events) {
        if (e.ev == "mark" && e["text"] == "touch") lastTouch = e.frame, touchedScreen = true;
        if (e.ev == "scene") screen = e["screen"], touchedScreen = false;
        if (e.ev == "effects_stopped") sounding.clear();
        if (e.ev == "effect_stopped")
            std::erase_if(sounding, [&](const Line& l) { return l.id == e["id"]; });
        if (e.ev != "effect" || !seconds.count(e["file"])) continue;
        ++lines;
        const double now = double(e.frame) / 30;
        std::erase_if(sounding, [&](const Line& l) { return l.end <= now + 0.04; });
        Line line{e["file"], e.frame, now + seconds[e["file"]], e["id"]};
        for (const Line& before : sounding) {
            std::string what = describe(before, line, screen);
            if (double(line.frame - before.frame) / 30 < shortest)
                together.push_back(what);
            else if (lastTouch >= before.frame ||
                     (touchedScreen &&
                      (shoppingCheer(screen, before.file) || shoppingCheer(screen, line.file))))
                paced.push_back(what);
            else
                fixed.push_back(what);
        }
        sounding.push_back(line);
    }
    EXPECT_GT(lines, 80u);
    for (const std::string& what : together)
        std::printf("closer than any line: %s\n", what.c_str());
    for (const std::string& what : paced) std::printf("at the player's pace: %s\n", what.c_str());
    std::printf("%zu voice lines, %zu overlaps at the player's pace, %zu closer than %.2f s\n",
                lines, paced.size(), together.size(), shortest);
    for (const std::string& what : fixed) ADD_FAILURE() << "overlap at fixed times: " << what;
}

}  // namespace
