#include "Runtime/Objects/TagManager.h"

#include <map>

namespace
{
struct TagTables
{
    std::map<std::string, int> tagByName;
    std::map<int, std::string> nameByTag;
    std::map<std::string, int> layerByName;
    std::string layerNames[kLayerCount];
};

TagTables* s_Tables = nullptr;

TagTables& Tables()
{
    if (!s_Tables)
        CreateTagManagerTables();
    return *s_Tables;
}

int TagManagerInstanceID()
{
    TagManager* manager = GetTagManagerPtr();
    return manager ? manager->GetInstanceID() : 0;
}

void LogDuplicate(const std::string& message)
{
    WriteLogEntry(message.c_str(), 0, "", __LINE__, kLogModeEngineLog, TagManagerInstanceID());
}

const SortingLayerEntry* SortingLayerAtPosition(int position)
{
    TagManager* manager = GetTagManagerPtr();
    if (!manager)
        return nullptr;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    const long index = long(position) + manager->GetDefaultSortingLayer();
    if (index < 0 || index >= long(layers.size()))
        return nullptr;
    return &layers[size_t(index)];
}

int PositionOf(const TagManager& manager, size_t index) { return int(index) - manager.GetDefaultSortingLayer(); }
}

void CreateTagManagerTables()
{
    if (!s_Tables)
        s_Tables = new TagTables();
}

void DestroyTagManagerTables()
{
    delete s_Tables;
    s_Tables = nullptr;
}

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DefaultSortingLayer(0)
{
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(TagManager)
VOREL_IMPLEMENT_CLASS(TagManager, nullptr, nullptr, nullptr)

TagManager* GetTagManagerPtr()
{
    Object* manager = GetManagerFromContext(ManagerSlot::TagManager);
    return manager && manager->IsDerivedFromClassID(ClassID::TagManager) ? static_cast<TagManager*>(manager) : nullptr;
}

void TagManager::ResetSortingLayersToDefault()
{
    m_SortingLayers.clear();
    SortingLayerEntry entry;
    entry.name = "Default";
    m_SortingLayers.push_back(entry);
    m_DefaultSortingLayer = 0;
}

void TagManager::ApplyRead(std::vector<std::string>& tags, std::string (&layers)[kLayerCount],
                           std::vector<SortingLayerEntry>& sortingLayers)
{
    if (tags.size() > size_t(kMaxStoredTags))
    {
        VOREL_ERROR_OBJECT(FormatString("TagManager data holds %zu tags; at most %d can be stored, the tags are ignored",
                                        tags.size(), int(kMaxStoredTags)),
                           GetInstanceID());
        tags.clear();
    }
    RegisterDefaultTagsAndLayerMasks();
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + int(i), tags[i]);
    for (int layer = kBuiltinLayerCount; layer < kLayerCount; ++layer)
        RegisterLayer(layer, layers[layer]);

    m_SortingLayers.swap(sortingLayers);
    bool hasDefault = false;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        hasDefault = hasDefault || entry.userID == 0;
    if (!hasDefault)
    {
        SortingLayerEntry entry;
        entry.name = "Default";
        m_SortingLayers.insert(m_SortingLayers.begin(), entry);
    }
    m_DefaultSortingLayer = 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].userID == 0)
        {
            m_DefaultSortingLayer = int(i);
            break;
        }
}

std::string TagManager::LayerToName(int layer)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        VOREL_ERROR("Layer index out of bounds");
        return std::string();
    }
    return Tables().layerNames[layer];
}

int StringToTag(const std::string& name)
{
    const TagTables& tables = Tables();
    auto found = tables.tagByName.find(name);
    return found == tables.tagByName.end() ? -1 : found->second;
}

std::string TagToString(int tag)
{
    const TagTables& tables = Tables();
    auto found = tables.nameByTag.find(tag);
    return found == tables.nameByTag.end() ? std::string() : found->second;
}

int LayerMask::NameToLayer(const std::string& name)
{
    const TagTables& tables = Tables();
    auto found = tables.layerByName.find(name);
    return found == tables.layerByName.end() ? -1 : found->second;
}

void RegisterTag(int tag, const std::string& name)
{
    TagTables& tables = Tables();
    if (!tables.tagByName.insert(std::make_pair(name, tag)).second && !name.empty())
        LogDuplicate("Default GameObject Tag: " + name + " already registered");
    if (!tables.nameByTag.insert(std::make_pair(tag, name)).second)
        LogDuplicate("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayer(int layer, const std::string& name)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        VOREL_ERROR(FormatString("Layer %d is outside the layer range 0..%d; the name '%s' is not registered", layer,
                                 kLayerCount - 1, name.c_str()));
        return;
    }
    TagTables& tables = Tables();
    if (!tables.layerByName.insert(std::make_pair(name, layer)).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: " + name + " already registered");
    if (tables.layerNames[layer].empty())
        tables.layerNames[layer] = name;
    else
        LogDuplicate("Default GameObject BitMask for name: " + name + " already registered");
}

void ClearTagAndLayerTables()
{
    TagTables& tables = Tables();
    tables.tagByName.clear();
    tables.nameByTag.clear();
    tables.layerByName.clear();
    for (std::string& name : tables.layerNames)
        name.clear();
}

void RegisterDefaultTagsAndLayerMasks()
{
    ClearTagAndLayerTables();
    if (TagManager* manager = GetTagManagerPtr())
        manager->ResetSortingLayersToDefault();
    RegisterTag(kUntaggedTag, "Untagged");
    RegisterTag(kRespawnTag, "Respawn");
    RegisterTag(kFinishTag, "Finish");
    RegisterTag(kEditorOnlyTag, "EditorOnly");
    RegisterTag(kMainCameraTag, "MainCamera");
    RegisterTag(kGameControllerTag, "GameController");
    RegisterTag(kPlayerTag, "Player");
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

std::vector<std::string> CollectUserTagNamesForWrite()
{
    std::vector<std::string> names;
    const TagTables& tables = Tables();
    for (auto it = tables.nameByTag.lower_bound(kFirstUserTag);
         it != tables.nameByTag.end() && it->first <= kLastUserTag; ++it)
        names.push_back(it->second);
    if (names.empty() || !names.back().empty())
        names.push_back(std::string());
    return names;
}

std::string GetSortingLayerNameByIndex(int position)
{
    const SortingLayerEntry* entry = SortingLayerAtPosition(position);
    return entry ? entry->name : std::string();
}

uint32_t GetSortingLayerUserIDFromIndex(int position)
{
    const SortingLayerEntry* entry = SortingLayerAtPosition(position);
    return entry ? entry->userID : 0;
}

int GetSortingLayerIndexFromUniqueID(uint32_t uniqueID)
{
    TagManager* manager = GetTagManagerPtr();
    if (!manager || uniqueID == 0)
        return 0;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].uniqueID == uniqueID)
            return PositionOf(*manager, i);
    return 0;
}

uint32_t GetSortingLayerUniqueIDFromUserID(uint32_t userID)
{
    TagManager* manager = GetTagManagerPtr();
    if (!manager)
        return 0;
    for (const SortingLayerEntry& entry : manager->GetSortingLayers())
        if (entry.userID == userID)
            return entry.uniqueID;
    return 0;
}

int FindSortingLayerByName(const std::string& name)
{
    TagManager* manager = GetTagManagerPtr();
    if (name.empty() || !manager)
        return 0;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name)
            return PositionOf(*manager, i);
    return 0;
}
