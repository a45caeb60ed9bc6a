#pragma once

// Class 208, a vertical cylinder the navigation agents keep away from. Without carving it owns one
// obstacle slot of the navigation manager's crowd (its world position, velocity and the radius and
// height scaled by its transform), which the agents avoid every frame. With carving on it leaves
// the crowd and cuts its box (grown by the agents' size) out of the nav mesh instead: the carving
// manager keeps one record per carving obstacle and, once an obstacle moved, turned or grew past
// its threshold, restores the tiles it covered from the asset's baked tiles and carves them anew.
// Main thread only.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMesh/TileCarving.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>
#include <vector>

class NavMeshObstacle;

// The carving of the registered carving obstacles into the scene's nav mesh, owned by the
// navigation manager.
class CarvingManager : public NavMeshCarving
{
public:
    struct CarveRecord
    {
        // The obstacle's local-to-world matrix and box half extents, and the shape's world box.
        CarveObstacle shape;
        NavMeshObstacle* obstacle;
    };
    struct Box
    {
        Vector3f min;
        Vector3f max;
    };

    CarvingManager() = default;
    // The obstacles still registered become non-carvers (their records go with the manager).
    ~CarvingManager() override;
    CarvingManager(const CarvingManager&) = delete;
    CarvingManager& operator=(const CarvingManager&) = delete;

    // Appends a record with a zero shape and bounds; index receives its position.
    void AddCarver(NavMeshObstacle& obstacle, int& index);
    // Queues the record's bounds for restoring, moves the last record into its place and sets
    // index to -1.
    void RemoveCarver(int& index);
    // Re-takes the shapes of the obstacles that moved past their thresholds, then restores and
    // re-carves every tile a changed or removed shape touches. True when a tile was restored.
    bool Update() override;

    // The mesh the cuts were made in went away.
    void ForgetDirtyBounds() { m_DirtyBounds.clear(); }

    const std::vector<CarveRecord>& GetRecords() const { return m_Records; }
    const std::vector<Box>& GetDirtyBounds() const { return m_DirtyBounds; }
    // Tiles restored by the last update (for the tests and the profiler).
    int GetLastRestoredTileCount() const { return m_LastRestored; }

private:
    std::vector<CarveRecord> m_Records;
    std::vector<Box> m_DirtyBounds;
    std::vector<CarveObstacle> m_TileObstacles;
    int m_LastRestored = 0;
};

class NavMeshObstacle : public Behaviour, public NavMeshManagedObstacle
{
    VOREL_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMinSize = 0.00001f;
    enum : uint8_t
    {
        kMoved = 1,
        kRotated = 2,
        kScaled = 4,
        kRefreshNeeded = 8,
    };

    NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetAfterCreate() override;
    uint32_t GetMessageMask() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's entry.
    void AddToCrowdIfMissing() override;
    void RemoveFromCrowd() override;
    void MarkCarvingDirty() override { m_ChangeFlags |= kRefreshNeeded; }

    // Message handlers: "OnTransformChanged" (TransformChangeMask bits) and "OnDidVelocityChange".
    void OnTransformChanged(int mask);

    // Setters refuse non-finite values; sizes are at least kMinSize.
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    Vector3f GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity);
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool carve);
    float GetCarvingMoveThreshold() const { return m_MoveThreshold; }
    void SetCarvingMoveThreshold(float threshold);

    int GetCrowdIndex() const { return m_CrowdIndex; }
    int GetCarveIndex() const { return m_CarveIndex; }
    uint8_t GetChangeFlags() const { return m_ChangeFlags; }
    // The crowd radius and height: the sizes scaled by the transform's lossy world scale.
    void CrowdShape(float& radius, float& height) const;

    // The carving manager's side: whether the shape must be taken anew, and taking it (the
    // snapshot the thresholds compare against, change flags cleared).
    bool NeedsCarveRefresh() const;
    void TakeCarveShape(CarveObstacle& shape);
    void SetCarveIndex(int index) { m_CarveIndex = index; }

    static void InitializeClass();

private:
    void JoinCrowd();
    void LeaveCrowd();
    void UpdateCarvingRegistration();
    void WriteCrowdPosition();
    void WriteCrowdShape();
    Vector3f CarveHalfExtents() const;

    float m_Radius;
    float m_Height;
    int m_CrowdIndex = -1;
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    float m_MoveThreshold;
    Vector3f m_SnapshotPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_SnapshotRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_SnapshotScale = Vector3f(1.0f, 1.0f, 1.0f);
    float m_SnapshotHalfExtentsSqr = 0.0f;
    uint8_t m_ChangeFlags = kRefreshNeeded;
    int m_CarveIndex = -1;
    bool m_Carve;
};

// The navigation manager's carving manager (null before the manager exists).
CarvingManager* GetCarvingManager();

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    if constexpr (TransferFunction::kIsReading)
        CheckConsistency();
}
