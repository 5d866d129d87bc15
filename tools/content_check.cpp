// mp_contentcheck [--content DIR] [--manifests DIR] [SCRIPT ...]
//
// Checks the generated content against what the game asks for:
//  1. loads every scene file of the content tree, runs its timeline on its root
//     and plays every animation to its end;
//  2. checks the name lists of resources/manifest/*.json (files, nodes by path,
//     animations, sounds);
//  3. runs each SCRIPT headless through the host library (a "--start SCREEN"
//     in the script's comments picks its start screen).
// Any `missing` event, absent name or failed script is a problem; the exit
// status is 1 when there is any.
#include <jansson.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/host.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/content/scene_file.h"
#include "engine/content/timeline.h"
#include "engine/runtime.h"

// Checks a content tree in two stages and gathers what is wrong into one report. The first stage
// creates a runtime over the content root, loads scene files and manifest names through it, and
// turns `missing` trace events into problems as they occur. The second stage, after that runtime
// is destroyed, runs the scripts and reads the same kind of event from their journals. A shared
// context string tells the event subscriber which file is being checked, so a check sets it before
// loading. main parses the arguments, prints the report and derives the exit status from it.
struct ContentCheckOptions {
    std::string content;    // the content root
    std::string manifests;  // folder of the manifest files ("" for none)
    std::vector<std::string> scripts;
};

// The counters rise before each item is examined, so they tell how much was tried, not how much
// passed. They feed the summary line; ok() looks at the problem list alone.
struct ContentCheckReport {
    std::vector<std::string> problems;
    int sceneFiles = 0;
    int animations = 0;
    int manifestNames = 0;
    int scripts = 0;
    bool ok() const { return problems.empty(); }
};

ContentCheckReport runContentCheck(const ContentCheckOptions& options);

