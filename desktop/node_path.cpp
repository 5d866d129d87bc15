/*
 * Finds a scene node from a slash-separated path. The path is cut into names, a breadth-first
 * queue looks for the first name, and at each match follow() tries to walk the other names down
 * from there. The returned pointer is borrowed from the tree.
 */
#include "desktop/node_path.h"

#include <deque>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace {

// The views point into PATH, so its text must outlive them. Empty pieces are kept: "a/" gives "a"
// and "".
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> names;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        names.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return names;
}

// Follows names[1...] from `start` through direct children.
engine::Node* follow(engine::Node* start, const std::vector<std::string_view>& names) {
    engine::Node* node = start;
    for (size_t i = 1; i < names.size() && node; ++i) {
        engine::Node* next = nullptr;
        for (const auto& child : node->children())
            if (!child->isPlaceholder() && child->name() == names[i]) {
                next = child.get();
                break;
            }
        node = next;
    }
    return node;
}

}  // namespace

engine::Node* findNodeByPath(engine::Node* root, std::string_view path) {
    if (!root || path.empty()) return nullptr;
    std::vector<std::string_view> names = splitPath(path);
    // Rejects leading, trailing and doubled slashes.
    for (std::string_view name : names)
        if (name.empty()) return nullptr;
    std::deque<engine::Node*> queue;
    for (const auto& child : root->children()) queue.push_back(child.get());
    while (!queue.empty()) {
        engine::Node* node = queue.front();
        queue.pop_front();
        // Skipping here also leaves out everything below a placeholder.
        if (node->isPlaceholder()) continue;
        if (node->name() == names[0])
            if (engine::Node* found = follow(node, names)) return found;
        for (const auto& child : node->children()) queue.push_back(child.get());
    }
    return nullptr;
}
