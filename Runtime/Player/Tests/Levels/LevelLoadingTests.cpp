// Level loads on Data folders the tests write ("mainData", "level%d", "sharedassets%d.assets" with
// a PreloadData at local ID 1, and memory streams "BuildPlayer-<name>"), through the real loading
// thread and persistent manager, with the rows of other subsystems recorded: path resolution, the
// first level, loads that replace the scene (kept objects, the level message, the streamed name),
// additive loads with their lightmap merge, the post-load order, and truncated level files.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Player/LevelLoading.h"

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Tests/RecordingPlayerHooks.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>

namespace
{
// A light stands for a script component: it receives the level message.
typedef TestBehaviour<ClassID::Light> LevelLight;
// A renderer whose value is its lightmap index.
typedef TestBehaviour<ClassID::MeshRenderer> LevelRenderer;

std::vector<std::pair<int, int>> s_LevelMessages;  // (receiver instance ID, level index)
void RecordLevelMessage(Object* receiver, int, MessageData& data)
{
    s_LevelMessages.push_back({receiver->GetInstanceID(), int(data.data)});
}
void RegisterLevelLightHandlers()
{
    RegisterMessageHandler(ClassID::Light, Messages::OnLevelWasLoaded, &RecordLevelMessage, kMessageParamInt);
}

// The scene's lightmap settings: a count and a mode.
class TestLightmapSettings : public LevelGameManager
{
public:
    TestLightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    int GetClassID() const override { return ClassID::LightmapSettings; }
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(mode, "m_Mode");
    }
    void TransferWrite(BinaryWriteTransfer& transfer) override { TransferFields(transfer); }
    void TransferRead(BinaryReadTransfer& transfer) override { TransferFields(transfer); }
    void TransferRemap(PPtrRemapTransfer&) override {}
    void TransferTypeTree(TypeTreeTransfer& transfer) override { TransferFields(transfer); }
    int count = 0;
    int mode = 0;
};

void RegisterLevelTestClasses()
{
    RegisterPlayerManagerClasses();
    RegisterPersistenceTestClassesOnce();
    AddModuleClassRegistrationHook([] {
        RegisterTestClass<LevelLight>(ClassID::Light, &RegisterLevelLightHandlers);
        RegisterTestClass<LevelRenderer>(ClassID::MeshRenderer);
        RegisterTestClass<TestLightmapSettings>(ClassID::LightmapSettings);
    });
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterLevelTestClasses));

TestLightmapSettings* SceneLightmaps()
{
    return static_cast<TestLightmapSettings*>(GetManagerFromContext(ManagerSlot::LightmapSettings));
}
int LightmapModeRow(Object* settings)
{
    TestLightmapSettings* lightmaps = settings ? static_cast<TestLightmapSettings*>(settings) : SceneLightmaps();
    return lightmaps ? lightmaps->mode : 0;
}
int LightmapCountRow(Object* settings)
{
    TestLightmapSettings* lightmaps = settings ? static_cast<TestLightmapSettings*>(settings) : SceneLightmaps();
    return lightmaps ? lightmaps->count : 0;
}
void AppendLightmapsRow(Object* loaded)
{
    RecordingPlayerHooks::Append("AppendLightmaps");
    if (SceneLightmaps())
        SceneLightmaps()->count += static_cast<TestLightmapSettings*>(loaded)->count;
}
// The procedural rows run on the loading thread: counted atomically, not in the main-thread log.
std::atomic<int> s_ProceduralLevelLoads{0};
std::atomic<int> s_ProceduralWaits{0};
void CountProceduralLevelLoadRow() { ++s_ProceduralLevelLoads; }
void ProceduralWaitRow(LoadingProgress*) { ++s_ProceduralWaits; }

int GetLightmapIndexRow(Object* renderer) { return static_cast<LevelRenderer*>(renderer)->value; }
void SetLightmapIndexRow(Object* renderer, int index) { static_cast<LevelRenderer*>(renderer)->value = index; }

GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::GameObject, &objects, false);
    for (Object* object : objects)
        if (strcmp(object->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

class LevelLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        s_LevelMessages.clear();
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        m_Hooks.reset(new ScopedRecordingPlayerHooks());
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.LightmapSettingsGetLightmapsMode = &LightmapModeRow;
        hooks.LightmapSettingsGetLightmapCount = &LightmapCountRow;
        hooks.LightmapSettingsAppendLightmaps = &AppendLightmapsRow;
        hooks.RendererGetLightmapIndex = &GetLightmapIndexRow;
        hooks.RendererSetLightmapIndex = &SetLightmapIndexRow;
        hooks.ProceduralMaterialCountLevelLoad = &CountProceduralLevelLoadRow;
        hooks.ProceduralMaterialWaitUntilIdle = &ProceduralWaitRow;
        s_ProceduralLevelLoads = 0;
        s_ProceduralWaits = 0;

        BuildSettings* build = static_cast<BuildSettings*>(CreateGameManagerFromCode(ClassID::BuildSettings));
        // "Start2" is a build level whose file (level2) is never written.
        build->levels = {"Scenes/Start.scene", "Scenes/Menu.scene", "Scenes/Arena.scene", "Scenes/Start2.scene"};
        build->AfterLoad(kAwakeDefault);
        SetManagerPtrInContext(ManagerSlot::BuildSettings, build);
        ResetLevelState(0);
    }
    void TearDown() override
    {
        DeletePreloadManager();
        DestroyAllGameObjects();
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            if (Object* manager = GetManagerFromContext(slot))
            {
                DeleteObjectLocked(manager);
                SetManagerPtrInContext(slot, nullptr);
            }
        DeleteTestObjects();
        DeleteObjectsOfClass(ClassID::PreloadData);
        DeleteObjectsOfClass(ClassID::LightmapSettings);
        m_Hooks.reset();
        m_Manager.reset();
        ResetLevelState(-1);
    }

    static void DeleteObjectsOfClass(int classID)
    {
        std::vector<Object*> objects;
        FindObjectsOfClassID(classID, &objects, false);
        for (Object* object : objects)
            DeleteObjectLocked(object);
    }
    static void DestroyAllGameObjects()
    {
        std::vector<int> ids;
        FindObjectIDsOfClassID(ClassID::GameObject, &ids, false);
        for (int id : ids)
            if (Object* object = InstanceIDToObjectNoLock(id))
                DestroyObjectImmediate(object, true);
    }

    // A game object with a transform and optionally a light or a renderer.
    static GameObject* MakeObject(const char* name, int componentClassID = 0, int value = 0)
    {
        GameObject* object = CreateGameObject(name, true, 0, {"Transform"});
        if (componentClassID)
        {
            std::string error;
            Component* component = AddComponentToGameObject(*object, componentClassID, nullptr, error);
            EXPECT_NE(component, nullptr) << error;
            if (component)
                static_cast<TestReferenceHolder<Behaviour>*>(static_cast<Behaviour*>(component))->value = value;
        }
        return object;
    }
    // Adds a game object's hierarchy (game objects, their components) to the writer.
    static void AddHierarchy(SerializedFileWriter& writer, GameObject& root, int32_t& pathID, std::vector<GameObject*>& roots)
    {
        std::vector<Transform*> pending = {root.GetTransformPtr()};
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            GameObject* object = transform->GetGameObjectPtr();
            writer.AddObject(pathID++, *object);
            for (int i = 0; i < object->GetComponentCount(); ++i)
                writer.AddObject(pathID++, object->GetComponentAtIndex(i));
            for (int i = 0; i < transform->GetChildrenCount(); ++i)
                pending.push_back(transform->GetChild(i));
        }
        roots.push_back(&root);
    }
    // Writes the roots' hierarchies (and the extra objects) and destroys them again.
    bool WriteScene(const std::string& path, std::vector<GameObject*> sceneRoots, std::vector<Object*> extras = {})
    {
        SerializedFileWriter writer;
        int32_t pathID = 1;
        std::vector<GameObject*> roots;
        for (GameObject* root : sceneRoots)
            AddHierarchy(writer, *root, pathID, roots);
        for (Object* extra : extras)
            writer.AddObject(pathID++, *extra);
        const bool written = path.empty() ? writer.Build(m_LastBytes) : writer.WriteToFile(m_Folder.File(path));
        if (!path.empty())
            writer.Build(m_LastBytes);
        for (GameObject* root : roots)
            DestroyObjectImmediate(root, true);
        for (Object* extra : extras)
            DeleteObjectLocked(extra);
        return written;
    }
    // "sharedassets<index>.assets": a PreloadData at 1 naming the material at 2; another at 3.
    bool WriteSharedAssets(int index)
    {
        Object* first = NewTestAsset<ClassID::Material>(7);
        Object* second = NewTestAsset<ClassID::Material>(8);
        PreloadData* preload =
            static_cast<PreloadData*>(Object::Produce(ClassID::PreloadData, 0, kMemBaseObject, kCreateObjectDefault));
        preload->m_Assets.push_back(PPtr<Object>(first->GetInstanceID()));
        SerializedFileWriter writer;
        writer.AddObject(1, *preload);
        writer.AddObject(2, *first);
        writer.AddObject(3, *second);
        const bool written = writer.WriteToFile(m_Folder.File(FormatString("sharedassets%d.assets", index)));
        DeleteObjectLocked(preload);
        DeleteObjectLocked(first);
        DeleteObjectLocked(second);
        return written;
    }
    PathNamePersistentManager& PM() { return *m_Manager; }

    // The menu level: a root with a light and a child, and a second root.
    bool WriteMenuLevel(const std::string& path = "level0")
    {
        GameObject* root = MakeObject("MenuRoot", ClassID::Light);
        GameObject* child = MakeObject("MenuChild");
        child->GetTransformPtr()->SetParent(root->GetTransformPtr());
        GameObject* other = MakeObject("MenuOther", ClassID::Light);
        return WriteScene(path, {root, other});
    }

    // Queues the load and waits for it as a blocking load's next frame does; then one more frame
    // for the completion callbacks.
    PreloadLevelOperation* LoadAndWait(const std::string& name, int index, bool additive)
    {
        PreloadLevelOperation* operation = LoadLevelAsync(name, index, additive, true);
        if (!operation)
            return nullptr;
        GetPreloadManager().UpdatePreloading();
        GetPreloadManager().UpdatePreloading();
        return operation;
    }

    TemporaryDataFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::unique_ptr<ScopedRecordingPlayerHooks> m_Hooks;
    std::vector<uint8_t> m_LastBytes;
};

