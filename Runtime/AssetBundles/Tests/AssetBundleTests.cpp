// Asset bundles end to end: bundles of real serialized files written with the engine's writer and
// packed by the test packer, opened from web streams fed from memory, from bytes (the create
// request on the loading thread) and from "VorelRaw" files; lookups by path and type, the main
// asset, the loading-thread and main-thread dependency loads, unloading, the compatibility check
// and the opening errors.

#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/AssetBundles/CachedDownload.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/AssetBundles/Tests/CacheTestSupport.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/AssetBundles/AssetBundle.h"

#include "Runtime/AssetBundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Tools/StreamedFilePacker/AssetBundlePacker.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace
{
void RegisterBundleTestClasses()
{
    RegisterPlayerManagerClasses();
    RegisterPersistenceTestClassesOnce();
    // After the stand-ins: the real class takes ID 142.
    RegisterAssetBundleClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterBundleTestClasses));

// The value that tells the stand-in objects apart (0 for others).
int ValueOf(Object* object)
{
    if (!object)
        return -1;
    if (object->IsDerivedFromClassID(ClassID::Behaviour))
        return static_cast<TestReferenceHolder<Behaviour>*>(static_cast<Behaviour*>(object))->value;
    switch (object->GetClassID())
    {
    case ClassID::Material:
    case ClassID::Texture2D:
    case ClassID::Mesh:
        return static_cast<TestReferenceHolder<Object>*>(object)->value;
    default:
        return 0;
    }
}

std::vector<int> ValuesOf(const std::vector<Object*>& objects)
{
    std::vector<int> values;
    for (Object* object : objects)
        values.push_back(object->GetClassID() == ClassID::GameObject ? 100
                         : object->GetClassID() == ClassID::Transform ? 101
                                                                      : ValueOf(object));
    return values;
}

// The three files of the sample bundle and where their objects go (path IDs in order).
const char kMain[] = "CAB-main";
const char kSecond[] = "CAB-second";
const char kThird[] = "CAB-third";

struct SampleBundle
{
    BundlePackInput input;
    std::vector<Object*> made;

    template<int ID>
    Object* Add(size_t file, int value)
    {
        Object* object = NewTestAsset<ID>(value);
        made.push_back(object);
        input.files[file].objects.push_back(object);
        return object;
    }
    ~SampleBundle()
    {
        // Game objects take their components with them; the assets are deleted one by one.
        std::vector<Object*> gameObjects, assets;
        for (Object* object : made)
            (object->IsDerivedFromClassID(ClassID::GameObject) ? gameObjects : assets).push_back(object);
        for (Object* object : gameObjects)
            DestroyObjectImmediate(object, true);
        for (Object* object : assets)
            DeleteObjectLocked(object);
    }
};

// CAB-main: texture 1 "Textures/Grass"; material 2 and mesh 3 both "Shared/Pic"; a game object
// "Prefabs/Thing" with a transform and a projector 4; "Ghost" names an object of no file.
// CAB-second: texture 5, material 6 (the main asset, needing texture 5), mesh 7 "über/é".
// CAB-third: material 8 "Deps/Root" needing texture 9 and mesh 10.
std::unique_ptr<SampleBundle> MakeSampleBundle(std::vector<std::string> names = {kMain, kSecond, kThird})
{
    std::unique_ptr<SampleBundle> sample(new SampleBundle);
    BundlePackInput& input = sample->input;
    for (const std::string& name : names)
        input.files.push_back(BundlePackFile{name, {}});
    Object* grass = sample->Add<ClassID::Texture2D>(0, 1);
    Object* picMaterial = sample->Add<ClassID::Material>(0, 2);
    Object* picMesh = sample->Add<ClassID::Mesh>(0, 3);
    GameObject* prefab = CreateGameObject("Thing", true, 0, {"Transform"});
    std::string error;
    Component* projector = AddComponentToGameObject(*prefab, ClassID::Projector, nullptr, error);
    static_cast<TestReferenceHolder<Behaviour>*>(static_cast<Behaviour*>(projector))->value = 4;
    sample->made.push_back(prefab);
    input.files[0].objects.push_back(prefab);
    for (int i = 0; i < prefab->GetComponentCount(); ++i)
        input.files[0].objects.push_back(&prefab->GetComponentAtIndex(i));
    Object* ghost = NewTestAsset<ClassID::Texture2D>(99);
    sample->made.push_back(ghost);

    Object* dependency = sample->Add<ClassID::Texture2D>(1, 5);
    Object* main = sample->Add<ClassID::Material>(1, 6);
    Object* umlaut = sample->Add<ClassID::Mesh>(1, 7);
    Object* root = sample->Add<ClassID::Material>(2, 8);
    Object* rootTexture = sample->Add<ClassID::Texture2D>(2, 9);
    Object* rootMesh = sample->Add<ClassID::Mesh>(2, 10);

    input.assets = {{"Textures/Grass", grass, {}},
                    {"Shared/Pic", picMaterial, {}},
                    {"Shared/Pic", picMesh, {}},
                    {"Prefabs/Thing", prefab, {}},
                    {"Ghost", ghost, {}},
                    {"über/é", umlaut, {}},
                    {"Deps/Root", root, {rootTexture, rootMesh}}};
    input.mainAsset = main;
    input.mainDependencies = {dependency};
    return sample;
}

