#pragma once

// Class 126, the global manager of slot 15: the project's 32 navigation areas, each a name, a
// traversal cost and an edit type (bit 0: the name may be edited, bit 1: the cost). Polygons store
// an area number 0..31; path searches take their area costs from this table, and a cost change
// reaches the running crowd. Main thread only.
//
// The table keeps the costs exactly as stored or set (files round-trip), but a cost below 0.0001
// never reaches a search: a negative cost would let totals fall along a cycle, so every cost that
// enters a query filter is used as at least 0.0001, with one warning per table load or call.

#include "Runtime/Navigation/NavMesh/NavMeshTypes.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <cstdio>
#include <string>

class NavMeshLayers : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(NavMeshLayers, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kLayerCount = 32,
        kBuiltinLayerCount = 3,
        kDefaultLayer = 0,
        kNotWalkableLayer = 1,
        kJumpLayer = 2,
        kEditName = 1,
        kEditCost = 2
    };
    static constexpr float kMinimumSearchCost = 0.0001f;

    struct LayerData
    {
        std::string name;
        float cost;
        int32_t editType;

        static const char* GetTypeString() { return "NavMeshLayerData"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name", (editType & kEditName) ? 0u : 0x10u);
            transfer.Transfer(cost, "cost", (editType & kEditCost) ? 0u : 0x10u);
            transfer.Transfer(editType, "editType", 17u);
        }
    };

    NavMeshLayers(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshLayers() override;

    // Warns once for every stored cost below the search minimum.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // "Default" 1 / 2, "Not Walkable" 1 / 0, "Jump" 2 / 2; the user areas cost 1, edit type 3 and
    // keep their names.
    void Reset() override;

    // index < 32: stores the cost, then hands (index, cost for searches) to the navigation
    // manager's crowd. Otherwise logs "Index out of bounds" and changes nothing.
    void SetLayerCost(unsigned int index, float cost);
    // The stored cost; out of range: "Index out of bounds" and 0.
    float GetLayerCost(unsigned int index) const;
    // The lowest index whose name equals name byte for byte, else -1.
    int GetNavMeshLayerFromName(const std::string& name) const;

    const LayerData& GetLayer(int index) const { return m_Layers[index]; }
    void SetLayerName(int index, const std::string& name) { m_Layers[index].name = name; }

    // The 32 costs a search uses (each at least 0.0001); no warning (it was given when the low
    // cost entered the table).
    void GetSearchCosts(float (&costs)[kNavMaxAreas]) const;

private:
    LayerData m_Layers[kLayerCount];
};

// The manager of slot 15, or null.
NavMeshLayers* GetNavMeshLayers();

// A cost as a search uses it: below 0.0001 (or not a number) 0.0001.
float NavSearchCost(float cost);
// NavSearchCost, warning once when the cost had to be raised ("Navigation layer %d has cost %f; a
// cost below 0.0001 is used as 0.0001.").
float NavSearchCostWithWarning(int layer, float cost);

template<class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a copy: a damaged table changes nothing.
    LayerData read[kLayerCount];
    LayerData* layers = m_Layers;
    if constexpr (TransferFunction::kIsReading)
    {
        for (int i = 0; i < kLayerCount; ++i)
            read[i] = m_Layers[i];
        layers = read;
    }
    char name[32];
    for (int i = 0; i < kLayerCount; ++i)
    {
        if (i < kBuiltinLayerCount)
            std::snprintf(name, sizeof name, "Built-in Layer %d", i);
        else
            std::snprintf(name, sizeof name, "User Layer %d", i - kBuiltinLayerCount);
        transfer.Transfer(layers[i], name);
    }
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsCorrupted())
            return;
        for (int i = 0; i < kLayerCount; ++i)
            m_Layers[i] = read[i];
    }
}