struct ResolveCase
{
    const char* label;
    const char* name;
    int index;
    bool resolves;
    const char* levelPath;
    const char* sharedAssetsPath;
    int outIndex;
};

const ResolveCase kResolveCases[] = {
    {"IndexZeroIsMainData", "", 0, true, "mainData", "sharedassets0.assets", 0},
    {"NameOfABuildLevel", "menu", -1, true, "level0", "sharedassets1.assets", 1},
    {"NameIgnoresCase", "MENU", -1, true, "level0", "sharedassets1.assets", 1},
    {"IndexOfABuildLevel", "", 1, true, "level0", "sharedassets1.assets", 1},
    {"StreamedLevelTakesPrecedence", "arena", -1, true, "BuildPlayer-arena", "BuildPlayer-arena.sharedAssets", -1},
    {"BuildLevelWithoutItsFile", "start2", -1, false, "", "", -1},
    {"UnknownName", "nowhere", -1, false, "", "", -1},
    {"IndexOutOfRange", "", 7, false, "", "", -1},
};

class ResolveLevelPathTest : public LevelLoadingTest, public ::testing::WithParamInterface<ResolveCase>
{
};
}

TEST_P(ResolveLevelPathTest, ResolvesToTheFilesOfTheLevel)
{
    const ResolveCase& c = GetParam();
    ASSERT_TRUE(WriteMenuLevel("mainData"));
    ASSERT_TRUE(WriteMenuLevel("level0"));
    // "Arena" is a build level with the file level1 and also a streamed level of that name.
    ASSERT_TRUE(WriteMenuLevel("level1"));
    ASSERT_TRUE(WriteMenuLevel(""));
    std::vector<uint8_t> stream = m_LastBytes;
    uint8_t* block = stream.data();
    ASSERT_TRUE(PM().LoadMemoryStream("BuildPlayer-arena", &block, 0, stream.size()));
    ASSERT_TRUE(Application::IsLevelStreamed("arena"));
    ASSERT_FALSE(Application::IsLevelStreamed("menu"));

    std::string levelPath = "stale", sharedAssetsPath = "stale";
    int outIndex = 99;
    LogRecorder log;
    EXPECT_EQ(ResolveLevelPath(c.name, c.index, levelPath, sharedAssetsPath, outIndex), c.resolves);
    EXPECT_EQ(levelPath, c.levelPath);
    EXPECT_EQ(sharedAssetsPath, c.sharedAssetsPath);
    EXPECT_EQ(outIndex, c.outIndex);
    if (!c.resolves)
    {
        const int shownIndex = c.index == -1 ? Application::FindLevelIndexByName(c.name) : c.index;
        EXPECT_TRUE(log.Contains(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the "
                                              "build settings.\nAdd the level to the build settings to load it.",
                                              c.name, shownIndex)))
            << (log.Messages().empty() ? "" : log.Messages()[0]);
        EXPECT_EQ(LoadLevelAsync(c.name, c.index, false, false), nullptr);
        EXPECT_FALSE(Application::GetIsLoadingLevel());
    }
    else
        EXPECT_TRUE(log.Messages().empty());
    PM().UnloadStream("BuildPlayer-arena");
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveLevelPathTest, ::testing::ValuesIn(kResolveCases),
                         [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.label); });