Bytes PackSample(SampleBundle& sample, bool compressed)
{
    StreamedFilePackOptions options;
    options.compressed = compressed;
    options.levelsBeforeUsable = uint32_t(sample.input.files.size());
    return PackAssetBundle(sample.input, options);
}

// A fresh sample packed, its objects deleted again; adjust changes the packer's input first.
Bytes PackNewSample(bool compressed, const std::function<void(BundlePackInput&)>& adjust = nullptr)
{
    std::unique_ptr<SampleBundle> sample = MakeSampleBundle();
    if (adjust)
        adjust(sample->input);
    return PackSample(*sample, compressed);
}

class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        BuildSettings* build = static_cast<BuildSettings*>(CreateGameManagerFromCode(ClassID::BuildSettings));
        for (int classID : {ClassID::Texture2D, ClassID::Material, ClassID::Mesh, ClassID::GameObject, ClassID::Transform,
                            ClassID::Projector})
            build->runtimeClassHashes[classID] = ClassTypeTreeHash(classID);
        SetManagerPtrInContext(ManagerSlot::BuildSettings, build);
        AwakeLog().clear();
    }
    void TearDown() override
    {
        DeletePreloadManager();
        std::vector<Object*> bundles;
        FindObjectsOfClassID(ClassID::AssetBundle, &bundles, false);
        for (Object* bundle : bundles)
            static_cast<AssetBundle*>(bundle)->Unload(true);
        std::vector<int> ids;
        FindObjectIDsOfClassID(ClassID::GameObject, &ids, false);
        for (int id : ids)
            if (Object* object = InstanceIDToObjectNoLock(id))
                DestroyObjectImmediate(object, true);
        DeleteTestObjects();
        if (Object* build = GetManagerFromContext(ManagerSlot::BuildSettings))
        {
            DeleteObjectLocked(build);
            SetManagerPtrInContext(ManagerSlot::BuildSettings, nullptr);
        }
        SetAssetBundleScriptHashLookup(nullptr);
        for (WebStream* stream : m_Streams)
            stream->Release();
        m_Manager.reset();
    }

    // A finished web stream over the bytes, fed in pieces (0: whole).
    WebStream* Stream(const Bytes& file, size_t pieces = 0)
    {
        WebStream* stream = RunWebStream(file, pieces, 0);
        m_Streams.push_back(stream);
        return stream;
    }
    AssetBundle* Open(const Bytes& file, bool check = true, const char* name = "memory")
    {
        return AssetBundle::CreateFromWebStream(Stream(file), name, check);
    }
    std::string WriteFile(const Bytes& bytes)
    {
        std::string path = m_Folder.File(FormatString("bundle%d.vorel3d", m_FileCount++));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Steps the loading thread's main-thread side until the operation is done (bounded by time).
    static bool StepUntilDone(AsyncOperation& operation)
    {
        for (int i = 0; i < 6000 && !operation.IsDone(); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.005);
        }
        return operation.IsDone();
    }
    int IDAt(const char* file, int pathID) { return m_Manager->InstanceIDFromPathAndLocalID(file, pathID); }
    bool Loaded(const char* file, int pathID) { return InstanceIDToObjectNoLock(IDAt(file, pathID)) != nullptr; }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<WebStream*> m_Streams;
    TemporaryDataFolder m_Folder;
    int m_FileCount = 0;
};

// Path IDs of the sample: CAB-main 1 bundle, 2 texture 1, 3 material 2, 4 mesh 3, 5 game object,
// 6 transform, 7 projector; CAB-second 1 texture 5, 2 material 6, 3 mesh 7; CAB-third 1 material 8,
// 2 texture 9, 3 mesh 10.

