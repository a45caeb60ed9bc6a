#include "Runtime/Physics/SkinnedCloth.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SkinnedCloth::SkinnedCloth(MemoryLabel label, ObjectCreationMode mode) : Cloth(label, mode), m_LateNode(this)
{
    m_InverseRootRotation.SetIdentity();
    Reset();
}

// Deactivation, which precedes destruction, cleared the renderer's link; by now the renderer may be
// gone: the kit cloth goes with the base.
SkinnedCloth::~SkinnedCloth() { m_LateNode.Unlink(); }

void SkinnedCloth::Reset()
{
    Super::Reset();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

SkinnedMeshRenderer* SkinnedCloth::Renderer() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? static_cast<SkinnedMeshRenderer*>(go->QueryComponentByDerivedClass(SkinnedMeshRenderer::kClassID)) : nullptr;
}

Vector3f SkinnedCloth::RootPosition() const
{
    SkinnedMeshRenderer* renderer = Renderer();
    return renderer ? renderer->GetActualRootBone().GetPosition() : Vector3f(0, 0, 0);
}

void SkinnedCloth::AddToManager() { GetLateBehaviourManager().AddBehaviour(m_LateNode, 0); }
void SkinnedCloth::RemoveFromManager() { GetLateBehaviourManager().RemoveBehaviour(m_LateNode); }

void SkinnedCloth::Create()
{
    Cleanup();
    SkinnedMeshRenderer* renderer = Renderer();
    if (!renderer || !renderer->GetMesh())
        return;
    m_LastRootPosition = RootPosition();
    m_RelativeVelocity = Vector3f(0, 0, 0);
    renderer->SetCloth(this);
    SetMeshReference(PPtr<Mesh>(renderer->GetMesh()));
    BuildClothMeshData(false, true, 1);
    NxClothDesc desc;
    FillStartValues(desc);
    SetupClothDesc(desc, false);
    desc.flags |= kFlagCollisionDisabled; // its collision spheres come from the coefficients
    NxScene* scene = PhysicsManager::PickClothScene();
    m_Cloth = scene && desc.clothMesh ? scene->createCloth(desc) : nullptr;
    if (m_Cloth)
        m_Scene = scene;
    else if (desc.clothMesh)
        if (NxPhysicsSDK* sdk = GetPhysicsSDK())
            sdk->releaseClothMesh(*desc.clothMesh);
    ApplyConstrainCoefficients();
    m_OutputRenderer = nullptr;
    m_OutputPositions = m_OutputNormals = m_OutputTangents = 0;
    m_OutputStride = 0;
}

void SkinnedCloth::Cleanup()
{
    Cloth::Cleanup();
    if (SkinnedMeshRenderer* renderer = Renderer())
        renderer->SetCloth(nullptr);
}

void SkinnedCloth::ApplyConstrainCoefficients()
{
    m_Coefficients.resize(m_V);
    if (!m_Cloth || m_Coefficients.empty())
        return;
    static_assert(sizeof(ClothConstrainCoefficients) == sizeof(NxClothConstrainCoefficients), "one record layout");
    if (m_Fade == 1.0f)
    {
        m_Cloth->setConstrainCoefficients(reinterpret_cast<const NxClothConstrainCoefficients*>(m_Coefficients.data()), 16);
        return;
    }
    std::vector<ClothConstrainCoefficients> faded(m_Coefficients);
    for (ClothConstrainCoefficients& c : faded)
        c.maxDistance *= m_Fade;
    m_Cloth->setConstrainCoefficients(reinterpret_cast<const NxClothConstrainCoefficients*>(faded.data()), 16);
}

void SkinnedCloth::SetCoefficients(const ClothConstrainCoefficients* records)
{
    if (records)
        std::memcpy(m_Coefficients.data(), records, m_Coefficients.size() * sizeof(ClothConstrainCoefficients));
    ApplyConstrainCoefficients();
}

void SkinnedCloth::SetSkinnedVertices(const void* positions, const void* normals, const void* tangents, int stride)
{
    SkinnedMeshRenderer* renderer = Renderer();
    if (!renderer || !positions || stride < int(sizeof(Vector3f)))
        return;
    Mesh* mesh = renderer->GetMesh();
    if (!mesh || mesh != (Mesh*)m_Mesh || mesh->GetVertexCount() != m_Remap.size())
        Create();
    if (!mesh)
        return;
    QuaternionToMatrix3x3(Conjugate(renderer->GetActualRootBone().GetRotation()), m_InverseRootRotation);
    const uint8_t* p = static_cast<const uint8_t*>(positions);
    const uint8_t* n = static_cast<const uint8_t*>(normals);
    for (size_t i = 0; i < m_Remap.size(); ++i)
    {
        std::memcpy(&m_Positions[m_Remap[i]], p + i * size_t(stride), sizeof(Vector3f));
        if (n)
            std::memcpy(&m_Normals[m_Remap[i]], n + i * size_t(stride), sizeof(Vector3f));
    }
    if (m_Cloth)
    {
        if (m_FirstFrame)
        {
            m_FirstFrame = false;
            m_Cloth->setPositions(m_Positions.data(), sizeof(Vector3f));
        }
        m_Cloth->setConstrainPositions(m_Positions.data(), sizeof(Vector3f));
        if (n)
            m_Cloth->setConstrainNormals(m_Normals.data(), sizeof(Vector3f));
    }
    // The buffers as offsets into the renderer's skinned vertices, which the cloth writes back
    // through the renderer's writable view of them.
    const uint8_t* base = renderer->GetSkinnedVertices().data();
    const size_t size = renderer->GetSkinnedVertices().size();
    auto offset = [&](const void* at) -> size_t {
        const uint8_t* b = static_cast<const uint8_t*>(at);
        return at && base && b >= base && b < base + size ? size_t(b - base) + 1 : 0;
    };
    m_OutputRenderer = renderer;
    m_OutputPositions = offset(positions);
    m_OutputNormals = offset(normals);
    m_OutputTangents = offset(tangents);
    m_OutputStride = stride;
}

