#include "Runtime/Physics/RaycastCollider.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsKitMath.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const kRaycastInvalidParameter = "Invalid parameter because it was infinity or nan.";
// Half a turn about local x (the capsule's axis runs down the object's -y).
const NxQuat kRaycastHalfTurnX(1, 0, 0, -4.371139e-8f);

void RaycastTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<RaycastCollider*>(static_cast<Component*>(receiver))->TransformChanged(int(data.data));
}
}

RaycastCollider::RaycastCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0, 0, 0), m_Length(1)
{
}

void RaycastCollider::InitializeClass()
{
    RegisterMessageHandler(ClassID::RaycastCollider, Messages::OnTransformChanged, &RaycastTransformChangedHandler, kMessageParamInt);
}

void RaycastCollider::Reset()
{
    Collider::Reset();
    m_Length = 1;
    m_Center = Vector3f(0, 0, 0);
}

void RaycastCollider::ResetAfterCreate()
{
    Collider::ResetAfterCreate();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        SetLength(bounds.GetExtent().y);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetLength(1);
    SetCenter(Vector3f(0, 0, 0));
}

void RaycastCollider::AfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kPositionChanged | kRotationChanged);
    }
    Collider::AfterLoad(mode);
}

float RaycastCollider::GetWorldHeight() const
{
    const Transform* transform = GetTransformPtr();
    const float sy = transform ? transform->GetWorldScaleLossy().y : 1.0f;
    return std::max(ColliderSizes::kMinimumSize, std::fabs(m_Length * sy));
}

Vector3f RaycastCollider::GetWorldCenter() const
{
    const Vector3f local = m_Center - Vector3f(0, m_Length * 0.5f, 0);
    const Transform* transform = GetTransformPtr();
    return transform ? transform->TransformPoint(local) : local;
}

bool RaycastCollider::ComputeWorldPose(NxMat34& pose) const
{
    const Transform* transform = GetTransformPtr();
    const Quaternionf rotation = transform ? transform->GetRotation() : Quaternionf::identity;
    const Vector3f center = GetWorldCenter();
    pose = NxMat34(NxMat33(KitMath::ToNx(rotation) * kRaycastHalfTurnX), KitMath::ToNx(center));
    if (pose.isFinite())
        return true;
    VOREL_ERROR(kRaycastInvalidParameter);
    return false;
}

void RaycastCollider::Create(Component* ignoreRigidbody)
{
    ReleaseShape();
    NxCapsuleShapeDesc desc;
    desc.radius = m_IsTrigger ? kTriggerRadius : kRadius;
    desc.height = GetWorldHeight();
    desc.flags |= 1;
    CreateShapeAndActor(desc, true, ignoreRigidbody);
}

void RaycastCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    if (NxCapsuleShape* capsule = m_Shape->isCapsule())
    {
        PhysicsSceneMutation lock;
        capsule->setHeight(GetWorldHeight());
    }
}

void RaycastCollider::SetLength(float length)
{
    if (length != m_Length)
        m_Length = length;
    ScaleChanged();
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    if (center.x != m_Center.x || center.y != m_Center.y || center.z != m_Center.z)
        m_Center = center;
    if (m_Shape)
        TransformChanged(kPositionChanged | kRotationChanged);
}

void RaycastCollider::TransformChanged(int mask)
{
    if (!m_Shape)
        return;
    if (Component* body = GetAttachedRigidbody())
    {
        NxMat34 pose;
        if (body->GetTransformPtr() && ComputeShapePoseInBody(*body->GetTransformPtr(), pose))
        {
            PhysicsSceneMutation lock;
            m_Shape->setLocalPose(pose);
        }
    }
    else
        MoveStaticShape();
    if (mask & kScaleChanged)
        ScaleChanged();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)
VOREL_IMPLEMENT_CLASS(RaycastCollider, &RaycastCollider::InitializeClass, nullptr, nullptr)
