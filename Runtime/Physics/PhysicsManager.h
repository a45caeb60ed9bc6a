#pragma once

// Class 55, the global manager of slot 9 that owns the 3D physics world: the settings stored in
// "mainData" (gravity, default material, bounce and sleep thresholds, maximum angular velocity,
// minimum penetration, solver iterations, whether ray casts hit triggers, the layer collision
// matrix) and, module-wide, the kit's SDK, the active and inactive scenes, the cloth-scene pool and
// the report objects. Settings that live in the kit (bounce threshold, sleep velocities, maximum
// angular velocity, minimum penetration) are kept only there and read back when written. Without
// an SDK every operation is inert. Main thread only.

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsReports.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Module start and shutdown, run by the class registration of PhysicsManager. A second
// InitializePhysics before CleanupPhysics does nothing.
void InitializePhysics();
void CleanupPhysics();

// The manager of slot 9, or null.
class SkinnedMeshRenderer;

class PhysicsManager;
PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();
// The kit objects; null when the kit failed to load (or before InitializePhysics).
NxPhysicsSDK* GetPhysicsSDK();
NxScene* GetPhysicsScene();
NxScene* GetInactivePhysicsScene();
// The cloth scenes: n null entries after each scene creation (1 below two processors, else four
// per processor, at most 32), filled on demand by the cloth.
const std::vector<NxScene*>& GetClothScenePool();

// (Re)creates the active scene, the inactive one when missing, the cloth pool, the contact-report
// pairs of the three actor groups and the two extra materials (index 1 plain, index 2 frictionless).
void CreatePhysicsScene();
// After a level unload: when the active scene holds no actor and no static shape, saves the physic
// materials, recreates the scene and restores the materials and settings into it.
void ResetPhysicsSceneIfEmpty();
// Saves every live physic material's kit description and releases its kit material.
void SavePhysicMaterials(std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>>* saved);
// Creates the three report objects bound to the manager's queues and installs them in the active
// scene (removing installed ones first); RemovePhysicsReports uninstalls and deletes them.
void InstallPhysicsReports(PhysicsManager& owner);
void RemovePhysicsReports();

// The direction handling of every scripted cast: false (nothing is hit, no query runs) when the
// length is not above 1e-5, else the unit direction.
bool NormalizeCastDirection(const Vector3f& direction, Vector3f& unit);

// Tests: SDK creation refused (the kit answers null) while set.
void SetPhysicsSDKCreationFailsForTests(bool fails);
// Makes the next InitializePhysics find cooking unavailable.
void SetPhysicsCookingInitFailsForTests(bool fails);

class Collider;
class Rigidbody;
struct RaycastHit;

// The player-loop hooks (each fetches the manager of slot 9 and does nothing without one).
void PhysicsFixedUpdateHook();
void PhysicsInterpolateHook();
void PhysicsSimulateZeroStepHook();
void PhysicsClothUpdateHook();
void PhysicsRestoreRigidbodyPosesHook();

// Tests: a recorder of the kit calls the hooks make ("simulate", "fetchResults", ...), with the
// time handed to simulate (0 for the others).
typedef void (*PhysicsKitCallObserver)(const char* call, float time);
void SetPhysicsKitCallObserverForTests(PhysicsKitCallObserver observer);

class PhysicsManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kLayerCount = 32,
        kMinSolverIterations = 1,
        kMaxSolverIterations = 100,
        kDefaultSolverIterations = 6
    };
    static constexpr float kDefaultMinPenetration = 0.01f;
    // What the kit-held getters answer without an SDK: the kit's own defaults (1.0 for the
    // minimum penetration).
    static constexpr float kNoKitMinPenetration = 1.0f;
    static constexpr float kNoKitBounceThreshold = 2.0f;
    static constexpr float kNoKitSleepVelocity = 0.15f;
    static constexpr float kNoKitSleepAngularVelocity = 0.14f;
    static constexpr float kNoKitMaxAngularVelocity = 7.0f;

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // Pushes gravity and the layer matrix into the active scene and, for the manager of slot 9,
    // the default material into scene material 0.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // With an SDK: gravity, layer matrix, solver iterations and minimum penetration to defaults.
    void Reset() override;

    const Vector3f& GetGravity() const { return m_Gravity; }
    // A non-finite gravity is refused with an error; a changed one reaches the scene and wakes
    // every dynamic actor.
    void SetGravity(const Vector3f& gravity);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float value);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float value);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    // Clamped to 1..100; only with an SDK.
    void SetSolverIterationCount(int count);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    // Reaches colliders as they create their shapes (live trigger shapes keep their flags).
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }

    // Layers outside 0..31 log "layer numbers must be between 0 and 31" and change nothing (the
    // query answers false).
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void ApplyLayerCollisionMatrix();

    // Resolves the default material: its kit description into scene material 0, or friction 0.6
    // and no bounce without one.
    void ApplyDefaultMaterial();
    int GetDefaultMaterialInstanceID() const { return m_DefaultMaterial.GetInstanceID(); }
    void SetDefaultMaterial(PhysicMaterial* material);

    // Sets or clears every collider class's reception of "OnTransformChanged".
    void SetColliderTransformMessages(bool enabled);
    bool GetColliderTransformMessages() const { return m_ColliderTransformMessages; }

    // Scene queries of the active scene (PhysicsQueries.cpp). Directions are unit length; a
    // distance of +infinity stands for the largest float (a capsule cast sweeps 1,000,000). Every
    // query takes static, dynamic and trigger shapes: a trigger is left out of rays by its own
    // no-ray-cast flag (the settings' ray-casts-hit-triggers). Sweeps never report triggers.
    // Without a scene nothing is hit. The returned lists are reused by the next query of the kind.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, uint32_t layerMask);
    bool RaycastTest(const Ray& ray, float distance, uint32_t layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, uint32_t layerMask);
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float distance, RaycastHit& hit, uint32_t layerMask);
    // At most kMaxCapsuleCastHits hits, in the kit's order.
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                  const Vector3f& direction, float distance, uint32_t layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask);
    bool CheckSphere(const Vector3f& center, float radius, uint32_t layerMask);
    bool CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t layerMask);
    // Two live colliders pass through each other (or collide again); an unactivated one logs
    // "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision".
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    static constexpr int kMaxCapsuleCastHits = 128;

    // The hook bodies: one simulation step of the fixed delta with the write-back and the
    // delivery; the zero-length step; the true poses back before the first step of a frame; the
    // rendered poses between steps; cloth while rendering.
    void FixedUpdate();
    void SimulateZeroStep();
    void RestoreRigidbodyPoses();
    void Interpolate();
    void BeginClothUpdate();
    void EndClothUpdate();
    float GetSmoothedClothDeltaTime() const { return m_SmoothedClothDeltaTime; }
    // A cloth scene of the pool for a new cloth: the first empty one (made when missing), else
    // the one of the fewest particles, the earlier on ties; null without an SDK.
    static NxScene* PickClothScene();

    // Delivers the trigger, contact and joint-break queues (in that order) with immediate
    // destruction refused, and leaves all three empty.
    void SendQueuedMessages();

    // Depth lists: a body whose transform has d ancestors is written back in list min(d, 63),
    // lists in ascending order. A deeper body logs a warning each time it is registered.
    enum { kDepthListCount = 64 };
    void AddRigidbodyAtDepth(int depth, Rigidbody& body);
    void RemoveRigidbodyFromDepthList(Rigidbody& body);
    const std::vector<Rigidbody*>& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    // The bodies with an interpolation record.
    void AddInterpolationRecord(Rigidbody& body);
    void RemoveInterpolationRecord(Rigidbody& body);
    const std::vector<Rigidbody*>& GetInterpolatedBodies() const { return m_Interpolated; }

    TriggerQueue& GetTriggerQueue() { return m_TriggerQueue; }
    ContactQueue& GetContactQueue() { return m_ContactQueue; }
    BrokenJointQueue& GetBrokenJointQueue() { return m_BrokenJointQueue; }

