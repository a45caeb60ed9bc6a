#include "Runtime/Navigation/NavMeshObstacle.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#if VOREL_NAVIGATION_WITH_RENDERERS
#include "Runtime/Renderers/ObjectBounds.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kDefaultObstacleRadius = 0.5f;
constexpr float kDefaultObstacleHeight = 2.0f;

bool ObstacleFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void ObstacleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(int(data.data));
}

void ObstacleVelocityChanged(Object* receiver, int, MessageData& data)
{
    if (const Vector3f* velocity = reinterpret_cast<const Vector3f*>(data.data))
        static_cast<NavMeshObstacle*>(receiver)->SetVelocity(*velocity);
}

CrowdManager* ObstacleCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}

bool BoxesOverlap(const Vector3f& amin, const Vector3f& amax, const Vector3f& bmin, const Vector3f& bmax)
{
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The component

NavMeshObstacle::NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Radius(kDefaultObstacleRadius), m_Height(kDefaultObstacleHeight), m_MoveThreshold(0.0f),
      m_Carve(false)
{
}

NavMeshObstacle::~NavMeshObstacle()
{
    LeaveCrowd();
    if (m_CarveIndex != -1)
        if (CarvingManager* carving = GetCarvingManager())
            carving->RemoveCarver(m_CarveIndex);
    if (m_ManagerIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterObstacle(m_ManagerIndex);
}

void NavMeshObstacle::InitializeClass()
{
    RegisterMessageHandler(ClassID::NavMeshObstacle, Messages::OnTransformChanged, &ObstacleTransformChanged,
                           kMessageParamInt);
    RegisterMessageHandler(ClassID::NavMeshObstacle, Messages::OnDidVelocityChange, &ObstacleVelocityChanged,
                           kMessageParamVelocityChange);
}

uint32_t NavMeshObstacle::GetMessageMask() { return kNavigationObstacleMask; }

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Radius = kDefaultObstacleRadius;
    m_Height = kDefaultObstacleHeight;
    m_MoveThreshold = 0.0f;
    m_Carve = false;
}

void NavMeshObstacle::CheckConsistency()
{
    // A damaged stored value takes its default; the rest is clamped.
    m_Radius = std::isfinite(m_Radius) ? std::max(m_Radius, kMinSize) : kDefaultObstacleRadius;
    m_Height = std::isfinite(m_Height) ? std::max(m_Height, kMinSize) : kDefaultObstacleHeight;
    m_MoveThreshold = std::isfinite(m_MoveThreshold) ? std::max(m_MoveThreshold, 0.0f) : 0.0f;
}

void NavMeshObstacle::ResetAfterCreate()
{
    Super::ResetAfterCreate();
    float radius = kDefaultObstacleRadius, height = kDefaultObstacleHeight;
#if VOREL_NAVIGATION_WITH_RENDERERS
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        const Vector3f& centre = bounds.GetCenter();
        const Vector3f& extent = bounds.GetExtent();
        radius = std::max(centre.x + extent.x, centre.z + extent.z);
        height = 2.0f * (centre.y + extent.y);
    }
#endif
    SetRadius(radius);
    SetHeight(height);
}

void NavMeshObstacle::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_ManagerIndex != -1)
        UpdateCarvingRegistration();
    if (m_CrowdIndex != -1)
    {
        WriteCrowdPosition();
        WriteCrowdShape();
    }
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        if (m_ManagerIndex == -1)
            manager->RegisterObstacle(*this, m_ManagerIndex);
    JoinCrowd();
    UpdateCarvingRegistration();
}

void NavMeshObstacle::RemoveFromManager()
{
    LeaveCrowd();
    if (m_ManagerIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterObstacle(m_ManagerIndex);
    if (m_CarveIndex != -1)
        if (CarvingManager* carving = GetCarvingManager())
            carving->RemoveCarver(m_CarveIndex);
}

void NavMeshObstacle::AddToCrowdIfMissing()
{
    // A carver is not avoided as a cylinder.
    if (m_CarveIndex == -1)
        JoinCrowd();
}

void NavMeshObstacle::RemoveFromCrowd() { LeaveCrowd(); }

void NavMeshObstacle::JoinCrowd()
{
    if (m_CrowdIndex != -1 || !IsWorldPlaying() || !GetGameObjectPtr())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = manager ? manager->GetCrowd() : nullptr;
    if (!crowd || !manager->GetNavQuery())
        return;
    m_CrowdIndex = crowd->AddObstacle();
    if (m_CrowdIndex < 0)
    {
        m_CrowdIndex = -1;
        return;
    }
    WriteCrowdPosition();
    WriteCrowdShape();
    const float velocity[3] = {m_Velocity.x, m_Velocity.y, m_Velocity.z};
    crowd->SetObstacleVelocity(m_CrowdIndex, velocity);
}

void NavMeshObstacle::LeaveCrowd()
{
    if (m_CrowdIndex == -1)
        return;
    if (CrowdManager* crowd = ObstacleCrowd())
        crowd->RemoveObstacle(m_CrowdIndex);
    m_CrowdIndex = -1;
}

void NavMeshObstacle::UpdateCarvingRegistration()
{
    CarvingManager* carving = GetCarvingManager();
    if (!carving)
        return;
    if (m_Carve && m_CarveIndex == -1)
    {
        carving->AddCarver(*this, m_CarveIndex);
        LeaveCrowd();
    }
    else if (!m_Carve && m_CarveIndex != -1)
    {
        carving->RemoveCarver(m_CarveIndex);
        JoinCrowd();
    }
    m_ChangeFlags |= kRefreshNeeded;
}

void NavMeshObstacle::CrowdShape(float& radius, float& height) const
{
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr)
        scale = transform->GetWorldScaleLossy();
    radius = std::max(std::fabs(scale.x), std::fabs(scale.z)) * m_Radius;
    height = std::fabs(scale.y) * m_Height;
}

