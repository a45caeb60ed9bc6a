#pragma once

// Joint components: the abstract base (class 57) ties the Rigidbody of its game object to a
// connected body, or to a world point when it has none, through one kit joint of the active
// scene, and the fixed (138), hinge (59) and spring (145) joints build it as a locked
// six-degree-of-freedom joint, a revolute joint and a distance joint. Settings are stored first
// and reach a live kit joint at once; without one the next Create applies them. Angles are
// degrees here and radians in the kit. Non-finite values from scripts are refused with "Invalid
// parameter because it was infinity or nan.". A joint whose game object has no Rigidbody, or whose
// connected body is its own, logs an error and makes no kit joint. Main thread only.
//
// The kit joint's user data is the component: the scene's joint-break report finds it there,
// clears the reference (the kit releases its joint) and queues "OnJointBreak".

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/JointSpring.h"

#include <cmath>
#include <cstdint>

class Rigidbody;

struct JointMotor
{
    float targetVelocity; // degrees per second
    float force;
    int32_t freeSpin;

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity");
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin");
    }
};

struct JointLimits
{
    float min; // degrees
    float minBounce;
    float minHardness; // not serialized
    float max;
    float maxBounce;
    float maxHardness; // not serialized

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
    }
};

namespace JointAngles
{
// Degrees to the kit's radians and back, in single precision and in this order.
inline float ToRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.1415927f; }
inline float ToDegrees(float radians) { return radians * 0.5f / 3.1415927f * 360.0f; }
}

namespace JointValues
{
inline bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Quaternionf& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
}

// The hinge limits as the kit's limit pair: each bound clamped to -360..360 degrees with the
// logged error, converted to radians, the two sides exchanged when low is above high.
NxJointLimitPairDesc JointLimitsToLimitPair(const JointLimits& limits);

// The error the setters log for a non-finite value.
extern const char* const kJointInvalidParameter;

class Joint : public Component
{
    VOREL_OBJECT_CLASS(Joint, Component)

public:
    Joint(MemoryLabel label, ObjectCreationMode mode);
    ~Joint() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int operation) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool enable);
    virtual void SetEnableCollision(bool enable) { m_EnableCollision = enable; }
    // World anchor, axis and normal of the joint's frame.
    virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Builds the kit joint, or reloads the live one.
    virtual void Create() = 0;
    // Recomputes the live kit joint's frames (flags: 1 axes, 2 anchors).
    virtual void RefreshFrames(int flags) = 0;

    void SetConnectedBody(int rigidbodyInstanceID);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }

    void ReleaseKitJoint();
    // The kit breaks and releases the joint itself: only the reference goes.
    void ForgetBrokenKitJoint() { m_Joint = nullptr; }
    NxJoint* GetKitJoint() const { return m_Joint; }

    // The common part of every description; i is the actor slot of the joint's own body. False
    // (after releasing the kit joint) when no kit joint may be made.
    bool FillCommonDesc(NxJointDesc& desc, int i);
    void ComputeLocalFrames(NxJointDesc& desc, int flags);
    Vector3f CalculateConnectedAnchor();

    static void InitializeClass();

protected:
    template<class TransferFunction>
    void TransferConnectedBody(TransferFunction& transfer);
    // Anchor, axis, the automatic-anchor switch and the connected anchor, as the hinge stores them.
    template<class TransferFunction>
    void TransferFrame(TransferFunction& transfer, bool withAxis);
    template<class TransferFunction>
    void TransferBreakAndCollision(TransferFunction& transfer);
    // After reading: non-finite or damaged values go back to their construction values.
    void RepairLoadedFrame();

    // The kind's kit joint, or null (another kind or none).
    static NxD6Joint* KitKind(NxJoint* joint, const NxD6JointDesc*) { return joint ? joint->isD6Joint() : nullptr; }
    static NxRevoluteJoint* KitKind(NxJoint* joint, const NxRevoluteJointDesc*) { return joint ? joint->isRevoluteJoint() : nullptr; }
    static NxDistanceJoint* KitKind(NxJoint* joint, const NxDistanceJointDesc*) { return joint ? joint->isDistanceJoint() : nullptr; }
    // The live kit joint's settings into desc; false without a kit joint of the kind.
    template<class Desc>
    bool SaveKitSettings(Desc& desc) const
    {
        auto* kind = KitKind(m_Joint, &desc);
        if (!kind)
            return false;
        kind->saveToDesc(desc);
        return true;
    }
    // desc into the live kit joint, or a new one from the active scene.
    template<class Desc>
    void LoadOrCreateKitJoint(const Desc& desc);
    // The common Create: a fresh description (the live joint's settings when it simulates), the
    // class's own settings, the common part, then load or create.
    template<class Desc, class Own>
    void CreateWith(Own&& own)
    {
        Desc desc;
        if (m_Joint && m_Joint->getState() == NX_JS_SIMULATING)
            SaveKitSettings(desc);
        own(desc);
        if (FillCommonDesc(desc, 0))
            LoadOrCreateKitJoint(desc);
    }
    // The common RefreshFrames: only on an active game object with a live kit joint.
    template<class Desc, class Extra>
    void RefreshWith(int flags, Extra&& extra)
    {
        Desc desc;
        if (!IsActiveJoint() || !SaveKitSettings(desc))
            return;
        ComputeLocalFrames(desc, flags);
        extra(desc);
        KitKind(m_Joint, &desc)->loadFromDesc(desc);
    }
    // The common collision switch: the live kit joint's flag first, then the stored one.
    template<class Desc, class Extra>
    void EnableCollisionWith(bool enable, Extra&& extra)
    {
        Desc desc;
        if (SaveKitSettings(desc))
        {
            desc.jointFlags = enable ? (desc.jointFlags | NX_JF_COLLISION_ENABLED) : (desc.jointFlags & ~NX_JF_COLLISION_ENABLED);
            extra(desc);
            KitKind(m_Joint, &desc)->loadFromDesc(desc);
        }
        m_EnableCollision = enable;
    }
    bool IsActiveJoint() const;
    // Logs the invalid-parameter error against the joint when the condition fails.
    bool Accept(bool finite) const;
    // Whether the last FillCommonDesc computed new frames.
    bool FramesWereComputed() const { return m_FramesComputedNow; }

    NxJoint* m_Joint = nullptr;
    bool m_AutoConfigureConnectedAnchor;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    bool m_FramesSet = false;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision;
    PPtr<Rigidbody> m_ConnectedBody;

