// A runtime with a scratch store and every trace event of the test, for the
// bridge and banner tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "game/bridge/java_side.h"
#include "game/bridge/ndk_helper.h"
#include "tests/temp_folder.h"

class BridgeTest : public ::testing::Test {
protected:
    // What the test's nodes, sprites and loads are made with.
    static engine::Context& ctx() { return engine::runtime().context(); }
    void SetUp() override {
        engine::createRuntime();
        engine::setLogEcho(false);
        dir_ = testfolder::make("mp_bridge");
        engine::runtime().files.setWritableFolder(dir_);
        engine::runtime().settings.open(dir_ + "/settings.json");
        engine::trace::subscribe([this](const engine::trace::Event& e) { events_.push_back(e); });
        scene_ = engine::Scene::create(ctx());
        engine::runtime().stage.runFirst(scene_);
        frame();
    }
    void TearDown() override {
        engine::trace::unsubscribe();
        scene_ = nullptr;
        engine::destroyRuntime();
        setJavaSide(nullptr);
    }
    void frame() { engine::runtime().frame(1.0 / 30); }

    // Text of every event named `ev` (its first field), in order.
    std::vector<std::string> texts(const std::string& ev) const {
        std::vector<std::string> out;
        for (const auto& e : events_) {
            if (e.ev == ev && !e.fields.empty()) {
                if (auto* s = std::get_if<std::string>(&e.fields[0].value)) out.push_back(*s);
            }
        }
        return out;
    }
    std::vector<std::string> sent() const { return texts("bridge_out"); }
    std::vector<std::string> logs() const { return texts("log"); }
    bool logged(const std::string& line) const {
        for (const auto& l : logs())
            if (l == line) return true;
        return false;
    }

    std::string dir_;
    std::vector<engine::trace::Event> events_;
    engine::Ref<engine::Scene> scene_;
};