TEST_F(AssetBundleTest, LookupsByPathAndTypeFromEverySource)
{
    std::unique_ptr<SampleBundle> sample = MakeSampleBundle();
    const Bytes web = PackSample(*sample, true);
    const Bytes raw = PackSample(*sample, false);
    ASSERT_FALSE(web.empty());
    const std::string rawPath = WriteFile(raw);
    sample.reset();
    for (int source = 0; source < 4; ++source)
    {
        SCOPED_TRACE(source);
        AssetBundle* bundle = nullptr;
        if (source == 0)
            bundle = Open(web);
        else if (source == 1)
            bundle = AssetBundle::CreateFromWebStream(Stream(raw, 1000), "memory", true);
        else if (source == 2)
            bundle = AssetBundle::CreateFromFile(rawPath);
        else
        {
            AssetBundleCreateRequest* request = new AssetBundleCreateRequest(web.data(), web.size());
            ASSERT_TRUE(StepUntilDone(*request));
            bundle = dynamic_cast<AssetBundle*>(InstanceIDToObjectNoLock(request->GetBundleInstanceID()));
            ThreadSharedObjectRelease(request);
        }
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->GetInstanceID(), IDAt(kMain, 1));
        EXPECT_EQ(ValueOf(bundle->Load("TEXTURES/Grass", ClassIDTypeQuery(ClassID::Object))), 1);
        EXPECT_EQ(bundle->Load("textures/grass/", ClassIDTypeQuery(ClassID::Object)), nullptr);
        // Of two entries with one path the requested type's object is returned.
        EXPECT_EQ(ValueOf(bundle->Load("shared/pic", ClassIDTypeQuery(ClassID::Mesh))), 3);
        EXPECT_EQ(ValueOf(bundle->Load("Shared/PIC", ClassIDTypeQuery(ClassID::Material))), 2);
        EXPECT_EQ(bundle->Load("shared/pic", ClassIDTypeQuery(ClassID::Texture2D)), nullptr);
        // Only A-Z are folded.
        EXPECT_EQ(ValueOf(bundle->Load("über/é", ClassIDTypeQuery(ClassID::Mesh))), 7);
        EXPECT_EQ(ValueOf(bundle->Load("ÜBER/é", ClassIDTypeQuery(ClassID::Mesh))), -1);
        EXPECT_EQ(ValueOf(bundle->Load("über/É", ClassIDTypeQuery(ClassID::Mesh))), -1);
        // A game object entry answers its component for a component type.
        EXPECT_EQ(ValueOf(bundle->Load("prefabs/thing", ClassIDTypeQuery(ClassID::Projector))), 4);
        Object* prefab = bundle->Load("prefabs/thing", ClassIDTypeQuery(ClassID::GameObject));
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(prefab->GetClassID(), ClassID::GameObject);
        // An entry that no longer resolves is skipped.
        EXPECT_EQ(bundle->Load("ghost", ClassIDTypeQuery(ClassID::Object)), nullptr);
        std::vector<Object*> all;
        bundle->LoadAll(ClassIDTypeQuery(ClassID::Object), all);
        EXPECT_EQ(ValuesOf(all), (std::vector<int>{8, 100, 101, 2, 3, 1, 7}));
        std::vector<Object*> meshes;
        bundle->LoadAll(ClassIDTypeQuery(ClassID::Mesh), meshes);
        EXPECT_EQ(ValuesOf(meshes), (std::vector<int>{3, 7}));
        // The dependencies of Deps/Root were loaded with it.
        EXPECT_TRUE(Loaded(kThird, 2));
        EXPECT_TRUE(Loaded(kThird, 3));
        bundle->Unload(true);
        EXPECT_FALSE(m_Manager->IsStreamLoaded(kMain));
    }
}

TEST_F(AssetBundleTest, MainAssetLoadsItsPreloadSliceFirst)
{
    const Bytes web = PackNewSample(true);
    AssetBundle* bundle = Open(web);
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(Loaded(kSecond, 1));
    AwakeLog().clear();
    Object* main = bundle->GetMainAsset();
    EXPECT_EQ(ValueOf(main), 6);
    ASSERT_GE(AwakeLog().size(), 2u);
    EXPECT_EQ(AwakeLog()[0].instanceID, IDAt(kSecond, 1));
    EXPECT_EQ(AwakeLog()[1].instanceID, IDAt(kSecond, 2));
}

TEST_F(AssetBundleTest, SecondOpeningOfOneStreamReturnsTheSameBundle)
{
    const Bytes web = PackNewSample(true);
    WebStream* stream = Stream(web);
    AssetBundle* first = AssetBundle::CreateFromWebStream(stream, "memory", true);
    ASSERT_NE(first, nullptr);
    LogRecorder log;
    EXPECT_EQ(AssetBundle::CreateFromWebStream(stream, "memory", true), first);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(stream->GetBundleInstanceID(), first->GetInstanceID());
    // Another stream with the same files is refused without a full stop; a file with a full stop.
    EXPECT_EQ(Open(web, true, "again"), nullptr);
    EXPECT_TRUE(log.Contains("The asset bundle 'again' can't be loaded because another asset bundle with the same files are "
                             "already loaded"));
    EXPECT_FALSE(log.Contains("already loaded."));
    const std::string path = WriteFile(PackNewSample(false));
    first->Unload(false);
    ASSERT_NE(AssetBundle::CreateFromFile(path), nullptr);
    EXPECT_EQ(AssetBundle::CreateFromFile(path), nullptr);
    EXPECT_TRUE(log.Contains(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                                          "files are already loaded.",
                                          path.c_str())));
}

TEST_F(AssetBundleTest, NameRulesDifferBetweenStreamsAndFiles)
{
    struct Case
    {
        std::vector<std::string> names;
        bool fromStream, fromFile;
    } cases[] = {
        {{"CAB-a", "x", "y"}, true, true},
        {{"CustomAssetBundle-1", "x", "y"}, true, true},
        {{"BuildPlayer-level", "x", "y"}, true, true},
        {{"level", "BuildPlayer-level.sharedAssets", "y"}, true, false},
        {{"cab-a", "x", "y"}, false, false},
        {{"level", "x", "BuildPlayer-y"}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names[0] + " " + c.names[1]);
        std::unique_ptr<SampleBundle> sample = MakeSampleBundle(c.names);
        const Bytes web = PackSample(*sample, true);
        const std::string path = WriteFile(PackSample(*sample, false));
        sample.reset();
        LogRecorder log;
        AssetBundle* fromStream = Open(web);
        EXPECT_EQ(fromStream != nullptr, c.fromStream);
        if (fromStream)
            fromStream->Unload(true);
        AssetBundle* fromFile = AssetBundle::CreateFromFile(path);
        EXPECT_EQ(fromFile != nullptr, c.fromFile);
        if (fromFile)
            fromFile->Unload(true);
        EXPECT_EQ(log.Count("The vorel3d file is not a valid asset bundle."), size_t(!c.fromStream) + size_t(!c.fromFile));
        EXPECT_FALSE(m_Manager->IsStreamLoaded(c.names[0]));
    }
}

