#pragma once

// Class 26 (renderer type 5): draws the particles of the legacy emitter on the same game object
// as camera-facing quads, stretched quads or quads in a fixed plane, with an optional texture
// sheet stepped through over each particle's life. It reads the emitter's particles at draw
// time and keeps none of its own; its geometry goes through the device's dynamic vertex buffer,
// one chunk and one draw per renderer. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Renderers/Renderer.h"

#include <cstddef>
#include <cstdint>

// One corner as the device reads it (channel mask 15: position, normal, colour, first uv set).
struct LegacyParticleVertex
{
    Vector3f position;  // view space
    Vector3f normal;    // always (0, 0, 1)
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "a legacy particle vertex is 36 bytes");

enum
{
    kLegacyParticleChannelMask = 15,
    // Tile tables above this many tiles are refused.
    kMaxLegacyParticleUVTiles = 65536
};

// The constants of one draw.
struct LegacyParticleDrawParams
{
    Matrix4x4f modelView;      // particle space to view space
    Vector3f cameraVelocity;   // particle space
    Vector3f xSpan, ySpan;     // modes 4 and 5, in view space
    float maxSizeSlope, maxSizeOffset;
    float lengthScale, velocityScale, cameraVelocityScale;
    const Rectf* tiles;
    uint32_t tileCount;
    float frameCount;
    int mode;
};

class ParticleRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(ParticleRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    // "m_MaxParticleSize" 0 unless positive; tile counts below 2 become 1; "cycles" 0 unless positive.
    void CheckConsistency() override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void BuildUVTiles();
    void SetUvAnimationXTile(int n);
    void SetUvAnimationYTile(int n);
    void SetUvAnimationCycles(float cycles);
    // Replaces the table with a copy; more than kMaxLegacyParticleUVTiles leaves none.
    void SetUvTiles(const Rectf* tiles, int count);
    const Rectf* GetUvTiles() const { return m_UVTiles.data(); }
    int GetUvTileCount() const { return int(m_UVTiles.size()); }
    void MarkForUpdate() { SetInUpdateList(true); }

    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float v) { m_LengthScale = v; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float v) { m_VelocityScale = v; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float v) { m_CameraVelocityScale = v; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float v) { m_MaxParticleSize = v; }
    int GetUvAnimationXTile() const { return m_XTile; }
    int GetUvAnimationYTile() const { return m_YTile; }
    float GetUvAnimationCycles() const { return m_Cycles; }

    // The draw constants for the view matrix V (world to view), the particles' space and a camera.
    LegacyParticleDrawParams MakeDrawParams(const Matrix4x4f& view, bool useWorldSpace, const Vector3f& cameraVelocityWorld,
                                            const Vector3f& cameraForward, float projectedPixelScale, float nearPlane,
                                            bool orthographic) const;
    // Four vertices per particle, in array order.
    static void WriteVertices(const LegacyParticleDrawParams& params, const Particle* particles, size_t count,
                              LegacyParticleVertex* out);
    // Sorts by view depth, farthest first, with an exchange sort that keeps equal depths in order
    // and finishes in one pass on last frame's order.
    static void SortByDepth(const Matrix4x4f& modelView, Particle* particles, size_t count);

    static void InitializeClass();
    static void CleanupClass();

private:
    int32_t m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;
    int32_t m_XTile;
    int32_t m_YTile;
    float m_Cycles;
    float m_CameraVelocityScale;
    DynamicArray<Rectf> m_UVTiles;
};

// Adds the class's registration and the emitter's hand-over of the pre-render update (once).
void RegisterParticleRendererClass();

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800u);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800u);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.BeginField("UV Animation", "UVAnimation", &m_XTile, 0);
    transfer.Transfer(m_XTile, "x Tile", 0x800u);
    transfer.Transfer(m_YTile, "y Tile", 0x800u);
    transfer.Transfer(m_Cycles, "cycles", 0x800u);
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.EndField();
}
