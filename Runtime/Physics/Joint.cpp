#include "Runtime/Physics/Joint.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <limits>

const char* const kJointInvalidParameter = "Invalid parameter because it was infinity or nan.";

namespace
{
const char* const kHingeLimitsOutOfBounds =
    "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.";

float KitLimit(float value) { return value == std::numeric_limits<float>::infinity() ? NX_MAX_REAL : value; }



float ClampHingeBound(float value)
{
    if (value < -360.0f)
    {
        VOREL_ERROR(kHingeLimitsOutOfBounds);
        return -360.0f;
    }
    if (value > 360.0f)
    {
        VOREL_ERROR(kHingeLimitsOutOfBounds);
        return 360.0f;
    }
    return value;
}
} // namespace

NxJointLimitPairDesc JointLimitsToLimitPair(const JointLimits& limits)
{
    NxJointLimitPairDesc pair;
    pair.low.value = ClampHingeBound(limits.min);
    pair.low.restitution = limits.minBounce;
    pair.low.hardness = limits.minHardness;
    pair.high.value = ClampHingeBound(limits.max);
    pair.high.restitution = limits.maxBounce;
    pair.high.hardness = limits.maxHardness;
    pair.low.value = JointAngles::ToRadians(pair.low.value);
    pair.high.value = JointAngles::ToRadians(pair.high.value);
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}

// ---- Joint ----------------------------------------------------------------------------------------

Joint::Joint(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_AutoConfigureConnectedAnchor(true), m_Anchor(0, 0, 0), m_ConnectedAnchor(0, 0, 0),
      m_Axis(1, 0, 0), m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity()), m_EnableCollision(false)
{
}

Joint::~Joint() { ReleaseKitJoint(); }

void Joint::InitializeClass() {}

bool Joint::IsActiveJoint() const { return GetGameObjectPtr() && GetGameObject().IsActiveInHierarchy(); }

bool Joint::Accept(bool finite) const
{
    if (!finite)
        VOREL_ERROR_OBJECT(kJointInvalidParameter, GetInstanceID());
    return finite;
}