TEST_F(AssetBundleTest, FilesWithoutABundleObjectOpenOnlyWithChecksDisabled)
{
    const Bytes web = PackNewSample(false, [](BundlePackInput& input) { input.writeBundleObject = false; });
    LogRecorder log;
    AssetBundle* unchecked = Open(web, false);
    ASSERT_NE(unchecked, nullptr);
    EXPECT_FALSE(unchecked->IsPersistent());
    EXPECT_TRUE(unchecked->m_Container.empty());
    EXPECT_EQ(unchecked->m_RuntimeCompatibility, 0u);
    unchecked->Unload(true);
    EXPECT_EQ(Open(web, true, "plain"), nullptr);
    EXPECT_TRUE(log.Contains("The asset bundle 'plain' could not be loaded because it is not compatible with this newer "
                             "version of the Vorel runtime. Rebuild the AssetBundle to fix this error."));
    EXPECT_FALSE(m_Manager->IsStreamLoaded(kMain));
}

TEST_F(AssetBundleTest, BundleAtLocalIDTwoAfterAPreloadData)
{
    const Bytes web = PackNewSample(true, [](BundlePackInput& input) { input.preloadDataFirst = true; });
    AssetBundle* bundle = Open(web);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetInstanceID(), IDAt(kMain, 2));
    EXPECT_EQ(m_Manager->ClassIDFromPathAndLocalID(kMain, 1), ClassID::PreloadData);
    EXPECT_EQ(ValueOf(bundle->Load("textures/grass", ClassIDTypeQuery(ClassID::Texture2D))), 1);
}

TEST_F(AssetBundleTest, CreateRequestFailsAtOnceOnBadBytes)
{
    const Bytes bad = {'N', 'o', 't', 'V', 'o', 'r', 'e', 'l', 0, 1, 2, 3};
    const Bytes start = {'V', 'o', 'r', 'e', 'l', 'W', 'e', 'b', 0, 0, 0};
    struct Case
    {
        const Bytes* bytes;
        const char* message;
    } cases[] = {{nullptr, "Asset bundle is incomplete"}, {&start, "Asset bundle is incomplete"}, {&bad, "Error parsing asset bundle"}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        AssetBundleCreateRequest* request =
            c.bytes ? new AssetBundleCreateRequest(c.bytes->data(), c.bytes->size()) : new AssetBundleCreateRequest(nullptr, 0);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetBundleInstanceID(), 0);
        EXPECT_EQ(request->GetProgress(), 1.0f);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        ThreadSharedObjectRelease(request);
    }
    // A header that parses over a damaged body: the stream fails and the request ends without a bundle.
    Bytes web = PackNewSample(true);
    for (size_t i = web.size() / 2; i < web.size(); ++i)
        web[i] ^= 0x5a;
    LogRecorder log;
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest(web.data(), web.size());
    ASSERT_TRUE(StepUntilDone(*request));
    EXPECT_EQ(request->GetBundleInstanceID(), 0);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(kMain));
    ThreadSharedObjectRelease(request);
}

