#include "Runtime/Physics/WheelCollider.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const kWheelInvalidParameter = "Invalid parameter because it was infinity or nan.";
const char* const kWheelNeedsRigidbody = "WheelCollider requires an attached Rigidbody to function.";
const NxMaterialIndex kWheelFrictionlessMaterial = 2;
const float kWheelMinimumMass = 0.00001f;
const WheelFrictionCurve kFactoryCurve = {1, 0.02f, 2, 0.01f, 1000000};
const WheelFrictionCurve kResetCurve = {1, 20000, 2, 10000, 1};

bool WheelFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool WheelFinite(const WheelFrictionCurve& c)
{
    return std::isfinite(c.extremumSlip) && std::isfinite(c.extremumValue) && std::isfinite(c.asymptoteSlip) &&
           std::isfinite(c.asymptoteValue) && std::isfinite(c.stiffnessFactor);
}
bool WheelFinite(const JointSpring& s) { return std::isfinite(s.spring) && std::isfinite(s.damper) && std::isfinite(s.targetPosition); }

// The curve as the kit takes it: slips ordered and above 0, values and stiffness not negative.
NxTireFunctionDesc ToWheelTire(const WheelFrictionCurve& c)
{
    NxTireFunctionDesc d;
    d.extremumSlip = std::max(ColliderSizes::kMinimumSize, c.extremumSlip);
    d.asymptoteSlip = std::max(d.extremumSlip * 1.0001f + ColliderSizes::kMinimumSize, c.asymptoteSlip);
    d.extremumValue = std::max(0.0f, c.extremumValue);
    d.asymptoteValue = std::max(0.0f, c.asymptoteValue);
    d.stiffnessFactor = std::max(0.0f, c.stiffnessFactor);
    return d;
}

NxSpringDesc ToWheelSpring(const JointSpring& s)
{
    return NxSpringDesc(std::max(0.0f, s.spring), std::max(0.0f, s.damper), s.targetPosition);
}

bool SameWheelCurve(const WheelFrictionCurve& a, const WheelFrictionCurve& b)
{
    return a.extremumSlip == b.extremumSlip && a.extremumValue == b.extremumValue && a.asymptoteSlip == b.asymptoteSlip &&
           a.asymptoteValue == b.asymptoteValue && a.stiffnessFactor == b.stiffnessFactor;
}

void WheelTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<WheelCollider*>(static_cast<Component*>(receiver))->TransformChanged(int(data.data));
}

float WheelDegrees(float radians) { return radians * 0.5f / 3.1415927f * 360.0f; }
float WheelRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.1415927f; }
}

WheelCollider::WheelCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0, 0, 0), m_Radius(1), m_SuspensionDistance(0.1f), m_Mass(1),
      m_ForwardFriction(kFactoryCurve), m_SidewaysFriction(kFactoryCurve)
{
    m_SuspensionSpring.spring = 1;
}

void WheelCollider::InitializeClass()
{
    RegisterMessageHandler(ClassID::WheelCollider, Messages::OnTransformChanged, &WheelTransformChangedHandler, kMessageParamInt);
}

void WheelCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Radius = 1;
    m_SuspensionDistance = 0.1f;
    m_SuspensionSpring = JointSpring{1, 0, 0};
    m_Mass = 1;
    m_ForwardFriction = kResetCurve;
    m_SidewaysFriction = kResetCurve;
}

void WheelCollider::SanitizeStoredValues()
{
    if (!WheelFinite(m_Center))
        m_Center = Vector3f(0, 0, 0);
    if (!std::isfinite(m_Radius))
        m_Radius = 1;
    if (!std::isfinite(m_SuspensionDistance))
        m_SuspensionDistance = 0.1f;
    if (!WheelFinite(m_SuspensionSpring))
        m_SuspensionSpring = JointSpring{1, 0, 0};
    m_Mass = std::isfinite(m_Mass) ? std::max(kWheelMinimumMass, m_Mass) : 1.0f;
    if (!WheelFinite(m_ForwardFriction))
        m_ForwardFriction = kResetCurve;
    if (!WheelFinite(m_SidewaysFriction))
        m_SidewaysFriction = kResetCurve;
}

void WheelCollider::ResetAfterCreate()
{
    Collider::ResetAfterCreate();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(0.1f * bounds.GetExtent().y);
    }
    else
    {
        SetCenter(Vector3f(0, 0, 0));
        SetRadius(1);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(kResetCurve);
    SetSidewaysFriction(kResetCurve);
}

void WheelCollider::AfterLoad(AwakeFromLoadMode mode)
{
    if (NxWheelShape* wheel = GetWheelShape())
    {
        // Stored values read into a live wheel reach its shape.
        TransformChanged(kPositionChanged | kRotationChanged);
        PhysicsSceneMutation lock;
        wheel->setRadius(GetWorldRadius());
        wheel->setSuspensionTravel(GetWorldSuspensionDistance());
        wheel->setSuspension(ToWheelSpring(m_SuspensionSpring));
        wheel->setLongitudalTireForceFunction(ToWheelTire(m_ForwardFriction));
        wheel->setLateralTireForceFunction(ToWheelTire(m_SidewaysFriction));
        wheel->setInverseWheelMass(1.0f / m_Mass);
    }
    Collider::AfterLoad(mode);
}

float WheelCollider::GetWorldRadius() const
{
    const Transform* transform = GetTransformPtr();
    const float sy = transform ? transform->GetWorldScaleLossy().y : 1.0f;
    return std::max(ColliderSizes::kMinimumSize, std::fabs(m_Radius * sy));
}

