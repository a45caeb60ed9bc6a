#include "Runtime/Navigation/NavMeshAgent.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#if VOREL_NAVIGATION_WITH_RENDERERS
#include "Runtime/Renderers/ObjectBounds.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const float kPi = 3.14159265358979f;

constexpr float kDefaultRadius = 0.5f;
constexpr float kDefaultSpeed = 3.5f;
constexpr float kDefaultAcceleration = 8.0f;
constexpr int kDefaultPriority = 50;
constexpr float kDefaultAngularSpeed = 120.0f;
constexpr float kDefaultHeight = 2.0f;

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3f ToVector(const float* p) { return Vector3f(p[0], p[1], p[2]); }

// A non-finite stored value takes its default.
float Repaired(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(int(data.data));
}

NavMesh* SceneNavMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings ? settings->GetNavMesh() : nullptr;
}

bool IsOffMeshConnection(const TiledNavMesh& mesh, NavMeshPolyRef ref)
{
    return IsRuntimeOffMeshConnectionReference(&mesh, ref) || OffMeshConnectionIndex(&mesh, ref) >= 0;
}
} // namespace

NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Destination(kInfinity, kInfinity, kInfinity),
      m_RequestedDestination(kInfinity, kInfinity, kInfinity), m_Radius(kDefaultRadius), m_Height(kDefaultHeight),
      m_BaseOffset(0.0f), m_Speed(kDefaultSpeed), m_AngularSpeed(kDefaultAngularSpeed), m_CachedYaw(kInfinity),
      m_Acceleration(kDefaultAcceleration), m_StoppingDistance(0.0f), m_ObstacleAvoidanceType(kMaxAvoidanceType),
      m_WalkableMask(0xFFFFFFFFu), m_AvoidancePriority(kDefaultPriority), m_AutoTraverseOffMeshLink(true),
      m_AutoBraking(true), m_AutoRepath(true), m_Flags(kUpdatePosition | kUpdateRotation)
{
}

NavMeshAgent::~NavMeshAgent()
{
    Leave();
    if (m_ManagerIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterAgent(m_ManagerIndex);
}

void NavMeshAgent::InitializeClass()
{
    RegisterMessageHandler(ClassID::NavMeshAgent, Messages::OnTransformChanged, &TransformChangedHandler,
                           kMessageParamInt);
}

void NavMeshAgent::Reset()
{
    Super::Reset();
    m_Radius = kDefaultRadius;
    m_Speed = kDefaultSpeed;
    m_Acceleration = kDefaultAcceleration;
    m_AvoidancePriority = kDefaultPriority;
    m_AngularSpeed = kDefaultAngularSpeed;
    m_StoppingDistance = 0.0f;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_Height = kDefaultHeight;
    m_BaseOffset = 0.0f;
    m_WalkableMask = 0xFFFFFFFFu;
    m_ObstacleAvoidanceType = kMaxAvoidanceType;
    m_Flags = uint8_t((m_Flags | kUpdatePosition | kUpdateRotation) & ~kStoppedUpdates);
    m_LinkOwner = 0;
}

void NavMeshAgent::ResetAfterCreate()
{
    Super::ResetAfterCreate();
    float radius = kDefaultRadius, height = kDefaultHeight, baseOffset = 0.0f;
#if VOREL_NAVIGATION_WITH_RENDERERS
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        const Vector3f& centre = bounds.GetCenter();
        const Vector3f& extent = bounds.GetExtent();
        radius = std::max(std::max(centre.x + extent.x, centre.z + extent.z), kMinSize);
        height = std::max(2.0f * (centre.y + extent.y), kMinSize);
        baseOffset = centre.y + extent.y;
    }
#endif
    SetRadius(radius);
    SetHeight(height);
    SetBaseOffset(baseOffset);
}

void NavMeshAgent::CheckConsistency()
{
    m_Radius = Repaired(m_Radius, kDefaultRadius);
    m_Speed = Repaired(m_Speed, kDefaultSpeed);
    m_Acceleration = Repaired(m_Acceleration, kDefaultAcceleration);
    m_AngularSpeed = Repaired(m_AngularSpeed, kDefaultAngularSpeed);
    m_StoppingDistance = Repaired(m_StoppingDistance, 0.0f);
    m_Height = Repaired(m_Height, kDefaultHeight);
    m_BaseOffset = Repaired(m_BaseOffset, 0.0f);
    m_AvoidancePriority = std::min(std::max(m_AvoidancePriority, 0), int(kMaxPriority));
    m_ObstacleAvoidanceType = std::min(std::max(m_ObstacleAvoidanceType, 0), int(kMaxAvoidanceType));
    m_Speed = std::min(std::max(m_Speed, 0.0f), kMaxSpeed);
    m_StoppingDistance = std::max(m_StoppingDistance, 0.0f);
    m_Acceleration = std::max(m_Acceleration, 0.0f);
    m_AngularSpeed = std::max(m_AngularSpeed, 0.0f);
    m_Height = std::max(m_Height, kMinSize);
    m_Radius = std::max(m_Radius, kMinSize);
}