void SkinnedCloth::CopySimulatedVertices()
{
    if (!m_OutputRenderer || !m_OutputPositions)
        return;
    DynamicArray<uint8_t>& buffer = m_OutputRenderer->GetSkinnedVerticesForCloth();
    const size_t stride = size_t(m_OutputStride);
    const size_t count = m_Remap.size();
    auto fits = [&](size_t at, size_t bytes) { return count == 0 || at - 1 + (count - 1) * stride + bytes <= buffer.size(); };
    if (!fits(m_OutputPositions, 12) || (m_OutputNormals && !fits(m_OutputNormals, 12)) || (m_OutputTangents && !fits(m_OutputTangents, 12)))
        return; // the buffer changed since the skinning handed it over
    for (uint32_t i = 0; i < m_V; ++i)
    {
        m_Positions[i] = m_InverseRootRotation.MultiplyVector3(m_Positions[i]);
        m_Normals[i] = m_InverseRootRotation.MultiplyVector3(m_Normals[i]);
    }
    uint8_t* out = buffer.data();
    for (size_t i = 0; i < count; ++i)
    {
        std::memcpy(out + m_OutputPositions - 1 + i * stride, &m_Positions[m_Remap[i]], 12);
        if (m_OutputNormals)
            std::memcpy(out + m_OutputNormals - 1 + i * stride, &m_Normals[m_Remap[i]], 12);
        if (m_OutputTangents)
        {
            Vector3f t;
            std::memcpy(&t, out + m_OutputTangents - 1 + i * stride, 12);
            t = m_InverseRootRotation.MultiplyVector3(t);
            std::memcpy(out + m_OutputTangents - 1 + i * stride, &t, 12);
        }
    }
}

void SkinnedCloth::LateUpdate()
{
    TimeManager& time = GetTimeManager();
    if (m_Cloth)
    {
        float u[3];
        for (float& v : u)
            v = ClothRandom::NextFloat();
        const Vector3f root = RootPosition();
        const float dt = time.GetDeltaTime();
        // A zero-length frame has no velocity: the inverse delta would be infinite.
        const float k = dt > 0 ? time.GetInverseDeltaTime() : 0;
        const Vector3f v = dt > 0 ? (m_LastRootPosition - root) * k : Vector3f(0, 0, 0);
        const Vector3f w = m_RelativeVelocity;
        m_RelativeVelocity = v;
        m_LastRootPosition = root;
        const float s = Magnitude(v);
        Vector3f a;
        for (int i = 0; i < 3; ++i)
            a[i] = m_ExternalAcceleration[i] + m_RandomAcceleration[i] * (1 - u[i]) - m_RandomAcceleration[i] * u[i] +
                   v[i] * s * m_WorldVelocityScale - (w[i] - v[i]) * k * m_WorldAccelerationScale;
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z))
            m_Cloth->setExternalAcceleration(KitMath::ToNx(a));
    }
    if (m_Fade == m_FadeTarget)
        return;
    if (m_FadeTime == 0)
        m_Fade = m_FadeTarget;
    else
    {
        const float step = time.GetDeltaTime() / m_FadeTime;
        m_Fade = m_Fade < m_FadeTarget ? std::min(m_Fade + step, m_FadeTarget) : std::max(m_Fade - step, m_FadeTarget);
    }
    ApplyConstrainCoefficients();
    if (m_Fade == 0 && m_FadeTarget == 0)
        SetEnabled(false);
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Cloth::SetEnabled(enabled);
    SkinnedMeshRenderer* renderer = Renderer();
    if (enabled)
    {
        m_Fade = 0;
        m_FadeTarget = 1;
        m_FadeTime = 0.1f;
        m_FirstFrame = true;
        if (renderer)
            renderer->SetCloth(this);
        m_LastRootPosition = RootPosition();
        m_RelativeVelocity = Vector3f(0, 0, 0);
    }
    else if (renderer)
        renderer->SetCloth(nullptr);
}

void SkinnedCloth::SetEnabledFading(bool enabled, float time)
{
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_FadeTarget = enabled ? 1.0f : 0.0f;
    m_FadeTime = time;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(SkinnedCloth)
VOREL_IMPLEMENT_CLASS(SkinnedCloth, nullptr, nullptr, nullptr)