TEST_F(AssetBundleTest, AsyncLoadsDependenciesAndUnload)
{
    const Bytes web = PackNewSample(true);
    AssetBundle* bundle = Open(web);
    ASSERT_NE(bundle, nullptr);
    struct Case
    {
        const char* name;
        bool queued;
    } cases[] = {{"no/such/asset", false}, {"DEPS/ROOT", true}, {"deps/root", false} /* loaded by the row before */};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreloadLevelOperation* operation = bundle->LoadAsync(c.name);
        ASSERT_NE(operation, nullptr);
        EXPECT_EQ(operation->mode, int(PreloadLevelOperation::kLoadAssetBundle));
        if (c.queued)
        {
            EXPECT_EQ(operation->preloadInstanceIDs,
                      (std::vector<int>{IDAt(kThird, 2), IDAt(kThird, 3), IDAt(kThird, 1)}));
            EXPECT_TRUE(StepUntilDone(*operation));
            EXPECT_TRUE(Loaded(kThird, 1));
            EXPECT_TRUE(Loaded(kThird, 2));
            EXPECT_TRUE(Loaded(kThird, 3));
        }
        else
        {
            EXPECT_TRUE(operation->IsDone());
            EXPECT_EQ(operation->GetProgress(), 1.0f);
        }
        ThreadSharedObjectRelease(operation);
    }
    // The main asset's slice on the main thread, in order: texture 5, then material 6.
    AwakeLog().clear();
    bundle->LoadAssetDependencies("");
    ASSERT_EQ(AwakeLog().size(), 2u);
    EXPECT_EQ(AwakeLog()[0].instanceID, IDAt(kSecond, 1));
    EXPECT_EQ(AwakeLog()[1].instanceID, IDAt(kSecond, 2));

    // Unloading without the objects keeps them, no longer persistent; with them deletes them.
    const int texture = IDAt(kMain, 2);
    ASSERT_NE(bundle->Load("textures/grass", ClassIDTypeQuery(ClassID::Texture2D)), nullptr);
    bundle->Unload(false);
    Object* kept = InstanceIDToObjectNoLock(texture);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsPersistent());
    for (const char* file : {kMain, kSecond, kThird})
        EXPECT_FALSE(m_Manager->IsStreamLoaded(file));
    DeleteObjectLocked(kept);

    AssetBundle* again = Open(web);
    ASSERT_NE(again, nullptr);
    Object* grass = again->Load("textures/grass", ClassIDTypeQuery(ClassID::Texture2D));
    ASSERT_NE(grass, nullptr);
    const int grassID = grass->GetInstanceID();
    const int againID = again->GetInstanceID();
    again->Unload(true);
    EXPECT_EQ(InstanceIDToObjectNoLock(grassID), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLock(againID), nullptr);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(kMain));

    // A bundle that holds no files any more: the message and nothing else.
    AssetBundle* empty =
        static_cast<AssetBundle*>(Object::Produce(ClassID::AssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedObject holder(empty);
    LogRecorder log;
    empty->Unload(true);
    EXPECT_EQ(log.Count("Resource file has already been unloaded."), 1u);
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(InstanceIDToObjectNoLock(empty->GetInstanceID()), empty);
}

bool FakeScriptLookup(const AssetBundleScriptInfo& script, uint32_t& hash, std::string& fullName)
{
    if (script.className != "Known")
        return false;
    hash = 0x1234;
    fullName = script.nameSpace + "." + script.className;
    return true;
}

TEST_F(AssetBundleTest, CompatibilityTable)
{
    SetAssetBundleScriptHashLookup(&FakeScriptLookup);
    struct Case
    {
        const char* label;
        std::vector<AssetBundleScriptInfo> scripts;
        std::map<int, uint32_t> hashes;
        uint32_t runtime;
        const char* warning;
        const char* error;
    } cases[] = {
        {"script hash differs", {{"Known", "Game", "Game.dll", 0x9999}}, {}, 1,
         "AssetBundle loading failed because the Game.Known script serialization hash does not match. Supported: 00001234, "
         "loading: 00009999\n",
         "The asset bundle 'memory' could not be loaded because it references scripts that are not compatible with the "
         "currently loaded ones. Rebuild the AssetBundle to fix this error."},
        {"script matches", {{"Known", "Game", "Game.dll", 0x1234}}, {}, 1, nullptr, nullptr},
        {"script not loaded", {{"Missing", "Game", "Game.dll", 0x9999}}, {}, 1, nullptr, nullptr},
        {"class hash differs", {}, {{ClassID::Mesh, 0xabcdef01}}, 1,
         "AssetBundle loading failed because the Mesh class serialization hash does not match. Supported: ",
         "The asset bundle 'memory' could not be loaded because it contains run-time classes of incompatible version. "
         "Rebuild the AssetBundle to fix this error."},
        {"runtime 0", {}, {}, 0, nullptr,
         "The asset bundle 'memory' could not be loaded because it is not compatible with this newer version of the Vorel "
         "runtime. Rebuild the AssetBundle to fix this error."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Bytes web = PackNewSample(true, [&](BundlePackInput& input) {
            input.scripts = c.scripts;
            input.classHashOverrides = c.hashes;
            input.runtimeCompatibility = c.runtime;
        });
        LogRecorder log;
        AssetBundle* bundle = Open(web);
        EXPECT_EQ(bundle != nullptr, c.error == nullptr);
        if (c.warning)
        {
            EXPECT_TRUE(log.Contains(c.warning)) << (log.Messages().empty() ? "" : log.Messages()[0]);
        }
        if (c.error)
        {
            EXPECT_TRUE(log.Contains(c.error));
            // The failed bundle is unloaded with its objects.
            EXPECT_FALSE(m_Manager->IsStreamLoaded(kMain));
            EXPECT_EQ(InstanceIDToObjectNoLock(IDAt(kMain, 1)), nullptr);
        }
        else
        {
            EXPECT_TRUE(log.Messages().empty());
            bundle->Unload(true);
        }
    }
    // A class absent from the build settings passes.
    static_cast<BuildSettings*>(GetManagerFromContext(ManagerSlot::BuildSettings))->runtimeClassHashes.erase(ClassID::Mesh);
    const Bytes web =
        PackNewSample(true, [](BundlePackInput& input) { input.classHashOverrides = {{ClassID::Mesh, 0xabcdef01}}; });
    EXPECT_NE(Open(web), nullptr);
}

TEST_F(AssetBundleTest, RegistrationFailurePartWayLeavesNothingRegistered)
{
    std::unique_ptr<SampleBundle> sample = MakeSampleBundle();
    std::vector<PackedContainedFile> files;
    ASSERT_TRUE(WriteAssetBundleFiles(sample->input, files));
    sample.reset();
    // The third file is no serialized file.
    files[2].bytes = RandomBytes(4000, 7);
    for (bool compressed : {true, false})
    {
        StreamedFilePackOptions options;
        options.compressed = compressed;
        options.levelsBeforeUsable = 3;
        const Bytes bytes = PackStreamedFile(files, options);
        LogRecorder log;
        if (compressed)
            EXPECT_EQ(Open(bytes, true, "broken"), nullptr);
        else
        {
            const std::string path = WriteFile(bytes);
            EXPECT_EQ(AssetBundle::CreateFromFile(path), nullptr);
        }
        EXPECT_TRUE(log.Contains("can't be loaded because it was not built with the right version or build target."));
        for (const char* file : {kMain, kSecond, kThird})
            EXPECT_FALSE(m_Manager->IsStreamLoaded(file)) << file;
    }
}

TEST_F(AssetBundleTest, BundleFileRefusals)
{
    std::unique_ptr<SampleBundle> sample = MakeSampleBundle();
    StreamedFileLayout layout;
    std::vector<PackedContainedFile> files;
    ASSERT_TRUE(WriteAssetBundleFiles(sample->input, files));
    sample.reset();
    StreamedFilePackOptions options;
    options.compressed = false;
    options.levelsBeforeUsable = 3;
    const Bytes good = PackStreamedFile(files, options, &layout);
    auto patched = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
        return bytes;
    };
    // Offsets of the header fields: signature 9, version 4, two texts, skipped 4, header size,
    // N, C, levels, complete size, directory size.
    size_t textEnd = 13;
    while (good[textEnd])
        ++textEnd;
    ++textEnd;
    while (good[textEnd])
        ++textEnd;
    const size_t headerSizeAt = textEnd + 1 + 4;
    const size_t directorySizeAt = headerSizeAt + 12 + 3 * 8 + 4;
    const size_t firstOffsetAt = layout.headerSize + 4 + strlen(kMain) + 1;
    Bytes webSignature = good;
    memcpy(webSignature.data(), "VorelWeb", 8);
    struct Case
    {
        const char* label;
        Bytes bytes;
        const char* message;  // null: refused without a message
    } cases[] = {
        {"short", Bytes(good.begin(), good.begin() + 42), "Error while reading asset bundle header!"},
        {"compressed", webSignature,
         "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'VorelRaw', got 'VorelWeb'"},
        {"header above the bound", patched(headerSizeAt, kBundleFileMaxHeaderSize + 8), nullptr},
        {"directory above the bound", patched(directorySizeAt, kBundleFileMaxDirectorySize + 1), nullptr},
        {"directory past the end", patched(directorySizeAt, uint32_t(good.size())), nullptr},
        {"entry past the end", patched(firstOffsetAt, uint32_t(good.size())), "Failed to parsed asset bundle header"},
        {"truncated file", Bytes(good.begin(), good.end() - 100), "Failed to parsed asset bundle header"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogRecorder log;
        EXPECT_EQ(AssetBundle::CreateFromFile(WriteFile(c.bytes)), nullptr);
        if (c.message)
            EXPECT_TRUE(log.Contains(c.message)) << (log.Messages().empty() ? "" : log.Messages()[0]);
        else
            EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
        EXPECT_FALSE(m_Manager->IsStreamLoaded(kMain));
    }
    EXPECT_EQ(AssetBundle::CreateFromFile(m_Folder.File("missing")), nullptr);
    AssetBundle* bundle = AssetBundle::CreateFromFile(WriteFile(good));
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(bundle->GetFileList(), nullptr);
    ASSERT_EQ(bundle->GetFileList()->size(), 3u);
    EXPECT_EQ((*bundle->GetFileList())[0].offset, layout.headerSize + layout.offsets[0]);
}

TEST_F(AssetBundleTest, ReadyStreamOpensWithTheFilesThatHaveArrived)
{
    // The third file is large, so the first two are usable long before it has arrived.
    std::unique_ptr<SampleBundle> sample = MakeSampleBundle();
    Object* large = sample->Add<ClassID::Mesh>(2, 11);
    static_cast<TestReferenceHolder<Object>*>(large)->refs.resize(40000);
    sample->input.assets.push_back({"Large", large, {}});
    const Bytes web = PackSample(*sample, false);
    sample.reset();
    ASSERT_GT(web.size(), size_t(2 * kWebStreamChunkSize));
    EXPECT_EQ(AssetBundle::CreateFromWebStream(nullptr, "x", true), nullptr);
    WebStream* partial = new WebStream(std::string(), 0, 0);
    partial->Retain();
    m_Streams.push_back(partial);
    partial->FeedData(web.data(), web.size() - 1000, 0);
    for (int i = 0; i < 6000 && partial->GetLevelsComplete() < 2; ++i)
    {
        partial->Update();
        Thread::Sleep(0.005);
    }
    ASSERT_EQ(partial->GetLevelsComplete(), 2);
    AssetBundle* bundle = AssetBundle::CreateFromWebStream(partial, "partial", true);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(m_Manager->IsStreamLoaded(kSecond));
    EXPECT_FALSE(m_Manager->IsStreamLoaded(kThird));
    EXPECT_EQ(ValueOf(bundle->Load("textures/grass", ClassIDTypeQuery(ClassID::Object))), 1);
    EXPECT_EQ(bundle->Load("large", ClassIDTypeQuery(ClassID::Object)), nullptr);
    partial->FeedData(web.data() + web.size() - 1000, 1000, 1);
    partial->WaitForWorkerAndUpdate();
    LogRecorder log;
    EXPECT_EQ(AssetBundle::CreateFromWebStream(partial, "partial", true), bundle);
    EXPECT_TRUE(log.Messages().empty());
}
}

// A bundle downloaded over HTTP from the download tests' server: the download opens it from its
// web stream, and a second call answers the same bundle.
TEST_F(AssetBundleTest, DownloadedBundleIsOpenedOnceFromItsStream)
{
    const Bytes web = PackNewSample(true);
    const std::string path = WriteFile(web);
    TestServer server;
    ASSERT_TRUE(server.IsRunning());
    WWW* download = WWW::Create(server.URL("/file?path=" + path).c_str(), nullptr, 0, {});
    EXPECT_EQ(WWW::GetAssetBundle(*download), nullptr); // not ready for access yet
    ASSERT_TRUE(PollUntil([&] { return download->IsDone(); }));
    ASSERT_NE(download->GetWebStream(), nullptr);
    AssetBundle* first = WWW::GetAssetBundle(*download);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WWW::GetAssetBundle(*download), first);
    EXPECT_NE(first->GetMainAsset(), nullptr);
    download->Release();
    // A download that is no bundle gives none.
    WWW* plain = WWW::Create(server.URL("/body?size=100").c_str(), nullptr, 0, {});
    ASSERT_TRUE(PollUntil([&] { return plain->IsDone(); }));
    EXPECT_EQ(WWW::GetAssetBundle(*plain), nullptr);
    plain->Release();
}