void NavMeshAgent::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    UpdateParameters();
}

CrowdManager* NavMeshAgent::Crowd() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}

const CrowdAgent* NavMeshAgent::SlotAgent() const
{
    CrowdManager* crowd = m_CrowdIndex >= 0 ? Crowd() : nullptr;
    return crowd ? crowd->GetAgent(m_CrowdIndex) : nullptr;
}

bool NavMeshAgent::ReportWithoutSlot(const char* operation) const
{
    if (SlotAgent())
        return false;
    VOREL_ERROR_OBJECT(std::string("\"") + operation +
                           "\" can only be called on an active agent that has been placed on a NavMesh.",
                       GetInstanceID());
    return true;
}

CrowdAgentParams NavMeshAgent::BuildParams() const
{
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr)
        scale = transform->GetWorldScaleLossy();
    const float sxz = std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float sy = std::fabs(scale.y);
    CrowdAgentParams params;
    const float radius = m_Radius * sxz, height = m_Height * sy;
    // A zero or non-finite scale leaves the sizes at their minimum.
    params.radius = std::isfinite(radius) ? std::max(kMinSize, radius) : kMinSize;
    params.height = std::isfinite(height) ? std::max(kMinSize, height) : kMinSize;
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    params.priority = kMaxPriority - m_AvoidancePriority;
    params.updateFlags = uint8_t((m_ObstacleAvoidanceType != 0 ? kCrowdAvoidance : 0) |
                                 (m_AutoTraverseOffMeshLink ? kCrowdAutoTraverseLinks : 0) |
                                 (m_AutoBraking ? kCrowdAutoBraking : 0));
    params.avoidanceType = uint8_t(m_ObstacleAvoidanceType);
    params.walkableMask = m_WalkableMask;
    return params;
}

void NavMeshAgent::UpdateParameters()
{
    CheckConsistency();
    if (CrowdManager* crowd = m_CrowdIndex >= 0 ? Crowd() : nullptr)
        crowd->UpdateAgentParameters(m_CrowdIndex, BuildParams());
}

Vector3f NavMeshAgent::SimulatedPointOfTransform() const
{
    Transform* transform = GetTransformPtr();
    return transform ? transform->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f)) : Vector3f(0.0f, 0.0f, 0.0f);
}

void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        if (m_ManagerIndex == -1)
            manager->RegisterAgent(*this, m_ManagerIndex);
    Join();
}

