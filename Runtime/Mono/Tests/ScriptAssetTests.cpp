// Text assets, script assets and their lookups, and the per-class method caches, against the
// test script assembly's small classes.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ScriptAssetTestsDetail
{
MonoClass* TestClass(const char* ns, const char* name)
{
    return GetMonoManagerPtr()->FindClassInAssemblies(ns, name);
}

MonoClass* CacheClass(const char* name) { return TestClass("VorelTests.Caches", name); }

// A class of an assembly of the test Data folder that the manager does not list (opened by path).
MonoClass* ClassOfDataAssembly(const char* file, const char* ns, const char* name)
{
    const std::string path = GetScriptingTestDataFolder() + "/Managed/" + file;
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    return assembly ? mono_class_from_name(mono_assembly_get_image(assembly), ns, name) : nullptr;
}

TextAsset* NewTextAsset()
{
    return static_cast<TextAsset*>(Object::Produce(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
}

MonoScript* NewScript()
{
    return static_cast<MonoScript*>(Object::Produce(ClassID::MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
}

// A cache held the way a script asset holds it (retained once, registered in the table).
MonoScriptCache* HeldCache(MonoClass* klass, Object* requester = nullptr)
{
    MonoScriptCache* cache = GetOrCreateMonoScriptCache(klass, false, requester);
    cache->Retain();
    return cache;
}
}

using namespace ScriptAssetTestsDetail;

// ---- text assets ----

struct TextCase
{
    const char* label;
    std::string text;
    bool checkedSetter;  // slot 20; else slot 19 with keep as is
    std::string stored;
};

class TextAssetAssignTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TextAssetAssignTest, StoresTheTextOrItsBytesUpTo126)
{
    const TextCase& c = GetParam();
    TextAsset* asset = NewTextAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(c.checkedSetter ? asset->AssignCheckedText(c.text) : asset->AssignText(c.text, true));
    EXPECT_EQ(asset->GetText(), c.stored);
    DeleteObjectLocked(asset);
}

INSTANTIATE_TEST_SUITE_P(Table, TextAssetAssignTest,
    ::testing::Values(
        TextCase{"ValidNonAscii", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", true, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        TextCase{"Latin1Checked", "caf\xE9 ok", true, "caf ok"},
        TextCase{"Latin1KeptAsIs", "caf\xE9 ok", false, "caf\xE9 ok"},
        TextCase{"DelInValidText", "a\x7F" "b\xC3\xA9", true, "a\x7F" "b\xC3\xA9"},
        TextCase{"DelInInvalidText", "a\x7F" "b\xE9\xFF" "c", true, "abc"},
        TextCase{"EmbeddedNulKept", std::string("a\0b", 3), true, std::string("a\0b", 3)}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.label; });

TEST(TextAsset, ReadBackWithPaddingAndNoClassName)
{
    TextAsset* asset = NewTextAsset();
    asset->SetName("notes");
    asset->StoreText("hello");  // 5 bytes: 3 of padding follow
    asset->SetPathName("Assets/n.txt");
    std::vector<uint8_t> bytes = WriteObjectBytes(*asset);
    StoredBytes expected;
    expected.Str("notes").Str("hello").Str("Assets/n.txt");
    EXPECT_EQ(bytes, expected.data);

    TextAsset* copy = NewTextAsset();
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    copy->TransferRead(reader);
    EXPECT_EQ(copy->GetText(), "hello");
    EXPECT_EQ(copy->GetPathName(), "Assets/n.txt");
    EXPECT_STREQ(copy->GetName(), "notes");
    EXPECT_TRUE(copy->GetScriptClassName().empty());
    EXPECT_EQ(&copy->GetScriptClassName(), &asset->GetScriptClassName());

    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    EXPECT_EQ(tree.type, "TextAsset");
    const TypeTree* script = FindTypeTreeByPath(tree, "m_Script.Array.data");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->type, "char");
    EXPECT_NE(FindTypeTreeByPath(tree, "m_PathName"), nullptr);
    DeleteObjectLocked(asset);
    DeleteObjectLocked(copy);
}

// ---- script assets ----

TEST(MonoScript, GoldenBytesAndTypeTree)
{
    MonoScript* script = NewScript();
    script->SetName("S");
    script->Init("ignored text", "Player", "Game", "Tools.dll", false);
    script->SetExecutionOrder(-100);
    StoredBytes expected;
    expected.Str("S").I32(-100).U32(0);
    expected.Str("Player").Str("Game").Str("Tools.dll");
    expected.U8(0);  // the bool, no alignment after it
    EXPECT_EQ(WriteObjectBytes(*script), expected.data);

    TypeTree tree;
    GenerateTypeTree(*script, tree, 0);
    EXPECT_EQ(tree.type, "MonoScript");
    EXPECT_EQ(tree.version, 4);
    const char* fields[] = {"m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace", "m_AssemblyName"};
    for (const char* name : fields)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->metaFlags & ~uint32_t(kMetaAlignBytes | kMetaAnyChildUsesAlignBytes), 16u) << name;
    }
    const TypeTree* editor = FindTypeTreeByPath(tree, "m_IsEditorScript");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->type, "bool");
    EXPECT_EQ(editor->metaFlags & kMetaAlignBytes, 0u);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Script"), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_PathName"), nullptr);

    MonoScript* copy = NewScript();
    BinaryReadTransfer reader(expected.data.data(), expected.data.size(), 0);
    copy->TransferRead(reader);
    EXPECT_EQ(copy->GetExecutionOrder(), -100);
    EXPECT_EQ(copy->GetScriptFullClassName(), "Game.Player");
    EXPECT_EQ(copy->GetAssemblyName(), "Tools.dll");
    DeleteObjectLocked(script);
    DeleteObjectLocked(copy);
}

