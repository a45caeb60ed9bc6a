#pragma once

// The layer's inside: Bullet's headers and the records shared by the layer's sources. Included
// only by the layer's .cpp files and its tests, never by a public Nx*.h header.

#include "Platform/PhysicsKit/NxPhysics.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A single-precision header against a double-precision library (or the reverse) compiles and
// corrupts every struct it touches.
static_assert(sizeof(btScalar) == 4, "the physics kit is built against single-precision Bullet");

template<typename T>
using KitVector = std::vector<T, NxKitAllocator<T>>;
// Reads count elements from a stream into out, in chunks of at most 64 KiB: a count that the
// caller could not check against the stream's length (a stream that cannot tell) fails at the end
// of the data, having allocated about what the stream held. False when a read fails; a block
// that cannot be had throws std::bad_alloc (the callers refuse the stream then).
template<typename T>
bool KitReadChunked(const NxStream& stream, KitVector<T>& out, uint64_t count)
{
    const uint64_t chunk = 65536 / sizeof(T);
    out.clear();
    if (stream.bytesLeft() != SIZE_MAX)
        out.reserve(size_t(count));
    for (uint64_t done = 0; done < count;)
    {
        const uint64_t n = count - done < chunk ? count - done : chunk;
        out.resize(size_t(done + n));
        stream.readBuffer(out.data() + done, NxU32(n * sizeof(T)));
        if (stream.readFailed())
            return false;
        done += n;
    }
    return true;
}

template<typename K, typename V>
using KitMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, NxKitAllocator<std::pair<const K, V>>>;
template<typename K>
using KitSet = std::unordered_set<K, std::hash<K>, std::equal_to<K>, NxKitAllocator<K>>;

// What a Bullet collision object's user index says it is.
enum KitObjectKind
{
    kKitActorBody = 1, // user pointer: the NxActor
    kKitTriggerGhost = 2, // user pointer: the trigger NxShape
    kKitClothBody = 3, // user pointer: the NxCloth
};