TEST_F(LevelLoadingTest, FirstLevelAtStartUpDestroysNothingAndSendsNoLevelMessage)
{
    GameObject* existing = MakeObject("Existing", ClassID::Light);
    const int existingID = existing->GetInstanceID();
    {
        GameObject* start = MakeObject("StartRoot", ClassID::Light);
        ASSERT_TRUE(WriteScene("mainData", {start}));
    }
    ASSERT_TRUE(WriteSharedAssets(0));
    LogRecorder console(LogRecorder::kConsole);
    LoadMainDataAndWait();
    GetPreloadManager().UpdatePreloading();

    EXPECT_NE(InstanceIDToObjectNoLock(existingID), nullptr);
    GameObject* start = FindGameObject("StartRoot");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->IsActiveInHierarchy());
    EXPECT_FALSE(start->IsPersistent());
    EXPECT_TRUE(s_LevelMessages.empty());
    EXPECT_FALSE(console.Contains("UnloadTime"));
    EXPECT_EQ(Application::GetLoadedLevel(), 0);
    EXPECT_EQ(Application::GetLoadedLevelName(), "Start");
    EXPECT_FALSE(Application::GetIsLoadingLevel());
    // The preload data's asset was loaded and integrated; the quality settings were applied.
    const int material = PM().InstanceIDFromPathAndLocalID("sharedassets0.assets", 2);
    EXPECT_NE(InstanceIDToObjectNoLock(material), nullptr);
    EXPECT_EQ(RecordingPlayerHooks::Count("TimeManagerDidLoadLevel"), 0u);
    EXPECT_GE(RecordingPlayerHooks::Count("ResetPlatformInput"), 1u);
}

TEST_F(LevelLoadingTest, ReplacingTheSceneKeepsTheMarkedObjectsAndTellsTheActiveScripts)
{
    ASSERT_TRUE(WriteMenuLevel());
    ASSERT_TRUE(WriteSharedAssets(1));

    GameObject* doomed = MakeObject("Doomed", ClassID::Light);
    GameObject* doomedChild = MakeObject("DoomedChild");
    doomedChild->GetTransformPtr()->SetParent(doomed->GetTransformPtr());
    GameObject* kept = MakeObject("Kept", ClassID::Light);
    GameObject* keptChild = MakeObject("KeptChild", ClassID::Light);
    keptChild->GetTransformPtr()->SetParent(kept->GetTransformPtr());
    GameObject* hidden = MakeObject("AlreadyDontSave", ClassID::Light);
    hidden->SetHideFlags(4);
    const int doomedIDs[] = {doomed->GetInstanceID(), doomedChild->GetInstanceID()};
    const int keptIDs[] = {kept->GetInstanceID(), keptChild->GetInstanceID(), kept->GetTransformPtr()->GetInstanceID(),
                           kept->GetComponentAtIndex(1).GetInstanceID(), keptChild->GetComponentAtIndex(1).GetInstanceID()};
    DontDestroyOnLoadInstanceID(kept);
    DontDestroyOnLoadInstanceID(hidden);
    DontDestroyOnLoadInstanceID(nullptr);
    GameObject* vanishing = MakeObject("Vanishing");
    DontDestroyOnLoadInstanceID(vanishing);
    DestroyObjectImmediate(vanishing, false);

    LogRecorder console(LogRecorder::kConsole);
    PreloadLevelOperation* operation = LoadAndWait("Menu", -1, false);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    ThreadSharedObjectRelease(operation);

    for (int id : doomedIDs)
        EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);
    for (int id : keptIDs)
    {
        Object* object = InstanceIDToObjectNoLock(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetHideFlags() & 4, 0);
    }
    EXPECT_EQ(hidden->GetHideFlags() & 4, 4);
    // The IDs without an object (none, destroyed) are dropped; the others stay for the next load.
    EXPECT_EQ(GetLevelState().dontDestroyOnLoad.size(), 2u);

    bool unloadTime = false;
    for (const std::string& line : console.Messages())
        unloadTime |= line.compare(0, 12, "UnloadTime: ") == 0 && line.find(" ms") != std::string::npos;
    EXPECT_TRUE(unloadTime);

    GameObject* root = FindGameObject("MenuRoot");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(FindGameObject("MenuChild"), nullptr);
    EXPECT_EQ(FindGameObject("MenuChild")->GetTransformPtr()->GetParent(), root->GetTransformPtr());

    // Every active light got the level message once, with the new index.
    std::vector<int> receivers;
    for (const auto& message : s_LevelMessages)
    {
        EXPECT_EQ(message.second, 1);
        receivers.push_back(message.first);
    }
    std::vector<int> expected = {kept->GetComponentAtIndex(1).GetInstanceID(), keptChild->GetComponentAtIndex(1).GetInstanceID(),
                                 hidden->GetComponentAtIndex(1).GetInstanceID(), root->GetComponentAtIndex(1).GetInstanceID(),
                                 FindGameObject("MenuOther")->GetComponentAtIndex(1).GetInstanceID()};
    std::sort(receivers.begin(), receivers.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(receivers, expected);

    EXPECT_EQ(Application::GetLoadedLevel(), 1);
    EXPECT_EQ(Application::GetLoadedLevelName(), "Menu");
    EXPECT_EQ(s_ProceduralLevelLoads.load(), 1);
    EXPECT_EQ(s_ProceduralWaits.load(), 1);
    for (const char* row : {"HideOnScreenKeyboard", "Audio.ResetVideoTexturesForLevelLoad", "ResetPlatformInput",
                            "TimeManagerDidLoadLevel"})
        EXPECT_EQ(RecordingPlayerHooks::Count(row), 1u) << row;
}

