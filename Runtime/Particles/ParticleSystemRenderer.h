#pragma once

// Class 199: the renderer of the particle system on the same game object (renderer type 8). It
// keeps the draw settings (render mode, sort mode, size and stretch scales, four mesh slots) and
// the local bounds of every particle it draws: its own system's and those of child systems
// without a renderer. It holds no reference to the particle system: the system is looked up on
// the game object at every use. It draws billboards, stretched and axis-aligned quads and mesh
// particles, one renderer at a time or merged with the others of a batch that share its material.
// Main thread only; every entry that reads particles first waits for the jobs.
// Mesh particles draw the usable meshes of the four slots, cached with their triangle lists.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Renderers/Renderer.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemRenderer;
struct BatchEntry;

// The per-particle values the render modules produce for one draw: colours and sizes (arrays of
// the draw's particle count, owned by the draw) and the sheet positions when a system animates
// its texture sheet.
struct ParticleRenderData
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    DynamicArray<float> sheetPositions{kMemTempAlloc};
};

// One billboard corner as the device reads it (channels position, normal, colour, first UV set
// and tangent: mask 47). The tangent channel carries the next sheet frame's uv and the blend.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
    float nextU, nextV, blend, unused;
};

static_assert(sizeof(ParticleVertex) == 52, "a particle vertex is 52 bytes");
static_assert(offsetof(ParticleVertex, normal) == 12, "particle vertex layout");
static_assert(offsetof(ParticleVertex, color) == 24, "particle vertex layout");
static_assert(offsetof(ParticleVertex, u) == 28, "particle vertex layout");
static_assert(offsetof(ParticleVertex, nextU) == 36, "particle vertex layout");

enum { kParticleVertexChannelMask = 47, kMaxParticlesPerChunk = 5333 };

// One usable cached mesh as mesh particles read it: stride readers of its channels (a missing
// channel reads one constant, stride 0) and its triangle list.
struct ParticleMeshSource
{
    int32_t vertexCount;
    StrideIterator<const Vector3f> positions, normals;
    StrideIterator<const Vector4f> tangents;
    StrideIterator<const ColorRGBA32> colors;
    StrideIterator<const Vector2f> uvs;
    int32_t indexCount;
    const uint16_t* indices;
};

// Mesh-particle vertices in channel order: position, colour, uv (24 bytes); with the normal (36);
// with normal and tangent (52).
struct ParticleMeshVertex24
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
struct ParticleMeshVertex36
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
struct ParticleMeshVertex52 : ParticleMeshVertex36
{
    Vector4f tangent;
};
static_assert(sizeof(ParticleMeshVertex24) == 24 && sizeof(ParticleMeshVertex36) == 36 && sizeof(ParticleMeshVertex52) == 52,
              "mesh particle vertex sizes");

// The constants of one draw, shared by every particle's vertices.
struct ParticleDrawParams
{
    Matrix4x4f viewMatrix;
    Vector3f cameraVelocity;
    const ParticleSystemRenderer* renderer;
    const uint16_t* meshIndices[4];
    int32_t meshIndexCounts[4];
    int32_t tilesX, tilesY;
    float maxSizeSlope, maxSizeOffset;
    float frameCount;
    float invTilesX, invTilesY;
    Vector3f xSpan, ySpan;
    bool hasSheetPositions;
    float cornerNormalWeight;
    Vector3f facingNormal;
};

// What the draw needs of the current camera.
struct ParticleCameraInfo
{
    Vector3f velocity;          // world space
    float projectedPixelScale;  // world width of the viewport at the near plane
    float nearPlane;
    bool orthographic;
};

class ParticleSystemRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kMeshSlots = 4 };

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void Reset() override;
    // "m_MaxParticleSize" becomes 0 unless positive; "m_NormalDirection" into [0, 1].
    void CheckConsistency() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateLocalAABB() override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // The bounds of every particle this renderer draws, in its local space, grown into lo / hi
    // (first: this renderer's own system, which starts the walk).
    void CalculateBounds(ParticleSystem& system, Vector3f& lo, Vector3f& hi, bool first);
    // Stores the bounds and queues the renderer for the pre-render update.
    void SetLocalBounds(const AABB& bounds);
    AABB GetLocalBounds() const { return m_LocalBounds; }
    // The local bounds carried by the rendering transform's position and rotation (no scale).
    AABB GetWorldBounds() const;

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int v) { m_RenderMode = v; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int v) { m_SortMode = v; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float v) { m_LengthScale = v; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float v) { m_VelocityScale = v; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float v) { m_CameraVelocityScale = v; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float v) { m_MaxParticleSize = v; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float v) { m_NormalDirection = v; }
    PPtr<Mesh> GetMesh(int slot) const { return m_Mesh[slot]; }
    // Stores the reference only; SetMesh rebuilds the cache from the slots.
    void SetMeshReference(int slot, PPtr<Mesh> mesh) { m_Mesh[slot] = mesh; }
    // Rebuilds the mesh cache: the meshes of the slots with exactly one submesh, packed to the
    // front, each with its triangle list (strips expanded once here, other topologies empty) and
    // this renderer linked into the mesh's user list.
    void SetMesh();
    // A cached mesh is being deleted: every slot holding it is cleared and unlinked.
    void OnMeshDeleted(const Mesh* mesh);
    Mesh* GetCachedMesh(int k) const { return m_CachedMeshes[k]; }
    const DynamicArray<uint16_t>& GetCachedTriangles(int k) const { return m_CachedTriangles[k]; }
    // The usable sources for mesh particles, in slot order up to the first cached slot without
    // a mesh, vertices or triangles; answers their count.
    int BuildMeshSources(ParticleMeshSource (&sources)[kMeshSlots]) const;

    void AfterLoad(AwakeFromLoadMode mode) override;

    static void InitializeClass();

    // The particles this renderer draws: its system's and, below it, those of child systems
    // without a renderer of their own (a child with one draws itself and ends the walk there).
    static size_t CountParticles(ParticleSystem& system, bool first = true);
    // Copies the same particles into dest from index on (dest sized by the caller), in world
    // space, and runs each system's render modules on its own range of data.
    static void GatherParticles(ParticleSystem& system, ParticleSystemParticles& dest, ParticleRenderData& data,
                                size_t& index, bool withAxes, bool first = true);
    // Switches on the rotation axes of every system this renderer draws (mesh particles).
    static void EnableRotationAxes(ParticleSystem& system, bool first = true);
    // Reorders particles for sort modes 1 (far to near by view), 2 (young first) and 3 (old
    // first); other modes keep the order. The render data, when given, moves along.
    static void SortParticles(ParticleSystemParticles& particles, const Matrix3x3f& view, int sortMode,
                              ParticleRenderData* data);

    // Draws the run of renderers sharing a material that the batcher collected: merged into one
    // chunk and one draw while their particle total stays below 5334.
    static void RenderBatch(const BatchEntry* entries, size_t count, const ChannelAssigns& channels);
    // Draws the total particles of system through this renderer: into target (a batch's chunk)
    // or, without one, in chunks of its own.
    void DrawParticles(ParticleSystem& system, const ChannelAssigns& channels, ParticleVertex* target, size_t total,
                       const ParticleCameraInfo& camera);

    // The draw constants from the view matrix V, the camera and this renderer's settings.
    ParticleDrawParams MakeDrawParams(const Matrix4x4f& view, const ParticleCameraInfo& camera, int tilesX, int tilesY,
                                      bool hasSheetPositions) const;
    // Four vertices per particle for particles first .. first + count - 1 into out, in view
    // space (MV = V x particle-to-world). Render modes 0 to 3; any other writes nothing.
    static void GenerateVertices(const ParticleDrawParams& params, const Matrix4x4f& modelView,
                                 const ParticleSystemParticles& particles, const ParticleRenderData& data,
                                 ParticleVertex* out, size_t first, size_t count, int renderMode);
    // The mesh of a particle among meshCount sources: the first m with r <= (m + 1) / meshCount
    // for the particle's mesh random value r.
    static int ChooseMesh(uint32_t randomSeed, int meshCount);
    // Every vertex of the mesh placed for one particle (PM: position, rotation and size; PR:
    // position and rotation); advances out past them. Vertex is one of the three mesh vertices.
    template<class Vertex>
    static void WriteMeshVertices(const ParticleMeshSource& source, ColorRGBA32 color, const Matrix4x4f& placement,
                                  const Matrix4x4f& rotation, Vertex*& out);
    // Draws the particles as mesh copies in chunks of at most 65,535 vertices, with the camera's
    // view and the particle-to-world matrix L.
    void DrawMeshParticles(const ParticleSystemParticles& particles, const ParticleRenderData& data, size_t total,
                           const ChannelAssigns& channels, const Matrix4x4f& view, const Matrix4x4f& toWorld) const;

private:
    int32_t m_RenderMode;
    int32_t m_SortMode;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    PPtr<Mesh> m_Mesh[kMeshSlots];
    AABB m_LocalBounds;
    Mesh* m_CachedMeshes[kMeshSlots];
    ObjectListNode<Object> m_MeshUsers[kMeshSlots];
    DynamicArray<uint16_t> m_CachedTriangles[kMeshSlots];
};

// Adds the renderer class's registration and its hooks into the particle system (once).
void RegisterParticleSystemRendererClass();

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}
