#pragma once

// Tags, layer names and sorting layers. The names live in process-wide tables that reading the
// global manager TagManager (slot 2) fills from the main data file; the built-in tags and layers
// are registered in code. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdio>

#include <cstdint>
#include <string>
#include <vector>

enum : int
{
    kLayerCount = 32,
    kBuiltinLayerCount = 8,       // layers 0-7: stored names are read but not applied
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kMaxStoredTags = kLastUserTag - kFirstUserTag + 1
};

enum BuiltinTag : int
{
    kUntaggedTag = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7
};

struct SortingLayerEntry
{
    std::string name;
    uint32_t userID = 0;    // 0: the default layer
    uint32_t uniqueID = 0;  // 0 for the default layer

    static const char* GetTypeString() { return "SortingLayerEntry"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(userID, "userID");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(TagManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    TagManager(MemoryLabel label, ObjectCreationMode mode);

    bool BooleanClassQuery() const override { return true; }

    // For layers 0-31 the layer's name; otherwise logs "Layer index out of bounds" and gives "".
    static std::string LayerToName(int layer);

    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayer() const { return m_DefaultSortingLayer; }
    // Clears the list to the one "Default" entry.
    void ResetSortingLayersToDefault();

private:
    template<class TransferFunction>
    void TransferReadFields(TransferFunction& transfer);
    void ApplyRead(std::vector<std::string>& tags, std::string (&layers)[kLayerCount],
                   std::vector<SortingLayerEntry>& sortingLayers);

    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayer;
};

// The TagManager of slot 2, or null.
TagManager* GetTagManagerPtr();

// -1 when the name is not a tag.
int StringToTag(const std::string& name);
// "" for an unknown tag.
std::string TagToString(int tag);
namespace LayerMask
{
// -1 when no layer has the name.
int NameToLayer(const std::string& name);
}
// Enters both directions; duplicates are logged and never replace the first registration.
void RegisterTag(int tag, const std::string& name);
// Names a layer 0-31; a layer outside that range is refused with an error.
void RegisterLayer(int layer, const std::string& name);
// Resets all tables to the built-in tags and layers (and slot 2's sorting layers to "Default").
void RegisterDefaultTagsAndLayerMasks();
// Empties every table (the state before any TagManager was read).
void ClearTagAndLayerTables();

// Sorting-layer positions are relative to the default layer (position 0).
std::string GetSortingLayerNameByIndex(int position);
uint32_t GetSortingLayerUserIDFromIndex(int position);
int GetSortingLayerIndexFromUniqueID(uint32_t uniqueID);
uint32_t GetSortingLayerUniqueIDFromUserID(uint32_t userID);
int FindSortingLayerByName(const std::string& name);

// The names of tags 20000-30000 in ascending order, ending with an empty name.
std::vector<std::string> CollectUserTagNamesForWrite();

// Creation and release of the process-wide tables (start-up and shut-down callbacks).
void CreateTagManagerTables();
void DestroyTagManagerTables();

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    else if constexpr (TransferFunction::kIsReading)
        TransferReadFields(transfer);
    else
    {
        std::vector<std::string> tags = CollectUserTagNamesForWrite();
        transfer.Transfer(tags, "tags", 0x800);
        char fieldName[32];
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            std::string name = LayerToName(layer);
            if (layer < kBuiltinLayerCount)
                std::snprintf(fieldName, sizeof(fieldName), "Builtin Layer %d", layer);
            else
                std::snprintf(fieldName, sizeof(fieldName), "User Layer %d", layer);
            transfer.Transfer(name, fieldName, layer < kBuiltinLayerCount ? uint32_t(kMetaNotEditable) : 0u);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}

template<class TransferFunction>
void TagManager::TransferReadFields(TransferFunction& transfer)
{
    std::vector<std::string> tags;
    transfer.Transfer(tags, "tags", 0x800);
    std::string layers[kLayerCount];
    for (int layer = 0; layer < kLayerCount; ++layer)
        transfer.Transfer(layers[layer], "layer");
    std::vector<SortingLayerEntry> sortingLayers;
    transfer.Transfer(sortingLayers, "m_SortingLayers");
    if (transfer.IsCorrupted())
    {
        VOREL_ERROR_OBJECT("TagManager data is truncated or holds counts larger than the data: only the built-in "
                           "tags and layers are registered",
                           GetInstanceID());
        tags.clear();
        sortingLayers.clear();
        for (std::string& name : layers)
            name.clear();
    }
    ApplyRead(tags, layers, sortingLayers);
}
