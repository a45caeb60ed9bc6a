#include "Runtime/Particles/WorldParticleCollider.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)
VOREL_IMPLEMENT_CLASS(WorldParticleCollider, nullptr, nullptr, nullptr)

namespace
{
GameObject* GameObjectOfInstance(int instanceID)
{
    Object* object = InstanceIDToObjectOrLoad(instanceID);
    if (Component* component = dynamic_cast<Component*>(object))
        return component->GetGameObjectPtr();
    return dynamic_cast<GameObject*>(object);
}

GameObject* LiveGameObject(int instanceID) { return dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(instanceID)); }
} // namespace

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

void WorldParticleCollider::UpdateParticleCollisions(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    IRaycast* raycast = GetPhysXRaycast();
    if (raycast == nullptr)
        return;
    GameObject* own = GetGameObjectPtr();
    const bool local = !info.useWorldSpace;
    Matrix4x4f toWorld;
    toWorld.SetIdentity();
    if (local)
        if (const Transform* transform = GetTransformPtr())
            toWorld = transform->GetLocalToWorldMatrixNoScale();
    const Vector3f translation(toWorld.Get(0, 3), toWorld.Get(1, 3), toWorld.Get(2, 3));
    Matrix3x3f inverseRotation;
    inverseRotation.FromMatrix4x4(toWorld);
    inverseRotation.Transpose();

    // (this object, the hit collider's object) per bounce, sent after the pass.
    struct Pair
    {
        int self, other;
    };
    DynamicArray<Pair> messages(kMemTempAlloc);
    const float kill = m_MinKillVelocity * m_MinKillVelocity;
    size_t count = particles.size();
    for (size_t i = 0; i < count;)
    {
        Particle& p = particles[i];
        Vector3f position = p.position, velocity = p.velocity;
        if (local)
        {
            position = toWorld.MultiplyPoint3(position);
            velocity = toWorld.MultiplyVector3(velocity);
        }
        const Vector3f step = velocity * deltaTime;
        const float length = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
        RaycastHitRecord hit;
        if (!(length >= 1e-5f) ||
            !raycast->Raycast(position - step, step / length, length + 0.5f * p.size, m_CollidesWith, hit))
        {
            ++i;
            continue;
        }
        const Vector3f scaled = velocity * m_BounceFactor;
        const float along = scaled.x * hit.normal.x + scaled.y * hit.normal.y + scaled.z * hit.normal.z;
        velocity = scaled - hit.normal * (2.0f * along);
        position = hit.point + hit.normal * (0.51f * p.size);
        if (m_SendCollisionMessage && own != nullptr)
            if (GameObject* other = GameObjectOfInstance(hit.colliderInstanceID))
                messages.push_back({own->GetInstanceID(), other->GetInstanceID()});
        p.energy -= m_CollisionEnergyLoss;
        if (local)
        {
            velocity = inverseRotation.MultiplyVector3(velocity);
            position = inverseRotation.MultiplyVector3(position - translation);
        }
        p.velocity = velocity;
        p.position = position;
        const float speed = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
        if (!(p.energy > 0.0f) || speed < kill)
        {
            p = particles[count - 1];
            --count;
            continue;
        }
        info.Encapsulate(position);
        ++i;
    }
    particles.resize_uninitialized(count);

    // A handler may destroy either object (or clear the particles): each send looks both up again.
    for (const Pair& pair : messages)
    {
        GameObject* self = LiveGameObject(pair.self);
        GameObject* other = LiveGameObject(pair.other);
        if (self == nullptr || other == nullptr)
            continue;
        MessageData toSelf(ClassID::GameObject, intptr_t(other));
        self->SendMessage(Messages::OnParticleCollision, toSelf);
        self = LiveGameObject(pair.self);
        other = LiveGameObject(pair.other);
        if (self == nullptr || other == nullptr)
            continue;
        MessageData toOther(ClassID::GameObject, intptr_t(self));
        other->SendMessage(Messages::OnParticleCollision, toOther);
    }
}
