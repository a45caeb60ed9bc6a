#pragma once

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/NxCloth.h"
#include "Platform/PhysicsKit/NxMaterial.h"
#include "Platform/PhysicsKit/NxUserReports.h"

class NxPhysicsSDK;
struct NxSceneState;

enum NxTimeStepMethod
{
    NX_TIMESTEP_FIXED = 0,
    NX_TIMESTEP_VARIABLE = 1,
};

enum NxSimulationStatus
{
    NX_RIGID_BODY_FINISHED = 1 << 0,
    NX_ALL_FINISHED = NX_RIGID_BODY_FINISHED,
};

struct NxSceneDesc
{
    NxVec3 gravity;
    NxUserContactReport* userContactReport = nullptr;
    NxUserTriggerReport* userTriggerReport = nullptr;
    NxUserNotify* userNotify = nullptr;
    NxReal maxTimestep = 1.0f / 60.0f;
    NxU32 maxIter = 8;
    NxTimeStepMethod timeStepMethod = NX_TIMESTEP_FIXED;
    NxU32 flags = 0;
    void* userData = nullptr;
    void setToDefault() { *this = NxSceneDesc(); }
    bool isValid() const;
};

// A simulated world (a Bullet soft-rigid world). simulate() steps at once; fetchResults()
// delivers the step's contact, trigger and notify reports on the calling thread.
class NxScene
{
public:
    NxPhysicsSDK& getPhysicsSDK() const { return *m_SDK; }

    void setGravity(const NxVec3& gravity);
    void getGravity(NxVec3& gravity) const { gravity = m_Gravity; }

    NxActor* createActor(const NxActorDesc& desc);
    void releaseActor(NxActor& actor);
    NxU32 getNbActors() const;
    NxActor** getActors();
    NxU32 getNbStaticShapes() const;
    NxU32 getNbDynamicShapes() const;

    // A joint of the description's kind; null (with an error) for an invalid description, two
    // equal actors or an actor of another scene.
    NxJoint* createJoint(const NxJointDesc& desc);
    void releaseJoint(NxJoint& joint);
    NxU32 getNbJoints() const;
    NxJoint** getJoints();
    // Null (with an error) for an invalid description; the cloth holds a reference to its mesh.
    NxCloth* createCloth(const NxClothDesc& desc);
    void releaseCloth(NxCloth& cloth);
    NxU32 getNbCloths() const;
    NxCloth** getCloths();

