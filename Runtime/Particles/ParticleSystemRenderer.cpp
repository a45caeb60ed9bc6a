#include "Runtime/Particles/ParticleSystemRenderer.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/DrawBatcher.h"

#include <algorithm>
#include <limits>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)
VOREL_IMPLEMENT_CLASS(ParticleSystemRenderer, &ParticleSystemRenderer::InitializeClass, nullptr, nullptr)

namespace
{
ParticleSystemRenderer& AsRenderer(Component& component) { return static_cast<ParticleSystemRenderer&>(component); }

void OnDidModifyMeshDelete(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(reinterpret_cast<const Mesh*>(data.data));
}

// Submesh 0's 16-bit indices, or null when the index buffer does not hold them all.
const uint16_t* SubMeshIndices(const Mesh& mesh, const SubMesh& sub)
{
    const DynamicArray<uint8_t>& buffer = mesh.GetIndexBuffer();
    if (sub.indexCount == 0 || size_t(sub.firstByte) + size_t(sub.indexCount) * 2 > buffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(buffer.data() + sub.firstByte);
}

ParticleSystem* SystemOf(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleSystem*>(gameObject->QueryComponentByDerivedClass(ClassID::ParticleSystem))
                                 : nullptr;
}

void UpdateRendererBounds(Component& component, ParticleSystem& system)
{
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    AsRenderer(component).CalculateBounds(system, lo, hi, true);
    AsRenderer(component).SetLocalBounds(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f));
}

void ClearFirstMaterial(Component& component)
{
    ParticleSystemRenderer& renderer = AsRenderer(component);
    if (renderer.GetMaterialCount() > 0)
        renderer.SetMaterial(PPtr<Material>(), 0);
}

const ParticleRendererHooks kHooks = {
    [](Component& c) { return AsRenderer(c).GetRenderMode(); },
    [](Component& c) { return AsRenderer(c).GetVelocityScale(); },
    [](Component& c) { return AsRenderer(c).GetLengthScale(); },
    [](Component& c) { return AsRenderer(c).IsInScene(); },
    &UpdateRendererBounds,
    &ClearFirstMaterial,
};

void RegisterImplementation()
{
    if (!HasClassImplementation(ParticleSystemRenderer::kClassID))
        RegisterClassImplementation(ParticleSystemRenderer::GetClassImplementation());
}
} // namespace

void RegisterParticleSystemRendererClass()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&RegisterImplementation);
    SetParticleRendererHooks(&kHooks);
    SetBatchRunRenderer(kRendererParticleSystem, &ParticleSystemRenderer::RenderBatch);
}

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode), m_RenderMode(0), m_SortMode(0), m_MaxParticleSize(0.5f),
      m_CameraVelocityScale(0.0f), m_VelocityScale(0.0f), m_LengthScale(2.0f), m_SortingFudge(0.0f), m_NormalDirection(1.0f),
      m_LocalBounds(AABB::zero)
{
    for (int k = 0; k < kMeshSlots; ++k)
    {
        m_CachedMeshes[k] = nullptr;
        m_MeshUsers[k].SetOwner(this);
    }
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (ObjectListNode<Object>& link : m_MeshUsers)
        link.Unlink();
}

void ParticleSystemRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, Messages::OnDidModifyMeshDelete, &OnDidModifyMeshDelete,
                           Messages::OnDidModifyMeshDelete.parameterCode);
}

void ParticleSystemRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    SetMesh();
}

void ParticleSystemRenderer::SetMesh()
{
    for (int j = 0; j < kMeshSlots; ++j)
    {
        m_CachedMeshes[j] = nullptr;
        m_MeshUsers[j].Unlink();
    }
    int k = 0;
    for (int j = 0; j < kMeshSlots; ++j)
    {
        Mesh* mesh = m_Mesh[j].Get();
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        m_CachedMeshes[k] = mesh;
        DynamicArray<uint16_t>& triangles = m_CachedTriangles[k];
        const SubMesh& sub = mesh->GetSubMesh(0);
        const uint16_t* indices = SubMeshIndices(*mesh, sub);
        if (indices != nullptr && sub.topology == 0)
        {
            triangles.resize_uninitialized(sub.indexCount);
            std::copy(indices, indices + sub.indexCount, triangles.data());
        }
        else if (indices != nullptr && sub.topology == 1)
        {
            triangles.resize_uninitialized(3 * CountTrianglesInStrip(indices, sub.indexCount));
            triangles.resize_uninitialized(Destripify(indices, sub.indexCount, triangles.data()));
        }
        else
            triangles.resize_uninitialized(0);
        // One link per renderer in a mesh's list, also when the mesh fills several slots.
        bool linked = false;
        for (int other = 0; other < k; ++other)
            linked = linked || (m_CachedMeshes[other] == mesh && m_MeshUsers[other].IsInList());
        if (!linked)
            mesh->AddObjectUser(m_MeshUsers[k]);
        ++k;
    }
}

