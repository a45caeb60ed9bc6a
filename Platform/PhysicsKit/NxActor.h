#pragma once

#include "Platform/PhysicsKit/NxShape.h"
#include "Platform/PhysicsKit/NxUserReports.h"

#include <vector>

class NxScene;
class NxController;
class btRigidBody;
class btCompoundShape;

enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1 << 0,
    NX_BF_FROZEN_POS_X = 1 << 1,
    NX_BF_FROZEN_POS_Y = 1 << 2,
    NX_BF_FROZEN_POS_Z = 1 << 3,
    NX_BF_FROZEN_ROT_X = 1 << 4,
    NX_BF_FROZEN_ROT_Y = 1 << 5,
    NX_BF_FROZEN_ROT_Z = 1 << 6,
    NX_BF_FROZEN_POS = NX_BF_FROZEN_POS_X | NX_BF_FROZEN_POS_Y | NX_BF_FROZEN_POS_Z,
    NX_BF_FROZEN_ROT = NX_BF_FROZEN_ROT_X | NX_BF_FROZEN_ROT_Y | NX_BF_FROZEN_ROT_Z,
    NX_BF_FROZEN = NX_BF_FROZEN_POS | NX_BF_FROZEN_ROT,
    NX_BF_KINEMATIC = 1 << 7,
};

// Actor flags. Collisions off takes every shape of the actor out of contact and trigger pairs;
// the scene queries still see its shapes. Cone friction is stored and read back only (the solver
// has the pyramid form alone).
enum NxActorFlag
{
    NX_AF_DISABLE_COLLISION = 1 << 0,
    NX_AF_FORCE_CONE_FRICTION = 1 << 5,
};

enum NxForceMode
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2,
    NX_SMOOTH_IMPULSE = 3,
    NX_SMOOTH_VELOCITY_CHANGE = 4,
    NX_ACCELERATION = 5,
};

// The dynamic part of an actor description; an actor without one is static.
struct NxBodyDesc
{
    NxMat34 massLocalPose; // centre-of-mass frame in actor space
    NxVec3 massSpaceInertia; // zero: from the shapes
    NxReal mass = 0; // zero: from the shapes' densities
    NxVec3 linearVelocity, angularVelocity;
    NxReal wakeUpCounter = 0.4f;
    NxReal linearDamping = 0, angularDamping = 0.05f;
    NxReal maxAngularVelocity = -1; // below 0: the SDK's
    NxReal sleepLinearVelocity = -1, sleepAngularVelocity = -1; // below 0: the SDK's
    NxU32 solverIterationCount = 4;
    NxU32 flags = 0; // NxBodyFlag bits
    NxReal CCDMotionThreshold = 0;
    void setToDefault() { *this = NxBodyDesc(); }
    bool isValid() const;
};

struct NxActorDesc
{
    NxMat34 globalPose;
    const NxBodyDesc* body = nullptr;
    NxReal density = 0; // used when the body's mass is 0
    NxU32 flags = 0; // NxActorFlag bits
    NxActorGroup group = 0;
    std::vector<NxShapeDesc*> shapes; // the descriptions are the caller's
    void* userData = nullptr;
    const char* name = nullptr;
    void setToDefault() { *this = NxActorDesc(); }
    bool isValid() const;
};

// A rigid actor: a Bullet rigid body over a compound shape with one child per kit shape (mass 0
// for a static actor). The actor frame is kept apart from the centre-of-mass frame: the body's
// transform is the actor pose times the mass local pose, and every pose read back is the actor's.
class NxActor
{
public:
    NxScene& getScene() const { return *m_Scene; }
    bool isDynamic() const { return m_Dynamic; }

