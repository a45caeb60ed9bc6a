#pragma once

// The joints on the kit's six-degree-of-freedom joint: the character joint (class 144: a point
// the two bodies share, a twist range about the axis, two swing limits and a rotation drive
// towards a target orientation) and the configurable joint (153: each linear and angular motion
// locked, limited or free, soft limits, six drives and their targets, projection, a frame given
// in world space on request, and the two bodies' slots exchanged on request). Both use the
// second axis (swing axis, secondary axis) as the kit joint's normal. Main thread only.

#include "Runtime/Physics/Joint.h"

struct SoftJointLimit
{
    float limit; // degrees for angular limits, a distance for the linear limit
    float bounciness;
    float spring;
    float damper;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};

struct JointDrive
{
    int32_t mode; // the kit's drive type bits: 1 position, 2 velocity
    float positionSpring;
    float positionDamper;
    float maximumForce;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode");
        transfer.Transfer(positionSpring, "positionSpring");
        transfer.Transfer(positionDamper, "positionDamper");
        transfer.Transfer(maximumForce, "maximumForce");
    }
};

namespace JointRecords
{
// The kit's soft limit, the value converted to radians when angular.
NxJointLimitSoftDesc SoftLimit(const SoftJointLimit& limit, bool angular);
NxJointDriveDesc Drive(const JointDrive& drive);
bool Finite(const SoftJointLimit& limit);
bool Finite(const JointDrive& drive);
// Loaded records with a non-finite value or a mode outside 0..3 take the given replacement.
void Repair(SoftJointLimit& limit);
void Repair(JointDrive& drive);
}

class CharacterJoint : public Joint
{
    VOREL_OBJECT_CLASS(CharacterJoint, Joint)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    CharacterJoint(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    void SetEnableCollision(bool enable) override;
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void RefreshFrames(int flags) override;
    virtual void SetSwingAxis(const Vector3f& axis);

    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    void SetRotationDrive(const JointDrive& drive);
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetAngularVelocity(const Vector3f& velocity);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }

private:
    void WriteTwist(NxD6JointDesc& desc) const;
    void WriteDrives(NxD6JointDesc& desc) const;
    // Saves the live joint's settings, makes the three angular motions limited, changes, reloads.
    template<class Change>
    void ChangeLive(Change&& change);

    Quaternionf m_TargetRotation;
    Vector3f m_TargetAngularVelocity;
    Quaternionf m_FrameRotation;
    Vector3f m_SwingAxis;
    JointDrive m_RotationDrive;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

class ConfigurableJoint : public Joint
{
    VOREL_OBJECT_CLASS(ConfigurableJoint, Joint)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum Motion { kLocked = 0, kLimited = 1, kFree = 2 };
    enum MotionAxis { kX, kY, kZ, kAngularX, kAngularY, kAngularZ };
    enum LimitSlot { kLinearLimit, kLowAngularXLimit, kHighAngularXLimit, kAngularYLimit, kAngularZLimit };
    enum DriveSlot { kXDrive, kYDrive, kZDrive, kAngularXDrive, kAngularYZDrive, kSlerpDrive };

    ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode);
    void Reset() override;
    void SetEnableCollision(bool enable) override;
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void RefreshFrames(int flags) override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    void SetMotion(MotionAxis axis, int motion);
    int GetMotion(MotionAxis axis) const { return m_Motions[axis]; }
    void SetLimit(LimitSlot slot, const SoftJointLimit& limit);
    const SoftJointLimit& GetLimit(LimitSlot slot) const { return m_Limits[slot]; }
    void SetDrive(DriveSlot slot, const JointDrive& drive);
    const JointDrive& GetDrive(DriveSlot slot) const { return m_Drives[slot]; }
    void SetRotationDriveMode(int mode);
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetProjectionMode(int mode);
    int GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionDistance(float distance);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionAngle(float angle);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetConfiguredInWorldSpace(bool world);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetSwapBodies(bool swap);
    bool GetSwapBodies() const { return m_SwapBodies; }

    void SetTargetPosition(const Vector3f& position);
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetVelocity(const Vector3f& velocity);
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }

    void WriteSettingsToDesc(NxD6JointDesc& desc) const;
    void UpdateKitJoint();
    void Recreate();

private:
    void SetResetValues();
    void RecomputeFrames(int flags);
    NxD6Joint* LiveD6() const { return KitKind(m_Joint, static_cast<NxD6JointDesc*>(nullptr)); }

    int32_t m_Motions[6];
    SoftJointLimit m_Limits[5];
    JointDrive m_Drives[6];
    int32_t m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int32_t m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    bool m_SwapBodies;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;
};

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferConnectedBody(transfer);
    TransferFrame(transfer, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferBreakAndCollision(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        RepairLoadedFrame();
        if (!std::isfinite(m_SwingAxis.x) || !std::isfinite(m_SwingAxis.y) || !std::isfinite(m_SwingAxis.z))
            m_SwingAxis = Vector3f(0, 1, 0);
        for (SoftJointLimit* l : {&m_LowTwistLimit, &m_HighTwistLimit, &m_Swing1Limit, &m_Swing2Limit})
            JointRecords::Repair(*l);
    }
}

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    static const char* const kMotionNames[6] = {"m_XMotion", "m_YMotion", "m_ZMotion",
                                                "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion"};
    static const char* const kLimitNames[5] = {"m_LinearLimit", "m_LowAngularXLimit", "m_HighAngularXLimit",
                                               "m_AngularYLimit", "m_AngularZLimit"};
    Component::Transfer(transfer);
    TransferConnectedBody(transfer);
    TransferFrame(transfer, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m_Motions[i], kMotionNames[i]);
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(m_Limits[i], kLimitNames[i]);
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_Drives[kXDrive], "m_XDrive");
    transfer.Transfer(m_Drives[kYDrive], "m_YDrive");
    transfer.Transfer(m_Drives[kZDrive], "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_Drives[kAngularXDrive], "m_AngularXDrive");
    transfer.Transfer(m_Drives[kAngularYZDrive], "m_AngularYZDrive");
    transfer.Transfer(m_Drives[kSlerpDrive], "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.Align();
    TransferBreakAndCollision(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        RepairLoadedFrame();
        auto finite = [](const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
        if (!finite(m_SecondaryAxis))
            m_SecondaryAxis = Vector3f(0, 1, 0);
        for (int32_t& m : m_Motions)
            if (m < kLocked || m > kFree)
                m = kFree;
        for (SoftJointLimit& l : m_Limits)
            JointRecords::Repair(l);
        for (JointDrive& d : m_Drives)
            JointRecords::Repair(d);
        for (Vector3f* v : {&m_TargetPosition, &m_TargetVelocity, &m_TargetAngularVelocity})
            if (!finite(*v))
                *v = Vector3f(0, 0, 0);
        const Quaternionf& q = m_TargetRotation;
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
            m_TargetRotation = Quaternionf::identity;
        if (m_ProjectionMode < 0 || m_ProjectionMode > 2)
            m_ProjectionMode = 0;
        if (!std::isfinite(m_ProjectionDistance) || m_ProjectionDistance < 0)
            m_ProjectionDistance = 0.1f;
        if (!std::isfinite(m_ProjectionAngle) || m_ProjectionAngle < 0)
            m_ProjectionAngle = 5;
    }
}
