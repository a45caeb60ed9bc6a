#pragma once

// Class 195, the behaviour that makes a game object walk on the nav mesh. While it is enabled in a
// playing world it owns one slot of the navigation manager's crowd, maps its settings (scaled by
// its transform) into the slot's parameters, requests destinations and paths, stops within its
// stopping distance, asks for a new path when its path goes bad, and after each crowd update
// writes the simulated position (raised by its base offset) and a yaw under its turn-rate limit
// back to its transform. The manager calls it through its entry interface: join and leave,
// re-place on a new mesh, the off-mesh link hand-over, the post-crowd step and the write-back.
// Main thread only.
//
// Every operation that needs the crowd logs "\"<Operation>\" can only be called on an active
// agent that has been placed on a NavMesh." on an agent without a slot and answers its neutral
// value (false, +infinity, zero). A non-finite value handed to a setter is refused.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>
#include <limits>

// The off-mesh connection an agent traverses or will traverse, as scripts see it; zeroed when
// there is none.
struct OffMeshLinkData
{
    int32_t valid;
    int32_t activated;
    int32_t instanceID;
    int32_t linkType;
    Vector3f startPos;
    Vector3f endPos;
};

class NavMeshAgent : public Behaviour, public NavMeshManagedAgent
{
    VOREL_OBJECT_CLASS(NavMeshAgent, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMaxSpeed = 999999986991104.0f;
    static constexpr float kMinSize = 0.00001f;
    static constexpr NavMeshPolyRef kNoTargetPolygon = 0xFFFFFFFFu;
    enum { kMaxAvoidanceType = 4, kMaxPriority = 99 };
    enum : uint8_t
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
        kWithinStoppingDistance = 4,
        kStopped = 8,
        kStoppedUpdates = 16,
        kDestinationSet = 32,
    };

    NavMeshAgent(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetAfterCreate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's entry.
    void AddOrReplaceInCrowd() override;
    void RemoveFromCrowd() override { Leave(); }
    void RememberOffMeshLink() override;
    void RenewOffMeshLink() override;
    void UpdateAfterCrowd() override;
    void WriteBackToTransform() override;

    // "OnTransformChanged" for an agent with a slot (mask of TransformChangeMask bits).
    void OnTransformChanged(int mask);

    bool SetDestination(const Vector3f& target);
    Vector3f GetDestination() const;
    Vector3f GetRequestedDestination() const { return m_RequestedDestination; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float distance);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetNextPosition() const;
    void SetNextPosition(const Vector3f& position);
    Vector3f GetSteeringTarget() const;
    Vector3f GetDesiredVelocity() const;
    float GetRemainingDistance() const;
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float offset);
    bool IsOnOffMeshLink() const;
    void ActivateCurrentOffMeshLink(bool activated);
    bool GetCurrentOffMeshLinkData(OffMeshLinkData& data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData& data) const;
    void CompleteOffMeshLink();
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool value);
    bool GetAutoBraking() const { return m_AutoBraking; }
    void SetAutoBraking(bool value);
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool value) { m_AutoRepath = value; }
    bool HasPath() const;
    bool PathPending() const;
    bool IsPathStale() const;
    // 0 complete, 1 partial, 2 invalid (also without a slot).
    int GetPathStatus() const;
    // The corridor target; without a slot the requested destination.
    Vector3f GetPathEndPosition() const;
    // Leaves the crowd, places the transform and joins again; true when it got a slot.
    bool Warp(const Vector3f& position);
    void Move(const Vector3f& offset);
    void Stop(bool stopUpdates);
    void Resume();
    void ResetPath();
    bool SetPath(const NavMeshPath& path);
    void CopyPathTo(NavMeshPath& path) const;
    bool FindClosestEdge(NavMeshHit& hit) const;
    bool Raycast(const Vector3f& target, NavMeshHit& hit) const;
    bool CalculatePolygonPath(const Vector3f& target, NavMeshPath& path) const;
    bool SamplePathPosition(uint32_t areaMask, float maxDistance, NavMeshHit& hit) const;
    void SetLayerCost(int layer, float cost);
    float GetLayerCost(int layer) const;
    uint32_t GetWalkableMask() const { return m_WalkableMask; }
    void SetWalkableMask(uint32_t mask);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float degreesPerSecond);
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float acceleration);
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int type);
    int GetAvoidancePriority() const { return m_AvoidancePriority; }
    void SetAvoidancePriority(int priority);
    bool GetUpdatePosition() const { return (m_Flags & kUpdatePosition) != 0; }
    void SetUpdatePosition(bool update);
    bool GetUpdateRotation() const { return (m_Flags & kUpdateRotation) != 0; }
    void SetUpdateRotation(bool update);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);

    int GetCrowdIndex() const { return m_CrowdIndex; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    NavMeshPolyRef GetTargetPolygon() const { return m_TargetPolygon; }
    uint8_t GetFlags() const { return m_Flags; }
    // The slot's parameters as they are built from the settings and the transform's scale.
    CrowdAgentParams BuildParams() const;

    static void InitializeClass();

private:
    void UpdateParameters();
    void Join();
    void Leave();
    // The world point of the transform's local point (0, -base offset, 0).
    Vector3f SimulatedPointOfTransform() const;
    // Moves the transform so that its local point (0, -base offset, 0) lies on the simulated
    // position; the notification (when asked) goes out with this class's own handler off.
    void PlaceTransformOnSimulatedPosition(bool notify);
    void PlaceTransform(Transform& transform, const CrowdAgent& agent);
    void RotationStep(Transform& transform, const CrowdAgent& agent, float dt);
    bool HasPath(const CrowdAgent& agent) const;
    bool ReportWithoutSlot(const char* operation) const;
    CrowdManager* Crowd() const;
    const CrowdAgent* SlotAgent() const;
    void SendOwnTransformChanged(Transform& transform, int mask);

    Vector3f m_Destination;
    Vector3f m_RequestedDestination;
    float m_Radius;
    float m_Height;
    float m_BaseOffset;
    float m_Speed;
    float m_AngularSpeed;
    // Radians; +infinity: to be read from the transform.
    float m_CachedYaw;
    // The yaw last written to the transform (NaN: none) and its half angle's sine and cosine.
    float m_WrittenYaw = std::numeric_limits<float>::quiet_NaN();
    float m_WrittenYawSin = 0.0f;
    float m_WrittenYawCos = 1.0f;
    float m_Acceleration;
    float m_StoppingDistance;
    int m_CrowdIndex = -1;
    // The owner of the link deactivated through ActivateCurrentOffMeshLink(false), 0 = none.
    int m_LinkOwner = 0;
    NavMeshPolyRef m_TargetPolygon = kNoTargetPolygon;
    int m_ObstacleAvoidanceType;
    uint32_t m_WalkableMask;
    int m_AvoidancePriority;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    uint8_t m_Flags;
    // The link hand-over of this frame.
    bool m_HasLinkRecord = false;
    AgentOnOffMeshLink m_LinkRecord = {};
};

template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(m_AvoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
    // Damaged values are repaired as scripts' values are: a non-finite float takes its default,
    // the rest is clamped.
    if constexpr (TransferFunction::kIsReading)
        CheckConsistency();
}