void NavMeshAgent::RemoveFromManager()
{
    Leave();
    if (m_ManagerIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterAgent(m_ManagerIndex);
}

void NavMeshAgent::Join()
{
    if (m_CrowdIndex >= 0 || !IsWorldPlaying() || !GetGameObjectPtr())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = manager ? manager->GetCrowd() : nullptr;
    if (!crowd || !manager->GetNavQuery())
    {
        VOREL_WARNING_OBJECT("Failed to create agent because there is no valid NavMesh", GetInstanceID());
        return;
    }
    CheckConsistency();
    const Vector3f start = SimulatedPointOfTransform();
    const float position[3] = {start.x, start.y, start.z};
    m_CrowdIndex = crowd->AddAgent(position, BuildParams());
    if (m_CrowdIndex < 0)
    {
        VOREL_WARNING_OBJECT("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    const CrowdAgent& agent = *crowd->GetAgent(m_CrowdIndex);
    m_TargetPolygon = agent.corridor.GetFirstPolygon();
    m_Destination = m_RequestedDestination = ToVector(agent.corridor.GetPosition());
    m_CachedYaw = kInfinity;
    float costs[kNavMaxAreas];
    NavMeshLayers* layers = GetNavMeshLayers();
    for (int i = 0; i < kNavMaxAreas; ++i)
        costs[i] = NavSearchCost(layers ? layers->GetLayerCost(unsigned(i)) : 1.0f);
    crowd->SetAreaCosts(m_CrowdIndex, costs, kNavMaxAreas);
}

void NavMeshAgent::Leave()
{
    if (m_CrowdIndex >= 0)
        if (CrowdManager* crowd = Crowd())
            crowd->RemoveAgent(m_CrowdIndex);
    m_CrowdIndex = -1;
    m_TargetPolygon = kNoTargetPolygon;
    m_HasLinkRecord = false;
}

void NavMeshAgent::AddOrReplaceInCrowd()
{
    CrowdManager* crowd = m_CrowdIndex >= 0 ? Crowd() : nullptr;
    if (!crowd || !crowd->GetAgent(m_CrowdIndex) || !crowd->GetAgent(m_CrowdIndex)->active)
    {
        m_CrowdIndex = -1;
        Join();
        return;
    }
    m_TargetPolygon = kNoTargetPolygon;
    if (!crowd->Replace(m_CrowdIndex))
    {
        Leave();
        return;
    }
    if (m_AutoRepath && (m_Flags & kDestinationSet))
    {
        const uint8_t kept = uint8_t(m_Flags & (kStopped | kUpdatePosition));
        SetDestination(m_RequestedDestination);
        m_Flags = uint8_t((m_Flags & ~(kStopped | kUpdatePosition)) | kept);
    }
}

void NavMeshAgent::RememberOffMeshLink()
{
    m_HasLinkRecord = false;
    CrowdManager* crowd = m_CrowdIndex >= 0 ? Crowd() : nullptr;
    const TiledNavMesh* mesh = crowd ? crowd->GetMesh() : nullptr;
    if (mesh)
        m_HasLinkRecord = RecordAgentOnOffMeshLink(*crowd, *mesh, m_CrowdIndex, m_LinkRecord);
}

void NavMeshAgent::RenewOffMeshLink()
{
    if (!m_HasLinkRecord)
        return;
    m_HasLinkRecord = false;
    CrowdManager* crowd = m_CrowdIndex >= 0 ? Crowd() : nullptr;
    const TiledNavMesh* mesh = crowd ? crowd->GetMesh() : nullptr;
    if (mesh && m_LinkRecord.crowdIndex == m_CrowdIndex)
        RestoreAgentOnOffMeshLink(*crowd, *mesh, m_LinkRecord);
}

bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (ReportWithoutSlot("SetDestination"))
        return false;
    if (!Finite(target))
        return false;
    CrowdManager& crowd = *Crowd();
    m_RequestedDestination = target;
    m_Flags |= kDestinationSet;
    const float point[3] = {target.x, target.y, target.z};
    NavMeshPolyRef found = 0;
    float nearest[3];
    NavMeshQuery* query = crowd.GetNavQuery();
    if (!query || NavMeshStatusFailed(query->NearestPolygon(point, crowd.GetQueryExtents(), crowd.GetFilter(m_CrowdIndex),
                                                            &found, nearest)) ||
        found == 0)
        return false;
    const CrowdAgent& agent = *crowd.GetAgent(m_CrowdIndex);
    if (m_TargetPolygon == kNoTargetPolygon || m_TargetPolygon != found || agent.corridor.IsStale())
    {
        if (!crowd.RequestMoveTarget(m_CrowdIndex, found, nearest))
            return false;
        m_TargetPolygon = found;
    }
    else if (!crowd.AdjustMoveTarget(m_CrowdIndex, m_TargetPolygon, nearest))
        return false;
    m_Destination = ToVector(nearest);
    if (m_Flags & kStopped)
    {
        m_Flags &= uint8_t(~kStopped);
        SetUpdatePosition(true);
    }
    return true;
}

Vector3f NavMeshAgent::GetDestination() const
{
    const CrowdAgent* agent = SlotAgent();
    if (agent && HasPath() && !agent->pathPending)
        return ToVector(agent->corridor.GetTarget());
    return m_Destination;
}

void NavMeshAgent::SetStoppingDistance(float distance)
{
    if (std::isfinite(distance))
        m_StoppingDistance = distance;
}

Vector3f NavMeshAgent::GetVelocity() const
{
    const CrowdAgent* agent = SlotAgent();
    return agent ? ToVector(agent->previous) : Vector3f(0.0f, 0.0f, 0.0f);
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    CrowdManager* crowd = SlotAgent() && Finite(velocity) ? Crowd() : nullptr;
    if (!crowd)
        return;
    CrowdAgent& agent = *crowd->GetAgent(m_CrowdIndex);
    agent.vel[0] = velocity.x;
    agent.vel[1] = velocity.y;
    agent.vel[2] = velocity.z;
}

Vector3f NavMeshAgent::GetNextPosition() const
{
    Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!transform)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const CrowdAgent* agent = SlotAgent();
    if (!agent)
        return transform->GetPosition();
    return transform->GetPosition() + (ToVector(agent->npos) - SimulatedPointOfTransform());
}

void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!transform || !SlotAgent() || !Finite(position))
        return;
    const Vector3f point = position + (SimulatedPointOfTransform() - transform->GetPosition());
    const float p[3] = {point.x, point.y, point.z};
    Crowd()->MoveAgentTo(m_CrowdIndex, p);
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    const CrowdAgent* agent = SlotAgent();
    if (!agent)
    {
        Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
        return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    }
    return agent->cornerCount > 0 ? ToVector(agent->cornerPositions) : ToVector(agent->corridor.GetTarget());
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    const CrowdAgent* agent = SlotAgent();
    return agent ? ToVector(agent->dvel) : Vector3f(0.0f, 0.0f, 0.0f);
}