namespace
{
// Drives a cached request's main-thread side (downloads, web streams, the loading thread) until done.
bool FinishCached(WWWCached& request)
{
    return PollUntil([&] {
        GetPreloadManager().UpdatePreloading();
        return request.IsDone();
    });
}

size_t BundleCount()
{
    std::vector<Object*> bundles;
    FindObjectsOfClassID(ClassID::AssetBundle, &bundles, false);
    return bundles.size();
}

void FreshCache()
{
    DestroyCachingManager();
    DeleteFileOrDirectory(GetCacheRootPath());
    Cache* cache = GetCachingManager().GetCurrentCache();
    ASSERT_TRUE(WaitUntil([&] { return cache->IsReady(); }));
}
}

// A cached download end to end: the miss downloads into the cache and loads the bundle back from
// there; the next request for the URL and version makes no network request; a wrong CRC deletes
// the folder and falls back to the network; cancelling before the bundle is taken unloads it.
TEST_F(AssetBundleTest, CachedDownloadStoresThenLoadsFromTheCache)
{
    FreshCache();
    const Bytes web = PackNewSample(true);
    const std::string path = WriteFile(web);
    TestServer server;
    ASSERT_TRUE(server.IsRunning());
    const std::string url = server.URL("/file?path=" + path);
    Cache& cache = *GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetPath(cache.GetFolderNameForURL(url, 5), false);

    WWWCached* first = new WWWCached(url.c_str(), 5, 0);
    ASSERT_TRUE(FinishCached(*first));
    EXPECT_EQ(first->GetError(), nullptr);
    EXPECT_TRUE(first->IsLoadedFromCache());
    EXPECT_FLOAT_EQ(first->GetProgress(), 1.0f);
    AssetBundle* bundle = first->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ValueOf(bundle->GetMainAsset()), 6);
    EXPECT_EQ(ValueOf(bundle->Load("textures/grass", ClassIDTypeQuery(ClassID::Object))), 1);
    EXPECT_EQ(server.Requests().size(), 1u);
    std::vector<std::string> names;
    ASSERT_TRUE(ReadCacheInfoFile(folder, nullptr, &names));
    EXPECT_EQ(names, (std::vector<std::string>{kMain, kSecond, kThird}));
    EXPECT_EQ(cache.GetEntries().size(), 1u);
    {
        LogRecorder log;
        EXPECT_EQ(first->GetData(), nullptr);
        EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    }
    first->Release();
    bundle->Unload(true);

    // Cached: no network request, progress 1 once the read is done.
    WWWCached* second = new WWWCached(url.c_str(), 5, 0);
    ASSERT_TRUE(FinishCached(*second));
    EXPECT_FALSE(second->IsLoadedFromCache());
    EXPECT_FLOAT_EQ(second->GetProgress(), 1.0f);
    bundle = second->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ValueOf(bundle->GetMainAsset()), 6);
    EXPECT_EQ(server.Requests().size(), 1u);
    // A second cached open of files still loaded is a name conflict that ends the request.
    WWWCached* conflict = new WWWCached(url.c_str(), 5, 0);
    ASSERT_TRUE(FinishCached(*conflict));
    ASSERT_NE(conflict->GetError(), nullptr);
    EXPECT_NE(std::string(conflict->GetError()).find("A file of the same name is already loaded"), std::string::npos);
    EXPECT_EQ(server.Requests().size(), 1u);
    conflict->Release();
    second->Release();
    bundle->Unload(true);

    // Cancelled after the read but before the bundle was taken: the bundle goes with its objects.
    WWWCached* cancelled = new WWWCached(url.c_str(), 5, 0);
    ASSERT_TRUE(FinishCached(*cancelled));
    EXPECT_EQ(BundleCount(), 1u);
    cancelled->Cancel();
    EXPECT_EQ(BundleCount(), 0u);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(kMain));
    cancelled->Release();

    // A wrong CRC: the folder is deleted and the network is asked again; the downloaded data fails
    // the same check.
    WWWCached* wrong = new WWWCached(url.c_str(), 5, 0x1234);
    ASSERT_TRUE(FinishCached(*wrong));
    ASSERT_NE(wrong->GetError(), nullptr);
    EXPECT_NE(std::string(wrong->GetError()).find("CRC Mismatch"), std::string::npos);
    EXPECT_FALSE(IsDirectoryCreated(folder));
    EXPECT_EQ(server.Requests().size(), 3u);
    wrong->Release();
    DestroyCachingManager();
}

