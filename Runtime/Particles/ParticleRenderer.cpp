#include "Runtime/Particles/ParticleRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)
VOREL_IMPLEMENT_CLASS(ParticleRenderer, &ParticleRenderer::InitializeClass, nullptr, &ParticleRenderer::CleanupClass)

namespace
{
ParticleEmitter* EmitterOf(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleEmitter*>(gameObject->QueryComponentByDerivedClass(ClassID::ParticleEmitter))
                                 : nullptr;
}

void RegisterLegacyRendererImplementation()
{
    if (!HasClassImplementation(ParticleRenderer::kClassID))
        RegisterClassImplementation(ParticleRenderer::GetClassImplementation());
}

void MarkRenderer(Component& renderer) { static_cast<ParticleRenderer&>(renderer).MarkForUpdate(); }

// The depths of the sorted mode, shared by every legacy renderer and kept for the process.
DynamicArray<float>& SortDepths()
{
    static DynamicArray<float> depths(kMemParticles);
    return depths;
}

// The smaller of size and the limit; a NaN limit keeps the size.
inline float Limited(const LegacyParticleDrawParams& params, float z, float size)
{
    const float limit = params.maxSizeSlope * z + params.maxSizeOffset;
    return limit < size ? limit : size;
}

inline void WriteCorners(const LegacyParticleDrawParams& params, const Particle& p, LegacyParticleVertex* v)
{
    static const float kPlain[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    const Vector3f up(0.0f, 0.0f, 1.0f);
    if (params.tileCount > 0)
    {
        float t = p.energy / p.startEnergy;
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
        const float f = (1.0f - t) * params.frameCount;
        const uint32_t frame = uint32_t(f < 4.0e9f ? f : 4.0e9f) % params.tileCount;
        const Rectf& r = params.tiles[frame];
        v[0].u = r.x, v[0].v = r.y + r.height;
        v[1].u = r.x + r.width, v[1].v = r.y + r.height;
        v[2].u = r.x + r.width, v[2].v = r.y;
        v[3].u = r.x, v[3].v = r.y;
    }
    else
        for (int k = 0; k < 4; ++k)
            v[k].u = kPlain[k][0], v[k].v = kPlain[k][1];
    for (int k = 0; k < 4; ++k)
    {
        v[k].normal = up;
        v[k].color = p.color;
    }
}
} // namespace

void RegisterParticleRendererClass()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&RegisterLegacyRendererImplementation);
    SetLegacyParticleRendererMarker(&MarkRenderer);
}

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererLegacyParticle, label, mode), m_StretchParticles(0), m_LengthScale(2.0f), m_VelocityScale(0.0f),
      m_MaxParticleSize(0.25f), m_XTile(1), m_YTile(1), m_Cycles(1.0f), m_CameraVelocityScale(0.0f), m_UVTiles(kMemParticles)
{
    SetSceneVisibility(false);
}

ParticleRenderer::~ParticleRenderer() {}

void ParticleRenderer::InitializeClass() {}

// The shared depths go with the class, at the end of the process.
void ParticleRenderer::CleanupClass() { SortDepths().ClearAndFree(); }

void ParticleRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    BuildUVTiles();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_XTile = m_XTile < 2 ? 1 : m_XTile;
    m_YTile = m_YTile < 2 ? 1 : m_YTile;
    m_Cycles = m_Cycles > 0.0f ? m_Cycles : 0.0f;
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = 0;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_XTile = m_YTile = 1;
    m_Cycles = 1.0f;
    m_CameraVelocityScale = 0.0f;
}

