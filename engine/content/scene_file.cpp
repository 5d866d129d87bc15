#include "engine/content/scene_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/content/scene_parser.h"
#include "engine/runtime.h"
#include "engine/scene/editor_button.h"
#include "engine/scene/particle_emitter.h"
#include "engine/scene/sprite.h"
#include "engine/services/files.h"

namespace engine {
namespace {

// A whole load (a file and the files nested in it) makes at most this many
// nodes, so files that nest each other many times over cannot exhaust memory.
constexpr size_t kMaxNodesPerLoad = 100000;

const char* const kLogNotFound = "scene file not found: %s";
const char* const kLogTooLarge = "scene file %s refused: larger than 64 MB";
const char* const kLogUnreadable = "scene file %s cannot be read";
const char* const kLogBroken = "scene file %s refused: %s";
const char* const kLogCycle = "scene file %s: nested file %s refers back to itself, not loaded";
const char* const kLogUnknownType = "scene file %s: node %s has unknown type \"%s\"";
const char* const kLogTooDeep = "scene file %s: nested files deeper than %d nodes, cut off";
const char* const kLogTooMany = "scene file %s: more than %zu nodes, the rest is not loaded";

// Parsed files by full path, reused until the cache is cleared (teardown).
std::unordered_map<std::string, std::shared_ptr<const SceneDoc>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<const SceneDoc>> files;
    return files;
}
Runtime* hookedRuntime = nullptr;  // the runtime whose teardown clears the cache

void rememberForTeardown() {
    if (!hasRuntime() || hookedRuntime == &runtime()) return;
    hookedRuntime = &runtime();
    runtime().addTeardownHook([] { clearSceneFileCache(); });
}

// The parsed file, or null after reporting why it cannot be used. `in` is the
// file the name was asked in ("" for a load by the game).
std::shared_ptr<const SceneDoc> document(const std::string& name, const std::string& in,
                                         std::string* fullPath) {
    std::string path = hasRuntime() ? runtime().files.fullPath(name) : std::string();
    *fullPath = path;
    if (path.empty()) {
        logLine(kLogNotFound, name.c_str());
        trace::missing("file", name, in);
        return nullptr;
    }
    auto hit = cache().find(path);
    if (hit != cache().end()) return hit->second;

    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && size_t(st.st_size) > kMaxSceneFileBytes) {
        logLine(kLogTooLarge, name.c_str());
        trace::missing("file", name, in);
        return nullptr;
    }
    std::optional<std::string> text = readFile(path, kMaxSceneFileBytes);
    if (!text) {
        logLine(kLogUnreadable, name.c_str());
        trace::missing("file", name, in);
        return nullptr;
    }
    std::string error;
    std::shared_ptr<const SceneDoc> doc = parseSceneText(*text, name, &error);
    if (!doc) {
        logLine(kLogBroken, name.c_str(), error.c_str());
        trace::missing("file", name, in);
        return nullptr;
    }
    cache()[path] = doc;
    rememberForTeardown();
    return doc;
}

struct Build {
    std::string file;                // the file whose nodes are being built
    std::vector<std::string> chain;  // full paths of the files being expanded
    size_t nodes = 0;
    bool cutOff = false;
};

Ref<Node> buildNode(const SceneNodeDesc& d, Build& b, int depth);

void applyFields(Node* n, const SceneNodeDesc& d) {
    using F = SceneNodeDesc;
    if (d.has(F::kName)) n->setName(d.name);
    if (d.has(F::kSize)) n->setSize(d.size);
    if (d.has(F::kAnchor)) n->setAnchor(d.anchor);
    if (d.has(F::kPosition)) n->setPosition(d.position);
    if (d.has(F::kScale)) n->setScale(d.scaleX, d.scaleY);
    if (d.has(F::kRotation)) n->setRotation(d.rotation);
    if (d.has(F::kSkew)) n->setSkew(d.skewX, d.skewY);
    if (d.has(F::kOpacity)) n->setOpacity(d.opacity);
    if (d.has(F::kColor)) n->setColor(d.color);
    if (d.has(F::kVisible)) n->setVisible(d.visible);
}

