// The stored resource manager (golden bytes, records sorted after a read, equal paths in read
// order), the path look-ups, the folder rule of LoadAll and the dependency preloading over a fake
// persistent manager (cycles, missing records, a chain of 100,000).

#include "Runtime/Player/ResourceManager.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Two entries of one path and three dependency records, in the order a read leaves them.
std::vector<uint8_t> StoredResources(bool recordsSorted)
{
    StoredBytes bytes;
    bytes.U32(2).Str("ui/button").I32(40).I32(0).Str("ui/button").I32(20).I32(0);
    bytes.U32(3);
    auto record10 = [&] { bytes.I32(10).I32(0).U32(0); };
    auto record20 = [&] { bytes.I32(20).I32(0).U32(2).I32(4).I32(0).I32(6).I32(0); };
    auto record30 = [&] { bytes.I32(30).I32(0).U32(1).I32(2).I32(0); };
    if (recordsSorted)
    {
        record10();
        record20();
        record30();
    }
    else
    {
        record30();
        record10();
        record20();
    }
    return bytes.data;
}

std::vector<int> RecordIDs(const ResourceManager& manager)
{
    std::vector<int> ids;
    for (const ResourceManager_Dependency& record : manager.GetDependentAssets())
        ids.push_back(record.m_Object.GetInstanceID());
    return ids;
}
}

TEST(StoredResourceManager, ReadsSortsTheRecordsAndWritesTheGoldenBytes)
{
    for (bool sorted : {true, false})
    {
        ScopedManager<ResourceManager> manager(ManagerSlot::ResourceManager);
        ASSERT_TRUE(ReadObjectBytes(*manager, StoredResources(sorted)));
        EXPECT_EQ(RecordIDs(*manager), (std::vector<int>{10, 20, 30}));
        ASSERT_EQ(manager->GetDependentAssets()[1].m_Dependencies.size(), 2u);
        EXPECT_EQ(manager->GetDependentAssets()[1].m_Dependencies[1].GetInstanceID(), 6);
        std::vector<int> entries;
        for (const auto& entry : manager->GetContainer())
            entries.push_back(entry.second.GetInstanceID());
        EXPECT_EQ(entries, (std::vector<int>{40, 20}));
        EXPECT_EQ(WriteObjectBytes(*manager), StoredResources(true));
    }
}

TEST(StoredResourceManager, TruncatedDataReadsAsCorruptedWithoutCrashing)
{
    const std::vector<uint8_t> whole = StoredResources(true);
    for (size_t length : {size_t(0), size_t(3), size_t(17), whole.size() - 1})
    {
        ScopedManager<ResourceManager> manager(ManagerSlot::ResourceManager);
        EXPECT_FALSE(ReadObjectBytes(*manager, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length))));
    }
}

TEST(ResourceManagerPaths, TheRequestIsFoldedButTheStoredKeysAreNot)
{
    ScopedManager<ResourceManager> manager(ManagerSlot::ResourceManager);
    manager->AddResource("textures/grass", 2);
    manager->AddResource("Textures/Capital", 4);
    EXPECT_EQ(std::distance(manager->GetPathRange("Textures/Grass").first, manager->GetPathRange("Textures/Grass").second), 1);
    EXPECT_EQ(manager->GetPathRange("Textures/Capital").first, manager->GetPathRange("Textures/Capital").second);
    EXPECT_EQ(GetResourceManagerPtr(), manager.Get());
}

struct PathUnderCase
{
    const char* entry;
    const char* requested;
    bool under;
};

class PathUnder : public ::testing::TestWithParam<PathUnderCase>
{
};

TEST_P(PathUnder, FolderRule)
{
    EXPECT_EQ(IsPathUnder(GetParam().entry, GetParam().requested), GetParam().under)
        << GetParam().entry << " under " << GetParam().requested;
}

INSTANTIATE_TEST_SUITE_P(Table, PathUnder,
                         ::testing::Values(PathUnderCase{"ui", "", true}, PathUnderCase{"anything/else", "", true},
                                           PathUnderCase{"ui", "ui", true}, PathUnderCase{"ui/button", "ui", true},
                                           PathUnderCase{"UI/Icons", "ui", true}, PathUnderCase{"uiextra/x", "ui", false},
                                           PathUnderCase{"ui/button", "ui/", true}, PathUnderCase{"ui", "ui/", false},
                                           PathUnderCase{"u", "ui", false}, PathUnderCase{"uiextra", "UI", false}));

class ResourcePreload : public ::testing::Test
{
protected:
    // count stored objects of one file; answers their instance IDs.
    std::vector<int> Store(int count)
    {
        std::vector<SerializedObjectInfo> infos;
        for (int i = 1; i <= count; ++i)
            infos.push_back({i, ClassID::GameObject});
        m_Persistent->AddFile("assets", infos);
        std::vector<int> ids;
        for (int i = 1; i <= count; ++i)
            ids.push_back(m_Persistent->InstanceIDFromPathAndLocalID("assets", i));
        return ids;
    }

    ~ResourcePreload() override
    {
        for (int id : m_Loaded)
            if (Object* object = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(object);
    }

    ScopedPersistentManager m_Persistent;
    ScopedManager<ResourceManager> m_Manager{ManagerSlot::ResourceManager};
    std::vector<int> m_Loaded;
};

TEST_F(ResourcePreload, CyclesEndAndEveryDependencyIsLoadedOnce)
{
    const std::vector<int> ids = Store(4);
    m_Loaded = ids;
    // 0 needs 1 and 2; 1 needs 0 (a cycle) and 3; 2 needs 3.
    m_Manager->AddDependencies(ids[1], {ids[0], ids[3]});
    m_Manager->AddDependencies(ids[0], {ids[1], ids[2]});
    m_Manager->AddDependencies(ids[2], {ids[3]});
    m_Manager->SortDependencies();
    m_Manager->PreloadDependencies(ids[0]);
    EXPECT_EQ(m_Persistent->LoadCount(), 4);
    for (int id : ids)
        EXPECT_NE(InstanceIDToObjectNoLock(id), nullptr);
}

TEST_F(ResourcePreload, AnAssetWithoutARecordLoadsNothing)
{
    const std::vector<int> ids = Store(2);
    m_Loaded = ids;
    m_Manager->AddDependencies(ids[0], {ids[1]});
    m_Manager->SortDependencies();
    m_Manager->PreloadDependencies(ids[1]);
    EXPECT_EQ(m_Persistent->LoadCount(), 0);
}

TEST_F(ResourcePreload, AChainOfOneHundredThousandEndsWithoutDeepRecursion)
{
    const int count = 100000;
    const std::vector<int> ids = Store(count);
    m_Loaded = ids;
    for (int i = 0; i + 1 < count; ++i)
        m_Manager->AddDependencies(ids[size_t(i)], {ids[size_t(i) + 1]});
    m_Manager->SortDependencies();
    m_Manager->PreloadDependencies(ids[0]);
    EXPECT_EQ(m_Persistent->LoadCount(), count - 1);
}