float WheelCollider::GetWorldSuspensionDistance() const
{
    const Transform* transform = GetTransformPtr();
    const float sy = transform ? transform->GetWorldScaleLossy().y : 1.0f;
    return std::max(ColliderSizes::kMinimumSize, std::fabs(m_SuspensionDistance * sy));
}

Vector3f WheelCollider::GetWorldCenter() const
{
    const Transform* transform = GetTransformPtr();
    return transform ? transform->TransformPoint(m_Center) : m_Center;
}

void WheelCollider::Create(Component* ignoreRigidbody)
{
    ReleaseShape();
    NxWheelShapeDesc desc;
    desc.radius = GetWorldRadius();
    desc.suspensionTravel = GetWorldSuspensionDistance();
    desc.suspension = ToWheelSpring(m_SuspensionSpring);
    desc.inverseWheelMass = 1.0f / std::max(kWheelMinimumMass, m_Mass);
    desc.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
    desc.longitudalTireForceFunction = ToWheelTire(m_ForwardFriction);
    desc.lateralTireForceFunction = ToWheelTire(m_SidewaysFriction);
    desc.materialIndex = kWheelFrictionlessMaterial;
    m_IsTrigger = false;
    if (!FindAttachableRigidbody(ignoreRigidbody))
    {
        VOREL_ERROR_OBJECT(kWheelNeedsRigidbody, GetInstanceID());
        return;
    }
    CreateShapeAndActor(desc, false, ignoreRigidbody);
}

void WheelCollider::WakeBody()
{
    if (!m_Shape)
        return;
    PhysicsSceneMutation lock;
    m_Shape->getActor().wakeUp(kWakeCounter);
}

void WheelCollider::TransformChanged(int mask)
{
    if (!m_Shape)
        return;
    if (Rigidbody* body = static_cast<Rigidbody*>(GetAttachedRigidbody()))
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
    WakeBody();
}

void WheelCollider::ScaleChanged()
{
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setRadius(GetWorldRadius());
            wheel->setSuspensionTravel(GetWorldSuspensionDistance());
        }
        WakeBody();
    }
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (!WheelFinite(center))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    m_Center = center;
    if (m_Shape)
        TransformChanged(kPositionChanged | kRotationChanged);
}

void WheelCollider::SetRadius(float radius)
{
    if (!std::isfinite(radius))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    m_Radius = radius;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setRadius(GetWorldRadius());
        }
        WakeBody();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (!std::isfinite(distance))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    m_SuspensionDistance = distance;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setSuspensionTravel(GetWorldSuspensionDistance());
        }
        WakeBody();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (!WheelFinite(spring))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    m_SuspensionSpring = spring;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setSuspension(ToWheelSpring(spring));
        }
        WakeBody();
    }
}

void WheelCollider::SetMass(float mass)
{
    if (!std::isfinite(mass))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    m_Mass = std::max(kWheelMinimumMass, mass);
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setInverseWheelMass(1.0f / m_Mass);
        }
        WakeBody();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (!WheelFinite(curve))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    if (!SameWheelCurve(curve, m_ForwardFriction))
        m_ForwardFriction = curve;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setLongitudalTireForceFunction(ToWheelTire(curve));
        }
        WakeBody();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!WheelFinite(curve))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    if (!SameWheelCurve(curve, m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setLateralTireForceFunction(ToWheelTire(curve));
        }
        WakeBody();
    }
}

float WheelCollider::GetMotorTorque() const
{
    NxWheelShape* wheel = GetWheelShape();
    return wheel ? wheel->getMotorTorque() : 0.0f;
}

void WheelCollider::SetMotorTorque(float torque)
{
    if (!std::isfinite(torque))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setMotorTorque(torque);
        }
        WakeBody();
    }
}

float WheelCollider::GetBrakeTorque() const
{
    NxWheelShape* wheel = GetWheelShape();
    return wheel ? wheel->getBrakeTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (!std::isfinite(torque))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setBrakeTorque(std::max(0.0f, torque));
        }
        WakeBody();
    }
}

float WheelCollider::GetSteerAngle() const
{
    NxWheelShape* wheel = GetWheelShape();
    return wheel ? WheelDegrees(wheel->getSteerAngle()) : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!std::isfinite(degrees))
    {
        VOREL_ERROR_OBJECT(kWheelInvalidParameter, GetInstanceID());
        return;
    }
    if (NxWheelShape* wheel = GetWheelShape())
    {
        {
            PhysicsSceneMutation lock;
            wheel->setSteerAngle(WheelRadians(degrees));
        }
        WakeBody();
    }
}

float WheelCollider::GetRpm() const
{
    NxWheelShape* wheel = GetWheelShape();
    return wheel ? wheel->getAxleSpeed() / 6.2831855f * 60.0f : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    NxWheelShape* wheel = GetWheelShape();
    NxWheelContactData contact;
    return wheel && wheel->getContact(contact) != nullptr;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    NxWheelShape* wheel = GetWheelShape();
    if (!wheel)
        return false;
    NxWheelContactData contact;
    NxShape* ground = wheel->getContact(contact);
    if (!ground)
        return false;
    hit.point = Vector3f(contact.contactPoint.x, contact.contactPoint.y, contact.contactPoint.z);
    hit.normal = Vector3f(contact.contactNormal.x, contact.contactNormal.y, contact.contactNormal.z);
    hit.forwardDir = Vector3f(contact.longitudalDirection.x, contact.longitudalDirection.y, contact.longitudalDirection.z);
    hit.sidewaysDir = Vector3f(contact.lateralDirection.x, contact.lateralDirection.y, contact.lateralDirection.z);
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    hit.collider = static_cast<Collider*>(ground->userData);
    return true;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)
VOREL_IMPLEMENT_CLASS(WheelCollider, &WheelCollider::InitializeClass, nullptr, nullptr)
