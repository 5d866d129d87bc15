/*
 * Turns scene descriptions into live node trees and timelines. A load resolves a name to a full
 * path, takes the parsed document from the context's cache or reads and parses it, then walks the
 * description recursively: make a node, apply the fields the file gives, build and attach its
 * children. One Build travels through that recursion, nested files included, and carries the node
 * count, the open files and the name used in reports. A file that cannot be used is logged and
 * traced, and an empty node or timeline takes its place.
 */
#include "engine/content/scene_file.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/content/scene_parser.h"
#include "engine/context.h"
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

// The parsed file at `path` (where `name` was found; empty when it was not),
// or null after reporting why it cannot be used. `in` is the file the name was
// asked in ("" for a load by the game).
std::shared_ptr<const SceneDoc> documentAt(Context& ctx, const std::string& path,
                                           const std::string& name, const std::string& in) {
    if (path.empty()) {
        logLine(kLogNotFound, name.c_str());
        trace::missing("file", name, in);
        return nullptr;
    }
    auto& cache = ctx.sceneFiles().files;
    auto hit = cache.find(path);
    // A hit skips the disk, so an edited file is seen only after clearSceneFileCache. Failures are
    // not stored: each later load tries the file again and reports it again.
    if (hit != cache.end()) return hit->second;

    // An empty result does not say why the read failed, so errno decides between the two messages.
    // Without the reset, an EFBIG left by an earlier call could pass for this one's.
    errno = 0;
    std::optional<std::string> text = ctx.files.read(path, kMaxSceneFileBytes);
    if (!text) {
        logLine(errno == EFBIG ? kLogTooLarge : kLogUnreadable, name.c_str());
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
    cache[path] = doc;
    return doc;
}

// The same, looking `name` up first; its full path goes to `fullPath`.
std::shared_ptr<const SceneDoc> document(Context& ctx, const std::string& name,
                                         const std::string& in, std::string* fullPath) {
    *fullPath = ctx.files.fullPath(name);
    return documentAt(ctx, *fullPath, name, in);
}

// State of one whole load. Nested files share it, so the node limit covers them all together.
struct Build {
    explicit Build(Context& c) : ctx(c) {}
    Context& ctx;
    std::string file;                // the file whose nodes are being built
    std::vector<std::string> chain;  // full paths of the files being expanded
    size_t nodes = 0;
    // Set by whichever limit is hit first; both messages test it, so a load logs at most one of
    // them.
    bool cutOff = false;
};

// Declared early because the calls form a ring: buildNode, makeNode, buildNested, buildNode.
Ref<Node> buildNode(const SceneNodeDesc& d, Build& b, int depth);

// Fields the file leaves out keep what the node already has. z is not set here, since buildNode
// passes it to addChild.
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
    std::string path = b.ctx.files.fullPath(d.file);
    // The chain holds just the files now open, so a file may be nested twice side by side. If a
    // nests b and b nests a, the chain is [a, b] when a comes up again, and an empty node ends the
    // loop. An empty path goes on to documentAt, which reports it.
    if (!path.empty() && std::find(b.chain.begin(), b.chain.end(), path) != b.chain.end()) {
        logLine(kLogCycle, b.file.c_str(), d.file.c_str());
        trace::missing("file", d.file, b.file);
        return Node::create(b.ctx);
    }
    std::shared_ptr<const SceneDoc> doc = documentAt(b.ctx, path, d.file, b.file);
    if (!doc) return Node::create(b.ctx);
    std::string outer = b.file;
    // Reports from inside the nested file must name that file; the outer name is put back once its
    // tree is built.
    b.file = d.file;
    b.chain.push_back(path);
    // The nested root stands in for the entry that refers to it, so depth stays the same. For
    // files whose roots refer to each other, the chain check is therefore what stops the
    // recursion.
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
            return Node::create(b.ctx);
        case T::Sprite:
            return d.picture.empty() ? Sprite::create(b.ctx) : Sprite::create(b.ctx, d.picture);
        case T::Button:
            return EditorButton::create(b.ctx, d.picture);
        case T::Particles:
            return ParticleEmitter::create(b.ctx, d.file);
        case T::File:
            return buildNested(d, b, depth);
        case T::Unknown:
            break;
    }
    // An unknown type still gives a plain node, so the entry's fields and children are kept.
    logLine(kLogUnknownType, b.file.c_str(), d.name.c_str(), d.typeName.c_str());
    trace::missing("node", d.name, b.file);
    return Node::create(b.ctx);
}

