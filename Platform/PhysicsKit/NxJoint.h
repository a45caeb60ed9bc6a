#pragma once

// Joints between two actors (or an actor and the world): six-degree-of-freedom, revolute and
// distance joints over Bullet constraints. A description is validated, then the scene makes the
// joint (NxScene::createJoint); every setting can be read back (saveToDesc) and replaced
// (loadFromDesc). Frames are given per actor in its actor frame (or in world space for the world
// slot): an anchor, a primary axis and a normal; the third axis is axis x normal.
//
// Breaking: a joint whose maximum force or torque is below 3.4e38 is breakable. After every
// substep the force and torque the constraint applied at its anchor (with a distance joint's
// spring force) are compared with the limits;
// a joint above one stops acting at once (state broken) and is announced to the scene's user
// notify by fetchResults, after the contact and trigger reports, with the force (or torque)
// magnitude that broke it. It is released when the notify answers true, else it stays broken.
//
// Releasing an actor first detaches every joint on it: the joint stops acting and becomes unbound
// (no actors) until a description with live actors is loaded into it. A joint released or
// detached before fetchResults reports no break.
//
// Behaviours of the kit's contract that this layer cannot match, and what it does instead:
// - revolute limits beyond +-180 degrees: clamped to +-180 degrees, logged once per joint;
// - the spherical linear limit of a six-degree-of-freedom joint with all three linear motions
//   limited: a box of the same half-size;
// - an elliptical swing cone (both swings limited, different limits): the larger swing limit on
//   both axes; the twist pair may be asymmetric; the swing 1 limit stays below 90 degrees (the
//   constraint's middle Euler angle);
// - springs on limits: a soft limit's spring and damping become the stop's ERP and CFM for one
//   scene time step, not an exact spring;
// - the slerp drive: the swing and twist drives are driven with the slerp drive's values;
// - free spin of a revolute motor: the motor always brakes towards its target velocity;
// - a velocity drive is a motor that reaches the target velocity with at most the force limit;
//   the drive damping only switches it on;
// - projection: not carried out (logged once per joint that asks for it);
// - a distance joint's spring is applied as an impulse before each substep, not through the
//   constraint's error terms.

#include "Platform/PhysicsKit/NxFoundation.h"
#include "Platform/PhysicsKit/NxSpringDesc.h"

class NxActor;
class NxScene;
class NxJoint;
class NxD6Joint;
class NxRevoluteJoint;
class NxDistanceJoint;
class btTypedConstraint;
struct btJointFeedback;
struct NxKitAccess;

const NxReal NX_MAX_REAL = 3.4028235e38f;

enum NxJointType
{
    NX_JOINT_REVOLUTE = 1,
    NX_JOINT_DISTANCE = 6,
    NX_JOINT_D6 = 9,
};

enum NxJointState
{
    NX_JS_UNBOUND = 0,
    NX_JS_SIMULATING = 1,
    NX_JS_BROKEN = 2,
};

enum NxJointFlag
{
    NX_JF_COLLISION_ENABLED = 1 << 0, // the two actors collide with each other
    NX_JF_VISUALIZATION = 1 << 1,
};

enum NxD6JointMotion : int
{
    NX_D6JOINT_MOTION_LOCKED = 0,
    NX_D6JOINT_MOTION_LIMITED = 1,
    NX_D6JOINT_MOTION_FREE = 2,
};

enum NxD6JointDriveType
{
    NX_D6JOINT_DRIVE_POSITION = 1 << 0,
    NX_D6JOINT_DRIVE_VELOCITY = 1 << 1,
};

enum NxD6JointFlag
{
    NX_D6JOINT_SLERP_DRIVE = 1 << 0,
};

enum NxJointProjectionMode : int
{
    NX_JPM_NONE = 0,
    NX_JPM_POINT_MINDIST = 1,
    NX_JPM_LINEAR_MINDIST = 2,
};

enum NxRevoluteJointFlag
{
    NX_RJF_LIMIT_ENABLED = 1 << 0,
    NX_RJF_MOTOR_ENABLED = 1 << 1,
    NX_RJF_SPRING_ENABLED = 1 << 2,
};

enum NxDistanceJointFlag
{
    NX_DJF_MAX_DISTANCE_ENABLED = 1 << 0,
    NX_DJF_MIN_DISTANCE_ENABLED = 1 << 1,
    NX_DJF_SPRING_ENABLED = 1 << 2,
};

