#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestFixture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <set>

namespace
{
const bool s_PersistentClassesRegistered = RegisterPersistenceTestClassesOnce();


class PersistentManagerTest : public PersistenceTest
{
protected:
    // a.assets: Material 1 -> (Texture2D 2 of a.assets, Mesh 5 of b.assets); b.assets: Mesh 5.
    void WriteCrossReferencedFiles()
    {
        FixtureFile b;
        b.Add<ClassID::Mesh>(5, 55);
        ASSERT_TRUE(b.Write(m_Folder.File("b.assets")));
        FixtureFile a;
        TestAsset<ClassID::Texture2D>& texture = a.Add<ClassID::Texture2D>(2, 22);
        TestAsset<ClassID::Material>& material = a.Add<ClassID::Material>(1, 11);
        material.refs.push_back(PPtr<Object>(texture.GetInstanceID()));
        material.refs.push_back(PPtr<Object>(a.External("b.assets", 5)));
        ASSERT_TRUE(a.Write(m_Folder.File("a.assets")));
    }

};

TEST_F(PersistentManagerTest, InstanceIDsAreEvenFromTwoAndJumpAfterTheReservation)
{
    ASSERT_TRUE(s_PersistentClassesRegistered);
    EXPECT_EQ(PM().InstanceIDFromPathAndLocalID("a.assets", 1), 2);
    EXPECT_EQ(PM().InstanceIDFromPathAndLocalID("a.assets", 9), 4);
    EXPECT_EQ(PM().InstanceIDFromPathAndLocalID("A.ASSETS", 1), 2);
    PM().ReserveStartupInstanceIDs();
    EXPECT_LE(GetRuntimeInstanceIDCounter(), -10000);
    EXPECT_EQ(PM().InstanceIDFromPathAndLocalID("b.assets", 1), 10002);
    PM().ReserveStartupInstanceIDs();  // already past the reservation: unchanged
    EXPECT_EQ(PM().InstanceIDFromPathAndLocalID("b.assets", 2), 10004);
}

TEST_F(PersistentManagerTest, CrossReferencedFilesLoadOnDemandByInstanceID)
{
    WriteCrossReferencedFiles();
    const int materialID = PM().InstanceIDFromPathAndLocalID("a.assets", 1);
    auto* material = static_cast<TestAsset<ClassID::Material>*>(DereferencePPtr(materialID));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->value, 11);
    EXPECT_TRUE(material->IsPersistent());
    ASSERT_EQ(material->refs.size(), 2u);
    EXPECT_EQ(material->refs[0].GetInstanceID(), PM().InstanceIDFromPathAndLocalID("a.assets", 2));
    EXPECT_EQ(material->refs[1].GetInstanceID(), PM().InstanceIDFromPathAndLocalID("b.assets", 5));
    EXPECT_FALSE(PM().IsStreamLoaded("b.assets"));  // a reference alone opens nothing