private:
    template<class TransferFunction>
    void ReadSettings(TransferFunction& transfer);
    template<class TransferFunction>
    void WriteSettings(TransferFunction& transfer);

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    int m_SolverIterationCount;
    bool m_RaycastsHitTriggers;
    bool m_ColliderTransformMessages;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    std::vector<int> m_ColliderClassIDs;
    std::vector<Collider*> m_OverlapColliders;
    void SimulateActiveScene(float elapsed);
    void WritePosesBack();
    void DeliverTriggers();
    void DeliverContacts();
    void DeliverJointBreaks();

    std::vector<Rigidbody*> m_DepthLists[kDepthListCount];
    std::vector<Rigidbody*> m_Interpolated;
    float m_SmoothedClothDeltaTime = 0;
    std::vector<SkinnedMeshRenderer*> m_ClothRenderers; // skinned into memory for the cloth jobs
    int m_ClothJobGroup = -1;
    TriggerQueue m_TriggerQueue;
    ContactQueue m_ContactQueue;
    BrokenJointQueue m_BrokenJointQueue;
};

namespace PhysicsManagerDetail
{
bool AllFinite(const Vector3f& v);
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
        ReadSettings(transfer);
    else
        WriteSettings(transfer);
}

namespace PhysicsManagerDetail
{
// The stored fields in their order; the five kit-held values are bounce threshold, sleep velocity,
// sleep angular velocity, maximum angular velocity and minimum penetration.
template<class TransferFunction>
void TransferSettingsFields(TransferFunction& transfer, Vector3f& gravity, PPtr<PhysicMaterial>& defaultMaterial,
                            float (&kitHeld)[5], int32_t& solverIterations, bool& raycastsHitTriggers,
                            std::vector<uint32_t>& matrix)
{
    static const char* const kKitHeldNames[5] = {"m_BounceThreshold", "m_SleepVelocity", "m_SleepAngularVelocity",
                                                 "m_MaxAngularVelocity", "m_MinPenetrationForPenalty"};
    transfer.Transfer(gravity, "m_Gravity", 2048);
    transfer.Transfer(defaultMaterial, "m_DefaultMaterial", 2048);
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(kitHeld[i], kKitHeldNames[i]);
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(matrix, "m_LayerCollisionMatrix", 1);
}
}

template<class TransferFunction>
void PhysicsManager::WriteSettings(TransferFunction& transfer)
{
    // The kit-held values come back from the kit (the type tree and the remapper see them too).
    float kitHeld[5] = {GetBounceThreshold(), GetSleepVelocity(), GetSleepAngularVelocity(), GetMaxAngularVelocity(),
                        GetMinPenetrationForPenalty()};
    int32_t solverIterations = m_SolverIterationCount;
    PhysicsManagerDetail::TransferSettingsFields(transfer, m_Gravity, m_DefaultMaterial, kitHeld, solverIterations,
                                                 m_RaycastsHitTriggers, m_LayerCollisionMatrix);
}

template<class TransferFunction>
void PhysicsManager::ReadSettings(TransferFunction& transfer)
{
    Vector3f gravity = m_Gravity;
    PPtr<PhysicMaterial> defaultMaterial;
    float kitHeld[5] = {0, 0, 0, 0, 0};
    int32_t solverIterations = m_SolverIterationCount;
    bool raycastsHitTriggers = m_RaycastsHitTriggers;
    std::vector<uint32_t> matrix;
    PhysicsManagerDetail::TransferSettingsFields(transfer, gravity, defaultMaterial, kitHeld, solverIterations,
                                                 raycastsHitTriggers, matrix);
    // Truncated data changes nothing.
    if (transfer.IsCorrupted())
    {
        VOREL_ERROR_OBJECT("PhysicsManager data is corrupted: the physics settings are left unchanged", GetInstanceID());
        return;
    }
    if (PhysicsManagerDetail::AllFinite(gravity))
        m_Gravity = gravity;
    m_DefaultMaterial = defaultMaterial;
    m_RaycastsHitTriggers = raycastsHitTriggers;
    // A short matrix keeps all-colliding words for the missing layers; extra words are dropped.
    matrix.resize(kLayerCount, 0xFFFFFFFFu);
    m_LayerCollisionMatrix = matrix;
    // The kit-held values reach the kit at once (a non-finite one is refused there with an error
    // by the setters); without an SDK they and the solver iterations are dropped.
    if (!GetPhysicsSDK())
        return;
    SetBounceThreshold(kitHeld[0]);
    SetSleepVelocity(kitHeld[1]);
    SetSleepAngularVelocity(kitHeld[2]);
    SetMaxAngularVelocity(kitHeld[3]);
    SetMinPenetrationForPenalty(kitHeld[4]);
    SetSolverIterationCount(solverIterations);
}