struct NxJointLimitSoftDesc
{
    NxReal value = 0, restitution = 0, spring = 0, damping = 0;
    bool isValid() const;
};

struct NxJointLimitSoftPairDesc
{
    NxJointLimitSoftDesc low, high;
    bool isValid() const { return low.isValid() && high.isValid() && low.value <= high.value; }
};

struct NxJointLimitDesc
{
    NxReal value = 0, restitution = 0, hardness = 1;
    bool isValid() const;
};

struct NxJointLimitPairDesc
{
    NxJointLimitDesc low, high;
    bool isValid() const { return low.isValid() && high.isValid() && low.value <= high.value; }
};

struct NxJointDriveDesc
{
    NxU32 driveType = 0; // NxD6JointDriveType bits
    NxReal spring = 0, damping = 0, forceLimit = NX_MAX_REAL;
    bool isValid() const;
};

struct NxMotorDesc
{
    NxReal velTarget = NX_MAX_REAL, maxForce = 0;
    bool freeSpin = false;
    bool isValid() const;
};

// What every joint description holds. actor[i] null means the world.
struct NxJointDesc
{
    NxActor* actor[2] = {nullptr, nullptr};
    NxVec3 localNormal[2] = {NxVec3(0, 1, 0), NxVec3(0, 1, 0)};
    NxVec3 localAxis[2] = {NxVec3(0, 0, 1), NxVec3(0, 0, 1)};
    NxVec3 localAnchor[2];
    NxReal maxForce = NX_MAX_REAL, maxTorque = NX_MAX_REAL;
    NxU32 jointFlags = NX_JF_VISUALIZATION;
    void* userData = nullptr;
    const char* name = nullptr;

    NxJointType getType() const { return m_Type; }
    // Every value finite, axes and normals not zero and not parallel, limits not negative, not
    // both actors the world, the two actors distinct and dynamic on at least one side.
    bool isValid() const;
    // Local frames from one world anchor and world axis (normal: some vector orthogonal to it).
    void setGlobalAnchor(const NxVec3& worldAnchor);
    void setGlobalAxis(const NxVec3& worldAxis);

protected:
    explicit NxJointDesc(NxJointType type) : m_Type(type) {}
    bool isCommonValid() const;
    NxJointType m_Type;
};

struct NxD6JointDesc : NxJointDesc
{
    NxD6JointMotion xMotion = NX_D6JOINT_MOTION_FREE, yMotion = NX_D6JOINT_MOTION_FREE, zMotion = NX_D6JOINT_MOTION_FREE;
    NxD6JointMotion swing1Motion = NX_D6JOINT_MOTION_FREE, swing2Motion = NX_D6JOINT_MOTION_FREE,
                    twistMotion = NX_D6JOINT_MOTION_FREE;
    NxJointLimitSoftDesc linearLimit, swing1Limit, swing2Limit;
    NxJointLimitSoftPairDesc twistLimit;
    NxJointDriveDesc xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    NxVec3 drivePosition;
    NxQuat driveOrientation;
    NxVec3 driveLinearVelocity, driveAngularVelocity;
    NxJointProjectionMode projectionMode = NX_JPM_NONE;
    NxReal projectionDistance = 0.1f, projectionAngle = 0.0872f;
    NxReal gearRatio = 1;
    NxU32 flags = 0; // NxD6JointFlag bits

    NxD6JointDesc() : NxJointDesc(NX_JOINT_D6) {}
    void setToDefault() { *this = NxD6JointDesc(); }
    bool isValid() const;
};

struct NxRevoluteJointDesc : NxJointDesc
{
    NxJointLimitPairDesc limit;
    NxMotorDesc motor;
    NxSpringDesc spring;
    NxReal projectionDistance = 1, projectionAngle = 0.0872f;
    NxJointProjectionMode projectionMode = NX_JPM_NONE;
    NxU32 flags = 0; // NxRevoluteJointFlag bits

    NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) {}
    void setToDefault() { *this = NxRevoluteJointDesc(); }
    bool isValid() const;
};

struct NxDistanceJointDesc : NxJointDesc
{
    NxReal maxDistance = 0, minDistance = 0;
    NxSpringDesc spring;
    NxU32 flags = 0; // NxDistanceJointFlag bits

    NxDistanceJointDesc() : NxJointDesc(NX_JOINT_DISTANCE) {}
    void setToDefault() { *this = NxDistanceJointDesc(); }
    bool isValid() const;
};

