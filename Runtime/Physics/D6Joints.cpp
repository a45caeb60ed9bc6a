#include "Runtime/Physics/D6Joints.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

namespace
{


Vector3f UsableAxis(const Vector3f& axis) { return SqrMagnitude(axis) < 1e-5f ? Vector3f(1, 0, 0) : axis; }

void LimitAngularMotions(NxD6JointDesc& d)
{
    d.twistMotion = d.swing1Motion = d.swing2Motion = NX_D6JOINT_MOTION_LIMITED;
}

// A twist pair from the low and high limits, exchanged when low is above high.
void WriteTwistPair(NxD6JointDesc& d, const SoftJointLimit& low, const SoftJointLimit& high)
{
    d.twistLimit.low = JointRecords::SoftLimit(low, true);
    d.twistLimit.high = JointRecords::SoftLimit(high, true);
    if (d.twistLimit.low.value > d.twistLimit.high.value)
        std::swap(d.twistLimit.low, d.twistLimit.high);
}

// Exchanges the frames of the two actor slots (the parts named by flags: 1 axes, 2 anchors).
void ExchangeFrames(NxJointDesc& d, int flags)
{
    if (flags & 2)
        std::swap(d.localAnchor[0], d.localAnchor[1]);
    if (flags & 1)
    {
        std::swap(d.localAxis[0], d.localAxis[1]);
        std::swap(d.localNormal[0], d.localNormal[1]);
    }
}
} // namespace

NxJointLimitSoftDesc JointRecords::SoftLimit(const SoftJointLimit& limit, bool angular)
{
    NxJointLimitSoftDesc soft;
    soft.value = angular ? JointAngles::ToRadians(limit.limit) : limit.limit;
    soft.restitution = limit.bounciness;
    soft.spring = limit.spring;
    soft.damping = limit.damper;
    return soft;
}

NxJointDriveDesc JointRecords::Drive(const JointDrive& drive)
{
    NxJointDriveDesc kit;
    kit.driveType = NxU32(drive.mode) & (NX_D6JOINT_DRIVE_POSITION | NX_D6JOINT_DRIVE_VELOCITY);
    kit.spring = drive.positionSpring;
    kit.damping = drive.positionDamper;
    kit.forceLimit = drive.maximumForce;
    return kit;
}

bool JointRecords::Finite(const SoftJointLimit& l)
{
    return std::isfinite(l.limit) && std::isfinite(l.bounciness) && std::isfinite(l.spring) && std::isfinite(l.damper);
}

bool JointRecords::Finite(const JointDrive& d)
{
    return std::isfinite(d.positionSpring) && std::isfinite(d.positionDamper) && std::isfinite(d.maximumForce);
}

void JointRecords::Repair(SoftJointLimit& l)
{
    for (float* v : {&l.limit, &l.bounciness, &l.spring, &l.damper})
        if (!std::isfinite(*v))
            *v = 0;
}

void JointRecords::Repair(JointDrive& d)
{
    if (d.mode < 0 || d.mode > 3)
        d.mode = 0;
    if (!std::isfinite(d.positionSpring))
        d.positionSpring = 0;
    if (!std::isfinite(d.positionDamper))
        d.positionDamper = 0;
    if (std::isnan(d.maximumForce))
        d.maximumForce = NX_MAX_REAL;
}

// ---- Character joint --------------------------------------------------------------------------

CharacterJoint::CharacterJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_TargetRotation(Quaternionf::identity), m_TargetAngularVelocity(0, 0, 0),
      m_FrameRotation(Quaternionf::identity), m_SwingAxis(0, 1, 0), m_RotationDrive{0, 50, 5, 20},
      m_LowTwistLimit{-20, 0, 0, 0}, m_HighTwistLimit{70, 0, 0, 0}, m_Swing1Limit{40, 0, 0, 0}, m_Swing2Limit{0, 0, 0, 0}
{
}

void CharacterJoint::Reset()
{
    Joint::Reset();
    m_RotationDrive.positionSpring = 50;
    m_RotationDrive.positionDamper = 5;
    m_RotationDrive.maximumForce = 20;
    m_LowTwistLimit = SoftJointLimit{-20, 0, 0, 0};
    m_HighTwistLimit = SoftJointLimit{70, 0, 0, 0};
    m_Swing1Limit = SoftJointLimit{40, 0, 0, 0};
    m_Swing2Limit = SoftJointLimit{0, 0, 0, 0};
}

