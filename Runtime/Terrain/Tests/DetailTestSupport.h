#pragma once

// The detail tests: terrain data with a detail grid, grass and mesh prototypes, the detail
// shaders registered by name, cameras, a time manager; everything made here is destroyed after
// the test.

#include "Runtime/Terrain/Tests/SplatTestSupport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A colour as one comparable word.
inline uint32_t PackedColor(const ColorRGBA32& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

class Camera;
class Mesh;
class TimeManager;

class DetailTest : public SplatTest
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // A terrain data of 33^2 samples over the size (heights from f, normalized, when given) with a
    // detail grid of P x P patches of S x S cells.
    TerrainData* MakeDetailTerrain(int P, int S, const Vector3f& size = Vector3f(256, 40, 256),
                                   const std::function<float(int, int)>& f = nullptr);
    // A grass prototype of the texture in the render mode.
    static DetailPrototype Grass(Texture2D* texture, int mode = 2);
    // A game object with a mesh renderer of materialCount materials (of the texture on Diffuse) and
    // a mesh filter of the mesh; null mesh: no filter.
    GameObject* MakeMeshPrototypeObject(Mesh* mesh, int materialCount, Texture2D* texture = nullptr);
    // A mesh of the positions with uv (x, y) per vertex and the triangles; colours and normals
    // only when given.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles,
                   const std::vector<ColorRGBA32>& colors = {}, const std::vector<Vector3f>& normals = {},
                   bool uvs = true);
    // Every cell of the layer set to count.
    static void FillLayer(TerrainData& data, int layer, int count);
    // The three detail shaders (and Diffuse) by name.
    void AddDetailShaders();
    Camera* MakeCamera(const char* name, const Vector3f& position, const Vector3f& lookAt);
    std::string ReadSource(const char* relative) const;

    TimeManager* time = nullptr;
    Shader* diffuse = nullptr;
};