TEST(MonoScript, NamesKeyAndInitFromClass)
{
    MonoScript* plain = NewScript();
    plain->Init("", "Player", "", "Tools.dll", false);
    EXPECT_EQ(plain->GetScriptFullClassName(), "Player");
    EXPECT_EQ(plain->GetScriptClassName(), "Player");

    MonoClass* player = TestClass("Game", "Player");
    ASSERT_NE(player, nullptr);
    MonoScript* made = CreateMonoScriptForClass(player);
    ASSERT_NE(made, nullptr);
    const std::string image = mono_image_get_name(mono_class_get_image(player));
    EXPECT_EQ(made->GetAssemblyName(), image + ".dll");
    EXPECT_EQ(BuildScriptingClassKey(player), image + ":Game:Player");
    EXPECT_EQ(made->GetScriptClass(), player);
    EXPECT_EQ(made->GetScriptCacheStatus(), 0);
    EXPECT_EQ(made->GetRebuildCount(), 1);
    EXPECT_EQ(FindScriptByClass(player), made);
    EXPECT_EQ(FindScriptByFullName("Player", "Game", image + ".dll"), made);
    EXPECT_EQ(FindScriptByFullName("Player", "Game", "Tools.dll"), nullptr);
    DeleteObjectLocked(plain);
    DeleteObjectLocked(made);
}

TEST(MonoScript, DestroyedEntryIsDroppedAndTheWalkGoesOn)
{
    MonoScript* made[2] = {NewScript(), NewScript()};
    // The walk is in ascending instance-ID order.
    if (made[0]->GetInstanceID() > made[1]->GetInstanceID())
        std::swap(made[0], made[1]);
    MonoScript* first = made[0];
    MonoScript* second = made[1];
    first->Init("", "Lookup", "A", "x.dll", false);
    second->Init("", "Lookup", "B", "x.dll", false);
    const int firstID = first->GetInstanceID();
    std::vector<int>& set = GetMonoManagerPtr()->GetScriptsForWrite();
    ASSERT_EQ(std::count(set.begin(), set.end(), firstID), 1);
    EXPECT_EQ(FindScriptByClassName("Lookup"), first);
    DeleteObjectLocked(first);
    EXPECT_EQ(FindScriptByClassName("Lookup"), second);
    EXPECT_EQ(std::count(set.begin(), set.end(), firstID), 0);
    EXPECT_EQ(FindScriptByClass(nullptr), nullptr);
    DeleteObjectLocked(second);
}

