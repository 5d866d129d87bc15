#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using engine::Settings;

namespace {

// A fresh folder per test, and every trace event of the test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testfolder::make("mp_settings");
        path_ = dir_ + "/settings.json";
        engine::setLogEcho(false);
        engine::trace::subscribe([this](const engine::trace::Event& e) { events_.push_back(e); });
    }
    void TearDown() override {
        engine::trace::unsubscribe();
        engine::setLogEcho(true);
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
        s.setString("nul", std::string("a\0b", 3));            // UTF-8 with a NUL
        s.setBool("touchState", false);                        // overwrite
    }
    Settings s;
    s.open(path_);
    EXPECT_FALSE(s.getBool("touchState", true));
    EXPECT_EQ(s.getInt("adData", 0), -120);
    EXPECT_EQ(s.getString("rulesMetaResponce", ""), "a=on|b=off \"quoted\" \xc3\xa9");
    EXPECT_EQ(s.getString("binary", ""), std::string("\xff\xfe\0x", 4));
    EXPECT_EQ(s.getString("nul", ""), std::string("a\0b", 3));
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

// A write that changes nothing on disk keeps the file as it is (a flag set to
// the value it has is frequent); any change replaces it.
TEST_F(SettingsTest, WriteOfTheStoredValueKeepsTheFile) {
    auto inode = [&] {
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    Settings s;
    s.open(path_);
    s.setBool("touchState", true);
    const auto first = inode();
    ASSERT_NE(first, 0u);
    s.setBool("touchState", true);
    EXPECT_EQ(inode(), first);
    s.setBool("touchState", false);
    EXPECT_NE(inode(), first);
    // After a reopen the first write is made whatever it holds.
    Settings again;
    again.open(path_);
    const auto reopened = inode();
    again.setBool("touchState", false);
    EXPECT_NE(inode(), reopened);
    EXPECT_EQ(events_.size(), 4u);
}

TEST_F(SettingsTest, HeldWritesReachTheFileOnceWithTheLastState) {
    auto inode = [&] {
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    auto onDisk = [&](const char* key) {
        Settings reader;
        reader.open(path_);
        return reader.getInt(key, -1);
    };
    Settings s;
    s.open(path_);
    s.setInt("a", 1);
    const auto before = inode();
    s.holdSaves();
    s.setInt("a", 2);
    s.setInt("b", 3);
    s.setInt("a", 4);
    // Read back at once, reported at once, on disk only when the hold ends.
    EXPECT_EQ(s.getInt("a", 0), 4);
    EXPECT_EQ(events_.size(), 4u);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(onDisk("a"), 1);
    s.saveHeld();
    EXPECT_NE(inode(), before);
    EXPECT_EQ(onDisk("a"), 4);
    EXPECT_EQ(onDisk("b"), 3);

    // Writes that end where the file already is replace nothing; writes after
    // the hold are saved at once again; a close saves what is held.
    const auto saved = inode();
    s.holdSaves();
    s.setInt("a", 5);
    s.setInt("a", 4);
    s.saveHeld();
    EXPECT_EQ(inode(), saved);
    s.setInt("b", 6);
    EXPECT_EQ(onDisk("b"), 6);
    s.holdSaves();
    s.setInt("b", 7);
    s.close();
    EXPECT_EQ(onDisk("b"), 7);
    EXPECT_TRUE(logs().empty());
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

// A write the store could not read back later is refused whole: no event, one
// log line, the previous value and file kept.
TEST_F(SettingsTest, OversizedWritesAreRefusedAndTheStoreStaysReadable) {
    const size_t mb = 1u << 20;
    Settings s;
    s.open(path_);
    s.setString("big", "small");
    events_.clear();
    s.setString("big", std::string(mb + 1, 'v'));
    EXPECT_TRUE(s.getString("big", "") == "small");
    ASSERT_EQ(events_.size(), 1u);
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("\"big\""), std::string::npos) << logs()[0];

    // At the cap exactly: key plus value of 1 MiB are kept (and saved), one byte more is not.
    Settings cap;
    cap.open(dir_ + "/cap.json");
    for (size_t bytes : {mb, mb + 1}) {
        const std::string key = "cap" + std::to_string(bytes);
        cap.setString(key, std::string(bytes - key.size(), 'c'));
        EXPECT_EQ(cap.has(key), bytes == mb) << bytes;
    }
    EXPECT_TRUE(cap.lastSaveOk());

    // Values just under the value cap until the store is full: bytes that are
    // not UTF-8 take twice their size in the file, so four fill it.
    const std::string value(mb - 64, '\xff');
    int accepted = 0;
    for (int i = 0; i < 5; ++i) {
        s.setString("v" + std::to_string(i), value);
        accepted += s.has("v" + std::to_string(i));
    }
    EXPECT_EQ(accepted, 4);
    EXPECT_LE(fs::file_size(path_), 8u * mb);
    Settings again;
    again.open(path_);
    EXPECT_EQ(again.values().size(), size_t(accepted) + 1);
    EXPECT_TRUE(again.getString("v3", "") == value);
    EXPECT_TRUE(again.getString("big", "") == "small");
    // Room made by a smaller value can be used again.
    again.setString("v0", "x");
    again.setString("v4", value);
    EXPECT_TRUE(again.has("v4"));
}

// A file too large for a store is kept aside with the reason that is true for it.
TEST_F(SettingsTest, OversizedFileIsKeptAsideWithItsReason) {
    writeRaw(std::string(17u << 20, ' '));
    Settings s;
    s.open(path_);
    EXPECT_TRUE(s.values().empty());
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("too large"), std::string::npos) << logs()[0];
    ASSERT_TRUE(fs::exists(path_ + ".damaged"));
    EXPECT_EQ(fs::file_size(path_ + ".damaged"), 17u << 20);
    s.setInt("load", 1);
    EXPECT_EQ(fs::file_size(path_ + ".damaged"), 17u << 20);
}

// A store that could not be read at all may be perfectly good: it is neither
// moved nor written over in this run, and the next run reads it.
TEST_F(SettingsTest, StoreThatCannotBeOpenedIsLeftAlone) {
    {
        Settings s;
        s.open(path_);
        s.setInt("load", 7);
    }
    const std::string before = engine::readFile(path_).value();
    Settings s;
    {
        // No descriptor left: the open fails with EMFILE.
        rlimit saved;
        getrlimit(RLIMIT_NOFILE, &saved);
        int probe = ::dup(0);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(probe);
        ::close(probe);
        setrlimit(RLIMIT_NOFILE, &tight);
        s.open(path_);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find(std::strerror(EMFILE)), std::string::npos) << logs()[0];
    s.setInt("load", 8);  // kept in memory only
    s.setBool("touchState", true);
    EXPECT_EQ(s.getInt("load", 0), 8);
    EXPECT_FALSE(s.lastSaveOk());
    EXPECT_EQ(engine::readFile(path_).value_or(""), before);
    EXPECT_FALSE(fs::exists(path_ + ".damaged"));
    EXPECT_EQ(logs().size(), 1u);
    Settings next;
    next.open(path_);
    EXPECT_EQ(next.getInt("load", 0), 7);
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

TEST_F(SettingsTest, FailedSaveIsTriedAgainAtFrameEndsAndAtClose) {
    // The folder is a plain file until it is made a folder: saves fail, then succeed.
    const std::string folder = dir_ + "/store", file = folder + "/settings.json";
    auto lines = [this](const char* part) {
        int n = 0;
        for (const auto& line : logs()) n += line.find(part) != std::string::npos;
        return n;
    };
    auto mend = [&] {
        fs::remove(folder);
        fs::create_directory(folder);
    };
    struct Case {
        const char* name;
        std::vector<double> failingFrames;  // frame ends while the folder is a file
        std::vector<double> mendedFrames;   // frame ends after it was mended
        bool savedBeforeClose;              // the file exists before close()
    };
    const Case cases[] = {
        {"the next frame end", {0}, {0.04}, true},
        {"a second later", {0, 0.04}, {0.5, 0.9}, false},
        {"a second later", {0, 0.04}, {0.5, 1.05}, true},
        {"a failing retry starts a new second", {0, 0.04, 1.05}, {1.5, 2.0}, false},
        {"at close", {0, 0.04}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        fs::remove_all(folder);
        std::ofstream(folder) << "";
        Settings s;
        s.open(file);
        s.holdSaves();
        s.setInt("n", 1);
        for (double t : c.failingFrames) {
            s.endFrame(t);
            s.holdSaves();
        }
        s.setInt("n", 2);  // a write while saves fail waits for the next try
        mend();
        for (double t : c.mendedFrames) {
            s.endFrame(t);
            s.holdSaves();
        }
        EXPECT_EQ(fs::exists(file), c.savedBeforeClose);
        s.close();
        Settings again;
        again.open(file);
        EXPECT_EQ(again.getInt("n", 0), 2);
        EXPECT_EQ(lines("could not be saved"), 1);
        EXPECT_EQ(lines("saved again"), 1);
    }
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