    // Teleports: bodies resting on a kinematic actor moved this way are not carried.
    void setGlobalPose(const NxMat34& pose);
    void setGlobalPosition(const NxVec3& pos);
    void setGlobalOrientationQuat(const NxQuat& q);
    NxMat34 getGlobalPose() const;
    // The pose as position and unit quaternion, read without going through a matrix.
    void getGlobalPositionAndOrientation(NxVec3& position, NxQuat& orientation) const;
    // Changes whenever the pose is set from outside the simulation (a teleport, a new body frame)
    // and when the actor is put to sleep; a step does not change it. A pose read after a step is
    // still the actor's while the step has not run again and the serial is the same.
    NxU32 getPoseSerial() const { return m_PoseSerial; }
    NxVec3 getGlobalPosition() const { return getGlobalPose().t; }
    NxQuat getGlobalOrientationQuat() const { return getGlobalPose().M.toQuat(); }
    // Kinematic actors: the pose is reached over the next step, carrying what rests on it.
    void moveGlobalPose(const NxMat34& pose);
    void moveGlobalPosition(const NxVec3& pos);
    // Keeps the position of a move still pending this step, as moveGlobalPosition keeps its turn.
    void moveGlobalOrientationQuat(const NxQuat& q);

    NxShape* createShape(const NxShapeDesc& desc);
    void releaseShape(NxShape& shape);
    NxU32 getNbShapes() const { return NxU32(m_Shapes.size()); }
    NxShape* const* getShapes() const { return m_Shapes.data(); }

    void setGroup(NxActorGroup group);
    NxActorGroup getGroup() const { return m_Group; }

    void raiseActorFlag(NxActorFlag flag);
    void clearActorFlag(NxActorFlag flag);
    bool readActorFlag(NxActorFlag flag) const { return (m_ActorFlags & flag) != 0; }

    // The body's state as a description that makes the same body again (in another scene): mass
    // frame, velocities, damping, sleep values, flags, solver count, CCD threshold, and a wake
    // counter of 0 for a sleeping body. False (the description untouched) for a static actor.
    bool saveBodyToDesc(NxBodyDesc& desc) const;

    // Mass properties (dynamic actors).
    void setCMassOffsetLocalPose(const NxMat34& pose);
    void setCMassOffsetLocalPosition(const NxVec3& pos);
    NxMat34 getCMassLocalPose() const { return m_MassLocalPose; }
    NxMat34 getCMassGlobalPose() const;
    void setMass(NxReal mass);
    NxReal getMass() const { return m_Mass; }
    void setMassSpaceInertiaTensor(const NxVec3& inertia);
    NxVec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    // Mass, centre of mass and inertia from the shapes: from density, or scaled to totalMass when
    // that is above 0.
    bool updateMassFromShapes(NxReal density, NxReal totalMass);

    void setLinearDamping(NxReal d);
    NxReal getLinearDamping() const { return m_LinearDamping; }
    void setAngularDamping(NxReal d);
    NxReal getAngularDamping() const { return m_AngularDamping; }

    // Refused with an error on a kinematic actor (its velocity is its moves').
    void setLinearVelocity(const NxVec3& v);
    NxVec3 getLinearVelocity() const;
    void setAngularVelocity(const NxVec3& w);
    NxVec3 getAngularVelocity() const;
    void setMaxAngularVelocity(NxReal w);
    NxReal getMaxAngularVelocity() const;
    void setLinearMomentum(const NxVec3& p);
    NxVec3 getLinearMomentum() const { return getLinearVelocity() * m_Mass; }
    NxVec3 getPointVelocity(const NxVec3& worldPoint) const;
    NxVec3 getLocalPointVelocity(const NxVec3& localPoint) const;

