#include "Runtime/Navigation/NavMeshLayers.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <cmath>

NavMeshLayers* GetNavMeshLayers()
{
    return static_cast<NavMeshLayers*>(GetManagerFromContext(ManagerSlot::NavMeshLayers));
}

float NavSearchCost(float cost)
{
    return cost >= NavMeshLayers::kMinimumSearchCost ? cost : NavMeshLayers::kMinimumSearchCost;
}

float NavSearchCostWithWarning(int layer, float cost)
{
    if (cost >= NavMeshLayers::kMinimumSearchCost)
        return cost;
    VOREL_WARNING(FormatString("Navigation layer %d has cost %f; a cost below 0.0001 is used as 0.0001.", layer,
                               double(cost)));
    return NavMeshLayers::kMinimumSearchCost;
}

NavMeshLayers::NavMeshLayers(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Costs and edit types stay unset until Reset or a load fills them.
    for (LayerData& layer : m_Layers)
    {
        layer.cost = 0.0f;
        layer.editType = 0;
    }
}

NavMeshLayers::~NavMeshLayers() = default;

void NavMeshLayers::Reset()
{
    Super::Reset();
    for (int i = kBuiltinLayerCount; i < kLayerCount; ++i)
    {
        m_Layers[i].cost = 1.0f;
        m_Layers[i].editType = kEditName | kEditCost;
    }
    m_Layers[kDefaultLayer] = LayerData{"Default", 1.0f, kEditCost};
    m_Layers[kNotWalkableLayer] = LayerData{"Not Walkable", 1.0f, 0};
    m_Layers[kJumpLayer] = LayerData{"Jump", 2.0f, kEditCost};
}

void NavMeshLayers::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    for (int i = 0; i < kLayerCount; ++i)
        NavSearchCostWithWarning(i, m_Layers[i].cost);
}

void NavMeshLayers::SetLayerCost(unsigned int index, float cost)
{
    if (index >= unsigned(kLayerCount))
    {
        VOREL_ERROR("Index out of bounds");
        return;
    }
    m_Layers[index].cost = cost;
    const float searchCost = NavSearchCostWithWarning(int(index), cost);
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetAreaCostForAll(int(index), searchCost);
}

float NavMeshLayers::GetLayerCost(unsigned int index) const
{
    if (index >= unsigned(kLayerCount))
    {
        VOREL_ERROR("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[index].cost;
}

int NavMeshLayers::GetNavMeshLayerFromName(const std::string& name) const
{
    for (int i = 0; i < kLayerCount; ++i)
        if (m_Layers[i].name == name)
            return i;
    return -1;
}

void NavMeshLayers::GetSearchCosts(float (&costs)[kNavMaxAreas]) const
{
    static_assert(int(kNavMaxAreas) == int(kLayerCount), "one layer per area");
    for (int i = 0; i < kLayerCount; ++i)
        costs[i] = NavSearchCost(m_Layers[i].cost);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NavMeshLayers)
VOREL_IMPLEMENT_CLASS(NavMeshLayers, nullptr, nullptr, nullptr)
