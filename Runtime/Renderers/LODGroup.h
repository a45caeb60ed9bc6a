#pragma once

// Class 205: up to eight detail levels of one object, each with the renderers that draw it and the
// screen-relative height below which it gives way to the next. An enabled, registered group owns a
// packed record in the LOD group manager; camera culling asks the manager for the visible level
// mask and cross-fade value of every record and drops the renderers of the other levels. A disabled
// group keeps its renderers under the reserved index 0, whose mask is always 0. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"

#include <cstdint>
#include <vector>

enum { kMaximumLODLevels = 8 };

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LOD
{
    float screenRelativeHeight = 0.0f;
    std::vector<LODRenderer> renderers;

    LOD() {}
    explicit LOD(float height) : screenRelativeHeight(height) {}

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Component
{
    VOREL_OBJECT_CLASS(LODGroup, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<LOD> LODArray;

    LODGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LODGroup() override;

    void Reset() override;
    // A group made at run time starts with three empty levels (0.6, 0.3, 0.1).
    void ResetAfterCreate() override;
    void CheckConsistency() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int operation) override;

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height);
    const LODArray& GetLODs() const { return m_LODs; }
    int GetLODCount() const { return int(m_LODs.size()); }
    void SetLODS(const LODArray& lods);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);

    // Reference point and size from the listed renderers' bounds in the group's local space.
    void RecalculateBounds();
    // Level k for every camera; a negative k returns to automatic selection. A level that does not
    // exist, or a group that is not registered, logs a warning.
    void ForceLOD(int level);

    // The group's index and the mask of the levels that list the renderer.
    void GetLODGroupIndexAndMask(const Renderer& renderer, int& outIndex, uint32_t& outMask) const;
    // A destroyed renderer leaves the registered list.
    void RemoveRenderer(Renderer& renderer);

    // -1 = not registered, 0 = registered while disabled, n > 0 = record index in the manager.
    int GetLODGroupIndex() const { return m_LODGroupIndex; }
    void SetLODGroupIndex(int index) { m_LODGroupIndex = index; }
    // Rewrites the group's index into its renderers' scene nodes (after a record moved).
    void WriteIndexIntoRenderers();
    const DynamicArray<Renderer*>& GetRegisteredRenderers() const { return m_RegisteredRenderers; }

    // World-space reference point and the size scaled by the largest lossy scale component.
    Vector3f GetWorldReferencePoint() const;
    float GetWorldSpaceSize() const;
    void OnTransformChanged(int mask);

    static void InitializeClass();
    static void CleanupClass();

private:
    void Register();
    void Unregister();
    void Reregister();

    Vector3f m_LocalReferencePoint;
    float m_Size;
    float m_ScreenRelativeTransitionHeight;
    LODArray m_LODs;
    bool m_Enabled;
    int m_LODGroupIndex;
    DynamicArray<Renderer*> m_RegisteredRenderers;
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

// The camera's part of the selection.
struct LODParameters
{
    Vector3f worldPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float fieldOfView = 60.0f; // degrees
    float orthoSize = 5.0f;
    bool isOrthographic = false;
};

// A record's level distances, half a cache line (0 past the level count).
struct alignas(32) LODLevelDistances
{
    float distances[kMaximumLODLevels];
};

// One enabled group's record, as GetRecord assembles it from the manager's columns.
struct LODGroupData
{
    Vector3f worldReferencePoint;
    float cullDistanceSqr;
    float distances[kMaximumLODLevels];
    int levelCount;
    float fadeDistance;
    uint32_t forceLODMask;
};

class LODGroupManager
{
public:
    LODGroupManager();

    // Appends a record for the group and answers its index (record 0 is reserved).
    int AddGroup(LODGroup& group);
    // Fills the group's record from its world reference point and world size.
    void UpdateGroup(LODGroup& group, const Vector3f& worldPoint, float worldSize);
    void UpdateReferencePoint(int index, const Vector3f& worldPoint);
    // Moves the last record into the freed slot and rewrites its group's index.
    void RemoveGroup(int index);
    void SetForceLODMask(int index, uint32_t mask);

    // One mask and one fade per record into arrays of GetGroupCount() entries.
    void ComputeLODMasks(const LODParameters& params, uint32_t* outMasks, float* outFades) const;

    // Records including the reserved one.
    int GetGroupCount() const { return int(m_Groups.size()); }
    LODGroupData GetRecord(int index) const;
    Vector3f GetWorldReferencePoint(int index) const
    {
        return Vector3f(m_PointX[index], m_PointY[index], m_PointZ[index]);
    }
    LODGroup* GetGroup(int index) const { return m_Groups[index]; }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int level) { m_MaximumLOD = level; }

private:
    // Appends one all-zero record owned by the group (null for the reserved one).
    void AppendRecord(LODGroup* group);
    // Applies the function to every column, so that all of them keep one entry per record.
    template<class Function>
    void ForEachColumn(Function function);

    // The records as columns of one entry each. The selection's first pass streams the point, the
    // cull distance and the forced mask of every record (20 bytes) and lists those within their
    // largest distance; only those are read further (level and fade distances).
    DynamicArray<float> m_PointX{kMemRenderer};
    DynamicArray<float> m_PointY{kMemRenderer};
    DynamicArray<float> m_PointZ{kMemRenderer};
    DynamicArray<float> m_CullDistanceSqr{kMemRenderer};
    DynamicArray<uint32_t> m_ForceLODMask{kMemRenderer};
    DynamicArray<LODLevelDistances> m_Distances{kMemRenderer};
    DynamicArray<float> m_FadeDistance{kMemRenderer};
    DynamicArray<int> m_LevelCount{kMemRenderer};
    DynamicArray<LODGroup*> m_Groups{kMemRenderer};
    float m_LODBias;
    int m_MaximumLOD;
};

// Null before class 205 is initialised and after its clean-up.
LODGroupManager* GetLODGroupManager();