Ref<Node> buildNode(const SceneNodeDesc& d, Build& b, int depth) {
    ++b.nodes;
    // The parser limits depth per file, but nesting adds up: a file 100 levels deep nested at
    // depth 200 would reach 299. The node at depth 257 keeps its name but gets no other fields and
    // no children.
    if (depth > kMaxNodeDepth) {
        if (!b.cutOff) logLine(kLogTooDeep, b.file.c_str(), kMaxNodeDepth);
        b.cutOff = true;
        Ref<Node> empty = Node::create(b.ctx);
        empty->setName(d.name);
        return empty;
    }
    Ref<Node> n = makeNode(d, b, depth);
    // Runs after makeNode so that fields on a file entry override those the nested root got from
    // its own file.
    applyFields(n, d);
    for (const SceneNodeDesc& c : d.children) {
        // Tested before each child, and each enclosing loop stops the same way as the recursion
        // unwinds. A file entry counts once for itself and once for the nested root, so the total
        // can pass the limit slightly.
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

Ref<Node> loadSceneFile(Context& ctx, const std::string& file) {
    std::string path;
    std::shared_ptr<const SceneDoc> doc = document(ctx, file, "", &path);
    if (!doc) {
        Ref<Node> empty = Node::create(ctx);
        empty->setSourceFile(file);
        return empty;
    }
    Build b(ctx);
    b.file = file;
    // With the file's own path in the chain, a nested file that refers back to it is caught at
    // once.
    b.chain.push_back(path);
    Ref<Node> root = buildNode(doc->root, b, 1);
    // The top node has no addChild call here to take its z, so it is set directly.
    if (doc->root.has(SceneNodeDesc::kZ)) root->setZ(doc->root.z);
    root->setSourceFile(file);
    return root;
}

// Uses the same cached document as loadSceneFile, so loading both from one file parses it once.
// Each call makes a new Timeline from the document's shared data.
Ref<Timeline> loadTimeline(Context& ctx, const std::string& file) {
    std::string path;
    std::shared_ptr<const SceneDoc> doc = document(ctx, file, "", &path);
    if (!doc) return Timeline::empty(ctx, file);
    return make<Timeline>(ctx, doc->timeline, file);
}

LoadedScene sceneFromText(Context& ctx, const std::string& text, const std::string& name) {
    std::string error;
    std::shared_ptr<const SceneDoc> doc = parseSceneText(text, name, &error);
    LoadedScene out;
    if (!doc) {
        logLine(kLogBroken, name.c_str(), error.c_str());
        trace::missing("file", name, "");
        out.root = Node::create(ctx);
        out.root->setSourceFile(name);
        out.timeline = Timeline::empty(ctx, name);
        return out;
    }
    // The chain starts empty because the text has no path. Nested files add themselves, so loops
    // among them are still caught.
    Build b(ctx);
    b.file = name;
    out.root = buildNode(doc->root, b, 1);
    if (doc->root.has(SceneNodeDesc::kZ)) out.root->setZ(doc->root.z);
    out.root->setSourceFile(name);
    out.timeline = make<Timeline>(ctx, doc->timeline, name);
    return out;
}

// Whoever still holds a document's shared pointer keeps that document; later loads read from disk
// again.
void clearSceneFileCache(Context& ctx) {
    ctx.sceneFiles().files.clear();
}

}  // namespace engine
