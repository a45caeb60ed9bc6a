#include "Runtime/Physics/Collider.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const kColliderInvalidPose = "Invalid parameter because it was infinity or nan.";
const char* const kIllegalParameters = "This collider has some illegal parameters. Reset the component to fix it.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

Collider& AsCollider(Object* receiver) { return *static_cast<Collider*>(static_cast<Component*>(receiver)); }

void OnLayersChangedHandler(Object* receiver, int, MessageData&)
{
    Collider& collider = AsCollider(receiver);
    if (NxShape* shape = collider.GetShape())
    {
        PhysicsSceneMutation lock;
        shape->setGroup(NxCollisionGroup(collider.GetGameObject().GetLayer()));
    }
}

void ForceRecreateHandler(Object* receiver, int, MessageData&)
{
    Collider& collider = AsCollider(receiver);
    if (collider.IsActiveInHierarchy() && collider.GetEnabled())
        collider.Create(nullptr);
}

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    AsCollider(receiver).TransformChanged(int(data.data));
}


NxQuat QuaternionToNx(const Quaternionf& q) { return NxQuat(q.x, q.y, q.z, q.w); }
}

void ConvertRaycastHit(const NxRaycastHit& in, RaycastHit& out)
{
    out.point = Vector3f(in.worldImpact.x, in.worldImpact.y, in.worldImpact.z);
    out.normal = Vector3f(in.worldNormal.x, in.worldNormal.y, in.worldNormal.z);
    out.faceID = in.faceID;
    out.distance = in.distance;
    out.barycentric = Vector2f(in.u, in.v);
    out.collider = in.shape ? static_cast<Collider*>(in.shape->userData) : nullptr;
}

Vector3f ColliderSizes::BoxHalfExtents(const Vector3f& size, const Vector3f& scale)
{
    return Vector3f(std::fabs(scale.x * size.x * 0.5f), std::fabs(scale.y * size.y * 0.5f), std::fabs(scale.z * size.z * 0.5f));
}

float ColliderSizes::SphereRadius(float radius, const Vector3f& scale)
{
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    return std::max(kMinimumSize, std::fabs(radius * largest));
}

void ColliderSizes::Capsule(float radius, float height, const Vector3f& scale, float& worldRadius, float& worldHeight)
{
    const float r = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    worldRadius = std::max(kMinimumSize, r);
    worldHeight = std::max(kMinimumSize, std::max(kMinimumSize, std::fabs(height * scale.y)) - 2.0f * r);
}

Collider::Collider(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true)
{
}

Collider::~Collider() { ReleaseShape(); }

void Collider::InitializeClass()
{
    RegisterMessageHandler(ClassID::Collider, Messages::OnLayersChanged, &OnLayersChangedHandler, kMessageParamNone);
    RegisterMessageHandler(ClassID::Collider, Messages::ForceRecreateCollider, &ForceRecreateHandler, kMessageParamNone);
    RegisterMessageHandler(ClassID::Collider, Messages::OnTransformChanged, &TransformChangedHandler, kMessageParamInt);
}

void Collider::AfterLoad(AwakeFromLoadMode mode)
{
    Component::AfterLoad(mode);
    if (!IsActiveInHierarchy() || !m_Enabled)
    {
        ReleaseShape();
        return;
    }
    if (m_Shape)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    else
        Create(nullptr);
}

void Collider::Reset()
{
    Component::Reset();
    m_DamagedData = false;
}

void Collider::Deactivate(int operation)
{
    ReleaseShape();
    Component::Deactivate(operation);
}