float NavMeshAgent::GetRemainingDistance() const
{
    if (ReportWithoutSlot("GetRemainingDistance"))
        return kInfinity;
    return Crowd()->GetRemainingDistance(m_CrowdIndex);
}

void NavMeshAgent::SetBaseOffset(float offset)
{
    if (!std::isfinite(offset))
        return;
    m_BaseOffset = offset;
    if (SlotAgent() && GetUpdatePosition())
        PlaceTransformOnSimulatedPosition(true);
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const CrowdAgent* agent = SlotAgent();
    return agent && agent->state == kCrowdOnLink;
}

void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!IsOnOffMeshLink())
        return;
    CrowdManager& crowd = *Crowd();
    const NavMeshPolyRef link = crowd.GetTraversal(m_CrowdIndex)->link;
    int owner = 0;
    if (!activated)
    {
        uint32_t value = 0;
        if (crowd.GetMesh() && !NavMeshStatusFailed(GetOffMeshConnectionUserValue(crowd.GetMesh(), link, value)))
            owner = int(value);
        m_LinkOwner = owner;
    }
    else
    {
        owner = m_LinkOwner;
        m_LinkOwner = 0;
    }
    if (OffMeshLink* component = owner != 0 ? InstanceIDToObjectOfClass<OffMeshLink>(owner) : nullptr)
        component->SetActivated(activated);
    else if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshConnectionActive(link, activated);
}

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData& data) const
{
    std::memset(&data, 0, sizeof data);
    if (!IsOnOffMeshLink())
        return false;
    CrowdManager& crowd = *Crowd();
    const OffMeshTraversal& traversal = *crowd.GetTraversal(m_CrowdIndex);
    uint32_t userValue = 0;
    uint16_t type = 0;
    bool active = false;
    if (crowd.GetMesh())
        GetOffMeshConnectionInfo(crowd.GetMesh(), traversal.link, userValue, type, active);
    data.valid = 1;
    data.activated = active ? 1 : 0;
    data.instanceID = int32_t(userValue);
    data.linkType = type;
    data.startPos = ToVector(traversal.linkStart);
    data.endPos = ToVector(traversal.linkEnd);
    return true;
}

bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData& data) const
{
    std::memset(&data, 0, sizeof data);
    const CrowdAgent* agent = SlotAgent();
    const TiledNavMesh* mesh = agent ? Crowd()->GetMesh() : nullptr;
    if (!mesh || !agent->corridor.IsValid())
        return false;
    const NavMeshPolyRef* path = agent->corridor.GetPath();
    for (int i = 1; i < agent->corridor.GetPathCount(); ++i)
    {
        if (!IsOffMeshConnection(*mesh, path[i]))
            continue;
        uint32_t userValue = 0;
        uint16_t type = 0;
        bool active = false;
        Vector3f start, end;
        if (!GetOffMeshConnectionInfo(mesh, path[i], userValue, type, active) ||
            NavMeshStatusFailed(OffMeshConnectionEndPoints(mesh, path[i - 1], path[i], start, end)))
        {
            std::memset(&data, 0, sizeof data);
            return false;
        }
        data.valid = 1;
        data.activated = active ? 1 : 0;
        data.instanceID = int32_t(userValue);
        data.linkType = type;
        data.startPos = start;
        data.endPos = end;
        return true;
    }
    return false;
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (ReportWithoutSlot("CompleteOffMeshLink"))
        return;
    Crowd()->CompleteOffMeshLink(m_CrowdIndex);
}