void ParticleSystemRenderer::OnMeshDeleted(const Mesh* mesh)
{
    for (int k = 0; k < kMeshSlots; ++k)
        if (m_CachedMeshes[k] == mesh)
        {
            m_CachedMeshes[k] = nullptr;
            m_MeshUsers[k].Unlink();
        }
}

int ParticleSystemRenderer::BuildMeshSources(ParticleMeshSource (&sources)[kMeshSlots]) const
{
    static const Vector3f kNoNormal(0.0f, 0.0f, 0.0f);
    static const Vector4f kNoTangent(0.0f, 0.0f, 0.0f, 0.0f);
    static const ColorRGBA32 kWhite = {255, 255, 255, 255};
    static const Vector2f kNoUV(0.0f, 0.0f);
    int count = 0;
    for (int k = 0; k < kMeshSlots; ++k)
    {
        const Mesh* mesh = m_CachedMeshes[k];
        if (mesh == nullptr || m_CachedTriangles[k].empty() || mesh->GetVertexCount() == 0)
            break;
        const VertexData& vertices = mesh->GetVertexData();
        if (!vertices.HasChannel(kVertexChannelVertex) || vertices.GetChannelPointer(kVertexChannelVertex) == nullptr)
            break;
        ParticleMeshSource& source = sources[count++];
        source.vertexCount = int32_t(mesh->GetVertexCount());
        source.positions = vertices.MakeChannelIterator<const Vector3f>(kVertexChannelVertex);
        auto readerOr = [&vertices](int channel, const auto& constant) {
            typedef std::remove_reference_t<decltype(constant)> T;
            if (vertices.HasChannel(channel) && vertices.GetChannelPointer(channel) != nullptr)
                return vertices.MakeChannelIterator<T>(channel);
            return StrideIterator<T>{reinterpret_cast<uint8_t*>(const_cast<std::remove_const_t<T>*>(&constant)), 0};
        };
        source.normals = readerOr(kVertexChannelNormal, kNoNormal);
        source.tangents = readerOr(kVertexChannelTangent, kNoTangent);
        source.colors = readerOr(kVertexChannelColor, kWhite);
        source.uvs = readerOr(kVertexChannelTexCoord0, kNoUV);
        source.indexCount = int32_t(m_CachedTriangles[k].size());
        source.indices = m_CachedTriangles[k].data();
    }
    return count;
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = 0;
    m_SortMode = 0;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB::zero;
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN fails both comparisons and becomes 0.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_NormalDirection = m_NormalDirection >= 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::BecameVisible()
{
    ParticleSystem::SyncJobs();
    Super::BecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->ResumeWhenVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    ParticleSystem::SyncJobs();
    Super::BecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->OnRendererInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    ParticleSystem::SyncJobs();
    m_TransformInfo.localAABB = GetLocalBounds();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    ParticleSystem::SyncJobs();
    Super::UpdateTransformInfo();
}

void ParticleSystemRenderer::UpdateRenderer()
{
    if (SystemOf(*this) != nullptr)
    {
        SetSceneVisibility(true);
        SetDirty();
    }
    else
        SetInUpdateList(false);
    Super::UpdateRenderer();
}


void ParticleSystemRenderer::CalculateBounds(ParticleSystem& system, Vector3f& lo, Vector3f& hi, bool first)
{
    const GameObject* gameObject = system.GetGameObjectPtr();
    if (!first && gameObject != nullptr && gameObject->QueryComponentExactClass(ClassID::ParticleSystemRenderer) != nullptr)
        return;
    const ParticleSystemState& state = system.state;
    AABB box((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    if (!system.readOnlyState.moveWithTransform)
    {
        const Transform& rendering = GetTransformForRendering();
        AABB local;
        InverseTransformAABBByPositionRotation(box, rendering.GetPosition(), rendering.GetRotation(), local);
        box = local;
    }
    const Vector3f boxMin = box.GetMin(), boxMax = box.GetMax();
    lo = Vector3f(std::min(lo.x, boxMin.x), std::min(lo.y, boxMin.y), std::min(lo.z, boxMin.z));
    hi = Vector3f(std::max(hi.x, boxMax.x), std::max(hi.y, boxMax.y), std::max(hi.z, boxMax.z));
    if (const Transform* transform = system.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            const Transform* child = transform->GetChild(i);
            const GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childObject == nullptr)
                continue;
            if (Component* childSystem = childObject->QueryComponentByDerivedClass(ClassID::ParticleSystem))
                CalculateBounds(*static_cast<ParticleSystem*>(childSystem), lo, hi, false);
        }
}

void ParticleSystemRenderer::SetLocalBounds(const AABB& bounds)
{
    m_LocalBounds = bounds;
    SetInUpdateList(true);
}

AABB ParticleSystemRenderer::GetWorldBounds() const
{
    const Transform& rendering = GetTransformForRendering();
    AABB world;
    TransformAABBByPositionRotation(m_LocalBounds, rendering.GetPosition(), rendering.GetRotation(), world);
    return world;
}