void Joint::AfterLoad(AwakeFromLoadMode mode)
{
    Component::AfterLoad(mode);
    if (IsActiveJoint())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Deactivate(int operation)
{
    Component::Deactivate(operation);
    ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody* own = gameObject ? gameObject->QueryComponent<Rigidbody>() : nullptr;
    if (own && m_ConnectedBody.Get() == own)
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Component::Reset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
        m_Anchor = Vector3f(0, bounds.GetCenter().y + bounds.GetExtent().y, 0);
    else
        m_Anchor = Vector3f(0, 0, 0);
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::RepairLoadedFrame()
{
    if (!JointValues::Finite(m_Anchor))
        m_Anchor = Vector3f(0, 0, 0);
    if (!JointValues::Finite(m_Axis))
        m_Axis = Vector3f(1, 0, 0);
    if (!JointValues::Finite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector3f(0, 0, 0);
    if (std::isnan(m_BreakForce) || m_BreakForce < 0)
        m_BreakForce = std::numeric_limits<float>::infinity();
    if (std::isnan(m_BreakTorque) || m_BreakTorque < 0)
        m_BreakTorque = std::numeric_limits<float>::infinity();
}

void Joint::SetAxis(const Vector3f& axis)
{
    if (!Accept(JointValues::Finite(axis)))
        return;
    m_Axis = axis;
    RefreshFrames(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    if (!Accept(JointValues::Finite(anchor)))
        return;
    m_Anchor = anchor;
    RefreshFrames(2);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    if (!Accept(JointValues::Finite(anchor)))
        return;
    m_ConnectedAnchor = anchor;
    RefreshFrames(2);
}

void Joint::SetAutoConfigureConnectedAnchor(bool enable)
{
    m_AutoConfigureConnectedAnchor = enable;
    RefreshFrames(3);
}

void Joint::SetConnectedBody(int rigidbodyInstanceID)
{
    if (m_ConnectedBody.GetInstanceID() != rigidbodyInstanceID)
        m_ConnectedBody.SetInstanceID(rigidbodyInstanceID);
    if (IsActiveJoint())
        Create();
}

void Joint::SetBreakForce(float force)
{
    if (!Accept(!std::isnan(force)))
        return;
    m_BreakForce = force;
    if (m_Joint)
        m_Joint->setBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    if (!Accept(!std::isnan(torque)))
        return;
    m_BreakTorque = torque;
    if (m_Joint)
        m_Joint->setBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::ReleaseKitJoint()
{
    if (!m_Joint)
        return;
    NxJoint* joint = m_Joint;
    m_Joint = nullptr;
    joint->getScene().releaseJoint(*joint);
}

void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < 1e-5f)
        a = Vector3f(1, 0, 0);
    Vector3f n = Cross(a, m_Anchor);
    OrthoNormalizeVectors(a, n);
    const Transform& t = *GetTransformPtr();
    anchor = t.TransformPoint(m_Anchor);
    axis = t.TransformDirection(a);
    normal = t.TransformDirection(n);
}

Vector3f Joint::CalculateConnectedAnchor()
{
    Rigidbody* connected = m_ConnectedBody.Get();
    const Transform* c = connected ? connected->GetTransformPtr() : nullptr;
    if (m_AutoConfigureConnectedAnchor)
    {
        const Vector3f w = GetTransformPtr()->TransformPoint(m_Anchor);
        if (c)
        {
            m_ConnectedAnchor = c->InverseTransformPoint(w);
            return c->TransformPoint(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = w;
        return w;
    }
    return c ? c->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::ComputeLocalFrames(NxJointDesc& desc, int flags)
{
    Vector3f anchor, axis, normal;
    CalculateWorldFrame(anchor, axis, normal);
    const Vector3f connectedAnchor = CalculateConnectedAnchor();
    const Transform& t0 = *GetTransformPtr();
    const Vector3f p0 = t0.GetPosition();
    Rigidbody* connected = m_ConnectedBody.Get();
    const Transform* t1 = connected ? connected->GetTransformPtr() : nullptr;
    if (flags & 2)
        desc.localAnchor[0] = KitMath::ToNx(t0.InverseTransformDirection(anchor - p0));
    if (flags & 1)
    {
        desc.localNormal[0] = KitMath::ToNx(t0.InverseTransformDirection(normal));
        desc.localAxis[0] = KitMath::ToNx(t0.InverseTransformDirection(axis));
    }
    if (t1)
    {
        const Vector3f p1 = t1->GetPosition();
        if (flags & 2)
            desc.localAnchor[1] = KitMath::ToNx(t1->InverseTransformDirection(connectedAnchor - p1));
        if (flags & 1)
        {
            desc.localAxis[1] = KitMath::ToNx(t1->InverseTransformDirection(axis));
            desc.localNormal[1] = KitMath::ToNx(t1->InverseTransformDirection(normal));
        }
    }
    else
    {
        if (flags & 2)
            desc.localAnchor[1] = KitMath::ToNx(connectedAnchor);
        if (flags & 1)
        {
            desc.localAxis[1] = KitMath::ToNx(axis);
            desc.localNormal[1] = KitMath::ToNx(normal);
        }
    }
}

bool Joint::FillCommonDesc(NxJointDesc& desc, int i)
{
    m_FramesComputedNow = false;
    desc.maxForce = KitLimit(m_BreakForce);
    desc.maxTorque = KitLimit(m_BreakTorque);
    desc.userData = this;
    desc.jointFlags = m_EnableCollision ? (desc.jointFlags | NX_JF_COLLISION_ENABLED) : (desc.jointFlags & ~NX_JF_COLLISION_ENABLED);

    Rigidbody* own = GetGameObjectPtr() && GetTransformPtr() ? GetGameObject().QueryComponent<Rigidbody>() : nullptr;
    if (!own)
    {
        // Data without the required body, or a joint added past the requirement rule.
        VOREL_ERROR_OBJECT("A joint needs a Rigidbody on its game object: no physics joint is made.", GetInstanceID());
        ReleaseKitJoint();
        return false;
    }
    Rigidbody* connected = m_ConnectedBody.Get();
    if (connected == own)
    {
        VOREL_ERROR_OBJECT("A joint cannot connect a Rigidbody to itself: no physics joint is made.", GetInstanceID());
        ReleaseKitJoint();
        return false;
    }
    own->CreateActor(true);
    own->SetActorPoseFromTransform();
    NxActor* ownActor = own->GetActor();
    if (!ownActor)
    {
        ReleaseKitJoint();
        return false;
    }
    NxActor* otherActor = nullptr;
    if (connected && connected->GetGameObjectPtr() && connected->GetGameObject().IsActiveInHierarchy())
    {
        connected->CreateActor(true);
        connected->SetActorPoseFromTransform();
        otherActor = connected->GetActor();
    }
    desc.actor[i] = ownActor;
    desc.actor[1 - i] = otherActor;
    if (m_Joint)
    {
        NxActor* current[2] = {nullptr, nullptr};
        m_Joint->getActors(&current[0], &current[1]);
        if (current[0] != desc.actor[0] || current[1] != desc.actor[1] || &m_Joint->getScene() != &ownActor->getScene())
            ReleaseKitJoint();
    }
    if (!m_FramesSet || !m_Joint)
    {
        ComputeLocalFrames(desc, 3);
        m_FramesSet = true;
        m_FramesComputedNow = true;
    }
    return true;
}

template<class Desc>
void Joint::LoadOrCreateKitJoint(const Desc& desc)
{
    if (auto* kind = KitKind(m_Joint, &desc))
    {
        kind->loadFromDesc(desc);
        return;
    }
    ReleaseKitJoint();
    if (NxScene* scene = GetPhysicsScene())
        m_Joint = scene->createJoint(desc);
}

template void Joint::LoadOrCreateKitJoint(const NxD6JointDesc&);
template void Joint::LoadOrCreateKitJoint(const NxRevoluteJointDesc&);
template void Joint::LoadOrCreateKitJoint(const NxDistanceJointDesc&);

// ---- Fixed joint ------------------------------------------------------------------------------

namespace
{
void LockAll(NxD6JointDesc& d)
{
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.swing1Motion = d.swing2Motion = d.twistMotion = NX_D6JOINT_MOTION_LOCKED;
}
}

void FixedJoint::Create()
{
    NxD6JointDesc desc;
    LockAll(desc);
    if (m_Joint && m_Joint->getState() == NX_JS_SIMULATING)
        SaveKitSettings(desc);
    if (FillCommonDesc(desc, 0))
        LoadOrCreateKitJoint(desc);
}

void FixedJoint::RefreshFrames(int flags) { RefreshWith<NxD6JointDesc>(flags, [](NxD6JointDesc&) {}); }
void FixedJoint::SetEnableCollision(bool enable) { EnableCollisionWith<NxD6JointDesc>(enable, [](NxD6JointDesc&) {}); }

// ---- Hinge joint ------------------------------------------------------------------------------

HingeJoint::HingeJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_Limits(), m_Spring(), m_Motor(), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false)
{
}

NxMotorDesc HingeJoint::KitMotor() const
{
    NxMotorDesc motor;
    motor.velTarget = JointAngles::ToRadians(m_Motor.targetVelocity);
    motor.maxForce = m_Motor.force;
    motor.freeSpin = m_Motor.freeSpin != 0;
    return motor;
}

NxSpringDesc HingeJoint::KitSpring() const
{
    NxSpringDesc spring;
    spring.spring = m_Spring.spring;
    spring.damper = m_Spring.damper;
    spring.targetValue = JointAngles::ToRadians(m_Spring.targetPosition);
    return spring;
}

void HingeJoint::Create()
{
    CreateWith<NxRevoluteJointDesc>([this](NxRevoluteJointDesc& d) {
        d.motor = KitMotor();
        d.limit = JointLimitsToLimitPair(m_Limits);
        d.spring = KitSpring();
        d.flags = (m_UseLimits ? NX_RJF_LIMIT_ENABLED : 0) | (m_UseMotor ? NX_RJF_MOTOR_ENABLED : 0) |
                  (m_UseSpring ? NX_RJF_SPRING_ENABLED : 0);
    });
}

void HingeJoint::RefreshFrames(int flags) { RefreshWith<NxRevoluteJointDesc>(flags, [](NxRevoluteJointDesc&) {}); }
void HingeJoint::SetEnableCollision(bool enable) { EnableCollisionWith<NxRevoluteJointDesc>(enable, [](NxRevoluteJointDesc&) {}); }

void HingeJoint::SetRevoluteFlag(NxU32 flag, bool on)
{
    NxRevoluteJoint* revolute = KitKind(m_Joint, static_cast<NxRevoluteJointDesc*>(nullptr));
    if (!revolute)
        return;
    const NxU32 flags = revolute->getFlags();
    revolute->setFlags(on ? (flags | flag) : (flags & ~flag));
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetRevoluteFlag(NX_RJF_LIMIT_ENABLED, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetRevoluteFlag(NX_RJF_MOTOR_ENABLED, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetRevoluteFlag(NX_RJF_SPRING_ENABLED, use);
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    if (!Accept(std::isfinite(motor.targetVelocity) && std::isfinite(motor.force)))
        return;
    m_Motor = motor;
    if (NxRevoluteJoint* revolute = KitKind(m_Joint, static_cast<NxRevoluteJointDesc*>(nullptr)))
        revolute->setMotor(KitMotor());
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    if (!Accept(std::isfinite(spring.spring) && std::isfinite(spring.damper) && std::isfinite(spring.targetPosition)))
        return;
    m_Spring = spring;
    if (NxRevoluteJoint* revolute = KitKind(m_Joint, static_cast<NxRevoluteJointDesc*>(nullptr)))
        revolute->setSpring(KitSpring());
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    if (!Accept(std::isfinite(limits.min) && std::isfinite(limits.max) && std::isfinite(limits.minBounce) &&
                std::isfinite(limits.maxBounce) && std::isfinite(limits.minHardness) && std::isfinite(limits.maxHardness)))
        return;
    m_Limits = limits;
    if (NxRevoluteJoint* revolute = KitKind(m_Joint, static_cast<NxRevoluteJointDesc*>(nullptr)))
    {
        revolute->setLimits(JointLimitsToLimitPair(m_Limits));
        revolute->setMotor(KitMotor());
    }
}

float HingeJoint::GetAngle() const
{
    NxRevoluteJoint* revolute = KitKind(m_Joint, static_cast<NxRevoluteJointDesc*>(nullptr));
    return revolute ? JointAngles::ToDegrees(revolute->getAngle()) : 0;
}

float HingeJoint::GetVelocity() const
{
    NxRevoluteJoint* revolute = KitKind(m_Joint, static_cast<NxRevoluteJointDesc*>(nullptr));
    return revolute ? JointAngles::ToDegrees(revolute->getVelocity()) : 0;
}

// ---- Spring joint -----------------------------------------------------------------------------

void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::WriteDistances(NxDistanceJointDesc& desc) const
{
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
}

void SpringJoint::Create()
{
    CreateWith<NxDistanceJointDesc>([this](NxDistanceJointDesc& d) {
        d.spring.spring = m_Spring;
        d.spring.damper = m_Damper;
        WriteDistances(d);
        d.flags |= NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    });
}

void SpringJoint::RefreshFrames(int flags) { RefreshWith<NxDistanceJointDesc>(flags, [](NxDistanceJointDesc&) {}); }
void SpringJoint::SetEnableCollision(bool enable) { EnableCollisionWith<NxDistanceJointDesc>(enable, [](NxDistanceJointDesc&) {}); }

template<class Change>
void SpringJoint::ChangeLive(Change&& change)
{
    NxDistanceJointDesc desc;
    if (!SaveKitSettings(desc))
        return;
    change(desc);
    KitKind(m_Joint, &desc)->loadFromDesc(desc);
}

void SpringJoint::SetSpring(float spring)
{
    if (!Accept(std::isfinite(spring)))
        return;
    m_Spring = spring;
    ChangeLive([&](NxDistanceJointDesc& d) { d.spring.spring = spring; });
}

void SpringJoint::SetDamper(float damper)
{
    if (!Accept(std::isfinite(damper)))
        return;
    m_Damper = damper;
    ChangeLive([&](NxDistanceJointDesc& d) { d.spring.damper = damper; });
}

void SpringJoint::SetMinDistance(float distance)
{
    if (!Accept(std::isfinite(distance)))
        return;
    m_MinDistance = distance;
    ChangeLive([&](NxDistanceJointDesc& d) { WriteDistances(d); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    if (!Accept(std::isfinite(distance)))
        return;
    m_MaxDistance = distance;
    ChangeLive([&](NxDistanceJointDesc& d) { WriteDistances(d); });
}

VOREL_IMPLEMENT_ABSTRACT_CLASS(Joint, &Joint::InitializeClass, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)
VOREL_IMPLEMENT_CLASS(FixedJoint, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
VOREL_IMPLEMENT_CLASS(HingeJoint, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)
VOREL_IMPLEMENT_CLASS(SpringJoint, nullptr, nullptr, nullptr)
