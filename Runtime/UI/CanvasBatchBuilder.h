#pragma once

// The batch builder of canvas UI: a canvas's elements merged into one mesh named "BatchedMesh"
// with one submesh per batch of consecutive elements that share material and texture, after
// layering (an element goes one layer above the highest earlier element it overlaps) and a sort
// by layer, material and texture. Main thread only.

#include "Runtime/UI/UIRenderer.h"

#include <string>
#include <vector>

class Mesh;
struct MaterialPropertyBlock;

// The most vertices one batched mesh holds: its indices are 16 bits.
enum { kCanvasMaxBatchedVertices = 65536 };

struct CanvasBatchedMesh
{
    std::vector<int> materials;                      // per batch: the first element's material
    std::vector<MaterialPropertyBlock*> propertyBlocks;  // per batch: "_MainTex", or null
    Mesh* mesh = nullptr;
    float alpha = 0.0f;                              // the accumulated alpha of the last build
    std::vector<uint8_t> nested;                     // per batch: 1 for a nested-canvas placeholder
    int droppedQuads = 0;                            // quads the last build left out (vertex limit)

    size_t GetBatchCount() const { return nested.size(); }
};

// Layer of every element (quadratic in the count); exposed for tests.
void ComputeCanvasElementLayers(const CanvasElement* elements, int count, int* layers);
// True when two canvas rectangles overlap (touching edges count; NaN never separates).
bool CanvasRectsOverlap(const float* a, const float* b);
// 1 + the byte of round(alpha * 255); an alpha that is not a number counts as 0.
int CanvasAlphaFactor(float alpha);

// Rebuilds out from the elements. name is the canvas's, for the warning when elements beyond
// kCanvasMaxBatchedVertices vertices are left out.
void BuildBatchedMesh(const CanvasElement* elements, int count, float alpha, bool normals, bool positionUVs,
                      CanvasBatchedMesh& out, const char* name = "");
// The mesh destroyed, the blocks freed, the arrays emptied.
void ReleaseBatchedMesh(CanvasBatchedMesh& mesh);
