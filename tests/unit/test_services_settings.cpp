#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"

namespace fs = std::filesystem;
using engine::Settings;

namespace {

// A fresh folder per test, and every trace event of the test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mp_settings_XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/settings.json";
        engine::setLogEcho(false);
        engine::trace::subscribe([this](const engine::trace::Event& e) { events_.push_back(e); });
    }
    void TearDown() override {
        engine::trace::unsubscribe();
        engine::setLogEcho(true);
        fs::remove_all(dir_);
    }
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (const auto& e : events_)
            if (e.ev == "log") out.push_back(std::get<std::string>(e.fields[0].value));
        return out;
    }
    void writeRaw(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

    std::string dir_, path_;
    std::vector<engine::trace::Event> events_;
};

TEST_F(SettingsTest, ValuesSurviveReopenWithTheirTypes) {
    {
        Settings s;
        s.open(path_);
        s.setBool("touchState", true);
        s.setInt("adData", -120);
        s.setString("rulesMetaResponce", "a=on|b=off \"quoted\" \xc3\xa9");
        s.setString("binary", std::string("\xff\xfe\0x", 4));  // not UTF-8
        s.setBool("touchState", false);                        // overwrite
    }
    Settings s;
    s.open(path_);
    EXPECT_FALSE(s.getBool("touchState", true));
    EXPECT_EQ(s.getInt("adData", 0), -120);
    EXPECT_EQ(s.getString("rulesMetaResponce", ""), "a=on|b=off \"quoted\" \xc3\xa9");
    EXPECT_EQ(s.getString("binary", ""), std::string("\xff\xfe\0x", 4));
    // Absent keys and reads of another type give the read default.
    EXPECT_TRUE(s.getBool("nothing", true));
    EXPECT_EQ(s.getInt("touchState", 7), 7);
    EXPECT_EQ(s.getString("adData", "NULL"), "NULL");
    EXPECT_TRUE(logs().empty());
}

TEST_F(SettingsTest, EveryWriteIsATraceEvent) {
    Settings s;
    s.open(path_);
    s.setBool("soundState", true);
    s.setInt("load", 5);
    s.setString("newImagePath", "NULL");
    s.setInt("load", 5);  // the same value again still counts
    ASSERT_EQ(events_.size(), 4u);
    const auto& e = events_[1];
    EXPECT_EQ(e.ev, "setting");
    EXPECT_EQ(std::get<std::string>(e.fields[0].value), "load");
    EXPECT_EQ(std::get<std::string>(e.fields[1].value), "int");
    EXPECT_EQ(std::get<int64_t>(e.fields[2].value), 5);
    EXPECT_EQ(std::get<std::string>(events_[0].fields[1].value), "bool");
    EXPECT_EQ(std::get<std::string>(events_[2].fields[1].value), "string");
}

TEST_F(SettingsTest, DamagedStoreIsLoggedReadAsEmptyAndKeptAside) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", R"({"format":"mellowpine-settings","version":1,"values":{"a":tr)"},
        {"foreign json", R"({"touchState": true})"},
        {"json array", "[1,2,3]"},
        {"wrong format name", R"({"format":"other","version":1,"values":{}})"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        events_.clear();
        writeRaw(bytes);
        Settings s;
        s.open(path_);
        EXPECT_TRUE(s.values().empty());
        ASSERT_EQ(logs().size(), 1u);
        EXPECT_NE(logs()[0].find("settings store unreadable"), std::string::npos);
        // The damaged file is kept beside, and the next write makes a good store.
        EXPECT_EQ(engine::readFile(path_ + ".damaged").value_or("?"), bytes);
        s.setInt("load", 3);
        Settings again;
        again.open(path_);
        EXPECT_EQ(again.getInt("load", 0), 3);
        fs::remove(path_ + ".damaged");
    }
}

TEST_F(SettingsTest, ValuesOfUnknownKindAreSkippedTheRestKept) {
    writeRaw(R"({"format":"mellowpine-settings","version":1,)"
             R"("values":{"a":1.5,"b":true,"c":[1],"d":99999999999,"e":"x"}})");
    Settings s;
    s.open(path_);
    EXPECT_EQ(s.values().size(), 2u);
    EXPECT_TRUE(s.getBool("b", false));
    EXPECT_EQ(s.getString("e", ""), "x");
    EXPECT_EQ(logs().size(), 3u);
}

TEST_F(SettingsTest, UnwritableLocationIsLoggedOnceAndValuesStayInMemory) {
    writeRaw("");  // a plain file where the folder should be
    const std::string bad = path_ + "/settings.json";
    Settings s;
    s.open(bad);
    s.setBool("touchState", false);
    s.setInt("adData", 50);
    EXPECT_FALSE(s.lastSaveOk());
    EXPECT_FALSE(s.getBool("touchState", true));
    EXPECT_EQ(s.getInt("adData", 0), 50);
    int saveFailures = 0;
    for (const auto& line : logs())
        saveFailures += line.find("could not be saved") != std::string::npos;
    EXPECT_EQ(saveFailures, 1);
}

TEST_F(SettingsTest, WritesLeaveNoTemporaryFiles) {
    Settings s;
    s.open(path_);
    for (int i = 0; i < 50; ++i) s.setInt("n", i);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

// A writer killed at random moments leaves either the old or the new store,
// never a damaged one: each write keeps "n" and "copy" equal.
TEST_F(SettingsTest, KilledWriterLeavesOldOrNewStore) {
    for (int round = 0; round < 4; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::trace::unsubscribe();
            Settings s;
            s.open(path_);
            for (int i = s.getInt("n", 0);; ++i) {
                s.setString("padding", std::string(size_t(2000 + i % 500), 'x'));
                s.setInt("n", i);
                s.setInt("copy", i);
            }
        }
        usleep(useconds_t(20000 + round * 15000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        events_.clear();
        Settings s;
        s.open(path_);
        EXPECT_TRUE(logs().empty()) << "round " << round;
        // A writer killed between its first "n" and its first "copy" (a slow
        // start on a busy machine) leaves n = 0 and no copy: read that as -1.
        int n = s.getInt("n", -1), copy = s.getInt("copy", -1);
        EXPECT_TRUE(copy == n || copy == n - 1) << n << " " << copy;
    }
}

}  // namespace
