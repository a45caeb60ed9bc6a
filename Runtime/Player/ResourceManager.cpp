#include "Runtime/Player/ResourceManager.h"

#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <algorithm>
#include <unordered_set>

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)
VOREL_IMPLEMENT_CLASS(ResourceManager, nullptr, nullptr, nullptr)

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    return m_Container.equal_range(ToLowerAscii(path));
}

void ResourceManager::AddResource(const std::string& path, int instanceID)
{
    m_Container.emplace(path, PPtr<Object>(instanceID));
}

void ResourceManager::AddDependencies(int instanceID, const std::vector<int>& dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>(instanceID);
    for (int dependency : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>(dependency));
    m_DependentAssets.push_back(std::move(record));
}

void ResourceManager::SortDependencies()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
                  return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
              });
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    // Each frame is (record, next dependency): the order of the recursive walk, without recursion.
    std::unordered_set<int> visited;
    std::vector<std::pair<const ResourceManager_Dependency*, size_t>> stack;
    auto enter = [&](int id) {
        if (visited.count(id))
            return;
        auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                                      [](const ResourceManager_Dependency& record, int value) {
                                          return record.m_Object.GetInstanceID() < value;
                                      });
        if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != id)
            return;
        visited.insert(id);
        stack.emplace_back(&*found, 0);
    };
    enter(instanceID);
    while (!stack.empty())
    {
        auto& frame = stack.back();
        if (frame.second >= frame.first->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const int dependency = frame.first->m_Dependencies[frame.second++].GetInstanceID();
        InstanceIDToObjectOrLoad(dependency);
        enter(dependency);
    }
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetManagerFromContext(ManagerSlot::ResourceManager));
}

bool IsPathUnder(const std::string& entryPath, const std::string& requested)
{
    if (requested.size() > entryPath.size())
        return false;
    for (size_t i = 0; i < requested.size(); ++i)
        if (ToLowerAscii(entryPath[i]) != ToLowerAscii(requested[i]))
            return false;
    return requested.empty() || requested.size() == entryPath.size() || entryPath[requested.size()] == '/' ||
           requested.back() == '/';
}