class NxJoint
{
public:
    NxScene& getScene() const { return *m_Scene; }
    NxJointType getType() const { return m_Desc->getType(); }
    NxJointState getState() const { return m_State; }
    void getActors(NxActor** actor1, NxActor** actor2) const;
    // Limits of +infinity (or NX_MAX_REAL) make the joint unbreakable.
    void setBreakable(NxReal maxForce, NxReal maxTorque);
    void getBreakable(NxReal& maxForce, NxReal& maxTorque) const;

    NxD6Joint* isD6Joint();
    NxRevoluteJoint* isRevoluteJoint();
    NxDistanceJoint* isDistanceJoint();

    void* userData = nullptr;

protected:
    friend class NxScene;
    friend class NxActor;
    friend struct NxKitAccess;
    NxJoint(NxScene* scene, NxJointDesc* desc) : m_Scene(scene), m_Desc(desc) {}
    virtual ~NxJoint();
    void* operator new(size_t size);
    void operator delete(void* block);
    // Rebuilds the Bullet constraint from the stored description; false when it cannot be bound.
    bool bind();
    void unbind(NxJointState state);
    // Writes the common part of a validated description (after the kind's own part).
    void storeCommon(const NxJointDesc& desc);
    bool checkLoad(const NxJointDesc& desc, bool valid, const char* what);

    NxScene* m_Scene;
    NxJointDesc* m_Desc; // the kind's description, owned by the derived joint
    NxJointState m_State = NX_JS_UNBOUND;
    btTypedConstraint* m_Constraint = nullptr;
    btJointFeedback* m_Feedback = nullptr;
    NxReal m_BreakImpulse = 0;
    NxVec3 m_SpringForce; // a distance joint's spring force on actor 0 in the last substep
    bool m_Released = false;
    bool m_BreakPending = false;
    bool m_LoggedClamp = false, m_LoggedProjection = false;
};

class NxD6Joint : public NxJoint
{
public:
    void saveToDesc(NxD6JointDesc& desc) const { desc = m_D6; }
    void loadFromDesc(const NxD6JointDesc& desc);
    void setDrivePosition(const NxVec3& position);
    void setDriveOrientation(const NxQuat& orientation);
    void setDriveLinearVelocity(const NxVec3& velocity);
    void setDriveAngularVelocity(const NxVec3& velocity);

private:
    friend class NxScene;
    friend class NxJoint;
    friend struct NxKitAccess;
    NxD6Joint(NxScene* scene, const NxD6JointDesc& desc) : NxJoint(scene, &m_D6), m_D6(desc) {}
    void applyDriveTargets();
    NxD6JointDesc m_D6;
};

class NxRevoluteJoint : public NxJoint
{
public:
    void saveToDesc(NxRevoluteJointDesc& desc) const { desc = m_Revolute; }
    void loadFromDesc(const NxRevoluteJointDesc& desc);
    // The angle of actor 1's frame about the axis relative to actor 0's (radians), and its rate.
    NxReal getAngle() const;
    NxReal getVelocity() const;
    void setLimits(const NxJointLimitPairDesc& limits);
    void getLimits(NxJointLimitPairDesc& limits) const { limits = m_Revolute.limit; }
    void setMotor(const NxMotorDesc& motor);
    bool getMotor(NxMotorDesc& motor) const;
    void setSpring(const NxSpringDesc& spring);
    bool getSpring(NxSpringDesc& spring) const;
    void setFlags(NxU32 flags);
    NxU32 getFlags() const { return m_Revolute.flags; }

private:
    friend class NxScene;
    friend class NxJoint;
    friend struct NxKitAccess;
    NxRevoluteJoint(NxScene* scene, const NxRevoluteJointDesc& desc) : NxJoint(scene, &m_Revolute), m_Revolute(desc) {}
    NxRevoluteJointDesc m_Revolute;
};

class NxDistanceJoint : public NxJoint
{
public:
    void saveToDesc(NxDistanceJointDesc& desc) const { desc = m_Distance; }
    void loadFromDesc(const NxDistanceJointDesc& desc);

private:
    friend class NxScene;
    friend class NxJoint;
    friend struct NxKitAccess;
    NxDistanceJoint(NxScene* scene, const NxDistanceJointDesc& desc) : NxJoint(scene, &m_Distance), m_Distance(desc) {}
    NxDistanceJointDesc m_Distance;
};