namespace {

namespace fs = std::filesystem;

// With these registered as search folders, a manifest can list a bare file name and leave out the
// folder.
const char* const kSearchFolders[] = {"Armatures", "misc",     "scenes",
                                      "sounds",    "starsPop", "promotion"};
const char* const kContentManifest = "content.json";
// Simulated time per step: animations are advanced in a tight loop, without waiting for a clock.
constexpr double kFrameSeconds = 1.0 / 30;

// Drops repeated texts but keeps the order of first discovery, which a set alone would lose. It
// writes into the caller's report by reference, so the report must outlive it.
class Problems {
public:
    explicit Problems(ContentCheckReport& r) : report_(r) {}
    void add(const std::string& text) {
        // insert().second is true only for a text not seen before. The text includes its context,
        // so one absent picture is listed once per scene file that asks for it, however many of
        // its animations do.
        if (seen_.insert(text).second) report_.problems.push_back(text);
    }

private:
    ContentCheckReport& report_;
    std::set<std::string> seen_;
};

// Gives the string value stored under the key. A key that is absent or holds another type yields
// "", which missingText can still print.
std::string field(const engine::trace::Event& e, const char* key) {
    for (const auto& f : e.fields)
        if (f.key == key)
            if (auto* s = std::get_if<std::string>(&f.value)) return *s;
    return {};
}

// Jansson returns null for an absent or non-string value, and building a std::string from null is
// undefined behaviour.
std::string orEmpty(const char* s) {
    return s ? s : "";
}

// Live events and script journals both come through here, so they read alike. Context "script
// a.txt", kind "node", name "ok" and an empty `in` give: script a.txt: missing node "ok".
std::string missingText(const std::string& kind, const std::string& name, const std::string& in,
                        const std::string& context) {
    std::string s = context + ": missing " + kind + " \"" + name + "\"";
    if (!in.empty()) s += " in " + in;
    return s;
}

// Scene files of the content tree, from its list of outputs (or a walk of it).
std::vector<std::string> sceneFiles(const std::string& root) {
    std::vector<std::string> scenes;
    json_t* manifest = json_load_file((root + "/" + kContentManifest).c_str(), 0, nullptr);
    size_t i;
    json_t* item;
    // A list that is absent or cannot be parsed needs no check here: Jansson's getters accept
    // null, the loop then runs zero times, and json_decref ignores null too.
    json_array_foreach(json_object_get(manifest, "files"), i, item) {
        std::string path = orEmpty(json_string_value(json_object_get(item, "path")));
        if (path.size() > 4 && path.ends_with(".csb")) scenes.push_back(path);
    }
    json_decref(manifest);
    // The walk happens only when the list yields no scene file. Once it names at least one, scene
    // files on disk that it leaves out are not checked.
    if (scenes.empty()) {
        // The error_code overloads keep an unreadable folder from throwing; the walk stops and
        // whatever was found so far is used.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".csb")
                scenes.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
    // Directory order is unspecified, so sorting keeps the order of the problems the same from run
    // to run.
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

// Adds only the endless-animation problem itself. Absent pictures, nodes and the like surface as
// `missing` events raised while the file loads and plays, and the subscriber in runContentCheck
// files them under `context`.
void checkSceneFiles(const ContentCheckOptions& o, ContentCheckReport& r, Problems& p,
                     std::string& context) {
    for (const std::string& file : sceneFiles(o.content)) {
        context = "scene file " + file;
        ++r.sceneFiles;
        engine::Ref<engine::Node> root = engine::loadSceneFile(engine::runtime().context(), file);
        engine::Ref<engine::Timeline> timeline =
            engine::loadTimeline(engine::runtime().context(), file);
        root->enter();
        timeline->runOn(root);
        timeline->stopAt(0);
        // Runs on across all animations of the file, so no frame number is handed to the timeline
        // twice.
        int64_t frame = 0;
        for (const std::string& name : timeline->animations()) {
            ++r.animations;
            timeline->play(name, false);
            // Bounded: an animation of N frames ends within N engine frames.
            for (int i = 0; i < 2'000'000 && timeline->playing(); ++i)
                timeline->advance(kFrameSeconds, frame++);
            if (timeline->playing()) p.add(context + ": animation \"" + name + "\" never ends");
        }
        root->exit();
    }
}

// A null or non-array argument gives an empty list and non-string items are skipped, so a manifest
// may leave out any section.
std::vector<std::string> strings(const json_t* array) {
    std::vector<std::string> out;
    size_t i;
    const json_t* v;
    json_array_foreach(array, i, v) if (json_is_string(v)) out.push_back(json_string_value(v));
    return out;
}

// A path of direct children ("bg/home"), looked up without reports.
engine::Node* nodeAt(engine::Node* root, const std::string& path) {
    // For "bg/home" this goes from the root to its child "bg", then to that child's "home", and
    // stops with null at the first absent step. Empty steps are skipped, so "bg//home" is the same
    // path and "" is the root itself.
    engine::Node* at = root;
    std::stringstream ss(path);
    std::string step;
    while (at && std::getline(ss, step, '/'))
        if (!step.empty()) at = at->findChild(step);
    return at;
}

void checkManifests(const ContentCheckOptions& o, ContentCheckReport& r, Problems& p,
                    std::string& context) {
    if (o.manifests.empty()) return;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(o.manifests, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    engine::Files& lookup = engine::runtime().files;
    for (const std::string& path : files) {
        json_error_t err;
        json_t* m = json_load_file(path.c_str(), 0, &err);
        std::string label = fs::path(path).filename().string();
        // A manifest that does not parse becomes one problem with its line, in the form
        // name.json:12: reason, and the remaining manifests are still checked.
        if (!m) {
            p.add(label + ":" + std::to_string(err.line) + ": " + err.text);
            continue;
        }
        if (const char* screen = json_string_value(json_object_get(m, "screen")))
            label += " (" + std::string(screen) + ")";
        // Loading the scenes and timelines below can raise `missing` events as well; this names
        // the manifest that asked for them.
        context = label;
        for (const std::string& f : strings(json_object_get(m, "files"))) {
            ++r.manifestNames;
            if (!lookup.exists(f)) p.add(label + ": file \"" + f + "\" not in the content");
        }
        for (const std::string& s : strings(json_object_get(m, "sounds"))) {
            ++r.manifestNames;
            if (!lookup.exists(s)) p.add(label + ": sound \"" + s + "\" not in the content");
        }
        const char* file;
        json_t* list;
        json_object_foreach(json_object_get(m, "nodes"), file, list) {
            engine::Ref<engine::Node> root =
                engine::loadSceneFile(engine::runtime().context(), file);
            for (const std::string& n : strings(list)) {
                ++r.manifestNames;
                if (!nodeAt(root, n)) p.add(label + ": node \"" + n + "\" not in " + file);
            }
        }
        json_object_foreach(json_object_get(m, "animations"), file, list) {
            engine::Ref<engine::Timeline> timeline =
                engine::loadTimeline(engine::runtime().context(), file);
            for (const std::string& a : strings(list)) {
                ++r.manifestNames;
                if (!timeline->hasAnimation(a))
                    p.add(label + ": animation \"" + a + "\" not in " + file);
            }
        }
        // Released last, because `file`, `list` and the strings read above are borrowed from this
        // document.
        json_decref(m);
    }
}

// The start screen a script names in its comments ("--start SCREEN"), or "".
std::string startScreenOf(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '#') continue;
        size_t at = line.find("--start ");
        if (at == std::string::npos) continue;
        // The 8 is the length of "--start ". From "# run with --start MAP first" the rest is "MAP
        // first", and the first word, "MAP", is returned. The first matching comment line decides.
        std::istringstream words(line.substr(at + 8));
        std::string screen;
        words >> screen;
        return screen;
    }
    return {};
}

// No trace subscriber is active by now, so missing content is found by reading each run's journal
// afterwards.
void checkScripts(const ContentCheckOptions& o, ContentCheckReport& r, Problems& p) {
    for (const std::string& script : o.scripts) {
        ++r.scripts;
        std::ifstream in(script);
        if (!in) {
            p.add("script " + script + ": cannot be read");
            continue;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        HostOptions host;
        host.resources = o.content;
        // Made absolute before the working folder changes below, so that the path still names the
        // script during the run.
        host.scriptFile = fs::absolute(script).string();
        host.startScreen = startScreenOf(ss.str());
        // Scripts write screenshots relative to the working folder: give them a scratch one.
        char tmpl[] = "/tmp/mp_contentcheck_XXXXXX";
        // mkdtemp writes the final name into tmpl, which is why that is a writable array. On
        // failure it returns null and the script runs in the current folder.
        const char* scratch = mkdtemp(tmpl);
        std::string previous = fs::current_path().string();
        if (scratch) {
            fs::create_directories(std::string(scratch) + "/shots");
            if (chdir(scratch) != 0) scratch = nullptr;
        }
        RunResult run = runScript(ss.str(), host);
        // The return comes before the deletion, and before the next script, whose relative path is
        // opened from the starting folder.
        if (scratch) {
            if (chdir(previous.c_str()) != 0) p.add("cannot return to " + previous);
            std::error_code ec;
            fs::remove_all(scratch, ec);
        }
        std::string context = "script " + script;
        if (run.status != 0)
            p.add(context + ": ended with status " + std::to_string(run.status) + " " + run.error);
        for (const std::string& line : run.journal) {
            // A journal line that is not JSON, or has no "ev", gives null here and is passed over.
            json_t* e = json_loads(line.c_str(), 0, nullptr);
            const char* ev = json_string_value(json_object_get(e, "ev"));
            if (ev && std::string(ev) == "missing") {
                auto s = [&](const char* k) {
                    return orEmpty(json_string_value(json_object_get(e, k)));
                };
                p.add(missingText(s("kind"), s("name"), s("in"), context));
            }
            json_decref(e);
        }
    }
}

}  // namespace

ContentCheckReport runContentCheck(const ContentCheckOptions& options) {
    ContentCheckReport report;
    Problems problems(report);
    std::string context;
    engine::setLogEcho(false);
    engine::createRuntime();
    engine::runtime().files.setResourceRoot(options.content);
    for (const char* folder : kSearchFolders) engine::runtime().files.addSearchFolder(folder);
    // Captures `context` by reference, so each event is labelled with the value current when it
    // fires, not the empty string of this moment.
    engine::trace::subscribe([&](const engine::trace::Event& e) {
        if (e.ev == "missing")
            problems.add(missingText(field(e, "kind"), field(e, "name"), field(e, "in"), context));
    });
    checkSceneFiles(options, report, problems, context);
    checkManifests(options, report, problems, context);
    // Unsubscribed before the cache and runtime go, so events raised during teardown are not
    // counted as problems. The callback also refers to locals of this function and must not
    // outlive them.
    engine::trace::unsubscribe();
    engine::clearSceneFileCache(engine::runtime().context());
    engine::runtime().teardown();
    engine::destroyRuntime();
    checkScripts(options, report, problems);
    engine::setLogEcho(true);
    return report;
}

#ifndef MP_CONTENT_CHECK_NO_MAIN
int main(int argc, char** argv) {
    ContentCheckOptions options;
    options.content = MP_DEFAULT_RESOURCES;
    // The manifests sit in the source tree next to this tool's folder.
    options.manifests =
        (fs::path(__FILE__).parent_path().parent_path() / "resources" / "manifest").string();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, fails the i + 1 test and falls through to the
        // usage message with status 2. A repeated option overrides the earlier one, and a lone "-"
        // counts as a script name.
        if ((a == "--content" || a == "--manifests") && i + 1 < argc) {
            (a == "--content" ? options.content : options.manifests) = argv[++i];
        } else if (a == "--help" || (a.size() > 1 && a[0] == '-')) {
            fprintf(stderr, "usage: %s [--content DIR] [--manifests DIR] [SCRIPT ...]\n", argv[0]);
            return 2;
        } else {
            options.scripts.push_back(a);
        }
    }
    ContentCheckReport r = runContentCheck(options);
    for (const std::string& problem : r.problems) printf("%s\n", problem.c_str());
    printf(
        "content check: %d scene files, %d animations, %d manifest names, %d scripts: %zu "
        "problem(s)\n",
        r.sceneFiles, r.animations, r.manifestNames, r.scripts, r.problems.size());
    return r.ok() ? 0 : 1;
}
#endif