inline btVector3 ToBt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline NxVec3 ToNx(const btVector3& v) { return NxVec3(v.x(), v.y(), v.z()); }
btTransform ToBt(const NxMat34& m);
NxMat34 ToNx(const btTransform& t);
inline btQuaternion ToBt(const NxQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

// The records of one touching actor pair, kept from step to step.
struct KitTouch
{
    NxActor* actors[2];
    NxU32 flags; // the report flags the pair had when it started
    int32_t event = -1; // this step's entry in pendingContacts
    KitVector<std::pair<NxShape*, NxShape*>> shapePairs;
};

struct KitContactEvent
{
    NxActor* actors[2];
    NxU32 events;
    NxVec3 normalForce, frictionForce;
    uint32_t patchBegin = 0, patchCount = 0; // in NxSceneState::patchPool once sorted
};

// A shape pair's patch, waiting in the pool for its event; its points start at pointBegin.
struct KitPooledPatch
{
    uint32_t event;
    uint32_t pointBegin;
    NxContactPatch patch;
};

struct KitTriggerEvent
{
    NxShape* trigger;
    NxShape* other;
    NxTriggerFlag status;
};

class KitOverlapFilter : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct NxSceneState
{
    btSoftBodyRigidBodyCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btSoftRigidDynamicsWorld* world = nullptr;
    KitOverlapFilter filter;

    NxU32 groupTable[NX_NUM_SHAPE_GROUPS]; // bit j of word i: groups i and j collide
    KitMap<uint32_t, NxU32> actorGroupFlags; // key: smaller group << 16 | larger group
    KitSet<uint64_t> ignoredShapePairs; // key: the two shapes' serial numbers, smaller first
    KitVector<NxActor*> actors;
    KitVector<NxWheelShape*> wheels; // simulated before each substep
    KitVector<NxMaterial*> materials; // by index; null for a free index
    uint32_t nextSerial = 1;

    KitMap<uint64_t, KitTouch> touching; // key: the two actors' serial numbers, smaller first
    KitMap<NxShape*, KitVector<NxShape*>> triggerOverlaps; // trigger shape -> shapes inside it

    KitVector<KitContactEvent> pendingContacts;
    KitVector<KitPooledPatch> patchPool; // every pending event's patches, grouped by event
    KitVector<NxContactPoint> pointPool;
    KitVector<KitTriggerEvent> pendingTriggers;
    KitVector<NxActor*> pendingWake, pendingSleep;
    bool delivering = false;
    int releaseDepth = 0; // release reports running: objects released meanwhile wait in the deferred lists
    KitVector<NxActor*> deferredActors; // released while reports were pending
    KitVector<NxShape*> deferredShapes;
    NxReal stepTime = 0;

    KitVector<NxJoint*> joints;
    KitVector<NxJoint*> pendingBreaks; // broken in this step, announced by fetchResults
    KitVector<NxJoint*> deferredJoints; // released while breaks were being delivered
    btRigidBody* worldBody = nullptr; // the world's side of a joint with one actor
    // Kinematic bodies of joints, moved back to their pose at the start of the substep while it is
    // solved, with their end pose (Bullet places them at the end pose before solving).
    KitVector<std::pair<btRigidBody*, btTransform>> rewoundKinematics;
    KitVector<NxCloth*> cloths;
    KitMap<const btRigidBody*, btRigidBody*> clothProxies; // one-way cloth contacts: a massless copy per body
};

// The scene's cloth passes (KitCloth.cpp): forces and attachments before each substep, limits,
// self-collision and tearing after each solver pass, one-way contacts between the rigid and the
// soft solve, and the receive buffers written by fetchResults.
void KitClothsBeforeSubstep(NxScene& scene, btScalar dt);
void KitClothsAfterRigidSolve(NxScene& scene);
void KitClothsAfterStep(NxScene& scene);
void KitClothsWriteBuffers(NxScene& scene);
// Whether a cloth pairs with a rigid object (its collision flag, the group table).
bool KitClothPairs(const NxCloth& cloth, const NxActor* actor);
// Drops every cloth anchor and cached distance field on the shape (actor: every shape of it)
// before it is released.
void KitClothsForgetShape(NxScene& scene, const NxShape& shape);
void KitClothsForgetActor(NxScene& scene, const NxActor& actor);
void KitReleaseClothProxies(NxSceneState& st);

// The layer's reach into its own objects, for its sources and tests.
struct NxKitAccess
{
    static btRigidBody* body(NxActor& a) { return a.m_Body; }
    static btCompoundShape* compound(NxActor& a) { return a.m_Compound; }
    // The Bullet body's frame in actor space (joint frames and body-space points are in it).
    static const NxMat34& bodyFrame(const NxActor& a) { return a.m_BodyLocalPose; }
    static btCollisionObject* trigger(NxShape& s) { return s.m_Trigger; }
    static btCollisionShape* geometry(NxShape& s) { return s.m_Geometry; }
    static int childIndex(const NxShape& s) { return s.m_ChildIndex; }
    static btSoftRigidDynamicsWorld* world(NxScene& s) { return s.m_State->world; }
    static NxSceneState& state(const NxScene& s) { return *s.m_State; }
    static uint32_t serial(const NxShape& s);
    static uint32_t serial(const NxActor& a);
    static bool& wasSleeping(NxActor& a) { return a.m_WasSleeping; }
    static NxMat34& ccdStart(NxActor& a) { return a.m_CCDStart; }
    static const KitVector<NxReal>& planes(const NxConvexMesh& m) { return m.m_Planes; }
    static bool released(const NxActor& a) { return a.m_Released; }

    // Joints (KitJoints.cpp).
    static void detachJoint(NxJoint& joint, NxActor& actor);
    static void preStepJoint(NxJoint& joint, btScalar dt);
    static bool breaks(NxJoint& joint);
    static bool takeBreak(NxJoint& joint);
    static NxReal breakImpulse(const NxJoint& joint);
    static bool released(const NxJoint& joint);
    static btTypedConstraint* constraint(NxJoint& joint);
    static void destroy(NxJoint* joint) { delete joint; }

    static NxController*& controller(NxActor& a) { return a.m_Controller; }
    static NxController* controller(const NxActor& a) { return a.m_Controller; }
    static NxShape*& wheelContact(NxWheelShape& w) { return w.m_ContactShape; }
    static void suspendWheel(NxWheelShape& w, NxReal dt) { w.suspend(dt); }
    static void liftWheel(NxWheelShape& w) { w.lift(); }
    static void gripWheel(NxWheelShape& w, NxReal dt) { w.grip(dt); }

    static btSoftBody* softBody(const NxCloth& c);
};

// The scene's joint passes (KitJoints.cpp).
void KitDetachJoints(NxScene& scene, NxActor& actor);
void KitJointsPreStep(NxSceneState& st, btScalar dt);
void KitJointsPostStep(NxSceneState& st);
void KitDeliverJointBreaks(NxScene& scene, NxSceneState& st);
void KitReleaseAllJoints(NxScene& scene, NxSceneState& st);
void KitFlushDeferredJoints(NxSceneState& st);

// The shape of a compound child or ghost, from the Bullet shape's user pointer.
inline NxShape* KitShapeOf(const btCollisionShape* shape) { return static_cast<NxShape*>(shape->getUserPointer()); }
// The material a contact or ray hit on the shape takes: a height field's sample material, else
// the shape's own.
inline NxMaterialIndex KitReportedMaterial(NxShape& shape)
{
    const NxHeightFieldShape* field = shape.isHeightField();
    return field ? field->getSampleMaterial() : shape.getMaterial();
}
// The kit shape of child index of a collision object (the ghost's shape when it is a trigger).
NxShape* KitShapeOfObject(const btCollisionObject* object, int childIndex);
// Whether two shapes may touch: collision enabled on both, the group table, the ignored pairs.
bool KitShapesCollide(const NxShape* a, const NxShape* b);
// Bit mask of the groups of the actor's colliding shapes.
NxU32 KitActorGroupMask(const NxActor& actor);
// Point i of a strided array of three floats; index k of triangle t of a strided array of 16- or
// 32-bit indices (read unaligned).
inline const NxReal* KitPointAt(const void* points, NxU32 stride, NxU32 i)
{
    return reinterpret_cast<const NxReal*>(static_cast<const char*>(points) + size_t(i) * stride);
}
inline NxU32 KitIndexAt(const void* triangles, NxU32 stride, bool sixteen, NxU32 t, int k)
{
    const char* row = static_cast<const char*>(triangles) + size_t(t) * stride;
    if (sixteen)
    {
        NxU16 v;
        std::memcpy(&v, row + k * 2, 2);
        return v;
    }
    NxU32 v;
    std::memcpy(&v, row + k * 4, 4);
    return v;
}
// Reports through the SDK's output stream.
void KitError(const NxPhysicsSDK& sdk, const char* message);
bool KitFinite(NxReal v);

// Destroys, frees and uncounts a mesh or height field that nothing references any more.
template<class T>
bool NxPhysicsSDK::releaseUnreferenced(T& object, std::atomic<NxU32>& count, const char* stillUsed)
{
    if (object.m_References)
    {
        KitError(*this, stillUsed);
        return false;
    }
    object.~T();
    NxKitFree(&object);
    count.fetch_sub(1);
    return true;
}

// The nearest hit of a ray among the static and dynamic shapes of the groups (no triggers),
// leaving out one actor's shapes; false without one.
bool KitClosestRayExcluding(const NxScene& scene, const NxRay& ray, NxReal maxDist, NxU32 groups,
                            const NxActor* exclude, NxRaycastHit& hit);
// The nearest hit of a capsule moved by motion among the static and dynamic shapes of the groups
// (no triggers), leaving out one actor's shapes and those accept refuses; false without one.
typedef bool (*KitSweepAccept)(const NxShape& shape, const void* context);
bool KitClosestCapsuleSweep(const NxScene& scene, const NxCapsule& capsule, const NxVec3& motion, NxU32 groups,
                            const NxActor* exclude, KitSweepAccept accept, const void* context, NxSweepQueryHit& hit);