// The root of a nested scene file, or an empty node when it cannot be used.
Ref<Node> buildNested(const SceneNodeDesc& d, Build& b, int depth) {
    std::string path = hasRuntime() ? runtime().files.fullPath(d.file) : std::string();
    if (!path.empty() && std::find(b.chain.begin(), b.chain.end(), path) != b.chain.end()) {
        logLine(kLogCycle, b.file.c_str(), d.file.c_str());
        trace::missing("file", d.file, b.file);
        return Node::create();
    }
    std::shared_ptr<const SceneDoc> doc = document(d.file, b.file, &path);
    if (!doc) return Node::create();
    std::string outer = b.file;
    b.file = d.file;
    b.chain.push_back(path);
    Ref<Node> root = buildNode(doc->root, b, depth);
    b.chain.pop_back();
    b.file = outer;
    root->setSourceFile(d.file);
    return root;
}

Ref<Node> makeNode(const SceneNodeDesc& d, Build& b, int depth) {
    using T = SceneNodeDesc::Type;
    switch (d.type) {
        case T::Node:
            return Node::create();
        case T::Sprite:
            return d.picture.empty() ? Sprite::create() : Sprite::create(d.picture);
        case T::Button:
            return EditorButton::create(d.picture);
        case T::Particles:
            return ParticleEmitter::create(d.file);
        case T::File:
            return buildNested(d, b, depth);
        case T::Unknown:
            break;
    }
    logLine(kLogUnknownType, b.file.c_str(), d.name.c_str(), d.typeName.c_str());
    trace::missing("node", d.name, b.file);
    return Node::create();
}

Ref<Node> buildNode(const SceneNodeDesc& d, Build& b, int depth) {
    ++b.nodes;
    if (depth > kMaxNodeDepth) {
        if (!b.cutOff) logLine(kLogTooDeep, b.file.c_str(), kMaxNodeDepth);
        b.cutOff = true;
        Ref<Node> empty = Node::create();
        empty->setName(d.name);
        return empty;
    }
    Ref<Node> n = makeNode(d, b, depth);
    applyFields(n, d);
    for (const SceneNodeDesc& c : d.children) {
        if (b.nodes >= kMaxNodesPerLoad) {
            if (!b.cutOff) logLine(kLogTooMany, b.file.c_str(), kMaxNodesPerLoad);
            b.cutOff = true;
            break;
        }
        Ref<Node> child = buildNode(c, b, depth + 1);
        n->addChild(child, c.has(SceneNodeDesc::kZ) ? c.z : child->z());
    }
    return n;
}

}  // namespace

Ref<Node> loadSceneFile(const std::string& file) {
    std::string path;
    std::shared_ptr<const SceneDoc> doc = document(file, "", &path);
    if (!doc) {
        Ref<Node> empty = Node::create();
        empty->setSourceFile(file);
        return empty;
    }
    Build b;
    b.file = file;
    b.chain.push_back(path);
    Ref<Node> root = buildNode(doc->root, b, 1);
    if (doc->root.has(SceneNodeDesc::kZ)) root->setZ(doc->root.z);
    root->setSourceFile(file);
    return root;
}

Ref<Timeline> loadTimeline(const std::string& file) {
    std::string path;
    std::shared_ptr<const SceneDoc> doc = document(file, "", &path);
    if (!doc) return Timeline::empty(file);
    return make<Timeline>(doc->timeline, file);
}

LoadedScene sceneFromText(const std::string& text, const std::string& name) {
    std::string error;
    std::shared_ptr<const SceneDoc> doc = parseSceneText(text, name, &error);
    LoadedScene out;
    if (!doc) {
        logLine(kLogBroken, name.c_str(), error.c_str());
        trace::missing("file", name, "");
        out.root = Node::create();
        out.root->setSourceFile(name);
        out.timeline = Timeline::empty(name);
        return out;
    }
    Build b;
    b.file = name;
    out.root = buildNode(doc->root, b, 1);
    if (doc->root.has(SceneNodeDesc::kZ)) out.root->setZ(doc->root.z);
    out.root->setSourceFile(name);
    out.timeline = make<Timeline>(doc->timeline, name);
    return out;
}

void clearSceneFileCache() {
    cache().clear();
    hookedRuntime = nullptr;
}

}  // namespace engine