void ParticleRenderer::BuildUVTiles()
{
    m_XTile = m_XTile > 0 ? m_XTile : 1;
    m_YTile = m_YTile > 0 ? m_YTile : 1;
    const int64_t count = int64_t(m_XTile) * int64_t(m_YTile);
    m_UVTiles.ClearAndFree();
    if (count == 1)
        return;
    if (count > kMaxLegacyParticleUVTiles)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "Particle renderer: %d x %d uv tiles are more than %d; no tile table is built",
                      int(m_XTile), int(m_YTile), int(kMaxLegacyParticleUVTiles));
        VOREL_ERROR_OBJECT(message, GetInstanceID());
        return;
    }
    m_UVTiles.resize_uninitialized(size_t(count));
    const float w = 1.0f / float(m_XTile), h = 1.0f / float(m_YTile);
    for (int64_t i = 0; i < count; ++i)
        m_UVTiles[size_t(i)] = Rectf(w * float(i % m_XTile), 1.0f - h - h * float(i / m_XTile), w, h);
}

void ParticleRenderer::SetUvAnimationXTile(int n)
{
    n = n > 0 ? n : 1;
    if (n == m_XTile)
        return;
    m_XTile = n;
    BuildUVTiles();
}

void ParticleRenderer::SetUvAnimationYTile(int n)
{
    n = n > 0 ? n : 1;
    if (n == m_YTile)
        return;
    m_YTile = n;
    BuildUVTiles();
}

void ParticleRenderer::SetUvAnimationCycles(float cycles)
{
    if (cycles != m_Cycles)
        m_Cycles = cycles > 0.0f ? cycles : 0.0f;
}

void ParticleRenderer::SetUvTiles(const Rectf* tiles, int count)
{
    m_UVTiles.ClearAndFree();
    if (count > kMaxLegacyParticleUVTiles)
    {
        char message[120];
        std::snprintf(message, sizeof(message), "Particle renderer: %d uv tiles are more than %d; the tile table is left empty",
                      count, int(kMaxLegacyParticleUVTiles));
        VOREL_ERROR_OBJECT(message, GetInstanceID());
        return;
    }
    if (count > 0 && tiles != nullptr)
        m_UVTiles.assign(tiles, tiles + count);
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = EmitterOf(*this))
    {
        const bool any = emitter->GetParticleCount() > 0;
        SetSceneVisibility(any);
        if (any)
            SetDirty();
    }
    else
        SetInUpdateList(false);
    Super::UpdateRenderer();
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransformForRendering();
    if (IsTransformDirty())
    {
        m_TransformInfo.worldMatrix = transform.GetLocalToWorldMatrixNoScale();
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = 0;
    }
    if (!IsBoundsDirty())
        return;
    const ParticleEmitter* emitter = EmitterOf(*this);
    if (emitter == nullptr)
    {
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB = AABB::zero;
        return;
    }
    const ParticleEmitterInfo& info = emitter->GetInfo();
    Vector3f lo = info.boundsMin, hi = info.boundsMax;
    if (m_StretchParticles == 3)
        for (const Particle& p : emitter->GetParticleArray())
        {
            const float speedSq = p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y + p.velocity.z * p.velocity.z;
            if (!(speedSq > 0.00001f))
                continue;
            const Vector3f tail = p.position - p.velocity * (m_VelocityScale + m_LengthScale / std::sqrt(speedSq) * p.size);
            lo = Vector3f(std::min(lo.x, tail.x), std::min(lo.y, tail.y), std::min(lo.z, tail.z));
            hi = Vector3f(std::max(hi.x, tail.x), std::max(hi.y, tail.y), std::max(hi.z, tail.z));
        }
    const float pad = info.maxParticleSize * 0.70710677f;
    lo = lo - Vector3f(pad, pad, pad);
    hi = hi + Vector3f(pad, pad, pad);
    const AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    if (info.useWorldSpace)
    {
        m_TransformInfo.worldAABB = box;
        InverseTransformAABBByPositionRotation(box, transform.GetPosition(), transform.GetRotation(), m_TransformInfo.localAABB);
    }
    else
    {
        m_TransformInfo.localAABB = box;
        TransformAABBByPositionRotation(box, transform.GetPosition(), transform.GetRotation(), m_TransformInfo.worldAABB);
    }
}

