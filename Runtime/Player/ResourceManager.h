#pragma once

// Class 147, the global manager (slot 12) that lists the assets a game may load by path at run
// time: a multimap from lower-case path to object reference, and per asset the objects it needs,
// which are loaded before the asset is handed out. Loaded from "mainData"; not changed at run
// time. Main thread only.

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);

    bool BooleanClassQuery() const override { return true; }

    // The entries whose path equals the path with A-Z folded to lower case.
    Range GetPathRange(const std::string& path) const;
    Range GetAllResources() const { return Range(m_Container.begin(), m_Container.end()); }
    // Loads the dependencies of the asset, depth first in stored order, each once per call; a
    // cycle ends; an asset without a record loads nothing. An explicit stack keeps long chains off
    // the native stack.
    void PreloadDependencies(int instanceID);

    // Building (tools and tests): equal paths keep their insertion order.
    void AddResource(const std::string& path, int instanceID);
    void AddDependencies(int instanceID, const std::vector<int>& dependencies);
    // Sorts the records by their object's instance ID, as after a read.
    void SortDependencies();

    const Container& GetContainer() const { return m_Container; }
    const std::vector<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

private:
    std::vector<ResourceManager_Dependency> m_DependentAssets;
    Container m_Container;
};

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::kIsReading)
        SortDependencies();
}

// The manager of slot 12, or null when none is loaded.
ResourceManager* GetResourceManagerPtr();

// Whether the entry path lies under the requested folder (or is that file): the request is a
// case-insensitive prefix and is empty, as long as the entry, ends with a slash, or the entry
// continues with a slash.
bool IsPathUnder(const std::string& entryPath, const std::string& requested);