void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    // std::clamp would turn a NaN into a bound: a NaN stays as it is.
    auto clampTo = [](float& v, float lo, float hi) { v = v < lo ? lo : v > hi ? hi : v; };
    clampTo(m_LowTwistLimit.limit, -180, 180);
    clampTo(m_HighTwistLimit.limit, -180, 180);
    clampTo(m_Swing1Limit.limit, 0, 180);
    clampTo(m_Swing2Limit.limit, 0, 180);
}

void CharacterJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = UsableAxis(m_Axis);
    Vector3f n = m_SwingAxis;
    OrthoNormalizeVectors(a, n);
    const Transform& t = *GetTransformPtr();
    anchor = t.TransformPoint(m_Anchor);
    axis = t.TransformDirection(a);
    normal = t.TransformDirection(n);
    Matrix3x3f m;
    m.SetBasisTransposed(axis, normal, Cross(axis, normal));
    Quaternionf q;
    MatrixToQuaternion(m, q);
    m_FrameRotation = q * Conjugate(t.GetRotation());
}

void CharacterJoint::WriteTwist(NxD6JointDesc& d) const { WriteTwistPair(d, m_LowTwistLimit, m_HighTwistLimit); }

void CharacterJoint::WriteDrives(NxD6JointDesc& d) const
{
    // The drive type is the rotation drive's mode, so a drive a script sets acts.
    const NxJointDriveDesc drive = JointRecords::Drive(m_RotationDrive);
    d.swingDrive = d.twistDrive = d.slerpDrive = drive;
}

void CharacterJoint::Create()
{
    CreateWith<NxD6JointDesc>([this](NxD6JointDesc& d) {
        d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
        LimitAngularMotions(d);
        WriteTwist(d);
        d.swing1Limit = JointRecords::SoftLimit(m_Swing1Limit, true);
        d.swing2Limit = JointRecords::SoftLimit(m_Swing2Limit, true);
        WriteDrives(d);
        d.flags = NX_D6JOINT_SLERP_DRIVE;
        d.driveAngularVelocity = KitMath::ToNx(m_TargetAngularVelocity);
    });
    // Every creation starts the drive from the present pose.
    if (m_Joint && GetTransformPtr())
        SetTargetRotation(GetTransformPtr()->GetRotation());
}

template<class Change>
void CharacterJoint::ChangeLive(Change&& change)
{
    NxD6JointDesc desc;
    if (!SaveKitSettings(desc))
        return;
    LimitAngularMotions(desc);
    change(desc);
    KitKind(m_Joint, &desc)->loadFromDesc(desc);
}

void CharacterJoint::RefreshFrames(int flags) { RefreshWith<NxD6JointDesc>(flags, LimitAngularMotions); }
void CharacterJoint::SetEnableCollision(bool enable) { EnableCollisionWith<NxD6JointDesc>(enable, LimitAngularMotions); }

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    if (!Accept(JointValues::Finite(axis)))
        return;
    m_SwingAxis = axis;
    RefreshFrames(1);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    if (!Accept(JointRecords::Finite(limit)))
        return;
    m_LowTwistLimit = limit;
    ChangeLive([this](NxD6JointDesc& d) { WriteTwist(d); });
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    if (!Accept(JointRecords::Finite(limit)))
        return;
    m_HighTwistLimit = limit;
    ChangeLive([this](NxD6JointDesc& d) { WriteTwist(d); });
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    if (!Accept(JointRecords::Finite(limit)))
        return;
    m_Swing1Limit = limit;
    ChangeLive([this](NxD6JointDesc& d) { d.swing1Limit = JointRecords::SoftLimit(m_Swing1Limit, true); });
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    if (!Accept(JointRecords::Finite(limit)))
        return;
    m_Swing2Limit = limit;
    ChangeLive([this](NxD6JointDesc& d) { d.swing2Limit = JointRecords::SoftLimit(m_Swing2Limit, true); });
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    if (!Accept(JointRecords::Finite(drive)))
        return;
    m_RotationDrive = drive;
    ChangeLive([this](NxD6JointDesc& d) { WriteDrives(d); });
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (!Accept(JointValues::Finite(rotation)))
        return;
    NxD6Joint* live = KitKind(m_Joint, static_cast<NxD6JointDesc*>(nullptr));
    if (!live)
        return;
    const float length = Magnitude(rotation);
    m_TargetRotation = length < 1e-5f ? Quaternionf::identity : rotation / length;
    const Quaternionf& f = m_FrameRotation;
    live->setDriveOrientation(KitMath::ToNx(f * Conjugate(m_TargetRotation) * Conjugate(f)));
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    if (!Accept(JointValues::Finite(velocity)))
        return;
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* live = KitKind(m_Joint, static_cast<NxD6JointDesc*>(nullptr)))
        live->setDriveAngularVelocity(KitMath::ToNx(velocity));
}

