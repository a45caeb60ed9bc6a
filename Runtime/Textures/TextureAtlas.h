#pragma once

// Texture atlas packing: a binary tree of free rectangles, items placed largest area first, the
// atlas grown in powers of two and, at the maximum size, every item shrunk to three quarters
// until the layout fits. Texture2D::PackTextures is the entry point.

#include "Runtime/Core/Math/Rect.h"

#include <memory>

class Texture2D;

// One free or used rectangle of the atlas, in atlas pixels; a node with children is split.
struct PackingNode
{
    std::unique_ptr<PackingNode> child0;
    std::unique_ptr<PackingNode> child1;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool used = false;

    PackingNode() = default;
    PackingNode(float inX, float inY, float w, float h) : x(inX), y(inY), width(w), height(h) {}
    ~PackingNode();

    // The leaf that receives a w x h item with the padding, or null. alignTo4 puts the split
    // lines of the free rest on multiples of 4 (block formats).
    PackingNode* Insert(float w, float h, float padding, bool alignTo4);
};

// Packs distinct textures into the atlas (re-initialised at the size and format chosen) and
// writes one normalised rectangle per texture; false, with the atlas untouched, when no layout
// fits. extraInitFlags are added to the atlas's creation flags.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumAtlasSize, int uniqueCount, Texture2D* const* uniqueTextures,
                           Rectf* outRects, int padding, int extraInitFlags);
