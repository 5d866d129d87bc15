// Shared set-up of the content unit tests: a fresh runtime whose resource root
// is a temporary folder the test writes scene files into, with every `missing`
// event and log line recorded.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/content/scene_file.h"
#include "engine/runtime.h"
#include "tests/temp_folder.h"

// Tests put files under a scratch root, load them through the runtime's context and step time,
// then assert on what the engine traced meanwhile. A subscribed handler sorts those events by kind
// into lists that start empty for each test. The handler captures this fixture, so it must be gone
// before the fixture is. A derived set-up has to run this one before it writes files or asks for
// the context.
class ContentTest : public ::testing::Test {
protected:
    // What the test's nodes, sprites and loads are made with.
    static engine::Context& ctx() { return engine::runtime().context(); }
    static constexpr double kDt = 1.0 / 30;

    // The text fields of one event; the defaulted comparison lets a test match a whole list of
    // them at once.
    struct Missing {
        std::string kind, name, in;
        bool operator==(const Missing&) const = default;
    };

    void SetUp() override {
        engine::setLogEcho(false);
        engine::createRuntime();
        root = testfolder::make("mp_content_test");
        engine::runtime().files.setResourceRoot(root);
        engine::runtime().files.addSearchFolder("scenes");
        // Subscribing comes last, so events traced while the runtime is being set up are not in
        // the lists.
        engine::trace::subscribe([this](const engine::trace::Event& e) {
            if (e.ev == "missing")
                missing.push_back({text(e, "kind"), text(e, "name"), text(e, "in")});
            if (e.ev == "log") logs.push_back(text(e, "text"));
            if (e.ev == "anim") anims.push_back(e);
        });
    }
    void TearDown() override {
        // Unsubscribing first keeps events of the shutdown out of the lists. The cache is cleared
        // next because ctx() needs the runtime still alive.
        engine::trace::unsubscribe();
        engine::clearSceneFileCache(ctx());
        engine::runtime().teardown();
        engine::destroyRuntime();
        engine::setLogEcho(true);
    }

    // Parent folders are made on the way, so "scenes/a.json" works in an empty root; writing a
    // name again replaces its content.
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::path p = std::filesystem::path(root) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Copies a picture of the generated content into the test's root.
    void copyPicture(const std::string& name) const {
        std::filesystem::path to = std::filesystem::path(root) / name;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::filesystem::path(MP_CONTENT_DIR) / name, to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Booleans come back as "true" or "false"; an absent key or a value of another type, such as a
    // number, gives "".
    static std::string text(const engine::trace::Event& e, const std::string& key) {
        for (const auto& f : e.fields)
            if (f.key == key) {
                if (auto* s = std::get_if<std::string>(&f.value)) return *s;
                if (auto* b = std::get_if<bool>(&f.value)) return *b ? "true" : "false";
            }
        return {};
    }
    bool loggedContaining(const std::string& part) const {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::runtime().frame(kDt);
    }

    std::string root;
    std::vector<Missing> missing;
    std::vector<std::string> logs;
    std::vector<engine::trace::Event> anims;
};