TEST(MonoScript, LoadedOnTheLoadingThreadResolvesOnce)
{
    MonoScript* script = NewScript();
    script->Init("", "Player", "Game", "VorelScriptingTests.dll", false);
    script->AwakeOnLoadingThread();
    script->AfterLoad(kAwakeDidLoadThreaded);
    EXPECT_EQ(script->GetRebuildCount(), 1);
    EXPECT_EQ(script->GetScriptClass(), TestClass("Game", "Player"));
    script->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(script->GetRebuildCount(), 2);
    DeleteObjectLocked(script);
}

TEST(MonoScript, ClassOfTheToolsAssemblyStoresItsNameAndKey)
{
    MonoClass* player = ClassOfDataAssembly("Tools.dll", "Game", "Player");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player, TestClass("Game", "Player"));
    EXPECT_EQ(BuildScriptingClassKey(player), "Tools:Game:Player");
    MonoScript* made = CreateMonoScriptForClass(player);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetAssemblyName(), "Tools.dll");
    EXPECT_EQ(made->GetScriptFullClassName(), "Game.Player");
    // Resolved again by the stored names: the loaded Tools assembly, not the test assembly's class.
    EXPECT_EQ(made->GetScriptClass(), player);
    EXPECT_EQ(made->GetScriptCache()->classNameHash, ScriptClassKeyHash("Tools:Game:Player"));
    EXPECT_EQ(FindScriptByFullName("Player", "Game", "Tools.dll"), made);
    EXPECT_EQ(FindScriptByClass(player), made);
    DeleteObjectLocked(made);
}