    auto* mesh = static_cast<TestAsset<ClassID::Mesh>*>(DereferencePPtr(material->refs[1].GetInstanceID()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->value, 55);
    EXPECT_TRUE(PM().IsStreamLoaded("b.assets"));
    auto* texture = static_cast<TestAsset<ClassID::Texture2D>*>(material->refs[0].Get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->value, 22);
    for (const AwakeRecord& record : AwakeLog())
    {
        EXPECT_EQ(record.mode, kAwakeDidLoadFromDisk);
        EXPECT_EQ(record.instanceID % 2, 0);
        EXPECT_GT(record.instanceID, 0);
    }
    EXPECT_EQ(AwakeLog().size(), 3u);

    EXPECT_EQ(PM().ClassIDFromPathAndLocalID("a.assets", 1), int(ClassID::Material));
    EXPECT_EQ(PM().ClassIDFromPathAndLocalID("a.assets", 3), -1);
    EXPECT_EQ(PM().ClassIDFromPathAndLocalID("missing.assets", 1), -1);
    EXPECT_TRUE(PM().IsObjectAvailable(materialID));
    EXPECT_FALSE(PM().IsObjectAvailable(PM().InstanceIDFromPathAndLocalID("a.assets", 3)));
    EXPECT_EQ(LoadObjectByInstanceID(PM().InstanceIDFromPathAndLocalID("missing.assets", 1)), nullptr);
    EXPECT_EQ(LoadObjectByInstanceID(1000000), nullptr);  // never issued

    material->value = 99;
    EXPECT_TRUE(PM().ReloadFromDisk(*material));
    EXPECT_EQ(material->value, 11);

    std::set<int> loaded;
    PM().GetLoadedInstanceIDsAtPath("a.assets", loaded);
    EXPECT_EQ(loaded, (std::set<int>{materialID, texture->GetInstanceID()}));
    PM().GetLoadedInstanceIDsAtPath("never-named.assets", loaded);
    EXPECT_EQ(PM().PathToIndex("never-named.assets", false), -1);
    EXPECT_FALSE(PM().ForgetFileObjects("never-named.assets"));
    EXPECT_TRUE(PM().ForgetFileObjects("b.assets"));
    FileObjectKey key;
    EXPECT_FALSE(PM().GetRemapper().InstanceIDToKey(mesh->GetInstanceID(), key));
    {
        LogRecorder log;
        EXPECT_FALSE(PM().ReloadFromDisk(*mesh));
        EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    }
}

TEST(PersistentManagerLifetime, InitAndCleanupPublishTheManager)
{
    ASSERT_EQ(GetPersistentManagerIfCreated(), nullptr);
    InitPathNamePersistentManager();
    ASSERT_NE(GetPersistentManagerIfCreated(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), GetPersistentManagerIfCreated());
    EXPECT_EQ(GetPersistentManager().InstanceIDFromPathAndLocalID("x", 1), 2);
    CleanupPersistentManager();
    EXPECT_EQ(GetPersistentManagerIfCreated(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}

TEST_F(PersistentManagerTest, FilesClosedByUnloadingUnusedStreamsReopenWithTheSameIDs)
{
    WriteCrossReferencedFiles();
    const int materialID = PM().InstanceIDFromPathAndLocalID("a.assets", 1);
    auto* material = static_cast<TestAsset<ClassID::Material>*>(DereferencePPtr(materialID));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->refs[1].Get(), nullptr);
    const int meshID = material->refs[1].GetInstanceID();
    DeleteTestObjects();

    {
        LogRecorder console(LogRecorder::kConsole);
        PM().UnloadUnusedStreams();
        EXPECT_TRUE(console.Contains(
            "Unloading 2 Unused Serialized files (Serialized files now loaded: 0 / Dirty serialized files: 0)"));
    }
    EXPECT_FALSE(PM().IsStreamLoaded("a.assets"));
    EXPECT_FALSE(PM().IsStreamLoaded("b.assets"));

    material = static_cast<TestAsset<ClassID::Material>*>(DereferencePPtr(materialID));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetInstanceID(), materialID);
    EXPECT_EQ(material->refs[1].GetInstanceID(), meshID);
    ASSERT_NE(material->refs[1].Get(), nullptr);
    EXPECT_EQ(static_cast<TestAsset<ClassID::Mesh>*>(material->refs[1].Get())->value, 55);

    LogRecorder console(LogRecorder::kConsole);
    m_Manager.reset();
    m_Manager.reset(new PathNamePersistentManager(0, 2));
    DeleteTestObjects();
    PM().UnloadUnusedStreams();
    EXPECT_TRUE(console.Contains("Unloading 0 Unused Serialized files (Serialized files now loaded: 0 / Dirty serialized files: 0)"));
}

struct UnpersistCase
{
    const char* name;
    bool loaded;
    bool clearPersistentFirst;  // an in-memory object that is not persistent
    int mode;
    bool forgotten;             // the remapper no longer knows the ID
    bool freshIDLoads;          // a new ID for the same path ID still reads the object
};

class Unpersist : public PersistentManagerTest, public ::testing::WithParamInterface<UnpersistCase>
{
};

TEST_P(Unpersist, Modes)
{
    const UnpersistCase& c = GetParam();
    FixtureFile file;
    file.Add<ClassID::Material>(1, 5);
    ASSERT_TRUE(file.Write(m_Folder.File("u.assets")));
    const int id = PM().InstanceIDFromPathAndLocalID("u.assets", 1);
    PM().Lock();
    const bool opened = PM().GetSerializedFileAtPath("u.assets") != nullptr;
    PM().Unlock();
    ASSERT_TRUE(opened);
    Object* object = c.loaded ? DereferencePPtr(id) : nullptr;
    if (c.loaded)
    {
        ASSERT_NE(object, nullptr);
    }
    if (c.clearPersistentFirst)
        Object::SetIsPersistent(*object, false);

    PM().MakeObjectUnpersistent(id, c.mode);

    FileObjectKey key;
    EXPECT_EQ(!PM().GetRemapper().InstanceIDToKey(id, key), c.forgotten);
    if (object)
    {
        EXPECT_FALSE(object->IsPersistent());
    }
    const int fresh = PM().InstanceIDFromPathAndLocalID("u.assets", 1);
    EXPECT_EQ(fresh != id, c.forgotten);
    if (c.forgotten)
    {
        // The old ID still names the object while it is in memory, and nothing once it is not.
        EXPECT_EQ(LoadObjectByInstanceID(id), object);
        EXPECT_EQ(LoadObjectByInstanceID(fresh) != nullptr, c.freshIDLoads);
        EXPECT_EQ(PM().IsObjectAvailable(fresh) || InstanceIDToObjectNoLock(fresh), c.freshIDLoads);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Unpersist,
    ::testing::Values(UnpersistCase{"NotPersistentInMemory", true, true, 1, false, true},
                      UnpersistCase{"LoadedMode0", true, false, 0, true, true},
                      UnpersistCase{"LoadedMode1", true, false, 1, true, false},
                      UnpersistCase{"NotLoadedMode0", false, false, 0, true, true},
                      UnpersistCase{"NotLoadedMode1", false, false, 1, true, false}),
    [](const ::testing::TestParamInfo<UnpersistCase>& info) { return std::string(info.param.name); });

TEST_F(PersistentManagerTest, StreamFilesStayOpenAndRefuseASecondLoad)
{
    FixtureFile file;
    file.Add<ClassID::Material>(3, 33);
    ASSERT_TRUE(file.Write(m_Folder.File("stream.bin")));
    const std::string fsPath = m_Folder.File("stream.bin");

    EXPECT_FALSE(PM().LoadFileStream("archive:/missing", m_Folder.File("missing.bin")));
    EXPECT_FALSE(PM().IsStreamPathRegistered("archive:/missing"));

    ASSERT_TRUE(PM().LoadFileStream("archive:/stream", fsPath));
    EXPECT_TRUE(PM().IsStreamLoaded("archive:/stream"));
    EXPECT_TRUE(PM().IsStreamPathRegistered("archive:/stream"));
    const int id = PM().InstanceIDFromPathAndLocalID("archive:/stream", 3);
    Object* first = DereferencePPtr(id);
    ASSERT_NE(first, nullptr);
    {
        LogRecorder log;
        EXPECT_FALSE(PM().LoadFileStream("archive:/stream", fsPath));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
        EXPECT_FALSE(PM().LoadFileStreamAtOffset("archive:/stream", fsPath, kPersistentStreamOptions, 0));
        EXPECT_EQ(log.Messages().size(), 1u);
    }
    // The first file stays: objects of the slot are still read from it.
    EXPECT_TRUE(PM().IsObjectAvailable(id));

    LogRecorder console(LogRecorder::kConsole);
    PM().UnloadUnusedStreams();
    EXPECT_TRUE(console.Contains("Unloading 0 Unused Serialized files (Serialized files now loaded: 1 /"));
    EXPECT_TRUE(PM().IsStreamLoaded("archive:/stream"));

    PM().UnloadStream("archive:/stream");
    EXPECT_FALSE(PM().IsStreamLoaded("archive:/stream"));
    EXPECT_FALSE(PM().IsStreamPathRegistered("archive:/stream"));
    EXPECT_EQ(PM().InstanceIDFromPathAndLocalID("archive:/stream", 3), id);
    EXPECT_NE(PM().PathToIndex("archive:/stream", false), -1);

    ASSERT_TRUE(PM().LoadFileStreamAtOffset("archive:/stream", fsPath, kPersistentStreamOptions, 0));
    EXPECT_TRUE(PM().IsStreamPathRegistered("archive:/stream"));
}

TEST_F(PersistentManagerTest, MemoryStreamsServeObjectsUntilUnloaded)
{
    FixtureFile file;
    file.Add<ClassID::Mesh>(4, 44);
    ASSERT_TRUE(file.Write(m_Folder.File("memory.bin")));
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, m_Folder.File("memory.bin")));
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t offset = 0; offset < bytes.size(); offset += kSerializedFileMemoryBlockSize)
    {
        blocks.emplace_back(kSerializedFileMemoryBlockSize, 0);
        memcpy(blocks.back().data(), bytes.data() + offset, std::min<size_t>(kSerializedFileMemoryBlockSize, bytes.size() - offset));
    }
    std::vector<uint8_t*> pointers;
    for (auto& block : blocks)
        pointers.push_back(block.data());

    ASSERT_TRUE(PM().LoadMemoryStream("memory:/x", pointers.data(), 0, bytes.size()));
    EXPECT_TRUE(PM().IsStreamPathRegistered("memory:/x"));
    PM().UnloadUnusedStreams();
    auto* mesh = static_cast<TestAsset<ClassID::Mesh>*>(DereferencePPtr(PM().InstanceIDFromPathAndLocalID("memory:/x", 4)));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->value, 44);
    PM().UnloadStream("memory:/x");
    EXPECT_FALSE(PM().IsStreamLoaded("memory:/x"));
}