void NavMeshAgent::SetAutoTraverseOffMeshLink(bool value)
{
    m_AutoTraverseOffMeshLink = value;
    UpdateParameters();
}

void NavMeshAgent::SetAutoBraking(bool value)
{
    m_AutoBraking = value;
    UpdateParameters();
}

bool NavMeshAgent::HasPath() const
{
    const CrowdAgent* agent = SlotAgent();
    return agent && HasPath(*agent);
}

bool NavMeshAgent::HasPath(const CrowdAgent& agent) const
{
    if (m_TargetPolygon == kNoTargetPolygon)
        return false;
    return agent.state == kCrowdOnLink || agent.state == kCrowdWaitingForLink ||
           (agent.state == kCrowdWalking && agent.cornerCount >= 1);
}

bool NavMeshAgent::PathPending() const
{
    const CrowdAgent* agent = SlotAgent();
    return agent && agent->pathPending != 0;
}

bool NavMeshAgent::IsPathStale() const
{
    const CrowdAgent* agent = SlotAgent();
    return agent && agent->corridor.IsStale();
}

int NavMeshAgent::GetPathStatus() const
{
    const CrowdAgent* agent = SlotAgent();
    if (!agent || !agent->corridor.IsValid())
        return NavMeshPath::kInvalid;
    return agent->corridor.IsPartial() ? NavMeshPath::kPartial : NavMeshPath::kComplete;
}

Vector3f NavMeshAgent::GetPathEndPosition() const
{
    const CrowdAgent* agent = SlotAgent();
    return agent ? ToVector(agent->corridor.GetTarget()) : m_RequestedDestination;
}

bool NavMeshAgent::Warp(const Vector3f& position)
{
    Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!transform || !Finite(position))
        return false;
    Leave();
    transform->SetPosition(position);
    Join();
    return m_CrowdIndex >= 0;
}

void NavMeshAgent::Move(const Vector3f& offset)
{
    if (ReportWithoutSlot("Move") || !Finite(offset))
        return;
    CrowdManager& crowd = *Crowd();
    const CrowdAgent& agent = *crowd.GetAgent(m_CrowdIndex);
    const float target[3] = {agent.npos[0] + offset.x, agent.npos[1] + offset.y, agent.npos[2] + offset.z};
    crowd.MoveAgentTo(m_CrowdIndex, target);
    if (GetUpdatePosition())
        PlaceTransformOnSimulatedPosition(true);
}

void NavMeshAgent::Stop(bool stopUpdates)
{
    if (ReportWithoutSlot("Stop"))
        return;
    m_Flags |= kStopped;
    if (!stopUpdates)
        return;
    CrowdAgent& agent = *Crowd()->GetAgent(m_CrowdIndex);
    std::memset(agent.vel, 0, sizeof agent.vel);
    m_Flags = uint8_t((m_Flags & ~kUpdatePosition) | kStoppedUpdates);
}

void NavMeshAgent::Resume()
{
    if (ReportWithoutSlot("Resume"))
        return;
    m_Flags &= uint8_t(~kStopped);
    SetUpdatePosition(true);
}

void NavMeshAgent::ResetPath()
{
    if (ReportWithoutSlot("ResetPath"))
        return;
    Crowd()->ResetMoveTarget(m_CrowdIndex);
    m_Flags &= uint8_t(~(kWithinStoppingDistance | kStopped | kDestinationSet));
    m_TargetPolygon = kNoTargetPolygon;
}

bool NavMeshAgent::SetPath(const NavMeshPath& path)
{
    if (ReportWithoutSlot("SetPath"))
        return false;
    ResetPath();
    if (path.status == NavMeshPath::kInvalid || path.polygonCount <= 0 || path.polygonCount > NavMeshPath::kMaxPolygons)
        return false;
    CrowdManager& crowd = *Crowd();
    // A path computed before the mesh last changed (or on another mesh) may name polygons that
    // are gone: the agent is left idle with an invalid corridor.
    if (!crowd.GetMesh() || path.timestamp != crowd.GetMesh()->GetChangeCounter())
    {
        const float here[3] = {path.source.x, path.source.y, path.source.z};
        crowd.SetPath(m_CrowdIndex, here, here, nullptr, 0, false);
        return false;
    }
    const float start[3] = {path.source.x, path.source.y, path.source.z};
    const float end[3] = {path.target.x, path.target.y, path.target.z};
    crowd.SetPath(m_CrowdIndex, start, end, path.polygons, path.polygonCount, path.status == NavMeshPath::kPartial);
    const NavMeshPolyRef last = path.polygons[path.polygonCount - 1];
    if (crowd.GetAgent(m_CrowdIndex)->corridor.GetLastPolygon() != last)
        return false;
    m_TargetPolygon = last;
    return true;
}

