// Script node paths: names separated by '/'. The first name is searched
// breadth-first below the root (shallowest match first, then child order);
// each further name must be a direct child of the previous node. When a later
// name fails, the next breadth-first match of the first name is tried.
#pragma once

#include <string_view>

namespace engine {
class Node;
}

// The node `path` names below `root`, or null.
engine::Node* findNodeByPath(engine::Node* root, std::string_view path);