// A file's external references can name any path: only the data folder is opened on demand;
// elsewhere only registered streams are reachable.
TEST_F(PersistentManagerTest, ExternalPathsAreConfinedToTheDataFolderAndRegisteredStreams)
{
    TemporaryDataFolder outsideFolder;  // becomes the base directory while alive: restore ours
    SetBaseDirectoryString(m_Folder.Path());
    FixtureFile outside;
    outside.Add<ClassID::Mesh>(1, 7);
    ASSERT_TRUE(outside.Write(outsideFolder.File("outside.assets")));

    const std::string relativeEscape = "../" + GetLastPathNameComponent(outsideFolder.Path()) + "/outside.assets";
    FixtureFile evil;
    TestAsset<ClassID::Material>& material = evil.Add<ClassID::Material>(1);
    material.refs.push_back(PPtr<Object>(evil.External(outsideFolder.File("outside.assets"), 1)));
    material.refs.push_back(PPtr<Object>(evil.External(relativeEscape, 1)));
    ASSERT_TRUE(evil.Write(m_Folder.File("evil.assets")));

    auto* loaded = static_cast<TestAsset<ClassID::Material>*>(DereferencePPtr(PM().InstanceIDFromPathAndLocalID("evil.assets", 1)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->refs.size(), 2u);
    {
        LogRecorder log;
        EXPECT_EQ(loaded->refs[0].Get(), nullptr);
        EXPECT_EQ(loaded->refs[1].Get(), nullptr);
        EXPECT_EQ(log.Count("lies outside the data folder"), 2u);
    }
    EXPECT_FALSE(PM().IsStreamLoaded(outsideFolder.File("outside.assets")));

    // Registered by trusted code as a stream, the same path resolves.
    ASSERT_TRUE(PM().LoadFileStream(outsideFolder.File("outside.assets"), outsideFolder.File("outside.assets")));
    ASSERT_NE(loaded->refs[0].Get(), nullptr);
    EXPECT_EQ(static_cast<TestAsset<ClassID::Mesh>*>(loaded->refs[0].Get())->value, 7);
    DeleteTestObjects();
    PM().UnloadStream(outsideFolder.File("outside.assets"));
}

// On-demand opens are confined as the file system sees paths: a link inside the data folder that
// leads out, and a folder whose name differs from the data folder's only in case, are refused; a
// path outside is refused before it is looked at (a missing file is reported too).
TEST_F(PersistentManagerTest, ConfinementFollowsLinksAndTheFileSystemsCase)
{
    const std::string folderName = GetLastPathNameComponent(m_Folder.Path());
    std::string otherCase = folderName;
    for (char& c : otherCase)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    ASSERT_NE(otherCase, folderName);
    const std::string caseTwin = AppendPathName(GetPathNameParent(m_Folder.Path()), otherCase);
    ASSERT_TRUE(CreateDirectoryAtPath(caseTwin));

    TemporaryDataFolder outsideFolder;  // becomes the base directory while alive: restore ours
    SetBaseDirectoryString(m_Folder.Path());
    FixtureFile outside;
    outside.Add<ClassID::Mesh>(1, 7);
    ASSERT_TRUE(outside.Write(outsideFolder.File("outside.assets")));
    FixtureFile twin;
    twin.Add<ClassID::Mesh>(1, 8);
    ASSERT_TRUE(twin.Write(AppendPathName(caseTwin, "twin.assets")));
    ASSERT_EQ(0, symlink(outsideFolder.File("outside.assets").c_str(), m_Folder.File("link.assets").c_str()));
    FixtureFile inside;
    inside.Add<ClassID::Mesh>(1, 9);
    ASSERT_TRUE(inside.Write(m_Folder.File("real.assets")));
    ASSERT_EQ(0, symlink("real.assets", m_Folder.File("alias.assets").c_str()));

    FixtureFile referrer;
    TestAsset<ClassID::Material>& material = referrer.Add<ClassID::Material>(1);
    material.refs.push_back(PPtr<Object>(referrer.External("link.assets", 1)));
    material.refs.push_back(PPtr<Object>(referrer.External(AppendPathName(caseTwin, "twin.assets"), 1)));
    material.refs.push_back(PPtr<Object>(referrer.External(outsideFolder.File("missing.assets"), 1)));
    material.refs.push_back(PPtr<Object>(referrer.External("alias.assets", 1)));
    ASSERT_TRUE(referrer.Write(m_Folder.File("referrer.assets")));

    auto* loaded =
        static_cast<TestAsset<ClassID::Material>*>(DereferencePPtr(PM().InstanceIDFromPathAndLocalID("referrer.assets", 1)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->refs.size(), 4u);
    {
        LogRecorder log;
        EXPECT_EQ(loaded->refs[0].Get(), nullptr);
        EXPECT_EQ(loaded->refs[1].Get(), nullptr);
        EXPECT_EQ(loaded->refs[2].Get(), nullptr);
        EXPECT_EQ(log.Count("lies outside the data folder"), 3u);
        ASSERT_NE(loaded->refs[3].Get(), nullptr) << "a link that stays inside is followed";
        EXPECT_EQ(static_cast<TestAsset<ClassID::Mesh>*>(loaded->refs[3].Get())->value, 9);
    }
    DeleteTestObjects();
    DeleteFileOrDirectory(caseTwin);
}

TEST_F(PersistentManagerTest, WritingReferencesAddsOneExternalPerOtherFile)
{
    WriteCrossReferencedFiles();
    PM().Lock();
    SerializedFile* file = PM().GetSerializedFileAtPath("a.assets");
    ASSERT_NE(file, nullptr);
    const size_t externals = file->GetExternalRefs().size();
    const int c1 = PM().InstanceIDFromPathAndLocalID("c.assets", 1);
    const int c2 = PM().InstanceIDFromPathAndLocalID("c.assets", 2);
    const int own = PM().InstanceIDFromPathAndLocalID("a.assets", 2);
    const int b5 = PM().InstanceIDFromPathAndLocalID("b.assets", 5);
    ScopedObject runtime(NewTestAsset<ClassID::Material>());

    PM().PushActiveFile(PM().PathToIndex("a.assets", false));
    const LocalObjectReference r1 = PM().InstanceIDToLocalReference(c1);
    const LocalObjectReference r2 = PM().InstanceIDToLocalReference(c2);
    const LocalObjectReference rOwn = PM().InstanceIDToLocalReference(own);
    const LocalObjectReference rB = PM().InstanceIDToLocalReference(b5);
    const LocalObjectReference rRuntime = PM().InstanceIDToLocalReference(runtime.Get()->GetInstanceID());
    PM().PopActiveFile();
    PM().Unlock();

    EXPECT_EQ(file->GetExternalRefs().size(), externals + 1);
    EXPECT_EQ(r1.fileID, int(externals + 1));
    EXPECT_EQ(r2.fileID, r1.fileID);
    EXPECT_EQ(r1.pathID, 1);
    EXPECT_EQ(r2.pathID, 2);
    EXPECT_EQ(rOwn.fileID, 0);
    EXPECT_EQ(rOwn.pathID, 2);
    EXPECT_EQ(rB.fileID, 1);  // b.assets was the file's first external reference
    EXPECT_EQ(rRuntime.fileID, 0);
    EXPECT_EQ(rRuntime.pathID, 0);

    // Reading back: unknown file IDs and path ID 0 are null references.
    const int a = PM().PathToIndex("a.assets", false);
    EXPECT_EQ(PM().LocalReferenceToInstanceIDInFile(a, LocalObjectReference{7, 1}), 0);
    EXPECT_EQ(PM().LocalReferenceToInstanceIDInFile(a, LocalObjectReference{1, 0}), 0);
    EXPECT_EQ(PM().LocalReferenceToInstanceIDInFile(a, LocalObjectReference{r1.fileID, 2}), c2);
}

TEST_F(PersistentManagerTest, BuiltinResourceFilesHideTheirObjects)
{
    FixtureFile file;
    file.Add<ClassID::Material>(1, 3);
    ASSERT_TRUE(file.Write(m_Folder.File("builtin.res")));
    PM().SetPathRemap("library/vorel default resources", m_Folder.File("builtin.res"));
    Object* builtin = DereferencePPtr(PM().InstanceIDFromPathAndLocalID("Library/Vorel Default Resources", 1));
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->GetHideFlags(), 0xF);
    FixtureFile plain;
    plain.Add<ClassID::Material>(1, 3);
    ASSERT_TRUE(plain.Write(m_Folder.File("plain.assets")));
    Object* ordinary = DereferencePPtr(PM().InstanceIDFromPathAndLocalID("plain.assets", 1));
    ASSERT_NE(ordinary, nullptr);
    EXPECT_EQ(ordinary->GetHideFlags(), 0);
}

TEST_F(PersistentManagerTest, PathNamesIgnoreAsciiCaseAndKeepTheirFirstSpelling)
{
    EXPECT_EQ(PM().PathToIndex("Level/Scene.assets", false), -1);
    EXPECT_EQ(PM().GetFileSlotCount(), 0u);
    const int index = PM().PathToIndex("Level/Scene.assets", true);
    EXPECT_EQ(PM().PathToIndex("level/SCENE.assets", true), index);
    EXPECT_EQ(PM().IndexToPath(index), "Level/Scene.assets");
    EXPECT_EQ(PM().GetFileSlotCount(), 1u);

    EXPECT_TRUE(IsBuiltinResourcePath("Library/Vorel Default Resources"));
    EXPECT_TRUE(IsBuiltinResourcePath("library/vorel_web_old"));
    EXPECT_FALSE(IsBuiltinResourcePath("library/vorel default resources2"));

    EXPECT_EQ(PM().RemapPath("data/x"), m_Folder.File("data/x"));
    PM().SetPathRemap("Library/Key", "/first");
    PM().SetPathRemap("library/key", "/second");
    EXPECT_EQ(PM().RemapPath("LIBRARY/KEY"), "/first");
    PM().SetPathRemap("library/KEY", "");
    PM().SetPathRemap("library/key", "/second");
    EXPECT_EQ(PM().RemapPath("library/key"), "/second");

    RegisterBuiltinResourcePaths("/app");
    EXPECT_EQ(PM().RemapPath("library/vorel default resources"), "/app/Data/vorel default resources");
    EXPECT_EQ(PM().RemapPath("resources/VOREL_builtin_extra"), "Resources/vorel_builtin_extra");
}
}