void Collider::MessageMaskChanged(uint32_t mask)
{
    if (!m_Shape || m_Shape->getActor().isDynamic())
        return;
    PhysicsSceneMutation lock;
    m_Shape->getActor().setGroup(KitMath::ActorGroupOfMask(mask));
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    ReleaseShape();
    if (!m_Shape && IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

void Collider::SetIsTrigger(bool trigger)
{
    // Batched casts on other threads read the flag: it changes under the scene lock.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool hitsTriggers = !manager || manager->GetRaycastsHitTriggers();
    {
        PhysicsSceneMutation lock;
        m_IsTrigger = trigger;
        if (!m_Shape)
            return;
        m_Shape->setFlag(NX_TRIGGER_ENABLE, trigger);
        m_Shape->setFlag(NX_SF_DISABLE_RAYCASTING, trigger && !hitsTriggers);
    }
    UpdateRigidbodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    // A class without material support keeps its own (the wheel's frictionless one).
    if (!SupportsMaterial())
    {
        VOREL_ERROR_OBJECT(std::string("Setting the Material property is not supported for Colliders of type ") +
                               ::GetClassName(GetClassID()) + ".",
                           GetInstanceID());
        return;
    }
    if (m_Material != material)
        m_Material = material;
    if (m_Shape)
    {
        PhysicsSceneMutation lock;
        m_Shape->setMaterial(GetMaterialIndex());
    }
}

NxMaterialIndex Collider::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_Material.Get();
    if (!material)
        return 0;
    const NxMaterialIndex index = material->GetMaterialIndex();
    return index == 0xFFFF ? 0 : index;
}

Component* Collider::GetAttachedRigidbody() const
{
    return m_Shape ? static_cast<Component*>(m_Shape->getActor().userData) : nullptr;
}

void Collider::FinishDescription(NxShapeDesc& desc, bool applyMaterial)
{
    if (m_IsTrigger)
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        desc.shapeFlags |= NX_TRIGGER_ENABLE;
        if (manager && !manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    }
    desc.userData = this;
    if (applyMaterial)
        desc.materialIndex = GetMaterialIndex();
    desc.group = NxCollisionGroup(GetGameObject().GetLayer());
}

void Collider::CreateStaticActor(NxShapeDesc& desc, bool valid)
{
    if (!valid || m_DamagedData)
    {
        VOREL_ERROR_OBJECT(kIllegalParameters, GetInstanceID());
        return;
    }
    NxScene* scene = GetPhysicsScene();
    if (!scene)
        return;
    NxActorDesc actor;
    actor.density = 0;
    actor.group = 0;
    actor.userData = nullptr;
    if (!ComputeWorldPose(actor.globalPose))
        return;
    actor.shapes.push_back(&desc);
    NxActor* created;
    {
        PhysicsSceneMutation lock;
        created = scene->createActor(actor);
        if (created)
        {
            m_Shape = created->getShapes()[0];
            created->setGroup(KitMath::ActorGroupOfMask(GetGameObject().GetMessageMask()));
        }
    }
    if (!created)
        VOREL_ERROR_OBJECT(kCouldNotCreateActor, GetInstanceID());
}

Rigidbody* Collider::FindAttachableRigidbody(const Component* ignore) const
{
    for (const Transform* transform = GetTransformPtr(); transform; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        Rigidbody* body = gameObject ? gameObject->QueryComponent<Rigidbody>() : nullptr;
        if (body && body != ignore && gameObject->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

bool Collider::ComputeShapePoseInBody(const Transform& bodyTransform, NxMat34& pose) const
{
    NxMat34 world;
    if (!ComputeWorldPose(world))
        return false;
    const NxMat34 body(NxMat33(QuaternionToNx(bodyTransform.GetRotation())), [&] {
        const Vector3f p = bodyTransform.GetPosition();
        return NxVec3(p.x, p.y, p.z);
    }());
    pose = body.inverseRT() * world;
    if (pose.isFinite())
        return true;
    VOREL_ERROR(kColliderInvalidPose);
    return false;
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = static_cast<Rigidbody*>(GetAttachedRigidbody()))
        body->UpdateMassProperties();
}

void Collider::CreateShapeOnRigidbody(NxShapeDesc& desc, bool valid, Rigidbody& body)
{
    if (!valid || m_DamagedData)
    {
        VOREL_ERROR_OBJECT(kIllegalParameters, GetInstanceID());
        return;
    }
    if (body.GetCollisionDetectionMode() != 0)
    {
        if (body.GetCollisionDetectionMode() == 2)
            desc.shapeFlags |= NX_SF_DYNAMIC_DYNAMIC_CCD;
        desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
    }
    if (!body.GetActor())
        body.CreateActor(true);
    NxActor* actor = body.GetActor();
    if (!actor)
    {
        if (desc.ccdSkeleton)
            GetPhysicsSDK()->releaseCCDSkeleton(*desc.ccdSkeleton);
        VOREL_ERROR_OBJECT(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    if (!body.GetTransformPtr() || !ComputeShapePoseInBody(*body.GetTransformPtr(), desc.localPose))
    {
        if (desc.ccdSkeleton)
            GetPhysicsSDK()->releaseCCDSkeleton(*desc.ccdSkeleton);
        return;
    }
    {
        PhysicsSceneMutation lock;
        m_Shape = actor->createShape(desc);
    }
    if (!m_Shape)
    {
        VOREL_ERROR_OBJECT(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    if (!m_IsTrigger)
        body.UpdateMassProperties();
}

void Collider::ReleaseShape()
{
    if (!m_Shape)
        return;
    NxShape* shape = m_Shape;
    NxCCDSkeleton* skeleton = shape->getCCDSkeleton();
    NxActor& actor = shape->getActor();
    Rigidbody* body = static_cast<Rigidbody*>(actor.userData);
    {
        PhysicsSceneMutation lock;
        m_Shape = nullptr;
        if (body)
            actor.releaseShape(*shape);
        else
            actor.getScene().releaseActor(actor);
    }
    if (body)
        body->UpdateMassProperties();
    if (skeleton)
        if (NxPhysicsSDK* sdk = GetPhysicsSDK())
            sdk->releaseCCDSkeleton(*skeleton);
}

void Collider::ReCreate()
{
    if (!m_Shape)
        return;
    ReleaseShape();
    Create(nullptr);
}

void Collider::CreateIfActive(Component* ignoreRigidbody)
{
    if (IsActiveInHierarchy() && m_Enabled)
        Create(ignoreRigidbody);
}

void Collider::TransformChanged(int mask)
{
    if (!m_Shape)
        return;
    // A new parent may lead to another body: the shape moves over.
    if ((mask & kParentChanged) && FindAttachableRigidbody(nullptr) != GetAttachedRigidbody())
    {
        ReCreate();
        return;
    }
    if (Rigidbody* body = static_cast<Rigidbody*>(GetAttachedRigidbody()))
    {
        NxMat34 pose;
        if (body->GetTransformPtr() && ComputeShapePoseInBody(*body->GetTransformPtr(), pose))
        {
            PhysicsSceneMutation lock;
            m_Shape->setLocalPose(pose);
        }
        if (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & (kGeometryChanged | kScaleChanged)))
            UpdateRigidbodyMass();
    }
    else
        MoveStaticShape();
    // A new parent changes the lossy scale as much as a new scale does.
    if (mask & (kScaleChanged | kParentChanged))
        ScaleChanged();
}

Vector3f Collider::GetWorldCenter() const
{
    const Transform* transform = GetTransformPtr();
    return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}

bool Collider::ComputeWorldPose(NxMat34& pose) const
{
    const Transform* transform = GetTransformPtr();
    const Quaternionf rotation = transform ? transform->GetRotation() : Quaternionf::identity;
    const Vector3f center = GetWorldCenter();
    pose = NxMat34(NxMat33(QuaternionToNx(rotation)), NxVec3(center.x, center.y, center.z));
    if (pose.isFinite())
        return true;
    VOREL_ERROR(kColliderInvalidPose);
    return false;
}

void Collider::MoveStaticShape()
{
    if (!m_Shape || m_Shape->getActor().isDynamic())
        return;
    NxMat34 pose;
    if (!ComputeWorldPose(pose))
        return;
    PhysicsSceneMutation lock;
    m_Shape->getActor().setGlobalPose(pose);
}

void Collider::UpdateCCDSkeleton()
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!m_Shape || !sdk)
        return;
    NxCCDSkeleton* old = m_Shape->getCCDSkeleton();
    if (!old)
        return;
    NxCCDSkeleton* skeleton = CreateCCDSkeleton(0.5f);
    {
        PhysicsSceneMutation lock;
        m_Shape->setCCDSkeleton(skeleton);
    }
    sdk->releaseCCDSkeleton(*old);
}

AABB Collider::GetBounds()
{
    if (!m_Shape)
    {
        const Transform* transform = GetTransformPtr();
        return AABB(transform ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    const NxBounds3 b = m_Shape->getWorldBounds();
    const Vector3f lo(b.min.x, b.min.y, b.min.z), hi(b.max.x, b.max.y, b.max.z);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void Collider::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance)
{
    sqrDistance = std::numeric_limits<float>::infinity();
    if (m_Shape)
    {
        CalculateClosestPointOnAABB(point, Collider::GetBounds(), closest, sqrDistance);
        return;
    }
    const Transform* transform = GetTransformPtr();
    closest = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    sqrDistance = SqrMagnitude(point - closest);
}

bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit)
{
    if (!m_Shape)
        return false;
    const float distance = std::isinf(maxDistance) ? std::numeric_limits<float>::max() : maxDistance;
    NxRaycastHit kitHit;
    const NxRay ray(NxVec3(origin.x, origin.y, origin.z), NxVec3(direction.x, direction.y, direction.z));
    if (!m_Shape->raycast(ray, distance, 0xFFFFFFFFu, kitHit, false))
        return false;
    ConvertRaycastHit(kitHit, hit);
    return true;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Collider)
VOREL_IMPLEMENT_ABSTRACT_CLASS(Collider, &Collider::InitializeClass, nullptr, nullptr)