// A miss while the cache's scan still runs downloads without storing.
TEST_F(AssetBundleTest, CachedDownloadDuringTheScanDoesNotStore)
{
    FreshCache();
    // The scanner is held before its first folder.
    CreateDirectoryRecursive(AppendPathName(GetCacheSubfolderPath("Shared", true), "older"));
    Cache& cache = *GetCachingManager().GetCurrentCache();
    const Bytes web = PackNewSample(false);
    const std::string path = WriteFile(web);
    TestServer server;
    ASSERT_TRUE(server.IsRunning());
    const std::string url = server.URL("/file?path=" + path);
    cache.SetScanHeld(true);
    cache.Init("Shared", true);
    ASSERT_FALSE(cache.IsReady());
    WWWCached* request = new WWWCached(url.c_str(), 0, 0);
    ASSERT_TRUE(FinishCached(*request));
    EXPECT_EQ(request->GetError(), nullptr);
    EXPECT_FALSE(request->IsLoadedFromCache());
    AssetBundle* bundle = request->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ValueOf(bundle->GetMainAsset()), 6);
    EXPECT_FALSE(IsDirectoryCreated(cache.GetPath(cache.GetFolderNameForURL(url, 0), false)));
    request->Release();
    cache.SetScanHeld(false);
    DestroyCachingManager();
}