// The landed threaded loading: the asset is read on a loading thread attached to the runtime,
// resolves its class there, and the main thread's integration does not resolve it again.
TEST(MonoScript, ReadOnAnAttachedLoadingThreadResolvesItsClassThereOnce)
{
    const std::string file = "threaded-script.assets";
    const std::string path = GetScriptingTestDataFolder() + "/" + file;
    {
        MonoScript* stored = NewScript();
        stored->Init("", "Player", "Game", "VorelScriptingTests.dll", false);
        SerializedFileWriter writer;
        writer.AddObject(1, *stored);
        ASSERT_TRUE(writer.WriteToFile(path));
        DeleteObjectLocked(stored);
    }
    std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
    const int id = persistent->InstanceIDFromPathAndLocalID(file, 1);
    bool failed = true;
    bool wasAttached = false;
    std::thread loader([&] {
        AttachThreadToRuntimeSlot(mono_get_root_domain());
        wasAttached = IsThreadAttachedToScriptingRuntime();
        failed = persistent->LoadFileCompletelyThreaded(file, nullptr, nullptr, -1, false, nullptr);
        ScriptingThreadDetachIfAttached();
    });
    loader.join();
    EXPECT_TRUE(wasAttached);
    ASSERT_FALSE(failed);
    MonoScript* loaded = dynamic_cast<MonoScript*>(persistent->FindThreadedObject(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);  // not integrated yet
    EXPECT_EQ(loaded->GetRebuildCount(), 1);
    EXPECT_EQ(loaded->GetScriptClass(), TestClass("Game", "Player"));
    persistent->IntegrateAllThreadedObjects();
    EXPECT_EQ(InstanceIDToObjectNoLock(id), loaded);
    EXPECT_EQ(loaded->GetRebuildCount(), 1);
    EXPECT_EQ(loaded->GetScriptClass(), TestClass("Game", "Player"));
    DeleteObjectLocked(loaded);
    persistent.reset();
    DeleteFileOrDirectory(path);
}

TEST(MonoScript, MissingClassTakesTheSharedClassNotFoundCache)
{
    MonoScript* a = NewScript();
    a->Init("", "NoSuchClass", "", "VorelScriptingTests.dll", false);
    a->Rebuild();
    MonoScript* b = NewScript();
    b->Init("", "OtherMissing", "", "VorelScriptingTests.dll", false);
    b->Rebuild();
    EXPECT_EQ(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_EQ(a->GetScriptCacheStatus(), kScriptStatusMissing);
    EXPECT_EQ(a->GetScriptClass(), nullptr);
    EXPECT_TRUE(a->GetScriptCache()->methods.empty());
    EXPECT_EQ(a->GetScriptCache()->classNameHash, ScriptClassKeyHash("ClassNotFound"));
    DeleteObjectLocked(a);
    DeleteObjectLocked(b);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(ScriptClassKeyHash("ClassNotFound"), nullptr), nullptr);
}

// ---- method caches ----

struct StatusCase
{
    const char* ns;
    const char* name;
    int status;
};

class ScriptStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(ScriptStatusTest, ValidationStatus)
{
    const StatusCase& c = GetParam();
    MonoClass* klass = TestClass(c.ns, c.name);
    ASSERT_NE(klass, nullptr);
    MonoScriptCache* cache = HeldCache(klass);
    EXPECT_EQ(cache->scriptType, c.status);
    EXPECT_EQ(cache->methods.empty(), !IsValidScriptStatus(c.status));
    cache->Release();
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptStatusTest,
    ::testing::Values(StatusCase{"VorelTests.Caches", "AbstractScript", -4}, StatusCase{"VorelTests.Caches", "IScript", -4},
                      StatusCase{"VorelTests.Caches", "GenericScript`1", -6}, StatusCase{"VorelTests.Caches", "Neither", -2},
                      StatusCase{"VorelTests.Caches", "PlainStart", 0}, StatusCase{"VorelTests.Caches", "Asset", 1}));

TEST(MonoScriptCache, GenericInstanceIsGeneric)
{
    MonoClass* user = CacheClass("GenericUser");
    ASSERT_NE(user, nullptr);
    MonoClassField* field = mono_class_get_field_from_name(user, "Instance");
    MonoClass* instance = mono_class_from_mono_type(mono_field_get_type(field));
    MonoScriptCache* cache = HeldCache(instance);
    EXPECT_EQ(cache->scriptType, kScriptStatusGeneric);
    cache->Release();
}

TEST(MonoScriptCache, StatusMessages)
{
    EXPECT_EQ(GetScriptStatusMessage(-4, "A"), "The class named 'A' is abstract. The script class can't be abstract!");
    EXPECT_EQ(GetScriptStatusMessage(-6, ""), "The class named 'Unknown' is generic. Generic MonoBehaviours are not supported!");
    EXPECT_EQ(GetScriptStatusMessage(-7, "A"), "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(GetScriptStatusMessage(0, "A"), "");
    EXPECT_EQ(GetScriptStatusMessage(-9, "A"), "");
    EXPECT_TRUE(IsValidScriptStatus(2));
    EXPECT_FALSE(IsValidScriptStatus(-1));
    EXPECT_FALSE(IsValidScriptStatus(3));
}

struct SlotCase
{
    const char* name;
    int slot;
    bool set;
    const char* logged;  // a script error text that must be logged once, or ""
};

int CollisionEnterSlot() { return kScriptSlotCount + GetMessageHandlerRegistry().GetMessageIndex("OnCollisionEnter"); }

class ScriptSlotTest : public ::testing::TestWithParam<SlotCase>
{
};

TEST_P(ScriptSlotTest, SlotAndScriptError)
{
    const SlotCase& c = GetParam();
    MonoClass* klass = CacheClass(c.name);
    ASSERT_NE(klass, nullptr);
    MonoScript* requester = NewScript();
    LogRecorder log(LogRecorder::kPreprocess, LogRecorder::kPassOn);
    MonoScriptCache* cache = HeldCache(klass, requester);
    const int slot = c.slot < 0 ? CollisionEnterSlot() : c.slot;
    EXPECT_EQ(cache->GetMethod(slot) != nullptr, c.set);
    if (*c.logged)
    {
        ASSERT_EQ(log.Count(c.logged), 1);
        for (const LogRecorder::Entry& e : log.Entries())
            if (e.message.find(c.logged) != std::string::npos)
            {
                EXPECT_EQ(e.mode, 0x804u);
                EXPECT_EQ(e.instanceID, requester->GetInstanceID());
            }
    }
    cache->Release();
    DeleteObjectLocked(requester);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptSlotTest,
    ::testing::Values(SlotCase{"CoroutineStart", kSlotStart, false, ""}, SlotCase{"CoroutineStart", kSlotCoroutineStart, true, ""},
                      SlotCase{"PlainStart", kSlotStart, true, ""}, SlotCase{"PlainStart", kSlotCoroutineStart, true, ""},
                      SlotCase{"CoroutineUpdate", kSlotUpdate, false, "Script error (CoroutineUpdate): Update() can not be a coroutine."},
                      SlotCase{"UpdateWithParameter", kSlotUpdate, false, "Script error (UpdateWithParameter): Update() can not take parameters."},
                      SlotCase{"CollisionWithObject", -1, true, ""},
                      SlotCase{"CollisionWithInt", -1, false, "This message parameter has to be of type: Collision\n"}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name) + std::to_string(info.index); });

TEST(MonoScriptCache, MessageSlotOfCollisionEnter)
{
    LogRecorder log(LogRecorder::kPreprocess, LogRecorder::kPassOn);
    MonoScriptCache* accepted = HeldCache(CacheClass("CollisionWithObject"));
    MonoScriptCache* rejected = HeldCache(CacheClass("CollisionWithInt"));
    EXPECT_NE(accepted->GetMethod(CollisionEnterSlot()), nullptr);
    EXPECT_EQ(rejected->GetMethod(CollisionEnterSlot()), nullptr);
    EXPECT_EQ(log.Count("Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe message will be ignored."), 1);
    EXPECT_EQ(accepted->methods.size(), size_t(kScriptSlotCount + GetMessageHandlerRegistry().GetMessageCount()));
    accepted->Release();
    rejected->Release();
}

TEST(MonoScriptCache, MostDerivedUpdateWins)
{
    MonoScriptCache* redeclared = HeldCache(CacheClass("DerivedRedeclaring"));
    MonoScriptCache* inherited = HeldCache(CacheClass("DerivedWithoutUpdate"));
    MonoScriptCache* base = HeldCache(CacheClass("BaseWithUpdate"));
    ASSERT_NE(redeclared->GetMethod(kSlotUpdate), nullptr);
    EXPECT_EQ(mono_method_get_class(redeclared->GetMethod(kSlotUpdate)->method), CacheClass("DerivedRedeclaring"));
    ASSERT_NE(inherited->GetMethod(kSlotUpdate), nullptr);
    EXPECT_EQ(inherited->GetMethod(kSlotUpdate), base->GetMethod(kSlotUpdate));
    redeclared->Release();
    inherited->Release();
    base->Release();
}

TEST(MonoScriptCache, SharedByTwoScriptsAndGoneWithBoth)
{
    MonoClass* klass = CacheClass("PlainStart");
    MonoScript* a = CreateMonoScriptForClass(klass);
    MonoScript* b = CreateMonoScriptForClass(klass);
    ASSERT_EQ(a->GetScriptCache(), b->GetScriptCache());
    MonoScriptCache* cache = a->GetScriptCache();
    EXPECT_EQ(cache->refCount.load(), 3);  // two assets and the table
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(cache->classNameHash, klass), cache);
    const uint32_t hash = cache->classNameHash;
    DeleteObjectLocked(a);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(hash, klass), cache);
    DeleteObjectLocked(b);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(hash, klass), nullptr);
}

