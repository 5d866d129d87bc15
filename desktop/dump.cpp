/*
 * Turns a live scene tree into indented JSON text and can save that text to a file. A recursive
 * walk builds one jansson object per node and hands each new value over to its parent, so
 * releasing the root object frees the whole tree.
 */
#include "desktop/dump.h"

#include <jansson.h>

#include <cstdlib>

#include "engine/scene/node.h"
#include "engine/services/files.h"

namespace {

// Deep trees are cut off rather than overflowing the stack.
constexpr int kMaxDepth = 200;

// Node and picture names are plain text; anything that is not UTF-8 shows as "?".
json_t* text(const std::string& s) {
    json_t* j = json_stringn(s.data(), s.size());
    return j ? j : json_string("?");
}

json_t* pair(double a, double b) {
    // A NaN or infinite number makes the pack return null, and json_object_set_new then leaves
    // that key out of the node's object.
    return json_pack("[ff]", a, b);
}

json_t* describe(engine::Node* node, int depth) {
    json_t* o = json_object();
    json_object_set_new(o, "name", text(node->name()));
    json_object_set_new(o, "type", json_string(node->typeName()));
    json_object_set_new(o, "visible", json_boolean(node->visible()));
    json_object_set_new(o, "opacity", json_integer(node->opacity()));
    json_object_set_new(o, "pos", pair(node->position().x, node->position().y));
    json_object_set_new(o, "scale", pair(node->scaleX(), node->scaleY()));
    json_object_set_new(o, "rotation", json_real(node->rotation()));
    json_object_set_new(o, "anchor", pair(node->anchor().x, node->anchor().y));
    json_object_set_new(o, "z", json_integer(node->z()));
    engine::Rect box = node->worldBox();
    json_object_set_new(o, "box",
                        json_pack("[ffff]", double(box.origin.x), double(box.origin.y),
                                  double(box.size.width), double(box.size.height)));
    std::string texture = node->textureFile();
    json_object_set_new(o, "texture", texture.empty() ? json_null() : text(texture));
    json_t* children = json_array();
    // The root has depth 0, so a node at depth 200 is still listed, but with an empty children
    // array even when it has children.
    if (depth < kMaxDepth)
        for (const auto& child : node->children())
            json_array_append_new(children, describe(child.get(), depth + 1));
    json_object_set_new(o, "children", children);
    return o;
}

}  // namespace

std::string dumpNodeTree(engine::Node* root) {
    if (!root) return "null\n";
    json_t* tree = describe(root, 0);
    // Seven significant digits hide the noise of floats widened to double: 0.1f prints as 0.1.
    char* text = json_dumps(tree, JSON_INDENT(1) | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(7));
    json_decref(tree);
    std::string out = text ? text : "null";
    std::free(text);
    return out + "\n";
}

bool writeNodeTreeDump(const std::string& path, engine::Node* root) {
    return engine::writeFileAtomic(path, dumpNodeTree(root));
}