    NxMaterial* createMaterial(const NxMaterialDesc& desc);
    void releaseMaterial(NxMaterial& material);
    // Index 0 is the scene's default material; null for an index not in use.
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index);
    NxU32 getNbMaterials() const;
    NxMaterialIndex getHighestMaterialIndex() const;

    // Shape pairs: NX_IGNORE_PAIR makes the two shapes pass through each other.
    void setShapePairFlags(NxShape& a, NxShape& b, NxU32 flags);
    NxU32 getShapePairFlags(NxShape& a, NxShape& b) const;
    void setGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b, bool enable);
    bool getGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b) const;
    // Report flags (NxContactPairFlag notify bits) of contacts between actors of two groups.
    void setActorGroupPairFlags(NxActorGroup a, NxActorGroup b, NxU32 flags);
    NxU32 getActorGroupPairFlags(NxActorGroup a, NxActorGroup b) const;

    void setUserContactReport(NxUserContactReport* report) { m_ContactReport = report; }
    NxUserContactReport* getUserContactReport() const { return m_ContactReport; }
    void setUserTriggerReport(NxUserTriggerReport* report) { m_TriggerReport = report; }
    NxUserTriggerReport* getUserTriggerReport() const { return m_TriggerReport; }
    void setUserNotify(NxUserNotify* notify) { m_Notify = notify; }
    NxUserNotify* getUserNotify() const { return m_Notify; }

    void setTiming(NxReal maxTimestep = 1.0f / 60.0f, NxU32 maxIter = 8, NxTimeStepMethod method = NX_TIMESTEP_FIXED);
    void getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method) const;
    // Steps the world by elapsedTime. A zero step runs collision detection and collects the
    // reports without moving anything.
    void simulate(NxReal elapsedTime);
    void flushStream() {}
    // The step is complete when simulate returns; this delivers its reports. Answers true.
    bool fetchResults(NxSimulationStatus status, bool block = true, NxU32* errorState = nullptr);
    bool checkResults(NxSimulationStatus status, bool block = false) const { (void)status; (void)block; return true; }
    void flushCaches();

    // Ray casts. groups is the 32-bit group mask (bit g: shapes of group g take part).
    bool raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, NxU32 groups = 0xffffffff,
                         NxReal maxDist = 3.4e38f) const;
    NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit,
                                 NxU32 groups = 0xffffffff, NxReal maxDist = 3.4e38f, NxU32 hintFlags = 0xffffffff) const;
    // Every hit, nearest first; answers the number reported.
    NxU32 raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType,
                           NxU32 groups = 0xffffffff, NxReal maxDist = 3.4e38f, NxU32 hintFlags = 0xffffffff) const;

    // Overlaps: shapes fill up to nbShapes entries, callback (when given) receives them in
    // batches; answers the number found.
    NxU32 overlapSphereShapes(const NxSphere& worldSphere, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                              NxUserEntityReport<NxShape*>* callback, NxU32 activeGroups = 0xffffffff) const;
    NxU32 overlapCapsuleShapes(const NxCapsule& worldCapsule, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                               NxUserEntityReport<NxShape*>* callback, NxU32 activeGroups = 0xffffffff) const;
    NxU32 overlapOBBShapes(const NxBox& worldBox, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                           NxUserEntityReport<NxShape*>* callback, NxU32 activeGroups = 0xffffffff) const;
    // Shapes whose world bounds overlap the box (touching counts): a bounds-only test, no exact
    // shape test.
    NxU32 overlapAABBShapes(const NxBounds3& worldBounds, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                            NxUserEntityReport<NxShape*>* callback, NxU32 activeGroups = 0xffffffff) const;
    bool checkOverlapSphere(const NxSphere& worldSphere, NxShapesType shapeType = NX_ALL_SHAPES, NxU32 activeGroups = 0xffffffff) const;
    bool checkOverlapCapsule(const NxCapsule& worldCapsule, NxShapesType shapeType = NX_ALL_SHAPES, NxU32 activeGroups = 0xffffffff) const;
    bool checkOverlapOBB(const NxBox& worldBox, NxShapesType shapeType = NX_ALL_SHAPES, NxU32 activeGroups = 0xffffffff) const;

    // Sweeps: flags NxSweepFlags (1 statics, 2 dynamics, 8 all hits, else the first hit only);
    // up to nbShapes hits, nearest first; answers the number found.
    NxU32 linearCapsuleSweep(const NxCapsule& worldCapsule, const NxVec3& motion, NxU32 flags, void* userData,
                             NxU32 nbShapes, NxSweepQueryHit* shapes, NxUserEntityReport<NxSweepQueryHit>* callback,
                             NxU32 activeGroups = 0xffffffff) const;
    NxU32 linearOBBSweep(const NxBox& worldBox, const NxVec3& motion, NxU32 flags, void* userData, NxU32 nbShapes,
                         NxSweepQueryHit* shapes, NxUserEntityReport<NxSweepQueryHit>* callback,
                         NxU32 activeGroups = 0xffffffff) const;

    void* userData = nullptr;

private:
    friend class NxPhysicsSDK;
    friend class NxActor;
    friend class NxShape;
    friend class NxMaterial;
    friend class NxJoint;
    friend class NxCloth;
    friend struct NxKitAccess;
    NxScene(NxPhysicsSDK* sdk, const NxSceneDesc& desc);
    ~NxScene();
    void* operator new(size_t size);
    void operator delete(void* block);

    NxPhysicsSDK* m_SDK;
    NxVec3 m_Gravity;
    NxUserContactReport* m_ContactReport;
    NxUserTriggerReport* m_TriggerReport;
    NxUserNotify* m_Notify;
    NxReal m_MaxTimestep;
    NxU32 m_MaxIter;
    NxTimeStepMethod m_TimeStepMethod;
    NxSceneState* m_State;
};