TEST(MonoScriptCache, CollidingKeysKeepACacheEach)
{
    // Two classes sharing a key hash: the table compares the class on a hit.
    MonoClass* first = CacheClass("PlainStart");
    MonoClass* second = CacheClass("CoroutineStart");
    MonoScriptCache* a = new MonoScriptCache(first, 0x1234u);
    MonoScriptCache* b = new MonoScriptCache(second, 0x1234u);
    a->Retain();
    b->Retain();
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(0x1234u, first), a);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(0x1234u, second), b);
    a->Release();
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(0x1234u, first), nullptr);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(0x1234u, second), b);
    b->Release();
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(0x1234u, second), nullptr);
}

// Two generated classes (a build step searched names until their class keys collided).
TEST(MonoScriptCache, GeneratedClassesWithCollidingKeysGetACacheEach)
{
    MonoClass* pair = ClassOfDataAssembly("VorelScriptingCollisions.dll", "VorelTests.Collisions", "CollidingPair");
    ASSERT_NE(pair, nullptr);
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), pair);
    mono_runtime_class_init(vtable);
    std::string names[2];
    const char* fields[2] = {"First", "Second"};
    for (int i = 0; i < 2; ++i)
    {
        MonoString* name = nullptr;
        mono_field_static_get_value(vtable, mono_class_get_field_from_name(pair, fields[i]), &name);
        names[i] = MonoStringToUTF8String(name);
    }
    MonoImage* image = mono_class_get_image(pair);
    MonoClass* first = mono_class_from_name(image, "VorelTests.Collisions", names[0].c_str());
    MonoClass* second = mono_class_from_name(image, "VorelTests.Collisions", names[1].c_str());
    ASSERT_TRUE(first && second && first != second);
    const uint32_t hash = ScriptClassKeyHash(BuildScriptingClassKey(first));
    ASSERT_EQ(ScriptClassKeyHash(BuildScriptingClassKey(second)), hash);

    MonoScript* a = CreateMonoScriptForClass(first);
    MonoScript* b = CreateMonoScriptForClass(second);
    ASSERT_NE(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_EQ(a->GetScriptClass(), first);
    EXPECT_EQ(b->GetScriptClass(), second);
    // Each class calls its own methods: Update only on the first, Start only on the second.
    EXPECT_NE(a->GetScriptCache()->GetMethod(kSlotUpdate), nullptr);
    EXPECT_EQ(a->GetScriptCache()->GetMethod(kSlotStart), nullptr);
    EXPECT_EQ(b->GetScriptCache()->GetMethod(kSlotUpdate), nullptr);
    EXPECT_NE(b->GetScriptCache()->GetMethod(kSlotStart), nullptr);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(hash, first), a->GetScriptCache());
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(hash, second), b->GetScriptCache());
    DeleteObjectLocked(a);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(hash, first), nullptr);
    EXPECT_NE(GetMonoManagerPtr()->FindScriptCache(hash, second), nullptr);
    DeleteObjectLocked(b);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptCache(hash, second), nullptr);
}

