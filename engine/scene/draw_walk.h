// The drawing walk: visits what is shown, in tree order, and hands each
// node's quads and commands to the renderer with the node's world transform,
// displayed opacity and global z.
#pragma once

#include "engine/base/geometry.h"

namespace engine {

class Node;
class Renderer;
class Stage;
class View;

// One frame: the scene(s) `stage` shows, then its fade overlay above all.
void drawStage(Renderer& renderer, const Stage& stage, const View& view);
// `node` and its subtree, under a parent whose world transform is
// `parentWorld`, into the renderer's open pass (with none open: nowhere).
void drawSubtree(Renderer& renderer, Node* node, const Affine& parentWorld);

}  // namespace engine
