// Helpers for the frame-screen game tests: run the game headless in-process
// and look at its journal as a list of parsed events.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desktop/host.h"
#include "promo_server.h"
#include "tests/temp_folder.h"

namespace frames {

struct Event {
    int64_t frame = 0;
    std::string ev;
    std::map<std::string, std::string> f;  // every other field, as text
    const std::string& operator[](const std::string& key) const {
        static const std::string none;
        auto it = f.find(key);
        return it == f.end() ? none : it->second;
    }
};

inline std::string fieldText(json_t* v) {
    char buf[64];
    switch (json_typeof(v)) {
        case JSON_STRING:
            return json_string_value(v);
        case JSON_INTEGER:
            return std::to_string(json_integer_value(v));
        case JSON_REAL:
            std::snprintf(buf, sizeof buf, "%g", json_real_value(v));
            return buf;
        case JSON_TRUE:
            return "true";
        case JSON_FALSE:
            return "false";
        default:
            return "null";
    }
}

inline std::vector<Event> parse(const std::vector<std::string>& lines) {
    std::vector<Event> out;
    for (const std::string& line : lines) {
        json_t* obj = json_loads(line.c_str(), 0, nullptr);
        if (!obj) continue;
        Event e;
        const char* key;
        json_t* value;
        json_object_foreach(obj, key, value) {
            const std::string k = key;
            if (k == "frame")
                e.frame = json_integer_value(value);
            else if (k == "ev")
                e.ev = json_string_value(value);
            else if (k != "t")
                e.f[k] = fieldText(value);
        }
        json_decref(obj);
        out.push_back(std::move(e));
    }
    return out;
}

struct Run {
    RunResult result;
    std::vector<Event> events;

    // Events of kind `ev` whose fields include every pair of `match`.
    std::vector<Event> all(const std::string& ev,
                           const std::map<std::string, std::string>& match = {}) const {
        std::vector<Event> out;
        for (const Event& e : events) {
            if (e.ev != ev) continue;
            bool ok = true;
            for (const auto& [k, v] : match) ok = ok && e[k] == v;
            if (ok) out.push_back(e);
        }
        return out;
    }
    // The first such event; frame -1 when there is none.
    Event first(const std::string& ev, const std::map<std::string, std::string>& match = {}) const {
        auto found = all(ev, match);
        if (found.empty()) {
            Event none;
            none.frame = -1;
            return none;
        }
        return found.front();
    }
    size_t count(const std::string& ev,
                 const std::map<std::string, std::string>& match = {}) const {
        return all(ev, match).size();
    }
    bool logged(const std::string& text) const { return count("log", {{"text", text}}) > 0; }
};

struct Setup {
    std::string start = {};     // start screen ("" = the normal launch)
    std::string writable = {};  // "" = a fresh folder, removed when the test ends
    uint64_t seed = 1;
    uint64_t stormSeed = 1;                     // the host's stream for `storm`
    std::function<void()> atEnd = {};           // runs before the teardown
    std::string resources = {};                 // "" = the build's content
    std::string scriptFile = "frame_test.txt";  // names the script; base of `include`
    // The publisher's server ("" = a closed loopback port: no server); a
    // stalling one is given up after netTimeout seconds.
    std::string promoServer = {};
    double netTimeout = 1;
    double netLatency = 0;
    std::string audioOut = {};  // the run's mix as a WAV file ("" = none)
};

inline Run play(const std::string& script, Setup setup = {}) {
    HostOptions o;
    o.headless = true;
    o.quiet = true;
    o.promoServer = setup.promoServer.empty() ? promo_test::noServerBase() : setup.promoServer;
    o.netTimeout = setup.netTimeout;
    o.netLatency = setup.netLatency;
    o.javaSide = "none";
    o.seed = setup.seed;
    o.stormSeed = setup.stormSeed;
    o.startScreen = setup.start;
    o.resources = setup.resources;
    o.writable = setup.writable.empty() ? testfolder::make() : setup.writable;
    o.scriptFile = setup.scriptFile;
    o.atEnd = setup.atEnd;
    o.audioOut = setup.audioOut;
    Run run;
    run.result = runScript(script, o);
    run.events = parse(run.result.journal);
    return run;
}

}  // namespace frames