TEST(MonoScriptCache, MurmurHash2KnownValues)
{
    // Values of an independent implementation of the 32-bit MurmurHash2 (tail and final mix included).
    EXPECT_EQ(MurmurHash2("", 0, 0), 0u);
    EXPECT_EQ(MurmurHash2("a", 1, 0x9747b28c), 0xa2d0b27cu);
    EXPECT_EQ(MurmurHash2("abcd", 4, 0x9747b28c), 0xb11ab5f4u);
    EXPECT_EQ(ScriptClassKeyHash("ClassNotFound"), 0xffe9ef98u);
}

// ---- dispatch ----

namespace ScriptAssetTestsDetail
{
MonoClass* ReceiverClass() { return TestClass("VorelTests.Dispatch", "Receiver"); }

std::string CalledName()
{
    MonoClassField* field = mono_class_get_field_from_name(ReceiverClass(), "Called");
    MonoString* value = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ReceiverClass()), field, &value);
    char* text = value ? mono_string_to_utf8(value) : nullptr;
    std::string result = text ? text : "";
    mono_free(text);
    return result;
}

template<class T>
T StaticValue(const char* name)
{
    T value{};
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ReceiverClass()),
                                mono_class_get_field_from_name(ReceiverClass(), name), &value);
    return value;
}