// ---- Configurable joint -----------------------------------------------------------------------

ConfigurableJoint::ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode)
{
    // Construction gives the values of Reset (the base part aside), with a zero secondary axis.
    SetResetValues();
    m_SecondaryAxis = Vector3f(0, 0, 0);
}

void ConfigurableJoint::SetResetValues()
{
    for (int32_t& m : m_Motions)
        m = kFree;
    for (SoftJointLimit& l : m_Limits)
        l = SoftJointLimit{0, 0, 0, 0};
    for (JointDrive& d : m_Drives)
        d = JointDrive{0, 0, 0, NX_MAX_REAL};
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf::identity;
    m_TargetVelocity = Vector3f(0, 0, 0);
    m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

void ConfigurableJoint::Reset()
{
    Joint::Reset();
    SetResetValues();
}

void ConfigurableJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = UsableAxis(m_Axis);
    Vector3f n = m_SecondaryAxis;
    OrthoNormalizeVectors(a, n);
    const Transform& t = *GetTransformPtr();
    anchor = t.TransformPoint(m_Anchor);
    axis = m_ConfiguredInWorldSpace ? a : t.TransformDirection(a);
    normal = m_ConfiguredInWorldSpace ? n : t.TransformDirection(n);
}

void ConfigurableJoint::WriteSettingsToDesc(NxD6JointDesc& d) const
{
    d.xMotion = NxD6JointMotion(m_Motions[kX]);
    d.yMotion = NxD6JointMotion(m_Motions[kY]);
    d.zMotion = NxD6JointMotion(m_Motions[kZ]);
    d.twistMotion = NxD6JointMotion(m_Motions[kAngularX]);
    d.swing1Motion = NxD6JointMotion(m_Motions[kAngularY]);
    d.swing2Motion = NxD6JointMotion(m_Motions[kAngularZ]);
    d.linearLimit = JointRecords::SoftLimit(m_Limits[kLinearLimit], false);
    d.swing1Limit = JointRecords::SoftLimit(m_Limits[kAngularYLimit], true);
    d.swing2Limit = JointRecords::SoftLimit(m_Limits[kAngularZLimit], true);
    WriteTwistPair(d, m_Limits[kLowAngularXLimit], m_Limits[kHighAngularXLimit]);
    d.xDrive = JointRecords::Drive(m_Drives[kXDrive]);
    d.yDrive = JointRecords::Drive(m_Drives[kYDrive]);
    d.zDrive = JointRecords::Drive(m_Drives[kZDrive]);
    d.swingDrive = JointRecords::Drive(m_Drives[kAngularYZDrive]);
    d.twistDrive = JointRecords::Drive(m_Drives[kAngularXDrive]);
    d.slerpDrive = JointRecords::Drive(m_Drives[kSlerpDrive]);
    d.projectionMode = NxJointProjectionMode(m_ProjectionMode);
    d.projectionDistance = m_ProjectionDistance;
    d.projectionAngle = JointAngles::ToRadians(m_ProjectionAngle);
    d.flags = m_RotationDriveMode != 0 ? NX_D6JOINT_SLERP_DRIVE : 0;
    d.drivePosition = KitMath::ToNx(m_TargetPosition);
    d.driveOrientation = KitMath::ToNx(m_TargetRotation);
    d.driveLinearVelocity = KitMath::ToNx(m_TargetVelocity);
    d.driveAngularVelocity = KitMath::ToNx(m_TargetAngularVelocity);
}

void ConfigurableJoint::Create()
{
    NxD6JointDesc d;
    if (m_Joint && m_Joint->getState() == NX_JS_SIMULATING)
        SaveKitSettings(d);
    WriteSettingsToDesc(d);
    if (!FillCommonDesc(d, m_SwapBodies ? 1 : 0))
        return;
    // Frames just computed are the own body's in slot 0; frames kept from the live joint are
    // already in their bodies' slots.
    if (m_SwapBodies && FramesWereComputed())
        ExchangeFrames(d, 3);
    if (NxD6Joint* live = LiveD6())
    {
        live->loadFromDesc(d);
        if (live->getState() != NX_JS_BROKEN)
            return;
        ReleaseKitJoint();
    }
    if (NxScene* scene = GetPhysicsScene())
        m_Joint = scene->createJoint(d);
}