LegacyParticleDrawParams ParticleRenderer::MakeDrawParams(const Matrix4x4f& view, bool useWorldSpace,
                                                          const Vector3f& cameraVelocityWorld, const Vector3f& cameraForward,
                                                          float projectedPixelScale, float nearPlane, bool orthographic) const
{
    LegacyParticleDrawParams params;
    params.modelView = view;
    params.cameraVelocity = cameraVelocityWorld;
    if (!useWorldSpace)
        if (const Transform* transform = GetTransformPtr())
        {
            params.modelView.MultiplyAssign(transform->GetLocalToWorldMatrixNoScale());
            params.cameraVelocity = transform->InverseTransformDirection(cameraVelocityWorld);
        }
    const float widest = projectedPixelScale * m_MaxParticleSize;
    params.maxSizeSlope = orthographic ? 0.0f : -widest / nearPlane;
    params.maxSizeOffset = orthographic ? widest : 0.0f;
    Vector3f x(1.0f, 0.0f, 0.0f), y(0.0f, 0.0f, 1.0f);
    if (m_StretchParticles == 5)
    {
        y = Vector3f(0.0f, 1.0f, 0.0f);
        const float length = std::sqrt(cameraForward.z * cameraForward.z + cameraForward.x * cameraForward.x);
        x = length > 0.00001f ? Vector3f(cameraForward.z, 0.0f, -cameraForward.x) / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
    params.xSpan = params.modelView.MultiplyVector3(x);
    params.ySpan = params.modelView.MultiplyVector3(y);
    params.lengthScale = m_LengthScale;
    params.velocityScale = m_VelocityScale;
    params.cameraVelocityScale = m_CameraVelocityScale;
    params.tiles = m_UVTiles.data();
    params.tileCount = uint32_t(m_UVTiles.size());
    params.frameCount = std::trunc(float(params.tileCount) * m_Cycles);
    params.mode = m_StretchParticles;
    return params;
}

void ParticleRenderer::WriteVertices(const LegacyParticleDrawParams& params, const Particle* particles, size_t count,
                                     LegacyParticleVertex* out)
{
    const Matrix4x4f& mv = params.modelView;
    LegacyParticleVertex* v = out;
    switch (params.mode)
    {
    case 0:
    case 2:
        for (size_t i = 0; i < count; ++i, v += 4)
        {
            const Particle& p = particles[i];
            const Vector3f c = mv.MultiplyPoint3(p.position);
            const float h = Limited(params, c.z, p.size) * 0.5f;
            Vector3f hx(h, 0.0f, 0.0f), hy(0.0f, h, 0.0f);
            if (p.rotation != 0.0f)
            {
                const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                hx = Vector3f(cs * h, -sn * h, 0.0f);
                hy = Vector3f(sn * h, cs * h, 0.0f);
            }
            v[0].position = c - hx + hy;
            v[1].position = c + hx + hy;
            v[2].position = c + hx - hy;
            v[3].position = c - hx - hy;
            WriteCorners(params, p, v);
        }
        break;
    case 4:
    case 5:
        for (size_t i = 0; i < count; ++i, v += 4)
        {
            const Particle& p = particles[i];
            const Vector3f c = mv.MultiplyPoint3(p.position);
            if (p.rotation == 0.0f)
            {
                const float h = Limited(params, c.z - 0.70710677f * p.size, p.size) * 0.5f;
                const Vector3f hx = params.xSpan * h, hy = params.ySpan * h;
                v[0].position = c - hx + hy;
                v[1].position = c + hx + hy;
                v[2].position = c + hx - hy;
                v[3].position = c - hx - hy;
            }
            else
            {
                const float h = Limited(params, c.z, p.size) * 0.5f;
                for (int k = 0; k < 4; ++k)
                {
                    const float a = p.rotation + float(k) * 1.57079633f;
                    v[k].position = c + (params.xSpan * std::cos(a) + params.ySpan * std::sin(a)) * h;
                }
            }
            WriteCorners(params, p, v);
        }
        break;
    case 3:
        for (size_t i = 0; i < count; ++i, v += 4)
        {
            const Particle& p = particles[i];
            const Vector3f c = mv.MultiplyPoint3(p.position);
            const Vector3f u = p.velocity - params.cameraVelocity * params.cameraVelocityScale;
            const float speedSq = u.x * u.x + u.y * u.y + u.z * u.z;
            if (!(speedSq > 0.00001f))
                v[0].position = v[1].position = v[2].position = v[3].position = c;
            else
            {
                const float speed = std::sqrt(speedSq);
                const Vector3f stretch = u * params.velocityScale + u / speed * (p.size * params.lengthScale);
                const Vector3f tail = c - mv.MultiplyVector3(stretch);
                const float h = Limited(params, c.z, p.size) * 0.5f;
                const Vector3f k = Cross(tail, c);
                const float length = std::sqrt(k.x * k.x + k.y * k.y);
                const Vector3f w = length != 0.0f ? Vector3f(k.x / length * h, k.y / length * h, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
                v[0].position = c + w;
                v[1].position = tail + w;
                v[2].position = tail - w;
                v[3].position = c - w;
            }
            WriteCorners(params, p, v);
        }
        break;
    default:
        // Unknown modes draw degenerate quads: nothing visible.
        for (size_t i = 0; i < count; ++i, v += 4)
        {
            const Vector3f c = mv.MultiplyPoint3(particles[i].position);
            v[0].position = v[1].position = v[2].position = v[3].position = c;
            WriteCorners(params, particles[i], v);
        }
        break;
    }
}

void ParticleRenderer::SortByDepth(const Matrix4x4f& modelView, Particle* particles, size_t count)
{
    DynamicArray<float>& depths = SortDepths();
    if (depths.size() < count)
        depths.resize_uninitialized(count);
    const Vector3f row(modelView.Get(2, 0), modelView.Get(2, 1), modelView.Get(2, 2));
    for (size_t i = 0; i < count; ++i)
        depths[i] = row.x * particles[i].position.x + row.y * particles[i].position.y + row.z * particles[i].position.z;
    for (size_t i = 0; i + 1 < count;)
    {
        if (depths[i] > depths[i + 1])
        {
            std::swap(depths[i], depths[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            if (i > 0)
            {
                --i;
                continue;
            }
        }
        ++i;
    }
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = EmitterOf(*this);
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    const Camera* camera = InstanceIDToObjectOfClass<Camera>(GetRenderManager().GetCurrentCameraInstanceID());
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view;
    std::memcpy(view.m_Data, device.GetViewMatrix(), sizeof(view.m_Data));

    Vector3f forward(0.0f, 0.0f, 1.0f);
    if (const Transform* cameraTransform = camera->GetTransformPtr())
        forward = RotateVectorByQuat(cameraTransform->GetRotation(), forward);
    const ParticleEmitterInfo& info = emitter->GetInfo();
    const LegacyParticleDrawParams params =
        MakeDrawParams(view, info.useWorldSpace, camera->GetVelocity(), forward, camera->GetProjectedPixelScale(),
                       camera->GetNear(), camera->GetOrthographic());

    ParticleArray& particles = emitter->GetParticleArray();
    if (m_StretchParticles == 2)
        SortByDepth(params.modelView, particles.data(), particles.size());

    const uint32_t vertexCount = uint32_t(particles.size() * 4);
    void* vb = nullptr;
    void* ib = nullptr;
    if (!device.GetDynamicVBO().GetChunk(kLegacyParticleChannelMask, vertexCount, 0, kDrawQuads, &vb, &ib))
        return;
    WriteVertices(params, particles.data(), particles.size(), static_cast<LegacyParticleVertex*>(vb));
    device.GetDynamicVBO().ReleaseChunk(vertexCount, 0);

    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);
    if (const MaterialPropertyBlock* block = GetPropertyBlockPtr())
        device.SetMaterialProperties(*block);
    device.GetDynamicVBO().DrawChunk(channels);
    device.SetViewMatrix(view.m_Data);
}