TEST_F(LevelLoadingTest, AStreamedLevelLoadsUnderItsName)
{
    ASSERT_TRUE(WriteMenuLevel(""));
    std::vector<uint8_t> stream = m_LastBytes;
    uint8_t* block = stream.data();
    ASSERT_TRUE(PM().LoadMemoryStream("BuildPlayer-bonus", &block, 0, stream.size()));
    PreloadLevelOperation* operation = LoadAndWait("bonus", -1, false);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->IsDone());
    ThreadSharedObjectRelease(operation);
    EXPECT_NE(FindGameObject("MenuRoot"), nullptr);
    EXPECT_EQ(Application::GetLoadedLevel(), -1);
    EXPECT_EQ(Application::GetLoadedLevelName(), "bonus");
    EXPECT_TRUE(GetLevelState().pendingStreamedLevelName.empty());
    // A streamed file stays open after the load.
    EXPECT_TRUE(PM().IsStreamLoaded("BuildPlayer-bonus"));
    for (const auto& message : s_LevelMessages)
        EXPECT_EQ(message.second, -1);
    PM().UnloadStream("BuildPlayer-bonus");
}

TEST_F(LevelLoadingTest, AnAdditiveLoadDestroysNothingAndMergesItsLightmaps)
{
    TestLightmapSettings* scene =
        static_cast<TestLightmapSettings*>(Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
    scene->count = 2;
    scene->mode = 1;
    SetManagerPtrInContext(ManagerSlot::LightmapSettings, scene);
    {
        GameObject* lit = MakeObject("ArenaLit", ClassID::MeshRenderer, 3);
        GameObject* unlit = MakeObject("ArenaUnlit", ClassID::MeshRenderer, 254);
        TestLightmapSettings* loaded = static_cast<TestLightmapSettings*>(
            Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
        loaded->count = 3;
        loaded->mode = 0;
        ASSERT_TRUE(WriteScene("level1", {lit, unlit}, {loaded}));
    }
    GameObject* existing = MakeObject("Existing", ClassID::Light);
    const int existingID = existing->GetInstanceID();
    LogRecorder console(LogRecorder::kConsole);
    LogRecorder log;
    PreloadLevelOperation* operation = LoadAndWait("arena", -1, true);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->IsDone());
    ThreadSharedObjectRelease(operation);

    EXPECT_NE(InstanceIDToObjectNoLock(existingID), nullptr);
    EXPECT_FALSE(console.Contains("UnloadTime"));
    EXPECT_TRUE(s_LevelMessages.empty());
    EXPECT_TRUE(log.Contains("The loaded level has a different lightmaps mode than the current one. Current: Dual "
                             "Lightmaps. Loaded: Single Lightmaps. Will use: Dual Lightmaps."));
    GameObject* lit = FindGameObject("ArenaLit");
    GameObject* unlit = FindGameObject("ArenaUnlit");
    ASSERT_TRUE(lit && unlit);
    EXPECT_EQ(static_cast<LevelRenderer&>(lit->GetComponentAtIndex(1)).value, 5);
    EXPECT_EQ(static_cast<LevelRenderer&>(unlit->GetComponentAtIndex(1)).value, 254);
    EXPECT_EQ(scene->count, 5);
    EXPECT_EQ(scene->mode, 1);
    EXPECT_EQ(RecordingPlayerHooks::Count("AppendLightmaps"), 1u);
    // Only the scene's settings remain.
    std::vector<Object*> settings;
    FindObjectsOfClassID(ClassID::LightmapSettings, &settings, false);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0], scene);
    EXPECT_EQ(Application::GetLoadedLevel(), 0);
}

