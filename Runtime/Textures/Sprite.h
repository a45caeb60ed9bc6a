#pragma once

// Class 213: a 2D image asset, a rectangle of a Texture2D with a pivot, a nine-slice border and a
// pixels-to-units scale, plus the small mesh that draws it: the rectangle's quad or a tight mesh
// along the texture's opaque pixels. Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/ObjectUsers.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>
#include <vector>

// A vertex of a sprite mesh: the position is stored, the texture coordinate computed from it.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(SpriteVertex, "SpriteVertex")

template<class TransferFunction>
inline void TransferStructFields(SpriteVertex& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.pos, "pos");
}

// The mesh of a sprite and what its texture coordinates come from.
struct SpriteRenderData
{
    // Bits of settingsRaw.
    enum
    {
        kPacked = 1 << 0,
        kPackingModeRectangle = 1 << 1, // clear: tight packing
        kPackingRotationShift = 2,      // bits 2-5
        kPackingRotationMask = 0xF << 2,
        kTightMesh = 1 << 6,
        kUVsFromPositions = 1 << 7,
    };

    PPtr<Texture2D> texture;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect = Rectf(0, 0, 0, 0);
    Vector2f textureRectOffset = Vector2f(0, 0);
    uint32_t settingsRaw = 0;
    Vector4f uvTransform = Vector4f(1, 0, 1, 0); // texture pixel = scale x position + offset per axis
    bool uvDirty = true;                         // not stored

    // Computes the texture coordinates when they are stale and the texture resolves; a texture
    // that does not resolve leaves them stale for a later call.
    void UpdateUVs();
};

template<>
struct SerializeTraits<SpriteRenderData>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "SpriteRenderData"; }
};

template<class TransferFunction>
inline void TransferStructFields(SpriteRenderData& data, TransferFunction& transfer)
{
    transfer.Transfer(data.texture, "texture");
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.indices, "indices");
    transfer.Align();
    transfer.Transfer(data.textureRect, "textureRect");
    transfer.Transfer(data.textureRectOffset, "textureRectOffset");
    transfer.Transfer(data.settingsRaw, "settingsRaw");
    transfer.Transfer(data.uvTransform, "uvTransform");
}

class Sprite : public NamedObject
{
    VOREL_OBJECT_CLASS(Sprite, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Rectangles below this side never get a tight mesh.
    static constexpr float kMinTightMeshSide = 32.0f;

    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    void AfterLoad(AwakeFromLoadMode mode) override;

    // Fills the sprite from a rectangle of the texture (in pixels) and a pivot in 0..1 of it. The
    // tight mesh is made only when asked for, the rectangle is at least 32 x 32 and the texture
    // has pixels in main memory; otherwise, and whenever the outline gives no usable mesh, the quad.
    void Create(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                bool tightMesh, const Vector4f& border);

    // Local-space bounds, moved by (x, y); z from -0.1 to 0.1.
    AABB GetBounds(float x = 0.0f, float y = 0.0f) const;
    // Outline paths in world units; an extrude below 0 takes the sprite's own. False, with an
    // error, when the texture's pixels cannot be read.
    bool GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection,
                         std::vector<std::vector<Vector2f>>& paths, int extrude = -1) const;

    const SpriteRenderData& GetRenderDataConst() const { return m_RD; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    unsigned GetExtrude() const { return m_Extrude; }
    Texture2D* GetTexture() const { return m_RD.texture; }
    bool GetPacked() const { return (m_RD.settingsRaw & SpriteRenderData::kPacked) != 0; }
    bool IsTightMesh() const { return (m_RD.settingsRaw & SpriteRenderData::kTightMesh) != 0; }

    // The script accessors that are refused for some packings: false with the error then.
    bool GetPackingMode(int& mode) const;
    bool GetPackingRotation(int& rotation) const;
    bool GetTextureRect(Rectf& rect) const;
    bool GetTextureRectOffset(Vector2f& offset) const;

    // The draw handle a sprite batch recorded, given back to the device on destruction.
    void SetBatchHandle(uintptr_t handle)
    {
        m_BatchHandle = handle;
        m_BatchHandleValid = true;
    }
    ObjectUserList& GetUsers() { return m_Users; }

private:
    void GenerateQuadMesh();
    void ReadStored(BinaryReadTransfer& transfer);

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    SpriteRenderData m_RD;
    float m_PixelsToUnits;
    uint32_t m_Extrude;
    uintptr_t m_BatchHandle;
    bool m_BatchHandleValid;
    ObjectUserList m_Users;
};

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
        ReadStored(transfer);
    else if constexpr (TransferFunction::kIsRemapping)
        transfer.Transfer(m_RD.texture, "texture");
    else
    {
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_RD, "m_RD");
        transfer.Align();
    }
}

// What GenerateSpriteOutlineMesh gives back: the mesh, the UV transform, the texture rectangle
// relative to the sprite rectangle and the outline paths (world units).
struct SpriteOutlineMesh
{
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    Rectf textureRect = Rectf(0, 0, 0, 0);
    std::vector<std::vector<Vector2f>> paths;
};

// The pixel rectangle of a sprite rectangle, clamped to the texture: false when it is empty.
bool GetSpritePixelRect(const Rectf& rect, int textureWidth, int textureHeight, int& x0, int& y0, int& x1, int& y1);
// Traces the opaque pixels of the sprite rectangle. A detail d >= 0 is clamped to 0..1 and passed
// as 1 - d, a negative one as it is; extrude 0 becomes 1 and values above 32 become 32. False,
// leaving out as it was, without a texture, with an empty rectangle or without readable pixels
// (the last with an error).
bool GenerateSpriteOutlineMesh(Texture2D* texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                               float detail, uint8_t alphaTolerance, bool holeDetection, unsigned extrude,
                               SpriteOutlineMesh& out);
// The extrusion the outline generator receives for a sprite's extrude.
int ClampSpriteOutlineExtrude(unsigned extrude);

namespace DataUtility
{
// (x0, y0, x1, y1) of textureRect over the texture's GL size; (0, 0, 1, 1) without a texture.
Vector4f GetOuterUV(const Sprite& sprite);
// The border-inset rectangle over the texture's data size; (0, 0, 1, 1) without a texture.
Vector4f GetInnerUV(const Sprite& sprite);
// Left, bottom, right and top space between the sprite rectangle and textureRect.
Vector4f GetPadding(const Sprite& sprite);
// (left + right, bottom + top) of the border.
Vector2f GetMinSize(const Sprite& sprite);
} // namespace DataUtility

// Vertex channels of sprite drawing: position, colour and the first texture coordinate always,
// normal and tangent when the shader reads them (shaderChannels: bit per channel).
uint32_t GetSpriteVertexChannelMask(uint32_t shaderChannels);