    void addForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addLocalForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addForceAtPos(const NxVec3& force, const NxVec3& worldPos, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addForceAtLocalPos(const NxVec3& force, const NxVec3& localPos, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addLocalTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);

    bool isSleeping() const;
    void wakeUp(NxReal wakeCounterValue = 0.4f);
    void putToSleep();
    void setSleepLinearVelocity(NxReal threshold);
    NxReal getSleepLinearVelocity() const;
    void setSleepAngularVelocity(NxReal threshold);
    NxReal getSleepAngularVelocity() const;

    void raiseBodyFlag(NxBodyFlag flag);
    void clearBodyFlag(NxBodyFlag flag);
    bool readBodyFlag(NxBodyFlag flag) const { return (m_BodyFlags & flag) != 0; }
    void setSolverIterationCount(NxU32 count);
    NxU32 getSolverIterationCount() const { return m_SolverIterations; }
    void setCCDMotionThreshold(NxReal threshold);
    NxReal getCCDMotionThreshold() const { return m_CCDThreshold; }

    // Sweeps the actor's shapes along motion; flags as the scene's sweeps. Answers the hit count.
    NxU32 linearSweep(const NxVec3& motion, NxU32 flags, void* userData, NxU32 nbShapes, NxSweepQueryHit* shapes,
                      NxUserEntityReport<NxSweepQueryHit>* callback);

    void setName(const char* name) { m_Name = name; }
    const char* getName() const { return m_Name; }

    void* userData = nullptr;

private:
    friend class NxScene;
    friend class NxShape;
    friend class NxPhysicsSDK;
    friend struct NxKitAccess;
    NxActor(NxScene* scene, const NxActorDesc& desc);
    ~NxActor();
    void* operator new(size_t size);
    void operator delete(void* block);
    bool dynamicOnly(const char* what) const;
    bool notKinematic(const char* what) const;
    // Pushes the actor pose (and mass local pose) into the body and the children and refreshes
    // the broadphase at once.
    void syncBody(bool teleport);
    void syncTriggers();
    void refreshChildren();
    void chooseCollisionShape();
    void applyBodyFlags();
    void applySleepThresholds();
    void detachShape(NxShape* shape);
    void attachShape(NxShape* shape);
    void reindexChildren();
    void refreshPairs();
    void updateBodyFrame();

    NxScene* m_Scene;
    bool m_Dynamic;
    NxU32 m_PoseSerial = 0; // near the start: read per frame for every interpolated body
    NxMat34 m_Pose; // actor pose; for a dynamic body it is derived from the body when read
    NxMat34 m_MassLocalPose;
    // The Bullet body's frame in actor space: the mass frame, turned by the rotation of a single
    // convex shape about the centre of mass when that shape is given to the body directly (see
    // updateBodyFrame). Every pose read from or written to the body goes through it.
    NxMat34 m_BodyLocalPose;
    NxMat34 m_BodyLocalInverse; // cached with the frame and as a quaternion
    NxQuat m_BodyLocalInverseQuat;
    bool m_BodyAtOrigin = true; // the body frame is the actor frame: poses read straight from the body
    bool m_ShapeFolded = false; // the one child's rotation is folded into the body frame
    NxVec3 m_BodyInertia;       // the mass-space inertia along the body frame's axes, as Bullet takes it
    NxMat34 m_KinematicTarget;
    NxReal m_Mass = 0;
    NxVec3 m_Inertia;
    NxReal m_LinearDamping = 0, m_AngularDamping = 0;
    NxReal m_MaxAngularVelocity = -1;
    NxReal m_SleepLinear = -1, m_SleepAngular = -1;
    NxU32 m_BodyFlags = 0;
    NxU32 m_ActorFlags = 0;
    NxU32 m_SolverIterations = 4;
    NxReal m_CCDThreshold = 0;
    NxActorGroup m_Group = 0;
    const char* m_Name = nullptr;
    std::vector<NxShape*, NxKitAllocator<NxShape*>> m_Shapes;
    btRigidBody* m_Body = nullptr;
    // Every collision shape of the actor with its transform in the body frame. The body collides
    // through it, or directly through its one child (see chooseCollisionShape).
    btCompoundShape* m_Compound = nullptr;
    void* m_MotionState = nullptr;
    bool m_Released = false;
    bool m_WasSleeping = false; // as last told to the user notify
    NxMat34 m_CCDStart; // the body's transform at the start of the substep, for continuous collision
    uint32_t m_Serial = 0;
    NxController* m_Controller = nullptr; // the controller owning this actor, if any
};