TEST_F(LevelLoadingTest, PostLevelLoadRunsItsStepsInOrder)
{
    DelayedCallManager* delayed = static_cast<DelayedCallManager*>(CreateGameManagerFromCode(ClassID::DelayedCallManager));
    SetManagerPtrInContext(ManagerSlot::DelayedCallManager, delayed);
    QualitySettings* quality = static_cast<QualitySettings*>(CreateGameManagerFromCode(ClassID::QualitySettings));
    SetManagerPtrInContext(ManagerSlot::QualitySettings, quality);
    delayed->CallDelayed([](Object*, void*) { RecordingPlayerHooks::Append("DelayedCall16"); }, delayed->GetInstanceID(),
                         0.0f, nullptr, 0.0f, nullptr, 16);
    delayed->CallDelayed([](Object*, void*) { RecordingPlayerHooks::Append("DelayedCall1"); }, delayed->GetInstanceID(),
                         0.0f, nullptr, 0.0f, nullptr, 1);
    RecordingPlayerHooks::ClearLog();
    PostLevelLoad();
    std::vector<std::string> steps;
    for (const std::string& entry : RecordingPlayerHooks::Log())
        if (entry.compare(0, 10, "PlayerPref") != 0)
            steps.push_back(entry);
    const std::vector<std::string> expected = {"TextMeshGeneratorFlush",       "RenderBufferManagerGarbageCollect(0)",
                                               "GfxDeviceInvalidateState",     "ParticleSystemBeginUpdateAll",
                                               "ParticleSystemEndUpdateAll",   "ParticleEmitterUpdateAllEmitters",
                                               "PrepareRenderersForFrame",     "DelayedCall16",
                                               "TextureSetAnisoLimit(1)",      "TextureSetMasterTextureLimit(0,1)",
                                               "LODGroupManagerSetLODBias(1)", "LODGroupManagerSetMaximumLOD(0)"};
    EXPECT_EQ(steps, expected) << RecordingPlayerHooks::Joined();
}

TEST_F(LevelLoadingTest, TruncatedLevelFilesLogTheReadersErrorAndLoadWhatCouldBeRead)
{
    std::vector<GameObject*> roots;
    for (int i = 0; i < 24; ++i)
    {
        GameObject* root = MakeObject(FormatString("Piece%d", i).c_str(), ClassID::Light);
        GameObject* child = MakeObject(FormatString("PieceChild%d", i).c_str());
        child->GetTransformPtr()->SetParent(root->GetTransformPtr());
        roots.push_back(root);
    }
    ASSERT_TRUE(WriteScene("", roots));
    const std::vector<uint8_t> whole = m_LastBytes;
    ASSERT_GT(whole.size(), 2048u);
    for (size_t length = 0; length < whole.size(); length += 512)
    {
        {
            std::ofstream out(m_Folder.File("level0"), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(whole.data()), std::streamsize(length));
        }
        LogRecorder log;
        PreloadLevelOperation* operation = LoadAndWait("menu", -1, length % 1024 == 0);
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(operation->IsDone()) << length;
        ThreadSharedObjectRelease(operation);
        EXPECT_TRUE(log.Contains("The level file 'level0' could not be read: it is missing, truncated or damaged."))
            << length << " bytes";
        // Whatever was read is a consistent scene: every loaded game object has its transform.
        std::vector<Object*> objects;
        FindObjectsOfClassID(ClassID::GameObject, &objects, false);
        for (Object* object : objects)
            EXPECT_NE(static_cast<GameObject*>(object)->GetTransformPtr(), nullptr) << length;
        DestroyAllGameObjects();
    }
}