// The cache read's own errors: no folder, an unreadable "__info" and a name that would leave the
// folder; none registers a file.
TEST_F(AssetBundleTest, CachedOpenErrors)
{
    FreshCache();
    Cache& cache = *GetCachingManager().GetCurrentCache();
    const std::string url = "http://h/errors.vorel3d";
    struct Case
    {
        const char* info; // null: no folder at all
        const char* error;
    };
    const Case cases[] = {
        {"0\n1\n0\n", "Could not read __info file."},
        {"-1\n1\n1\n../../outside\n", "Could not read __info file."},
        {"-1\n1\n1\nCAB-missing\n", "Cannot load cached AssetBundle."},
    };
    for (const Case& c : cases)
    {
        std::string folder = cache.GetPath(cache.GetFolderNameForURL(url, 0), true);
        WriteBytesToFile(c.info, strlen(c.info), AppendPathName(folder, "__info"));
        AsyncCachedVorelWebStream* read = CreateCachedStreamOperation(url, 0, 0);
        ASSERT_TRUE(PollUntil([&] {
            GetPreloadManager().UpdatePreloading();
            return read->IsDone();
        }));
        EXPECT_EQ(read->GetErrorText(), c.error) << c.info;
        EXPECT_EQ(read->GetBundleInstanceID(), 0);
        EXPECT_FALSE(read->HasNameConflict());
        ThreadSharedObjectRelease(read);
    }
    EXPECT_FALSE(m_Manager->IsStreamLoaded("CAB-missing"));
    DestroyCachingManager();
}

// A cached bundle that fails the compatibility check: the check's error is the request's error.
TEST_F(AssetBundleTest, IncompatibleCachedBundleGivesTheCompatibilityError)
{
    FreshCache();
    const Bytes web = PackNewSample(false, [](BundlePackInput& input) { input.writeBundleObject = false; });
    const std::string path = WriteFile(web);
    TestServer server;
    ASSERT_TRUE(server.IsRunning());
    const std::string url = server.URL("/file?path=" + path);
    WWWCached* request = new WWWCached(url.c_str(), 0, 0);
    ASSERT_TRUE(FinishCached(*request));
    ASSERT_NE(request->GetError(), nullptr);
    EXPECT_EQ(std::string(request->GetError()),
              "The asset bundle '" + url + "' could not be loaded because it is not compatible with this newer "
              "version of the Vorel runtime. Rebuild the AssetBundle to fix this error.");
    {
        LogRecorder log;
        EXPECT_FALSE(request->IsReadyForAccess());
        EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n" + std::string(request->GetError())));
    }
    request->Release();
    DestroyCachingManager();
}
