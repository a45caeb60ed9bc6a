// The particle system renderer's draw path: counting and gathering the particles it draws,
// sorting them, the per-draw constants and the billboard vertices of render modes 0 to 3.

#include "Runtime/Particles/ParticleSystemRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/DrawBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// A child that has a renderer of its own draws itself.
bool DrawsItself(const ParticleSystem& system)
{
    const GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->QueryComponentExactClass(ClassID::ParticleSystemRenderer) != nullptr;
}

template<class Visit>
void ForEachChildSystem(ParticleSystem& system, Visit visit)
{
    const Transform* transform = system.GetTransformPtr();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        const Transform* child = transform->GetChild(i);
        const GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        if (Component* childSystem = childObject->QueryComponentByDerivedClass(ClassID::ParticleSystem))
            visit(*static_cast<ParticleSystem*>(childSystem));
    }
}

// Truncates toward zero and saturates at the int32 range; NaN gives 0.
int32_t SortKey(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

struct SortPair
{
    uint32_t index;
    int32_t key;
};

enum { kSortPairsOnStack = 248 };

// values[k] := values[order[k]] for k < n, through scratch.
template<class T>
void PermuteValues(T* values, size_t n, const uint32_t* order, void* scratch)
{
    T* gathered = static_cast<T*>(scratch);
    for (size_t k = 0; k < n; ++k)
        gathered[k] = values[order[k]];
    std::copy(gathered, gathered + n, values);
}

// The four corner uvs of one sheet frame: A, B, C, D as (u, v) pairs.
inline void FrameCorners(const ParticleDrawParams& params, uint32_t frame, float (&uv)[4][2])
{
    const uint32_t tilesX = uint32_t(params.tilesX);
    const float uL = float(frame % tilesX) * params.invTilesX;
    const float uR = uL + params.invTilesX;
    const float vB = (1.0f - params.invTilesY) - float(frame / tilesX) * params.invTilesY;
    const float vT = vB + params.invTilesY;
    uv[0][0] = uL, uv[0][1] = vT;
    uv[1][0] = uR, uv[1][1] = vT;
    uv[2][0] = uR, uv[2][1] = vB;
    uv[3][0] = uL, uv[3][1] = vB;
}

const float kPlainCorners[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

// Writes colour and sheet coordinates of one particle's four vertices.
inline void WriteCornerAttributes(const ParticleDrawParams& params, const ParticleRenderData& data, size_t i,
                                  ParticleVertex* v)
{
    const ColorRGBA32 color = data.colors[i];
    float uv[4][2], next[4][2];
    float blend = 0.0f;
    if (params.hasSheetPositions)
    {
        const float f = data.sheetPositions[i] * params.frameCount;
        // Negative and NaN give frame 0; the cap keeps the conversion defined.
        const float clamped = f > 0.0f ? std::min(f, 16777216.0f) : 0.0f;
        const uint32_t frame = uint32_t(clamped);
        blend = clamped - float(frame);
        FrameCorners(params, frame, uv);
        FrameCorners(params, frame + 1, next);
    }
    else
        for (int k = 0; k < 4; ++k)
            uv[k][0] = next[k][0] = kPlainCorners[k][0], uv[k][1] = next[k][1] = kPlainCorners[k][1];
    for (int k = 0; k < 4; ++k)
    {
        v[k].color = color;
        v[k].u = uv[k][0];
        v[k].v = uv[k][1];
        v[k].nextU = next[k][0];
        v[k].nextV = next[k][1];
        v[k].blend = params.hasSheetPositions ? blend : 0.0f;
        v[k].unused = 0.0f;
    }
}

inline float ClampedSize(const ParticleDrawParams& params, float z, float size)
{
    const float limit = params.maxSizeSlope * z + params.maxSizeOffset;
    return limit < size ? limit : size;
}
} // namespace

size_t ParticleSystemRenderer::CountParticles(ParticleSystem& system, bool first)
{
    if (!first && DrawsItself(system))
        return 0;
    size_t total = system.GetParticlesStorage().GetCount();
    ForEachChildSystem(system, [&](ParticleSystem& child) { total += CountParticles(child, false); });
    return total;
}

void ParticleSystemRenderer::EnableRotationAxes(ParticleSystem& system, bool first)
{
    if (!first && DrawsItself(system))
        return;
    if (!system.GetParticlesStorage().HasRotationAxis())
        system.GetParticlesStorage().EnableRotationAxis();
    if (!system.GetStagingParticles().HasRotationAxis())
        system.GetStagingParticles().EnableRotationAxis();
    ForEachChildSystem(system, [](ParticleSystem& child) { EnableRotationAxes(child, false); });
}

void ParticleSystemRenderer::GatherParticles(ParticleSystem& system, ParticleSystemParticles& dest,
                                             ParticleRenderData& data, size_t& index, bool withAxes, bool first)
{
    if (!first && DrawsItself(system))
        return;
    ParticleSystemParticles& source = system.GetParticlesStorage();
    const size_t count = source.GetCount();
    dest.AppendFrom(source, index, withAxes, false);
    if (system.readOnlyState.moveWithTransform && system.GetTransformPtr() != nullptr)
    {
        const Matrix4x4f toWorld = system.GetTransformPtr()->GetLocalToWorldMatrixNoScale();
        const bool axes = withAxes && dest.HasRotationAxis();
        for (size_t i = index; i < index + count; ++i)
        {
            dest.position[i] = toWorld.MultiplyPoint3(dest.position[i]);
            dest.velocity[i] = toWorld.MultiplyVector3(dest.velocity[i]);
            dest.stepVelocity[i] = toWorld.MultiplyVector3(dest.stepVelocity[i]);
            if (axes)
                dest.rotationAxis[i] = toWorld.MultiplyVector3(dest.rotationAxis[i]);
        }
    }
    system.RunRenderModules(dest, data.colors, data.sizes, data.sheetPositions, index, index + count);
    index += count;
    ForEachChildSystem(system,
                       [&](ParticleSystem& child) { GatherParticles(child, dest, data, index, withAxes, false); });
}

void ParticleSystemRenderer::SortParticles(ParticleSystemParticles& particles, const Matrix3x3f& view, int sortMode,
                                           ParticleRenderData* data)
{
    if (sortMode < 1 || sortMode > 3)
        return;
    const size_t n = particles.GetCount();
    if (n < 2)
        return;
    SortPair onStack[kSortPairsOnStack];
    SortPair* pairs = n <= kSortPairsOnStack ? onStack
                                             : static_cast<SortPair*>(VOREL_MALLOC(kMemTempAlloc, n * sizeof(SortPair)));
    if (sortMode == 1)
    {
        const Vector3f d(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
        for (size_t i = 0; i < n; ++i)
            pairs[i] = {uint32_t(i), SortKey(Dot(d, particles.position[i]) * 40000.0f)};
    }
    else
    {
        const float scale = sortMode == 2 ? 40000.0f : -40000.0f;
        for (size_t i = 0; i < n; ++i)
            pairs[i] = {uint32_t(i), SortKey((particles.startLifetime[i] - particles.lifetime[i]) * scale)};
    }
    std::sort(pairs, pairs + n, [](const SortPair& a, const SortPair& b) { return a.key < b.key; });

    // The sorted pairs' indices are the order; every array is gathered through one scratch block
    // (on the stack with the pairs for few particles), so each element moves twice, in order.
    uint32_t orderOnStack[kSortPairsOnStack];
    uint8_t scratchOnStack[kSortPairsOnStack * 12];
    uint8_t* block = n <= kSortPairsOnStack ? nullptr : static_cast<uint8_t*>(VOREL_MALLOC(kMemTempAlloc, n * 16));
    uint32_t* order = block != nullptr ? reinterpret_cast<uint32_t*>(block) : orderOnStack;
    void* scratch = block != nullptr ? block + n * 4 : scratchOnStack;
    for (size_t k = 0; k < n; ++k)
        order[k] = pairs[k].index;
    particles.Permute(order, scratch);
    if (data != nullptr)
    {
        PermuteValues(data->colors, n, order, scratch);
        PermuteValues(data->sizes, n, order, scratch);
        if (data->sheetPositions.size() >= n)
            PermuteValues(data->sheetPositions.data(), n, order, scratch);
    }
    if (block != nullptr)
        VOREL_FREE(kMemTempAlloc, block);
    if (pairs != onStack)
        VOREL_FREE(kMemTempAlloc, pairs);
}

ParticleDrawParams ParticleSystemRenderer::MakeDrawParams(const Matrix4x4f& view, const ParticleCameraInfo& camera,
                                                          int tilesX, int tilesY, bool hasSheetPositions) const
{
    ParticleDrawParams params;
    params.viewMatrix = view;
    params.cameraVelocity = view.MultiplyVector3(camera.velocity);
    params.renderer = this;
    for (int k = 0; k < 4; ++k)
    {
        const DynamicArray<uint16_t>& triangles = m_CachedTriangles[k];
        const bool cached = m_CachedMeshes[k] != nullptr && !triangles.empty();
        params.meshIndices[k] = cached ? triangles.data() : nullptr;
        params.meshIndexCounts[k] = cached ? int32_t(triangles.size()) : 0;
    }
    const float widest = camera.projectedPixelScale * m_MaxParticleSize;
    if (camera.orthographic)
    {
        params.maxSizeSlope = 0.0f;
        params.maxSizeOffset = widest;
    }
    else
    {
        params.maxSizeSlope = -widest / camera.nearPlane;
        params.maxSizeOffset = 0.0f;
    }
    params.tilesX = std::max(tilesX, 1);
    params.tilesY = std::max(tilesY, 1);
    params.frameCount = float(params.tilesX) * float(params.tilesY);
    params.invTilesX = 1.0f / float(params.tilesX);
    params.invTilesY = 1.0f / float(params.tilesY);

    Vector3f a(-1.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 1.0f);
    if (m_RenderMode == 3)
    {
        b = Vector3f(0.0f, 1.0f, 0.0f);
        a = Vector3f(view.Get(2, 2), 0.0f, -view.Get(0, 2));
        const float length = Magnitude(a);
        a = length > 0.00001f ? a / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
    params.xSpan = view.MultiplyVector3(a);
    params.ySpan = view.MultiplyVector3(b);
    params.hasSheetPositions = hasSheetPositions;

    const float angle = m_NormalDirection * 90.0f * 0.0174532924f;
    params.cornerNormalWeight = std::cos(angle) * (m_RenderMode == 0 ? 0.70710677f : 1.0f);
    Vector3f n(0.0f, 0.0f, 1.0f);
    if (m_RenderMode == 2 || m_RenderMode == 3)
    {
        const Vector3f c = Cross(params.xSpan, params.ySpan);
        const float length = Magnitude(c);
        n = view.MultiplyVector3(length > 0.00001f ? c / length : Vector3f(0.0f, 0.0f, 0.0f));
    }
    // The view matrix is a rigid motion: its rotation's inverse is its transpose.
    Matrix3x3f inverseRotation;
    inverseRotation.FromMatrix4x4(view);
    inverseRotation.Transpose();
    params.facingNormal = inverseRotation.MultiplyVector3(n) * std::sin(angle);
    return params;
}

void ParticleSystemRenderer::GenerateVertices(const ParticleDrawParams& params, const Matrix4x4f& modelView,
                                              const ParticleSystemParticles& ps, const ParticleRenderData& data,
                                              ParticleVertex* out, size_t first, size_t count, int renderMode)
{
    if (renderMode < 0 || renderMode > 3)
        return;
    const float w = params.cornerNormalWeight;
    const Vector3f facing = params.facingNormal;
    const size_t end = first + count;
    ParticleVertex* v = out;
    if (renderMode == 0)
    {
        for (size_t i = first; i < end; ++i, v += 4)
        {
            const Vector3f p = modelView.MultiplyPoint3(ps.position[i]);
            const float h = ClampedSize(params, p.z, data.sizes[i]) * 0.5f;
            const float c = std::cos(ps.rotation[i]), sn = std::sin(ps.rotation[i]);
            const Vector3f X(c, -sn, 0.0f), Y(sn, c, 0.0f);
            const Vector3f hx = X * h, hy = Y * h;
            v[0].position = p - hx + hy;
            v[1].position = p + hx + hy;
            v[2].position = p + hx - hy;
            v[3].position = p - hx - hy;
            v[0].normal = facing + (Y - X) * w;
            v[1].normal = facing + (X + Y) * w;
            v[2].normal = facing + (X - Y) * w;
            v[3].normal = facing - (X + Y) * w;
            WriteCornerAttributes(params, data, i, v);
        }
    }
    else if (renderMode == 1)
    {
        const ParticleSystemRenderer& r = *params.renderer;
        const Vector3f cameraPart = params.cameraVelocity * r.m_CameraVelocityScale;
        for (size_t i = first; i < end; ++i, v += 4)
        {
            const Vector3f p = modelView.MultiplyPoint3(ps.position[i]);
            const float s = data.sizes[i];
            const float h = ClampedSize(params, p.z, s) * 0.5f;
            const Vector3f vEff = modelView.MultiplyVector3(ps.velocity[i] + ps.stepVelocity[i]) - cameraPart;
            const float speedSq = SqrMagnitude(vEff);
            Vector3f tail = p, across(1.0f, 0.0f, 0.0f);
            if (speedSq > 0.00001f)
            {
                tail = p - vEff * (r.m_VelocityScale + s * r.m_LengthScale / std::sqrt(speedSq));
                const Vector3f k = Cross(tail, p);
                const float length = std::sqrt(k.x * k.x + k.y * k.y);
                across = length != 0.0f ? Vector3f(k.x / length, k.y / length, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
            }
            const Vector3f half = across * h;
            v[0].position = p + half;
            v[1].position = tail + half;
            v[2].position = tail - half;
            v[3].position = p - half;
            v[0].normal = v[1].normal = facing + across * w;
            v[2].normal = v[3].normal = facing - across * w;
            WriteCornerAttributes(params, data, i, v);
        }
    }
    else
    {
        const float kQuarter = 0.78539816f;
        for (size_t i = first; i < end; ++i, v += 4)
        {
            const Vector3f p = modelView.MultiplyPoint3(ps.position[i]);
            const float h = ClampedSize(params, p.z, data.sizes[i]) * 0.5f;
            const float c = std::cos(ps.rotation[i] + kQuarter), sn = std::sin(ps.rotation[i] + kQuarter);
            // The four diagonals, advancing a quarter turn each: (c, s), (-s, c), (-c, -s), (s, -c).
            const Vector3f d0 = params.xSpan * c + params.ySpan * sn;
            const Vector3f d1 = params.ySpan * c - params.xSpan * sn;
            v[0].position = p + d0 * h;
            v[1].position = p + d1 * h;
            v[2].position = p - d0 * h;
            v[3].position = p - d1 * h;
            v[0].normal = facing + d0 * w;
            v[1].normal = facing + d1 * w;
            v[2].normal = facing - d0 * w;
            v[3].normal = facing - d1 * w;
            WriteCornerAttributes(params, data, i, v);
        }
    }
}

// Mesh particles ------------------------------------------------------------------------------

int ParticleSystemRenderer::ChooseMesh(uint32_t randomSeed, int meshCount)
{
    const float r = ParticleRandomValue(randomSeed, 0xBC524E5Fu);
    const float step = 1.0f / float(meshCount);
    for (int m = 0; m < meshCount - 1; ++m)
        if (r <= float(m + 1) * step)
            return m;
    return meshCount - 1;
}

namespace
{
inline ColorRGBA32 ModulateColor(ColorRGBA32 mesh, ColorRGBA32 particle)
{
    auto channel = [](uint8_t a, uint8_t b) { return uint8_t(((uint32_t(a) + 1) * uint32_t(b)) >> 8); };
    return ColorRGBA32{channel(mesh.r, particle.r), channel(mesh.g, particle.g), channel(mesh.b, particle.b),
                       channel(mesh.a, particle.a)};
}

// Each wider vertex writes the narrower one's channels, then its own.
inline void WriteMeshVertex(ParticleMeshVertex24& v, const ParticleMeshSource& source, size_t i, ColorRGBA32 color,
                            const Matrix4x4f& placement, const Matrix4x4f&)
{
    v.position = placement.MultiplyPoint3(source.positions[i]);
    v.color = ModulateColor(source.colors[i], color);
    v.uv = source.uvs[i];
}

inline void WriteMeshVertex(ParticleMeshVertex36& v, const ParticleMeshSource& source, size_t i, ColorRGBA32 color,
                            const Matrix4x4f& placement, const Matrix4x4f& rotation)
{
    v.position = placement.MultiplyPoint3(source.positions[i]);
    v.normal = rotation.MultiplyVector3(source.normals[i]);
    v.color = ModulateColor(source.colors[i], color);
    v.uv = source.uvs[i];
}

inline void WriteMeshVertex(ParticleMeshVertex52& v, const ParticleMeshSource& source, size_t i, ColorRGBA32 color,
                            const Matrix4x4f& placement, const Matrix4x4f& rotation)
{
    WriteMeshVertex(static_cast<ParticleMeshVertex36&>(v), source, i, color, placement, rotation);
    const Vector4f& t = source.tangents[i];
    const Vector3f turned = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
    v.tangent = Vector4f(turned.x, turned.y, turned.z, t.w);
}

// PR: the particle's position and its rotation about its axis; PM: PR scaled by its size.
void ParticleMatrices(const ParticleSystemParticles& particles, const ParticleRenderData& data, size_t i,
                      Matrix4x4f& placement, Matrix4x4f& rotation)
{
    Vector3f axis(0.0f, 1.0f, 0.0f);
    if (i < particles.rotationAxis.size())
    {
        const Vector3f& a = particles.rotationAxis[i];
        const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        if (length > 0.00001f)
            axis = a * (1.0f / length);
    }
    const float half = particles.rotation[i] * 0.5f;
    const float sine = std::sin(half);
    rotation.SetTR(particles.position[i], Quaternionf(axis.x * sine, axis.y * sine, axis.z * sine, std::cos(half)));
    placement = rotation;
    const float s = data.sizes[i];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            placement.m_Data[column * 4 + row] *= s;
}

// A chunk's indices are 16 bits: its vertices stop at 65,535.
const uint32_t kMaxMeshChunkVertices = 65535;
const uint32_t kMeshChunkIndexLimit = 32000;

template<class Vertex>
void WriteMeshChunk(const ParticleMeshSource* sources, int meshCount, const ParticleSystemParticles& particles,
                    const ParticleRenderData& data, size_t first, size_t end, void* vb, void* ib)
{
    Vertex* vertex = static_cast<Vertex*>(vb);
    uint16_t* index = static_cast<uint16_t*>(ib);
    uint32_t written = 0;
    for (size_t i = first; i < end; ++i)
    {
        const ParticleMeshSource& source = sources[ParticleSystemRenderer::ChooseMesh(particles.randomSeed[i], meshCount)];
        Matrix4x4f placement, rotation;
        ParticleMatrices(particles, data, i, placement, rotation);
        ParticleSystemRenderer::WriteMeshVertices(source, data.colors[i], placement, rotation, vertex);
        for (int32_t k = 0; k < source.indexCount; ++k)
            *index++ = uint16_t(source.indices[k] + written);
        written += uint32_t(source.vertexCount);
    }
}
} // namespace

template<class Vertex>
void ParticleSystemRenderer::WriteMeshVertices(const ParticleMeshSource& source, ColorRGBA32 color,
                                               const Matrix4x4f& placement, const Matrix4x4f& rotation, Vertex*& out)
{
    for (int32_t i = 0; i < source.vertexCount; ++i)
        WriteMeshVertex(*out++, source, size_t(i), color, placement, rotation);
}

template void ParticleSystemRenderer::WriteMeshVertices(const ParticleMeshSource&, ColorRGBA32, const Matrix4x4f&,
                                                        const Matrix4x4f&, ParticleMeshVertex24*&);
template void ParticleSystemRenderer::WriteMeshVertices(const ParticleMeshSource&, ColorRGBA32, const Matrix4x4f&,
                                                        const Matrix4x4f&, ParticleMeshVertex36*&);
template void ParticleSystemRenderer::WriteMeshVertices(const ParticleMeshSource&, ColorRGBA32, const Matrix4x4f&,
                                                        const Matrix4x4f&, ParticleMeshVertex52*&);

void ParticleSystemRenderer::DrawMeshParticles(const ParticleSystemParticles& particles, const ParticleRenderData& data,
                                               size_t total, const ChannelAssigns& channels, const Matrix4x4f& view,
                                               const Matrix4x4f& toWorld) const
{
    ParticleMeshSource sources[kMeshSlots];
    const int meshCount = BuildMeshSources(sources);
    if (meshCount == 0 || total == 0)
        return;
    const uint32_t wanted = channels.GetSourceMap();
    const bool tangents = (wanted & (1u << kShaderChannelTangent)) != 0;
    const bool normals = tangents || (wanted & (1u << kShaderChannelNormal)) != 0;
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (normals)
        mask |= 1u << kShaderChannelNormal;
    if (tangents)
        mask |= 1u << kShaderChannelTangent;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (size_t first = 0; first < total;)
    {
        // The batch: particles while the totals allow (at least one particle per chunk).
        size_t end = first;
        uint32_t vertexTotal = 0, indexTotal = 0;
        while (end < total)
        {
            const ParticleMeshSource& source = sources[ChooseMesh(particles.randomSeed[end], meshCount)];
            if (end > first && (vertexTotal + uint32_t(source.vertexCount) > kMaxMeshChunkVertices ||
                                indexTotal >= kMeshChunkIndexLimit))
                break;
            vertexTotal += uint32_t(source.vertexCount);
            indexTotal += uint32_t(source.indexCount);
            ++end;
        }
        void* vb = nullptr;
        void* ib = nullptr;
        if (!vbo.GetChunk(mask, vertexTotal, indexTotal, kDrawIndexedTriangles, &vb, &ib))
            return;
        if (tangents)
            WriteMeshChunk<ParticleMeshVertex52>(sources, meshCount, particles, data, first, end, vb, ib);
        else if (normals)
            WriteMeshChunk<ParticleMeshVertex36>(sources, meshCount, particles, data, first, end, vb, ib);
        else
            WriteMeshChunk<ParticleMeshVertex24>(sources, meshCount, particles, data, first, end, vb, ib);
        vbo.ReleaseChunk(vertexTotal, indexTotal);
        device.SetViewMatrix(view.m_Data);
        device.SetWorldMatrix(toWorld.m_Data);
        vbo.DrawChunk(channels);
        first = end;
    }
}

// Drawing ------------------------------------------------------------------------------------

namespace
{
ParticleSystem* SystemOnObject(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleSystem*>(gameObject->QueryComponentByDerivedClass(ClassID::ParticleSystem))
                                 : nullptr;
}

// The current camera's part of the draw constants; false without a current camera.
bool CurrentCamera(ParticleCameraInfo& info)
{
    const Camera* camera = InstanceIDToObjectOfClass<Camera>(GetRenderManager().GetCurrentCameraInstanceID());
    if (camera == nullptr || GetRenderManager().GetCurrentCamera() == nullptr)
        return false;
    info.velocity = camera->GetVelocity();
    info.projectedPixelScale = camera->GetProjectedPixelScale();
    info.nearPlane = camera->GetNear();
    info.orthographic = camera->GetOrthographic();
    return true;
}

Matrix4x4f CurrentViewMatrix(const GfxDevice& device)
{
    Matrix4x4f view;
    std::memcpy(view.m_Data, device.GetViewMatrix(), sizeof(view.m_Data));
    return view;
}

// The billboards are in view space: both matrices become the identity while the chunk draws.
void DrawViewSpaceChunk(GfxDevice& device, const ChannelAssigns& channels)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);
    device.SetWorldMatrix(identity.m_Data);
    device.GetDynamicVBO().DrawChunk(channels);
}

// A batch of more than one chunk's particles, or of a mesh-particle renderer, holds one entry that
// draws itself in chunks of its own (ownChunks).
void DrawBatchOfEntries(const BatchEntry* first, size_t count, size_t total, const ChannelAssigns& channels,
                        const ParticleCameraInfo& camera, bool ownChunks = false)
{
    GfxDevice& device = GetGfxDevice();
    if (count > 0)
        if (const MaterialPropertyBlock* block = first->renderer->GetPropertyBlockPtr())
            device.SetMaterialProperties(*block);
    const Matrix4x4f view = CurrentViewMatrix(device);
    ParticleVertex* chunk = nullptr;
    if (total <= kMaxParticlesPerChunk && !ownChunks)
    {
        void* vb = nullptr;
        void* ib = nullptr;
        if (!device.GetDynamicVBO().GetChunk(kParticleVertexChannelMask, uint32_t(total * 4), 0, kDrawQuads, &vb, &ib))
            return;
        chunk = static_cast<ParticleVertex*>(vb);
    }
    size_t written = 0;
    for (const BatchEntry* e = first; e != first + count; ++e)
    {
        ParticleSystem* system = SystemOnObject(*e->renderer);
        if (system == nullptr)
            continue;
        const size_t n = ParticleSystemRenderer::CountParticles(*system);
        if (n == 0)
            continue;
        static_cast<ParticleSystemRenderer*>(e->renderer)
            ->DrawParticles(*system, channels, chunk != nullptr ? chunk + written * 4 : nullptr, n, camera);
        written += n;
    }
    if (chunk == nullptr)
        return;
    device.GetDynamicVBO().ReleaseChunk(uint32_t(total * 4), 0);
    DrawViewSpaceChunk(device, channels);
    if (count > 1)
        device.AddBatchingStats(int(total * 2), int(total * 4), int(count));
    device.SetViewMatrix(view.m_Data);
}
} // namespace

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    ParticleSystem* system = SystemOnObject(*this);
    ParticleCameraInfo camera;
    if (system == nullptr || !CurrentCamera(camera))
        return;
    const size_t total = CountParticles(*system);
    if (total > 0)
        DrawParticles(*system, channels, nullptr, total, camera);
}

void ParticleSystemRenderer::RenderBatch(const BatchEntry* entries, size_t count, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    ParticleCameraInfo camera;
    if (!CurrentCamera(camera))
        return;
    const BatchEntry* groupStart = entries;
    size_t groupTotal = 0;
    for (const BatchEntry* e = entries; e != entries + count; ++e)
    {
        ParticleSystem* system = SystemOnObject(*e->renderer);
        const size_t n = system != nullptr ? CountParticles(*system) : 0;
        if (static_cast<const ParticleSystemRenderer*>(e->renderer)->GetRenderMode() == kParticleRenderMesh)
        {
            // Mesh copies stream their own indexed chunks: the entry leaves the billboard group.
            if (groupTotal > 0)
                DrawBatchOfEntries(groupStart, size_t(e - groupStart), groupTotal, channels, camera);
            if (n > 0)
                DrawBatchOfEntries(e, 1, n, channels, camera, true);
            groupStart = e + 1;
            groupTotal = 0;
            continue;
        }
        if (groupTotal + n <= kMaxParticlesPerChunk)
        {
            groupTotal += n;
            continue;
        }
        if (e != groupStart)
        {
            if (groupTotal > 0)
                DrawBatchOfEntries(groupStart, size_t(e - groupStart), groupTotal, channels, camera);
            groupStart = e;
            groupTotal = n;
            if (n <= kMaxParticlesPerChunk)
                continue;
        }
        // Too many for one chunk: this entry alone draws itself in chunks.
        DrawBatchOfEntries(e, 1, n, channels, camera);
        groupStart = e + 1;
        groupTotal = 0;
    }
    if (groupTotal > 0)
        DrawBatchOfEntries(groupStart, size_t(entries + count - groupStart), groupTotal, channels, camera);
}

void ParticleSystemRenderer::DrawParticles(ParticleSystem& system, const ChannelAssigns& channels, ParticleVertex* target,
                                           size_t total, const ParticleCameraInfo& camera)
{
    if (total == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = CurrentViewMatrix(device);
    const bool meshMode = m_RenderMode == kParticleRenderMesh;
    if (meshMode)
        EnableRotationAxes(system);

    ParticleSystemParticles& own = system.GetParticlesStorage();
    ParticleSystemParticles borrowed;
    void* block = nullptr;
    ParticleRenderData data;
    data.colors = static_cast<ColorRGBA32*>(VOREL_MALLOC(kMemTempAlloc, total * sizeof(ColorRGBA32)));
    data.sizes = static_cast<float*>(VOREL_MALLOC(kMemTempAlloc, total * sizeof(float)));
    ParticleSystemParticles* source = &own;
    Matrix4x4f toWorld;
    toWorld.SetIdentity();
    if (own.GetCount() < total)
    {
        // Children contribute: gather everything, in world space, into one temporary block.
        if (meshMode)
            borrowed.EnableRotationAxis();
        block = VOREL_MALLOC(kMemTempAlloc, borrowed.GetBlockBytes(total));
        borrowed.BorrowBlock(block, total);
        size_t index = 0;
        GatherParticles(system, borrowed, data, index, meshMode);
        source = &borrowed;
        if (m_SortMode != 0)
        {
            Matrix3x3f sortView;
            sortView.FromMatrix4x4(view);
            SortParticles(borrowed, sortView, m_SortMode, &data);
        }
    }
    else
    {
        if (system.readOnlyState.moveWithTransform && system.GetTransformPtr() != nullptr)
            toWorld = system.GetTransformPtr()->GetLocalToWorldMatrixNoScale();
        if (system.uvModule.GetEnabled())
            data.sheetPositions.resize_uninitialized(total);
        if (m_SortMode != 0)
        {
            Matrix4x4f viewWorld = view;
            viewWorld.MultiplyAssign(toWorld);
            Matrix3x3f sortView;
            sortView.FromMatrix4x4(viewWorld);
            SortParticles(own, sortView, m_SortMode, nullptr);
        }
        system.RunRenderModules(own, data.colors, data.sizes, data.sheetPositions, 0, total);
    }

    int tilesX = 1, tilesY = 1;
    system.GetUVTiles(tilesX, tilesY);
    const ParticleDrawParams params = MakeDrawParams(view, camera, tilesX, tilesY, data.sheetPositions.size() >= total);
    Matrix4x4f modelView = view;
    modelView.MultiplyAssign(toWorld);
    if (meshMode)
        DrawMeshParticles(*source, data, total, channels, view, toWorld);
    // Modes outside 0 to 4 draw nothing.
    else if (m_RenderMode >= 0 && m_RenderMode <= 3)
    {
        if (target != nullptr)
            GenerateVertices(params, modelView, *source, data, target, 0, total, m_RenderMode);
        else
            for (size_t first = 0; first < total; first += kMaxParticlesPerChunk)
            {
                const size_t n = std::min<size_t>(kMaxParticlesPerChunk, total - first);
                void* vb = nullptr;
                void* ib = nullptr;
                if (!device.GetDynamicVBO().GetChunk(kParticleVertexChannelMask, uint32_t(n * 4), 0, kDrawQuads, &vb, &ib))
                    break;
                GenerateVertices(params, modelView, *source, data, static_cast<ParticleVertex*>(vb), first, n, m_RenderMode);
                device.GetDynamicVBO().ReleaseChunk(uint32_t(n * 4), 0);
                DrawViewSpaceChunk(device, channels);
                device.SetViewMatrix(view.m_Data);
            }
    }

    data.sheetPositions.ClearAndFree();
    VOREL_FREE(kMemTempAlloc, data.sizes);
    VOREL_FREE(kMemTempAlloc, data.colors);
    if (block != nullptr)
        VOREL_FREE(kMemTempAlloc, block);
}