void NavMeshAgent::CopyPathTo(NavMeshPath& path) const
{
    const CrowdAgent* agent = SlotAgent();
    if (!agent)
    {
        path.polygonCount = 0;
        path.status = NavMeshPath::kInvalid;
        return;
    }
    const int count = std::min(agent->corridor.GetPathCount(), int(NavMeshPath::kMaxPolygons));
    std::copy(agent->corridor.GetPath(), agent->corridor.GetPath() + count, path.polygons);
    path.polygonCount = count;
    path.timestamp = Crowd()->GetMesh() ? Crowd()->GetMesh()->GetChangeCounter() : 0;
    path.source = ToVector(agent->corridor.GetPosition());
    path.target = ToVector(agent->corridor.GetTarget());
    path.status = GetPathStatus();
}

bool NavMeshAgent::FindClosestEdge(NavMeshHit& hit) const
{
    NavMesh* navMesh = SceneNavMesh();
    if (ReportWithoutSlot("DistanceToEdge") || !navMesh)
        return false;
    const CrowdAgent& agent = *SlotAgent();
    return navMesh->FindClosestEdge(hit, ToVector(agent.corridor.GetPosition()), *Crowd()->GetFilter(m_CrowdIndex));
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit& hit) const
{
    NavMesh* navMesh = SceneNavMesh();
    if (ReportWithoutSlot("Raycast") || !navMesh)
        return false;
    const CrowdAgent& agent = *SlotAgent();
    return navMesh->Raycast(hit, ToVector(agent.corridor.GetPosition()), target, *Crowd()->GetFilter(m_CrowdIndex));
}

bool NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath& path) const
{
    NavMesh* navMesh = SceneNavMesh();
    if (ReportWithoutSlot("CalculatePolygonPath") || !navMesh)
        return false;
    const CrowdAgent& agent = *SlotAgent();
    return navMesh->CalculatePolygonPath(path, ToVector(agent.corridor.GetPosition()), target,
                                         *Crowd()->GetFilter(m_CrowdIndex)) > 0;
}

bool NavMeshAgent::SamplePathPosition(uint32_t areaMask, float maxDistance, NavMeshHit& hit) const
{
    if (ReportWithoutSlot("SamplePathPosition"))
        return false;
    CrowdManager& crowd = *Crowd();
    const CrowdAgent& agent = *crowd.GetAgent(m_CrowdIndex);
    NavMeshQueryFilter filter = *crowd.GetFilter(m_CrowdIndex);
    filter.includeMask &= areaMask;
    const TiledNavMesh* mesh = crowd.GetMesh();
    NavMeshQuery* query = crowd.GetNavQuery();
    const OffMeshTraversal* traversal = crowd.GetTraversal(m_CrowdIndex);
    const NavMeshPolyRef standing =
        agent.state == kCrowdOnLink && traversal ? traversal->link : agent.corridor.GetFirstPolygon();
    const uint32_t standingMask = query ? query->PolygonFlags(standing) : 0;
    if (agent.cornerCount <= 0 || !(maxDistance > 0.0f))
    {
        hit.position = ToVector(agent.npos);
        hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit.distance = 0.0f;
        hit.mask = standingMask;
        hit.hit = 0;
        return false;
    }
    if (!mesh || !PolygonPassesFilter(*mesh, agent.corridor.GetFirstPolygon(), filter))
    {
        hit.position = ToVector(agent.corridor.GetPosition());
        hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit.distance = 0.0f;
        hit.mask = standingMask;
        hit.hit = 1;
        return true;
    }
    NavMesh* navMesh = SceneNavMesh();
    if (!navMesh)
        return false;
    Vector3f from = ToVector(agent.corridor.GetPosition());
    float walked = 0.0f;
    for (int i = 0; i < agent.cornerCount; ++i)
    {
        Vector3f to = ToVector(&agent.cornerPositions[i * 3]);
        const float length = Magnitude(to - from);
        const float left = maxDistance - walked;
        const bool last = length >= left;
        if (last && length > 0.0f)
            to = from + (to - from) * (left / length);
        if (navMesh->Raycast(hit, from, to, filter))
        {
            hit.distance = walked + hit.distance;
            return true;
        }
        if (last)
        {
            hit.distance = maxDistance;
            return false;
        }
        walked += length;
        from = to;
    }
    return false;
}

