// Shared set-up of the engine-core unit tests: a fresh runtime per test, the
// log kept quiet, and every trace event recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/runtime.h"

class CoreTest : public ::testing::Test {
protected:
    // What the test's nodes, sprites and loads are made with.
    static engine::Context& ctx() { return engine::runtime().context(); }
    static constexpr double kDt = 1.0 / 30;

    void SetUp() override {
        engine::setLogEcho(false);
        engine::createRuntime();
        engine::trace::subscribe([this](const engine::trace::Event& e) {
            events.push_back(e);
            eventFrames.push_back(engine::runtime().context().frameNumber());
        });
    }
    void TearDown() override {
        engine::trace::unsubscribe();
        engine::destroyRuntime();
        engine::setLogEcho(true);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::runtime().frame(kDt);
    }
    static int64_t frameNo() { return engine::runtime().context().frameNumber(); }

    // A string field of an event, "" when absent.
    static std::string field(const engine::trace::Event& e, const std::string& key) {
        for (const auto& f : e.fields)
            if (f.key == key) {
                if (auto* s = std::get_if<std::string>(&f.value)) return *s;
                if (auto* d = std::get_if<double>(&f.value)) return std::to_string(*d);
                if (auto* b = std::get_if<bool>(&f.value)) return *b ? "true" : "false";
            }
        return {};
    }
    // "ev:first-field-value@frame" lines of the given event kinds, for compact comparisons.
    std::vector<std::string> journal(std::initializer_list<const char*> kinds,
                                     const char* key = "screen") const {
        std::vector<std::string> out;
        for (size_t i = 0; i < events.size(); ++i)
            for (const char* k : kinds)
                if (events[i].ev == k)
                    out.push_back(events[i].ev + ":" + field(events[i], key) + "@" +
                                  std::to_string(eventFrames[i]));
        return out;
    }
    bool logged(const std::string& text) const {
        for (const auto& e : events)
            if (e.ev == "log" && field(e, "text") == text) return true;
        return false;
    }

    std::vector<engine::trace::Event> events;
    std::vector<int64_t> eventFrames;
};
