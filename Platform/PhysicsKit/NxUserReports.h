#pragma once

// The callbacks the kit's user implements for contacts, triggers, notifications and queries, and
// the records they receive.

#include "Platform/PhysicsKit/NxFoundation.h"

class NxActor;
class NxShape;

enum NxContactPairFlag
{
    NX_IGNORE_PAIR = 1 << 0,
    NX_NOTIFY_ON_START_TOUCH = 1 << 1,
    NX_NOTIFY_ON_END_TOUCH = 1 << 2,
    NX_NOTIFY_ON_TOUCH = 1 << 3,
    NX_NOTIFY_ALL = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH,
};

enum NxTriggerFlag
{
    NX_TRIGGER_ON_ENTER_FLAG = 1 << 0,
    NX_TRIGGER_ON_LEAVE_FLAG = 1 << 1,
    NX_TRIGGER_ON_STAY_FLAG = 1 << 2,
};

struct NxContactPoint
{
    NxVec3 point;
    NxReal separation = 0; // negative when penetrating
    NxReal normalImpulse = 0;
};

// The points of one shape pair of a contact pair, with the normal pointing from shapes[1] to
// shapes[0].
struct NxContactPatch
{
    NxShape* shapes[2] = {nullptr, nullptr};
    NxVec3 normal;
    NxU32 pointCount = 0;
    const NxContactPoint* points = nullptr;
};

// One actor pair's contacts of a step, grouped per shape pair. Forces are the summed impulses of
// the step divided by its duration. An end event has no patches.
struct NxContactPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    NxVec3 sumNormalForce;
    NxVec3 sumFrictionForce;
    NxU32 patchCount = 0;
    const NxContactPatch* patches = nullptr;
    bool isDeletedActor[2] = {false, false}; // the actor is being released
};

class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() {}
    // events: NxContactPairFlag notification bits.
    virtual void onContactNotify(NxContactPair& pair, NxU32 events) = 0;
};

class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() {}
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) = 0;
};

class NxJoint;
class NxUserNotify
{
public:
    virtual ~NxUserNotify() {}
    // A breaking joint; answer true to have it released (joints arrive with a later layer).
    virtual bool onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint) = 0;
    virtual void onWake(NxActor** actors, NxU32 count) = 0;
    virtual void onSleep(NxActor** actors, NxU32 count) = 0;
};

enum NxRaycastBit
{
    NX_RAYCAST_SHAPE = 1 << 0,
    NX_RAYCAST_IMPACT = 1 << 1,
    NX_RAYCAST_NORMAL = 1 << 2,
    NX_RAYCAST_FACE_INDEX = 1 << 3,
    NX_RAYCAST_DISTANCE = 1 << 4,
    NX_RAYCAST_UV = 1 << 5,
    NX_RAYCAST_FACE_NORMAL = 1 << 6,
    NX_RAYCAST_MATERIAL = 1 << 7,
};

struct NxRaycastHit
{
    NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    NxU32 faceID = 0;
    NxU32 internalFaceID = 0;
    NxReal distance = 0;
    NxReal u = 0, v = 0;
    NxMaterialIndex materialIndex = 0;
    NxU32 flags = 0;
};

class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() {}
    // Answer false to stop the cast.
    virtual bool onHit(const NxRaycastHit& hit) = 0;
};

template<class T>
class NxUserEntityReport
{
public:
    virtual ~NxUserEntityReport() {}
    // A batch of results; answer false to stop the query.
    virtual bool onEvent(NxU32 nbEntities, T* entities) = 0;
};

// Which shapes a query considers. Trigger shapes take part only with NX_TRIGGER_SHAPES.
enum NxShapesType
{
    NX_STATIC_SHAPES = 1 << 0,
    NX_DYNAMIC_SHAPES = 1 << 1,
    NX_ALL_SHAPES = NX_STATIC_SHAPES | NX_DYNAMIC_SHAPES,
    NX_TRIGGER_SHAPES = 1 << 2,
};

enum NxSweepFlags
{
    NX_SF_STATICS = 1 << 0,
    NX_SF_DYNAMICS = 1 << 1,
    NX_SF_ASYNC = 1 << 2,
    NX_SF_ALL_HITS = 1 << 3,
};

struct NxSweepQueryHit
{
    NxReal t = 0; // fraction of the motion
    NxShape* hitShape = nullptr;
    NxShape* sweepShape = nullptr; // the actor's shape of an actor sweep, else null
    void* userData = nullptr;
    NxU32 internalFaceID = 0;
    NxU32 faceID = 0;
    NxVec3 point;
    NxVec3 normal;
};