void NavMeshAgent::SetLayerCost(int layer, float cost)
{
    if (ReportWithoutSlot("SetLayerCost"))
        return;
    if (layer < 0 || layer >= kNavMaxAreas)
    {
        VOREL_ERROR_OBJECT("Index out of bounds", GetInstanceID());
        return;
    }
    if (std::isfinite(cost))
        Crowd()->SetAreaCost(m_CrowdIndex, layer, NavSearchCost(cost));
}

float NavMeshAgent::GetLayerCost(int layer) const
{
    if (ReportWithoutSlot("GetLayerCost"))
        return 0.0f;
    if (layer < 0 || layer >= kNavMaxAreas)
    {
        VOREL_ERROR_OBJECT("Index out of bounds", GetInstanceID());
        return 0.0f;
    }
    return Crowd()->GetFilter(m_CrowdIndex)->areaCost[layer];
}

void NavMeshAgent::SetWalkableMask(uint32_t mask)
{
    if (mask == m_WalkableMask)
        return;
    m_WalkableMask = mask;
    UpdateParameters();
}

void NavMeshAgent::SetSpeed(float speed)
{
    if (std::isnan(speed))
        return;
    m_Speed = speed < 0.0f ? 0.0f : std::min(speed, kMaxSpeed);
    UpdateParameters();
}

void NavMeshAgent::SetAngularSpeed(float degreesPerSecond)
{
    if (!std::isfinite(degreesPerSecond))
        return;
    m_AngularSpeed = degreesPerSecond;
    UpdateParameters();
}

void NavMeshAgent::SetAcceleration(float acceleration)
{
    if (!std::isfinite(acceleration))
        return;
    m_Acceleration = acceleration;
    UpdateParameters();
}

void NavMeshAgent::SetObstacleAvoidanceType(int type)
{
    m_ObstacleAvoidanceType = type;
    UpdateParameters();
}

void NavMeshAgent::SetAvoidancePriority(int priority)
{
    m_AvoidancePriority = priority;
    UpdateParameters();
}

void NavMeshAgent::SetRadius(float radius)
{
    if (std::isnan(radius))
        return;
    m_Radius = std::max(radius, kMinSize);
    UpdateParameters();
}

void NavMeshAgent::SetHeight(float height)
{
    if (std::isnan(height))
        return;
    m_Height = std::max(height, kMinSize);
    UpdateParameters();
}

void NavMeshAgent::SetUpdatePosition(bool update)
{
    if (GetUpdatePosition() == update)
        return;
    m_Flags = update ? uint8_t(m_Flags | kUpdatePosition) : uint8_t(m_Flags & ~kUpdatePosition);
    if (update && SlotAgent() && GetGameObjectPtr())
        OnTransformChanged(kPositionChanged);
}

void NavMeshAgent::SetUpdateRotation(bool update)
{
    m_Flags = update ? uint8_t(m_Flags | kUpdateRotation) : uint8_t(m_Flags & ~kUpdateRotation);
    if (update)
        m_CachedYaw = kInfinity;
}

void NavMeshAgent::OnTransformChanged(int mask)
{
    CrowdManager* crowd = SlotAgent() ? Crowd() : nullptr;
    if (!crowd || !GetGameObjectPtr())
        return;
    if (mask & kPositionChanged)
    {
        // A non-finite position is refused by the crowd: the agent keeps its simulated position.
        const Vector3f point = SimulatedPointOfTransform();
        const float p[3] = {point.x, point.y, point.z};
        crowd->SetAgentPosition(m_CrowdIndex, p);
    }
    if (mask & kRotationChanged)
        m_CachedYaw = kInfinity;
    if (mask & kScaleChanged)
        UpdateParameters();
}

void NavMeshAgent::UpdateAfterCrowd()
{
    CrowdManager* crowd = m_CrowdIndex >= 0 ? Crowd() : nullptr;
    CrowdAgent* agent = crowd ? crowd->GetAgent(m_CrowdIndex) : nullptr;
    if (!agent || !agent->active)
        return;
    const float remaining = crowd->GetRemainingDistance(m_CrowdIndex);
    if (remaining < m_StoppingDistance && HasPath(*agent))
        m_Flags |= kWithinStoppingDistance;
    else
        m_Flags &= uint8_t(~kWithinStoppingDistance);
    if (!(m_Flags & kStopped))
        m_Flags &= uint8_t(~kStoppedUpdates);
    agent->stopped = (m_Flags & (kWithinStoppingDistance | kStopped)) ? 1 : 0;
    if (!m_AutoRepath || !(m_Flags & kDestinationSet))
        return;
    const bool invalid = !agent->corridor.IsValid();
    const bool stalePartial = agent->state != kCrowdOnLink && agent->corridor.IsPartial() &&
                              agent->corridor.IsStale() && remaining <= agent->params.radius;
    if (invalid || stalePartial)
    {
        m_TargetPolygon = kNoTargetPolygon;
        SetDestination(m_RequestedDestination);
    }
}