void ResetCalled()
{
    MonoString* empty = mono_string_new(mono_domain_get(), "");
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), ReceiverClass()),
                                mono_class_get_field_from_name(ReceiverClass(), "Called"), empty);
}

struct ReceiverFixture
{
    MonoBehaviour* behaviour;
    ReceiverFixture()
    {
        behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->Reset();
        behaviour->CreateScriptInstance(ReceiverClass(), nullptr);
        ResetCalled();
    }
    ~ReceiverFixture() { DeleteObjectLocked(behaviour); }
};

MonoObject* BoxInt(int32_t v) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &v); }
MonoObject* BoxDouble(double v) { return mono_value_box(mono_domain_get(), mono_get_double_class(), &v); }
MonoObject* BoxFloat(float v) { return mono_value_box(mono_domain_get(), mono_get_single_class(), &v); }
}

TEST(MonoBehaviourDispatch, InvokeMethodWithArgumentConversions)
{
    ReceiverFixture fixture;
    MonoBehaviour& b = *fixture.behaviour;
    ASSERT_NE(b.GetInstance(), nullptr);
    ScriptingObjectPtr exception = nullptr;

    b.InvokeMethodWithArgument(b.FindMethodByName("TakesFloat"), BoxInt(3), &exception);
    EXPECT_EQ(CalledName(), "TakesFloat");
    EXPECT_EQ(StaticValue<float>("FloatValue"), 3.0f);

    b.InvokeMethodWithArgument(b.FindMethodByName("TakesInt"), BoxDouble(2.9), &exception);
    EXPECT_EQ(StaticValue<int32_t>("IntValue"), 2);

    b.InvokeMethodWithArgument(b.FindMethodByName("TakesDouble"), BoxFloat(1.5f), &exception);
    EXPECT_EQ(StaticValue<double>("DoubleValue"), 1.5);

    // No native rule for int to long: the reflection call converts it.
    b.InvokeMethodWithArgument(b.FindMethodByName("TakesLong"), BoxInt(3), &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(CalledName(), "TakesLong");
    EXPECT_EQ(StaticValue<int64_t>("LongValue"), 3);
}

TEST(MonoBehaviourDispatch, ValueTypesClassesAndWrongCounts)
{
    ReceiverFixture fixture;
    MonoBehaviour& b = *fixture.behaviour;
    MonoClass* value = TestClass("VorelTests.Dispatch", "DispatchValue");
    MonoClass* other = TestClass("VorelTests.Dispatch", "OtherValue");
    int32_t x = 1;
    ScriptingObjectPtr exception = nullptr;
    b.InvokeMethodWithArgument(b.FindMethodByName("TakesVector"), mono_value_box(mono_domain_get(), value, &x), &exception);
    EXPECT_EQ(CalledName(), "TakesVector");

    ResetCalled();
    // Another value type goes to the reflection call, which refuses it.
    b.InvokeMethodWithArgument(b.FindMethodByName("TakesVector"), mono_value_box(mono_domain_get(), other, &x), &exception);
    EXPECT_EQ(CalledName(), "");
    EXPECT_NE(exception, nullptr);

    // A class parameter takes a subclass: the behaviour's own instance is a Component.
    exception = nullptr;
    b.InvokeMethodWithArgument(b.FindMethodByName("TakesComponent"), b.GetInstance(), &exception);
    EXPECT_EQ(CalledName(), "TakesComponent");

    ResetCalled();
    LogRecorder log(LogRecorder::kPreprocess, LogRecorder::kPassOn);
    b.InvokeMethodWithArgument(b.FindMethodByName("TakesTwo"), BoxInt(1), &exception);
    b.InvokeMethodWithArgument(b.FindMethodByName("TakesInt"), nullptr, &exception);
    EXPECT_EQ(CalledName(), "");
    EXPECT_EQ(log.Count("Failed to call function TakesTwo of class Receiver\nCalling function TakesTwo with 1 parameter but the function requires 2."), 1);
    EXPECT_EQ(log.Count("Failed to call function TakesInt of class Receiver\nCalling function TakesInt with no parameters but the function requires 1."), 1);
}

TEST(MonoBehaviourDispatch, ScriptMessageWithObjectArgument)
{
    ReceiverFixture fixture;
    MonoBehaviour& b = *fixture.behaviour;
    const int index = GetMessageHandlerRegistry().GetMessageIndex("OnCollisionEnter");
    MessageData data;
    EXPECT_TRUE(MonoBehaviour::CanHandleScriptMessage(&b, index, data));
    data.type = kMessageParamControllerHit;  // a managed object argument
    data.scriptParameter = reinterpret_cast<intptr_t>(b.GetInstance());
    MonoBehaviour::HandleScriptMessage(&b, index, data);
    EXPECT_EQ(CalledName(), "OnCollisionEnter");
    const int trigger = GetMessageHandlerRegistry().GetMessageIndex("OnTriggerEnter");
    EXPECT_FALSE(MonoBehaviour::CanHandleScriptMessage(&b, trigger, data));
}

TEST(MonoBehaviourDispatch, ClassIDOfScriptClasses)
{
    EXPECT_EQ(ClassIDForScriptingClass(ReceiverClass()), ClassID::MonoBehaviour);
    EXPECT_EQ(ClassIDForScriptingClass(CacheClass("Asset")), ClassID::MonoBehaviour);
    EXPECT_EQ(ClassIDForScriptingClass(CacheClass("Neither")), -1);
}

TEST(MonoBehaviourDispatch, MessageMaskAndSecondDestruction)
{
    ReceiverFixture fixture;
    MonoBehaviour& b = *fixture.behaviour;
    EXPECT_EQ(b.GetMessageMask(), 2u);  // OnCollisionEnter only
    LogRecorder log(LogRecorder::kPreprocess, LogRecorder::kPassOn);
    b.WillDestroyComponent();
    b.WillDestroyComponent();
    EXPECT_EQ(log.Count("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"), 1);
}

TEST(MonoBehaviourDispatch, EnabledAnimationBinding)
{
    bool madeHere = !GetMonoBehaviourPropertyBinding();
    if (madeHere)
        RegisterMonoBehaviourPropertyBinding();
    IAnimationBinding* binding = GetAnimationBindingRegistry().FindBinding(ClassID::MonoBehaviour, kMonoBehaviourBindingType);
    ASSERT_NE(binding, nullptr);
    GenericBinding generic;
    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false, generic));
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true, generic));
    EXPECT_FALSE(binding->GenerateBinding("m_Script", false, generic));
    ReceiverFixture fixture;
    AnimatorBoundCurve bound;
    EXPECT_EQ(binding->BindValue(*fixture.behaviour, generic, bound), 100001);
    binding->SetFloatValue(bound, 0.0005f);
    EXPECT_FALSE(fixture.behaviour->GetEnabled());
    EXPECT_EQ(binding->GetFloatValue(bound), 0.0f);
    binding->SetFloatValue(bound, 0.002f);
    EXPECT_TRUE(fixture.behaviour->GetEnabled());
    EXPECT_EQ(binding->GetFloatValue(bound), 1.0f);
    if (madeHere)
        UnregisterMonoBehaviourPropertyBinding();
}