void ConfigurableJoint::RecomputeFrames(int flags)
{
    NxD6Joint* live = LiveD6();
    if (!IsActiveJoint() || !live)
        return;
    NxD6JointDesc d;
    live->saveToDesc(d);
    if (m_SwapBodies)
    {
        NxD6JointDesc own = d;
        ExchangeFrames(own, 3);
        ComputeLocalFrames(own, flags);
        ExchangeFrames(own, 3);
        d = own;
    }
    else
        ComputeLocalFrames(d, flags);
    live->loadFromDesc(d);
}

void ConfigurableJoint::RefreshFrames(int flags) { RecomputeFrames(flags); }

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    if (!Accept(JointValues::Finite(axis)))
        return;
    m_SecondaryAxis = axis;
    RecomputeFrames(1);
}

void ConfigurableJoint::SetEnableCollision(bool enable) { EnableCollisionWith<NxD6JointDesc>(enable, [](NxD6JointDesc&) {}); }

void ConfigurableJoint::UpdateKitJoint()
{
    // A joint detached from a released body has no actors to reload with: the next Create
    // rebuilds it.
    NxD6Joint* live = LiveD6();
    if (!live || live->getState() != NX_JS_SIMULATING)
        return;
    NxD6JointDesc d;
    live->saveToDesc(d);
    WriteSettingsToDesc(d);
    live->loadFromDesc(d);
}

void ConfigurableJoint::Recreate()
{
    ReleaseKitJoint();
    // Only an active game object's joint simulates.
    if (IsActiveJoint())
        Create();
}

void ConfigurableJoint::SetMotion(MotionAxis axis, int motion)
{
    m_Motions[axis] = motion;
    UpdateKitJoint();
}

void ConfigurableJoint::SetLimit(LimitSlot slot, const SoftJointLimit& limit)
{
    if (!Accept(JointRecords::Finite(limit)))
        return;
    m_Limits[slot] = limit;
    UpdateKitJoint();
}

void ConfigurableJoint::SetDrive(DriveSlot slot, const JointDrive& drive)
{
    if (!Accept(JointRecords::Finite(drive)))
        return;
    m_Drives[slot] = drive;
    UpdateKitJoint();
}

void ConfigurableJoint::SetRotationDriveMode(int mode)
{
    m_RotationDriveMode = mode;
    UpdateKitJoint();
}

void ConfigurableJoint::SetProjectionMode(int mode)
{
    m_ProjectionMode = mode;
    UpdateKitJoint();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    if (!Accept(std::isfinite(distance)))
        return;
    m_ProjectionDistance = distance;
    UpdateKitJoint();
}

void ConfigurableJoint::SetProjectionAngle(float angle)
{
    if (!Accept(std::isfinite(angle)))
        return;
    m_ProjectionAngle = angle;
    UpdateKitJoint();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world;
    Recreate();
}

void ConfigurableJoint::SetSwapBodies(bool swap)
{
    m_SwapBodies = swap;
    Recreate();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    if (!Accept(JointValues::Finite(position)))
        return;
    m_TargetPosition = position;
    if (NxD6Joint* live = LiveD6())
        live->setDrivePosition(KitMath::ToNx(position));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (!Accept(JointValues::Finite(rotation)))
        return;
    m_TargetRotation = rotation;
    if (NxD6Joint* live = LiveD6())
        live->setDriveOrientation(KitMath::ToNx(rotation));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    if (!Accept(JointValues::Finite(velocity)))
        return;
    m_TargetVelocity = velocity;
    if (NxD6Joint* live = LiveD6())
        live->setDriveLinearVelocity(KitMath::ToNx(velocity));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    if (!Accept(JointValues::Finite(velocity)))
        return;
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* live = LiveD6())
        live->setDriveAngularVelocity(KitMath::ToNx(velocity));
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)
VOREL_IMPLEMENT_CLASS(CharacterJoint, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)
VOREL_IMPLEMENT_CLASS(ConfigurableJoint, nullptr, nullptr, nullptr)
