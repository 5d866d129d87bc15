// The node-tree dump of the `dump` script command: one JSON object per node
// with name, type, visible, opacity, pos, scale, rotation, anchor, z, box (in
// design space), texture and children.
#pragma once

#include <string>

namespace engine {
class Node;
}

std::string dumpNodeTree(engine::Node* root);
// Writes the dump of `root` to `path`; false when the file can't be written.
bool writeNodeTreeDump(const std::string& path, engine::Node* root);