void NavMeshObstacle::WriteCrowdPosition()
{
    CrowdManager* crowd = m_CrowdIndex != -1 ? ObstacleCrowd() : nullptr;
    Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!crowd || !transform)
        return;
    const Vector3f p = transform->GetPosition();
    const float position[3] = {p.x, p.y, p.z};
    // The crowd refuses a non-finite position and keeps the last one.
    crowd->SetObstaclePosition(m_CrowdIndex, position);
}

void NavMeshObstacle::WriteCrowdShape()
{
    CrowdManager* crowd = m_CrowdIndex != -1 ? ObstacleCrowd() : nullptr;
    if (!crowd)
        return;
    float radius = 0.0f, height = 0.0f;
    CrowdShape(radius, height);
    crowd->SetObstacleShape(m_CrowdIndex, radius, height);
}

void NavMeshObstacle::OnTransformChanged(int mask)
{
    if (mask & kPositionChanged)
        m_ChangeFlags |= kMoved;
    if (mask & kRotationChanged)
        m_ChangeFlags |= kRotated;
    if (mask & kScaleChanged)
        m_ChangeFlags |= kScaled;
    if (m_CrowdIndex == -1)
        return;
    if (mask & kPositionChanged)
        WriteCrowdPosition();
    if (mask & kScaleChanged)
        WriteCrowdShape();
}

void NavMeshObstacle::SetRadius(float radius)
{
    if (!std::isfinite(radius))
        return;
    m_Radius = std::max(radius, kMinSize);
    WriteCrowdShape();
}

void NavMeshObstacle::SetHeight(float height)
{
    if (!std::isfinite(height))
        return;
    m_Height = std::max(height, kMinSize);
    WriteCrowdShape();
}

void NavMeshObstacle::SetVelocity(const Vector3f& velocity)
{
    if (!ObstacleFinite(velocity))
        return;
    m_Velocity = velocity;
    if (CrowdManager* crowd = m_CrowdIndex != -1 ? ObstacleCrowd() : nullptr)
    {
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        crowd->SetObstacleVelocity(m_CrowdIndex, v);
    }
}

void NavMeshObstacle::SetCarving(bool carve)
{
    if (carve == m_Carve)
        return;
    m_Carve = carve;
    if (m_ManagerIndex != -1)
        UpdateCarvingRegistration();
}

void NavMeshObstacle::SetCarvingMoveThreshold(float threshold)
{
    if (std::isfinite(threshold))
        m_MoveThreshold = std::max(threshold, 0.0f);
}

Vector3f NavMeshObstacle::CarveHalfExtents() const
{
#if VOREL_NAVIGATION_WITH_RENDERERS
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
        return bounds.GetExtent();
#endif
    // Unscaled: the shape's matrix scales them.
    return Vector3f(m_Radius, m_Height, m_Radius);
}

bool NavMeshObstacle::NeedsCarveRefresh() const
{
    if (m_ChangeFlags == 0)
        return false;
    if (m_ChangeFlags & kRefreshNeeded)
        return true;
    Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!transform)
        return false;
    // A transform gone non-finite compares false against every threshold: re-take the shape so
    // that the old cut is undone (a damaged shape carves nothing).
    const Vector3f position = transform->GetPosition(), scale = transform->GetWorldScaleLossy();
    const Quaternionf rotation = transform->GetRotation();
    if (!ObstacleFinite(position) || !ObstacleFinite(scale) ||
        !std::isfinite(rotation.x + rotation.y + rotation.z + rotation.w))
        return true;
    const float threshold2 = m_MoveThreshold * m_MoveThreshold;
    if ((m_ChangeFlags & kMoved) && SqrMagnitude(m_SnapshotPosition - transform->GetPosition()) > threshold2)
        return true;
    if (m_ChangeFlags & kRotated)
    {
        const float angle = QuaternionAngleBetween(m_SnapshotRotation, transform->GetRotation());
        if (angle * angle * (m_SnapshotHalfExtentsSqr * SqrMagnitude(m_SnapshotScale)) > threshold2)
            return true;
    }
    if ((m_ChangeFlags & kScaled) &&
        m_SnapshotHalfExtentsSqr * SqrMagnitude(transform->GetWorldScaleLossy() - m_SnapshotScale) > threshold2)
        return true;
    return false;
}

