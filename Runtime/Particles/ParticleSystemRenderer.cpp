#include "Runtime/Particles/ParticleSystemRenderer.h"

#include "Runtime/Materials/Material.h"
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
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::InitializeClass() {}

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
