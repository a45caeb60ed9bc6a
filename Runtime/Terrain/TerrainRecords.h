#pragma once

// The plain records a terrain data stores: splat layers, detail patches and prototypes, tree
// instances and prototypes, each with its field walk in stored order. New records take the
// defaults a new layer, prototype or instance has. The vector and float-colour fields carry the
// vector meta flag (0x200000) in the type tree; the 32-bit colours are "ColorRGBA" version 2 with
// one "rgba" word.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/ColorRGBA32Transfer.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>
#include <vector>

namespace TerrainTransfer
{
const uint32_t kVectorMetaFlag = 0x200000;

// A 32-bit colour as the terrain stores it: the engine's one-word form, type-tree version 2.
template<class TransferFunction>
void Color32(TransferFunction& transfer, ColorRGBA32& color, const char* name)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, "ColorRGBA", &color, 0);
        transfer.SetVersion(2);
        TransferColorRGBA32TypeTree(transfer);
        transfer.EndField();
    }
    else if constexpr (!TransferFunction::kIsRemapping)
        TransferColorRGBA32(transfer, color, name, 0);
}
} // namespace TerrainTransfer

// One texture layer of the splat database.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15, 15);
    Vector2f tileOffset = Vector2f(0, 0);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize", TerrainTransfer::kVectorMetaFlag);
        transfer.Transfer(tileOffset, "tileOffset", TerrainTransfer::kVectorMetaFlag);
    }
};

// One patch of the detail grid: the prototype index of each layer present and, per present
// layer (in that order), S x S counts at layer x S x S + y x S + x. The dirty flag is run-time only.
struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    bool dirty = false;
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

// One detail layer: a mesh prototype or a grass texture with its size, noise and colours.
struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1;
    float maxWidth = 2;
    float minHeight = 1;
    float maxHeight = 2;
    float noiseSpread = 10;
    float bendFactor = 1;
    ColorRGBA healthyColor = ColorRGBA(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1);
    ColorRGBA dryColor = ColorRGBA(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1);
    float lightmapFactor = 1;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    // Run-time geometry (never stored), built by DetailDatabase::RefreshPrototypes: the grass
    // quad or the prototype mesh in its own space, uvs in atlas space once the atlas is packed.
    // Usable when vertices is not empty.
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor", TerrainTransfer::kVectorMetaFlag);
        transfer.Transfer(dryColor, "dryColor", TerrainTransfer::kVectorMetaFlag);
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    }
};

// Where one tree stands: position relative to the terrain size, scales, colours, the prototype
// index; the last word is the tree renderer's squared camera distance (run-time only).
struct TreeInstance
{
    Vector3f position = Vector3f(0, 0, 0);
    float widthScale = 0;
    float heightScale = 0;
    ColorRGBA32 color = ColorRGBA32{0, 0, 0, 0};
    ColorRGBA32 lightmapColor = ColorRGBA32{0, 0, 0, 0};
    int32_t index = 0;
    float temporaryDistance = 0;

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", TerrainTransfer::kVectorMetaFlag);
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        TerrainTransfer::Color32(transfer, color, "color");
        TerrainTransfer::Color32(transfer, lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

// A prefab a tree may look like.
struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

template<>
struct MayHoldReferences<DetailPatch> : std::false_type
{
};
template<>
struct MayHoldReferences<TreeInstance> : std::false_type
{
};