void NavMeshObstacle::TakeCarveShape(CarveObstacle& shape)
{
    Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = i % 5 == 0 ? 1.0f : 0.0f;
    if (transform)
        matrix = transform->GetLocalToWorldMatrix();
    for (int i = 0; i < 16; ++i)
        shape.matrix[i] = matrix.m_Data[i];
    shape.halfExtents = CarveHalfExtents();
    // The world box of the half-extent box under the matrix.
    const Vector3f& e = shape.halfExtents;
    Vector3f reach(0.0f, 0.0f, 0.0f);
    for (int row = 0; row < 3; ++row)
        reach[row] = std::fabs(matrix.Get(row, 0)) * e.x + std::fabs(matrix.Get(row, 1)) * e.y +
                     std::fabs(matrix.Get(row, 2)) * e.z;
    const Vector3f centre = matrix.GetPosition();
    shape.boundsMin = centre - reach;
    shape.boundsMax = centre + reach;
    if (transform)
    {
        m_SnapshotPosition = transform->GetPosition();
        m_SnapshotRotation = transform->GetRotation();
        m_SnapshotScale = transform->GetWorldScaleLossy();
    }
    m_SnapshotHalfExtentsSqr = SqrMagnitude(shape.halfExtents);
    m_ChangeFlags = 0;
}

// ---------------------------------------------------------------------------------------------
// The carving manager

CarvingManager::~CarvingManager()
{
    for (CarveRecord& record : m_Records)
        record.obstacle->SetCarveIndex(-1);
}

void CarvingManager::AddCarver(NavMeshObstacle& obstacle, int& index)
{
    CarveRecord record;
    std::memset(&record.shape, 0, sizeof(record.shape));
    record.obstacle = &obstacle;
    m_Records.push_back(record);
    index = int(m_Records.size()) - 1;
}

void CarvingManager::RemoveCarver(int& index)
{
    if (index < 0 || index >= int(m_Records.size()))
    {
        index = -1;
        return;
    }
    m_DirtyBounds.push_back(Box{m_Records[size_t(index)].shape.boundsMin, m_Records[size_t(index)].shape.boundsMax});
    m_Records[size_t(index)] = m_Records.back();
    m_Records.pop_back();
    if (index < int(m_Records.size()))
        m_Records[size_t(index)].obstacle->SetCarveIndex(index);
    index = -1;
}

bool CarvingManager::Update()
{
    m_LastRestored = 0;
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMesh* asset = settings ? settings->GetNavMesh() : nullptr;
    TiledNavMesh* mesh = asset ? asset->GetTiledNavMesh() : nullptr;
    if (!asset || !mesh)
        return false;
    bool changed = false;
    for (CarveRecord& record : m_Records)
    {
        if (!record.obstacle->NeedsCarveRefresh())
            continue;
        m_DirtyBounds.push_back(Box{record.shape.boundsMin, record.shape.boundsMax});
        record.obstacle->TakeCarveShape(record.shape);
        changed = true;
    }
    if (!changed && m_DirtyBounds.empty())
        return false;

    const DynamicArray<uint8_t>& baked = asset->GetMeshData();
    for (int i = 0; i < mesh->GetMaxTiles(); ++i)
    {
        const NavMeshTile* tile = mesh->TileAtIndex(i);
        if (!tile || !tile->header)
            continue;
        const NavTileHeader& h = *tile->header;
        const float r = h.walkableRadius;
        const Vector3f tmin(h.bmin[0] - r, h.bmin[1], h.bmin[2] - r);
        const Vector3f tmax(h.bmax[0] + r, h.bmax[1] + r, h.bmax[2] + r);
        m_TileObstacles.clear();
        for (const CarveRecord& record : m_Records)
            if (BoxesOverlap(record.shape.boundsMin, record.shape.boundsMax, tmin, tmax))
                m_TileObstacles.push_back(record.shape);
        bool dirty = !m_TileObstacles.empty();
        for (size_t k = 0; k < m_DirtyBounds.size() && !dirty; ++k)
            dirty = BoxesOverlap(m_DirtyBounds[k].min, m_DirtyBounds[k].max, tmin, tmax);
        if (!dirty)
            continue;
        mesh->ReloadTileFromSet(baked.data(), baked.size(), i);
        ++m_LastRestored;
        if (!m_TileObstacles.empty())
            CarveTile(*mesh, i, m_TileObstacles.data(), int(m_TileObstacles.size()));
    }
    m_DirtyBounds.clear();
    return m_LastRestored > 0;
}

CarvingManager* GetCarvingManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCarvingManager() : nullptr;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)
VOREL_IMPLEMENT_CLASS(NavMeshObstacle, &NavMeshObstacle::InitializeClass, nullptr, nullptr)
