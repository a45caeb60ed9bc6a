#pragma once

// A mesh's blend shapes: per-vertex deltas in frames, frames grouped into named channels, and the
// weight at which each frame is fully applied.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

struct BlendShapeVertex
{
    Vector3f vertex;  // position delta
    Vector3f normal;  // normal delta
    Vector3f tangent; // tangent delta (w is never changed)
    uint32_t index;   // the mesh vertex the deltas apply to
};

struct MeshBlendShape
{
    uint32_t firstVertex;
    uint32_t vertexCount;
    bool hasNormals;
    bool hasTangents;
};

struct MeshBlendShapeChannel
{
    std::string name;
    uint32_t nameHash;
    int32_t frameIndex;
    int32_t frameCount;
};

struct BlendShapeData
{
    BlendShapeData() : vertices(kMemGeometry), shapes(kMemGeometry), fullWeights(kMemGeometry) {}

    DynamicArray<BlendShapeVertex> vertices;
    DynamicArray<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    DynamicArray<float> fullWeights;

    size_t GetChannelCount() const { return channels.size(); }
    // The first channel whose nameHash equals hash, -1 when none.
    int GetChannelIndexByNameHash(uint32_t hash) const
    {
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].nameHash == hash)
                return (int)i;
        return -1;
    }
    void Clear()
    {
        vertices.ClearAndFree();
        shapes.ClearAndFree();
        channels.clear();
        fullWeights.ClearAndFree();
    }
};