private:
    bool m_FramesComputedNow = false;
};

class FixedJoint : public Joint
{
    VOREL_OBJECT_CLASS(FixedJoint, Joint)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    FixedJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}
    void SetEnableCollision(bool enable) override;
    void Create() override;
    void RefreshFrames(int flags) override;
};

class HingeJoint : public Joint
{
    VOREL_OBJECT_CLASS(HingeJoint, Joint)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint(MemoryLabel label, ObjectCreationMode mode);
    void SetEnableCollision(bool enable) override;
    void Create() override;
    void RefreshFrames(int flags) override;

    void SetLimits(const JointLimits& limits);
    void SetMotor(const JointMotor& motor);
    void SetSpring(const JointSpring& spring);
    void SetUseLimits(bool use);
    void SetUseMotor(bool use);
    void SetUseSpring(bool use);
    const JointLimits& GetLimits() const { return m_Limits; }
    const JointMotor& GetMotor() const { return m_Motor; }
    const JointSpring& GetSpring() const { return m_Spring; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

private:
    void SetRevoluteFlag(NxU32 flag, bool on);
    NxMotorDesc KitMotor() const;
    NxSpringDesc KitSpring() const;

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
};

class SpringJoint : public Joint
{
    VOREL_OBJECT_CLASS(SpringJoint, Joint)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    SpringJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}
    void Reset() override;
    void SetEnableCollision(bool enable) override;
    void Create() override;
    void RefreshFrames(int flags) override;

    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }

private:
    void WriteDistances(NxDistanceJointDesc& desc) const;
    template<class Change>
    void ChangeLive(Change&& change);

    float m_MinDistance = 0;
    float m_MaxDistance = 0;
    float m_Spring = 0;
    float m_Damper = 0;
};

// ---- Transfers ----------------------------------------------------------------------------------

template<class TransferFunction>
void Joint::TransferConnectedBody(TransferFunction& transfer)
{
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
}

template<class TransferFunction>
void Joint::TransferFrame(TransferFunction& transfer, bool withAxis)
{
    transfer.Transfer(m_Anchor, "m_Anchor");
    if (withAxis)
        transfer.Transfer(m_Axis, "m_Axis");
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

template<class TransferFunction>
void Joint::TransferBreakAndCollision(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
}

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferConnectedBody(transfer);
    TransferBreakAndCollision(transfer);
    if constexpr (TransferFunction::kIsReading)
        RepairLoadedFrame();
}

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferConnectedBody(transfer);
    TransferFrame(transfer, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferBreakAndCollision(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        RepairLoadedFrame();
        for (float* v : {&m_Spring.spring, &m_Spring.damper, &m_Spring.targetPosition, &m_Motor.targetVelocity, &m_Motor.force,
                         &m_Limits.min, &m_Limits.max, &m_Limits.minBounce, &m_Limits.maxBounce})
            if (!std::isfinite(*v))
                *v = 0;
    }
}

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferConnectedBody(transfer);
    TransferFrame(transfer, false);
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_Damper, "m_Damper");
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    TransferBreakAndCollision(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        RepairLoadedFrame();
        for (float* v : {&m_Spring, &m_Damper, &m_MinDistance, &m_MaxDistance})
            if (!std::isfinite(*v))
                *v = 0;
    }
}