void NavMeshAgent::SendOwnTransformChanged(Transform& transform, int mask)
{
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int message = Messages::OnTransformChanged.messageID;
    const bool hears = registry.HasMessageCallback(ClassID::NavMeshAgent, message);
    registry.SetMessageCallbackBit(ClassID::NavMeshAgent, message, false);
    transform.SendTransformChanged(mask);
    registry.SetMessageCallbackBit(ClassID::NavMeshAgent, message, hears);
}

void NavMeshAgent::PlaceTransformOnSimulatedPosition(bool notify)
{
    const CrowdAgent* agent = SlotAgent();
    Transform* transform = agent && GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!transform)
        return;
    PlaceTransform(*transform, *agent);
    if (notify)
        SendOwnTransformChanged(*transform, kPositionChanged);
}

void NavMeshAgent::PlaceTransform(Transform& transform, const CrowdAgent& agent)
{
    // Without a base offset the transform's own position is the point on the surface, whatever
    // its parents: it becomes the simulated position as it is.
    if (m_BaseOffset == 0.0f)
    {
        const Vector3f simulated = ToVector(agent.npos);
        if (Finite(simulated))
            transform.SetPositionSilently(simulated);
        return;
    }
    const Vector3f position = transform.GetPosition();
    const Vector3f base = transform.TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f));
    const Vector3f moved = position + (ToVector(agent.npos) - base);
    if (Finite(moved))
        transform.SetPositionSilently(moved);
}

void NavMeshAgent::RotationStep(Transform& transform, const CrowdAgent& agent, float dt)
{
    if (!std::isfinite(m_CachedYaw))
    {
        const Quaternionf q = transform.GetRotation();
        // The yaw of the rotation's forward axis.
        const float fx = 2.0f * (q.x * q.z + q.w * q.y);
        const float fz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        m_CachedYaw = std::atan2(fx, fz);
        if (!std::isfinite(m_CachedYaw))
            m_CachedYaw = 0.0f;
    }
    const float vx = agent.vel[0], vy = agent.vel[1], vz = agent.vel[2];
    if (vx * vx + vz * vz > 0.001f)
    {
        const float desired = std::atan2(vx, vz);
        float diff = desired - m_CachedYaw;
        diff -= std::floor(diff / (2.0f * kPi)) * 2.0f * kPi;
        if (diff > kPi)
            diff -= 2.0f * kPi;
        const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        const float rate = std::min(m_AngularSpeed / 360.0f * 2.0f * kPi, std::fabs(diff) * (speed + 1.0f));
        const float step = std::min(rate * dt, std::fabs(diff));
        m_CachedYaw += diff < 0.0f ? -step : step;
    }
    // Most agents hold their heading from frame to frame: the rotation of the last written yaw is
    // kept.
    if (m_CachedYaw != m_WrittenYaw)
    {
        const float half = 0.5f * m_CachedYaw;
        m_WrittenYawSin = std::sin(half);
        m_WrittenYawCos = std::cos(half);
        m_WrittenYaw = m_CachedYaw;
    }
    transform.SetRotationSilently(Quaternionf(0.0f, m_WrittenYawSin, 0.0f, m_WrittenYawCos));
}

void NavMeshAgent::WriteBackToTransform()
{
    const CrowdAgent* agent = SlotAgent();
    Transform* transform = agent && GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!transform)
        return;
    int mask = 0;
    if (m_Flags & kUpdatePosition)
    {
        PlaceTransform(*transform, *agent);
        mask |= kPositionChanged;
    }
    if ((m_Flags & kUpdateRotation) && !(m_Flags & kStoppedUpdates))
    {
        TimeManager* time = GetTimeManagerPtr();
        RotationStep(*transform, *agent, time ? time->GetDeltaTime() : 0.0f);
        mask |= kRotationChanged;
    }
    if (mask)
        SendOwnTransformChanged(*transform, mask);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)
VOREL_IMPLEMENT_CLASS(NavMeshAgent, &NavMeshAgent::InitializeClass, nullptr, nullptr)
