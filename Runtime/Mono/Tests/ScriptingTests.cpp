// The scripting runtime inside one process: the runtime starts once (main below) on the test
// Data folder, then every case runs against the loaded assemblies.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <memory>
#include <unistd.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/attrdefs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
MonoManager* s_Manager = nullptr;

MonoString* Utf16String(const std::vector<uint16_t>& units)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(units.data()), int(units.size()));
}
}

TEST(ScriptingRuntime, StartsWithTheVorelRootDomainAndLoadsTheAssemblies)
{
    ASSERT_NE(s_Manager, nullptr);
    EXPECT_STREQ(mono_domain_get_friendly_name(mono_get_root_domain()), "Vorel Root Domain");
    EXPECT_EQ(s_Manager->GetLastLoadResult(), 0);
    EXPECT_NE(s_Manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(s_Manager->GetAssemblyImage(1), nullptr);
    EXPECT_NE(s_Manager->GetAssemblyImage(2), nullptr);
}

TEST(ScriptingRuntime, FindClassPrefersTheCoreLibraryAndGetScriptClassFindsLoadedAssemblies)
{
    EXPECT_EQ(s_Manager->FindClassInAssemblies("System", "String"), mono_get_string_class());
    EXPECT_EQ(s_Manager->GetScriptClass("mscorlib.dll", "System", "Int32"), mono_get_int32_class());
    EXPECT_EQ(s_Manager->GetScriptClass("Missing.dll", "System", "Int32"), nullptr);
    EXPECT_EQ(s_Manager->GetAssemblyIndex("VorelScriptingTests.dll"), 2);
    EXPECT_EQ(s_Manager->GetAssemblyIndex("VorelScripting"), -1);
}

struct PlatformCase
{
    const char* image;
    bool platform;
};

class PlatformAssemblyTest : public ::testing::TestWithParam<PlatformCase>
{
};

TEST_P(PlatformAssemblyTest, FolderIsLookedUpInTheRuntimePaths)
{
    std::string image = GetParam().image;
    std::string managed = GetScriptingTestDataFolder() + "/Managed";
    size_t at = image.find("$M");
    if (at != std::string::npos)
        image.replace(at, 2, managed);
    EXPECT_EQ(IsPlatformAssembly(image.c_str()), GetParam().platform);
}

INSTANTIATE_TEST_SUITE_P(Table, PlatformAssemblyTest,
                         ::testing::Values(PlatformCase{"$M/VorelEngine.dll", true}, PlatformCase{"/tmp/Other.dll", false},
                                           PlatformCase{"$M/Sub/Other.dll", false}, PlatformCase{"Loose.dll", false}));

TEST(ScriptingRuntime, BackslashesCountAsSlashes)
{
    std::string image = GetScriptingTestDataFolder() + "/Managed\\VorelEngine.dll";
    EXPECT_TRUE(IsPlatformAssembly(image.c_str()));
}

TEST(ScriptingWrapper, HandleFieldOffsetsComeFromTheRuntime)
{
    MonoClass* object = GetEngineScriptingClass("Object", false);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetManagedWrapperInstanceIDOffset(), mono_field_get_offset(mono_class_get_field_from_name(object, "m_InstanceID")));
    EXPECT_EQ(GetManagedWrapperCachedPtrOffset(), mono_field_get_offset(mono_class_get_field_from_name(object, "m_CachedPtr")));
    EXPECT_EQ(GetManagedWrapperInstanceIDOffset(), 16u);
    EXPECT_EQ(GetManagedWrapperCachedPtrOffset(), 24u);
}

TEST(ScriptingWrapper, OneWrapperPerObjectOfTheNearestManagedBase)
{
    Object* transform = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* first = ObjectToManagedWrapper(transform);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ObjectToManagedWrapper(transform), first);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(first)), "Transform");
    EXPECT_EQ(GetScriptingObjectInstanceID(first), transform->GetInstanceID());
    EXPECT_EQ(GetScriptingObjectCachedPtr(first), transform);
    // The object pins its wrapper through the installed hooks.
    ASSERT_NE(transform->GetScriptingHandle(), 0u);
    EXPECT_EQ(mono_gchandle_get_target(transform->GetScriptingHandle()), first);
    EXPECT_EQ(ScriptingObjectToObject(first), transform);
    EXPECT_EQ(ManagedObjectWrapper<Object>::GetReference(first), transform);
    DeleteObjectLocked(transform);
    // A class without a managed class of its own is wrapped by its nearest managed base's.
    Object* tags = Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* tagsWrapper = ObjectToManagedWrapper(tags);
    ASSERT_NE(tagsWrapper, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(tagsWrapper)), "Object");
    DeleteObjectLocked(tags);
}

TEST(ScriptingWrapper, TwoAttachedThreadsGetOneWrapper)
{
    Object* transform = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* results[2] = {};
    std::atomic<int> ready{0};
    auto ask = [&](int i) {
        ASSERT_NE(AttachThreadToRuntimeSlot(mono_get_root_domain()), nullptr);
        ++ready;
        while (ready < 2)
        {
        }
        results[i] = ObjectToManagedWrapper(transform);
        ScriptingThreadDetachIfAttached();
    };
    std::thread a(ask, 0), b(ask, 1);
    a.join();
    b.join();
    EXPECT_NE(results[0], nullptr);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(transform->GetCachedScriptingObject(), results[0]);
    DeleteObjectLocked(transform);
}

// A second manager (one read from a file, a test's) neither takes nor drops the loaded manager's
// wrapper classes, while it lives or once it is deleted.
TEST(ScriptingWrapper, ASecondManagerLeavesTheLoadedManagersWrappers)
{
    MonoManager* loaded = GetMonoManagerPtr();
    ASSERT_NE(loaded, nullptr);
    Object* second = Object::Produce(ClassID::MonoManager, 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerPtrInContext(5, loaded);
    Object* during = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* duringWrapper = ObjectToManagedWrapper(during);
    DeleteObjectLocked(second);
    SetManagerPtrInContext(5, loaded);
    Object* after = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* afterWrapper = ObjectToManagedWrapper(after);
    ASSERT_NE(duringWrapper, nullptr);
    ASSERT_NE(afterWrapper, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(afterWrapper)), "Transform");
    EXPECT_EQ(GetScriptingObjectCachedPtr(afterWrapper), after);
    DeleteObjectLocked(during);
    DeleteObjectLocked(after);
}

TEST(ScriptingWrapper, EqualityOfLiveAndDestroyedHandles)
{
    Object* a = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* wa = ObjectToManagedWrapper(a);
    MonoObject* wb = ObjectToManagedWrapper(b);
    uint32_t ha = mono_gchandle_new(wa, 0), hb = mono_gchandle_new(wb, 0);
    EXPECT_FALSE(CompareBaseObjects(wa, wb));
    EXPECT_FALSE(CompareBaseObjects(wa, nullptr));
    // A second handle with the same instance ID (a replaced, unlinked wrapper) equals the first.
    MonoObject* copy = NewScriptingObject(mono_object_get_class(wa));
    SetScriptingObjectInstanceID(copy, a->GetInstanceID());
    SetScriptingObjectCachedPtr(copy, a);
    EXPECT_TRUE(CompareBaseObjects(wa, copy));
    DeleteObjectLocked(a);
    DeleteObjectLocked(b);
    wa = mono_gchandle_get_target(ha);
    wb = mono_gchandle_get_target(hb);
    EXPECT_EQ(GetScriptingObjectCachedPtr(wa), nullptr);
    EXPECT_TRUE(CompareBaseObjects(wa, nullptr));
    EXPECT_TRUE(CompareBaseObjects(wa, wb));
    EXPECT_TRUE(CompareBaseObjects(nullptr, nullptr));
    EXPECT_EQ(ScriptingObjectToObject(wa), nullptr);
    EXPECT_THROW(ScriptingObjectToObjectOrThrow(wa), ScriptingRaise);
    mono_gchandle_free(ha);
    mono_gchandle_free(hb);
}

TEST(ScriptingWrapper, UnlinkedHandleOfAnObjectInAFileCountsAsAliveAndLoadsIt)
{
    // A name of this process: parallel runs of the suite share the data folder.
    const std::string name = "wrapper-test-" + std::to_string(getpid()) + ".assets";
    std::string path = GetScriptingTestDataFolder() + "/" + name;
    ASSERT_TRUE(WriteOneTransformFile(path));
    std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
    int id = persistent->InstanceIDFromPathAndLocalID(name, 1);
    ASSERT_EQ(InstanceIDToObjectNoLock(id), nullptr);
    MonoObject* handle = NewScriptingObject(GetEngineScriptingClass("Component", false));
    SetScriptingObjectInstanceID(handle, id);
    EXPECT_TRUE(IsScriptingObjectAlive(handle));
    Object* loaded = InstanceIDToObjectNoLock(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCachedClassID(), ClassID::Transform);
    EXPECT_FALSE(CompareBaseObjects(handle, nullptr));
    DeleteObjectLocked(loaded);
    persistent.reset();
    DeleteFileOrDirectory(path);
}

TEST(ScriptingWrapper, TrackedRecordsRelinkAfterTheirObjectWasCollected)
{
    MonoClass* klass = s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests", "TrackedRecord");
    ASSERT_NE(klass, nullptr);
    struct Record
    {
        ScriptingGCHandle handle = 0;
        int payload = 5;
    } record;
    EXPECT_EQ(GetOrCreateTrackedScriptingObject(nullptr, klass), nullptr);
    MonoObject* first = GetOrCreateTrackedScriptingObject(&record, klass);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetOrCreateTrackedScriptingObject(&record, klass), first);
    MonoClassField* field = mono_class_get_field_from_name(klass, "record");
    void* stored = nullptr;
    mono_field_get_value(first, field, &stored);
    EXPECT_EQ(stored, &record);
    // A handle whose target is gone (here: a freed weak handle stands for a collected object).
    mono_gchandle_free(record.handle);
    // Made on a thread that is gone before the collection, so that no stack still points at it.
    std::thread maker([&] {
        AttachThreadToRuntimeSlot(mono_get_root_domain());
        record.handle = mono_gchandle_new_weakref(NewScriptingObject(klass), 0);
        ScriptingThreadDetachIfAttached();
    });
    maker.join();
    for (int i = 0; i < 3; ++i)
        mono_gc_collect(mono_gc_max_generation());
    // The collector scans the stack conservatively; it must at least have freed this object.
    ASSERT_EQ(mono_gchandle_get_target(record.handle), nullptr);
    MonoObject* second = GetOrCreateTrackedScriptingObject(&record, klass);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mono_gchandle_get_target(record.handle), second);
    mono_gchandle_free(record.handle);
}

struct StringCase
{
    std::vector<uint16_t> units;
    size_t converted;
    size_t icall;
};

std::vector<uint16_t> Ascii(size_t length, size_t nulAt)
{
    std::vector<uint16_t> units(length, 'a');
    if (nulAt < length)
        units[nulAt] = 0;
    return units;
}

class StringConversionTest : public ::testing::TestWithParam<StringCase>
{
};

TEST_P(StringConversionTest, ByteCounts)
{
    MonoString* string = Utf16String(GetParam().units);
    EXPECT_EQ(MonoStringToUTF8String(string).size(), GetParam().converted);
    EXPECT_EQ(ICallStringToStdString(&string).size(), GetParam().icall);
    // The argument form holds the same text, NUL-terminated at its size, inline or converted.
    const ICallString argument(string);
    EXPECT_EQ(argument.size(), GetParam().icall);
    EXPECT_EQ(strlen(argument.c_str()), GetParam().icall);
    EXPECT_EQ(argument.str(), std::string(GetParam().icall, 'a'));
    // The in-place readers use the runtime's string layout (read at start-up) and see what the
    // runtime's own accessors see.
    ASSERT_NE(g_ScriptingStringLayout.lengthOffset, 0u);
    ASSERT_NE(g_ScriptingStringLayout.unitsOffset, 0u);
    EXPECT_EQ(ScriptingStringLength(string), mono_string_length(string));
    EXPECT_EQ(static_cast<const void*>(ScriptingStringUnits(string)), static_cast<const void*>(mono_string_chars(string)));
}

INSTANTIATE_TEST_SUITE_P(Table, StringConversionTest,
                         ::testing::Values(StringCase{{}, 0, 0}, StringCase{Ascii(10, 5), 10, 5}, StringCase{Ascii(40, 35), 40, 35},
                                           StringCase{Ascii(32, 31), 32, 31}, StringCase{Ascii(32, 32), 32, 32},
                                           StringCase{Ascii(256, 100), 256, 100}, StringCase{Ascii(257, 100), 100, 100},
                                           StringCase{Ascii(300, 999), 300, 300}));

TEST(ScriptingConversions, NonAsciiMatchesAnIndependentEncoder)
{
    // The bytes Python's "\u00e9\u20ac\U0001F600".encode() gives.
    MonoString* string = Utf16String({0x00E9, 0x20AC, 0xD83D, 0xDE00});
    EXPECT_EQ(MonoStringToUTF8String(string), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_STREQ(ICallString(string).c_str(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(MonoStringToUTF8String(nullptr), "");
    EXPECT_STREQ(ICallString(nullptr).c_str(), "");
}

TEST(ScriptingConversions, UnpairedSurrogateGivesEmptyAndLogsOnce)
{
    LogRecorder log(LogRecorder::kScriptLog);
    MonoString* string = Utf16String({'a', 0xD83D, 'b'});
    EXPECT_EQ(MonoStringToUTF8String(string), "");
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_THROW(ICallStringToStdString(&string), ScriptingRaise);
    EXPECT_THROW(ICallString{string}, ScriptingRaise);
    // The text ends at a NUL whichever way it is converted: what follows is not read.
    MonoString* afterNul = Utf16String({'a', 0, 0xD83D, 'b'});
    EXPECT_STREQ(ICallString(afterNul).c_str(), "a");
    EXPECT_EQ(ICallStringToStdString(&afterNul), "a");
}

TEST(ScriptingConversions, EngineToManagedStringsAreNeverNull)
{
    MonoString* refused = NewScriptingStringOrEmpty("\xC3\x28");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(mono_string_length(refused), 0);
    MonoString* none = UTF16ToScriptingString(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(mono_string_length(none), 0);
    EXPECT_EQ(mono_string_length(RangeToScriptingString("abcdef", 3)), 3);
}

TEST(ScriptingConversions, ArraysAndWriteBarriers)
{
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0u);
    EXPECT_EQ(GetScriptingArrayLength(NewScriptingArray2D(2, 3, mono_get_int32_class())), 6u);
    MonoArray* array = NewScriptingArray(mono_get_object_class(), 10000);
    uint32_t pin = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 0);
    EXPECT_EQ(GetScriptingArrayElementAddress(array, 0, 8) - reinterpret_cast<char*>(array), 32);
    mono_gc_collect(mono_gc_max_generation());  // the array is old now
    for (int i = 0; i < 10000; ++i)
    {
        int32_t value = i;
        SetScriptingArrayElement(array, size_t(i), mono_value_box(mono_domain_get(), mono_get_int32_class(), &value));
    }
    for (int i = 0; i < 4; ++i)
        mono_gc_collect(0);
    array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(pin));
    int intact = 0;
    for (int i = 0; i < 10000; ++i)
        intact += *static_cast<int32_t*>(mono_object_unbox(GetScriptingArrayObjectElement(array, size_t(i)))) == i;
    EXPECT_EQ(intact, 10000);
    mono_gchandle_free(pin);
}

TEST(ScriptingConversions, BoxedBooleansAndListFields)
{
    MonoBoolean yes = 1, no = 0;
    int32_t one = 1;
    EXPECT_TRUE(IsBoxedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(IsBoxedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &no)));
    EXPECT_FALSE(IsBoxedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)));
    EXPECT_FALSE(IsBoxedBooleanTrue(nullptr));
    MonoClass* list = s_Manager->GetScriptClass("mscorlib.dll", "System.Collections.Generic", "List`1");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsGenericListClass(list));
    ScriptingFieldPtr items = GetGenericListItemsField(list);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(mono_field_get_name(items), "_items");
}

TEST(ScriptingConversions, ConstructorWithParametersOnlyRunsNothing)
{
    MonoClass* klass = s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests", "OnlyParameterConstructor");
    ASSERT_NE(klass, nullptr);
    MonoObject* object = NewScriptingObject(klass);
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    InvokeParameterlessConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr);
    MonoClassField* runs = mono_class_get_field_from_name(klass, "runs");
    int32_t value = -1;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), runs, &value);
    EXPECT_EQ(value, 0);
}

TEST(ScriptingConversions, FieldObjectOfValueTypeStorageSitsAtOffsetMinusHeader)
{
    MonoClass* holder = s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests", "PayloadHolder");
    ASSERT_NE(holder, nullptr);
    MonoClassField* field = mono_class_get_field_from_name(holder, "payload");
    // A boxed holder: its raw value-type data starts after the object header.
    int32_t zero[8] = {};
    MonoObject* boxed = mono_value_box(mono_domain_get(), holder, zero);
    uint32_t pin = mono_gchandle_new(boxed, 1);
    void* data = mono_object_unbox(boxed);
    MonoObject* created = GetOrCreateFieldObject(field, data, true, 1);
    ASSERT_NE(created, nullptr);
    MonoObject** slot = reinterpret_cast<MonoObject**>(static_cast<char*>(data) + mono_field_get_offset(field) - sizeof(MonoObject));
    EXPECT_EQ(*slot, created);
    EXPECT_EQ(*static_cast<int32_t*>(static_cast<void*>(reinterpret_cast<char*>(created) + sizeof(MonoObject))), 42);
    EXPECT_EQ(GetOrCreateFieldObject(field, data, true, 1), created);
    EXPECT_EQ(GetOrCreateFieldObject(field, nullptr, true, 1), nullptr);
    mono_gchandle_free(pin);
}

namespace
{
class CountingProvider : public IScriptingTypeProvider
{
public:
    int asked = 0;
    ScriptingClassPtr FindClass(const char* assembly, const char* ns, const char* name) override
    {
        ++asked;
        return s_Manager->FindClassInAssemblies(ns, name);
    }
};
}

TEST(ScriptingRegistries, MissesAreCachedAndAssemblyNamesOnlyKey)
{
    CountingProvider provider;
    ScriptingTypeRegistry types(provider);
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", "Missing"), nullptr);
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", "Missing"), nullptr);
    EXPECT_EQ(provider.asked, 1);
    EXPECT_NE(types.GetType("Wrong.dll", "VorelEngine", "Component"), nullptr);
}

// Hits come from a per-thread cache: it answers only for its own registry and generation, never
// for names that merely share a slot or a prefix, and a Clear or a new registry asks the provider again.
TEST(ScriptingRegistries, HitsAnswerForTheirOwnRegistryNamesAndGeneration)
{
    CountingProvider provider;
    ScriptingTypeRegistry types(provider);
    MonoClass* component = types.GetType("VorelEngine.dll", "VorelEngine", "Component");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", "Component"), component);
    EXPECT_EQ(provider.asked, 1);
    // Same lengths and ends, other names; a copy of the name in another buffer still hits.
    EXPECT_NE(types.GetType("VorelEngine.dll", "VorelEngine", "Object"), component);
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", "Componen"), nullptr);
    EXPECT_EQ(types.GetType("VorelEngine.dll", "", "Component"), nullptr);
    char copy[] = "Component";
    const int asked = provider.asked;
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", copy), component);
    EXPECT_EQ(provider.asked, asked);
    copy[0] = 'X';
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", copy), nullptr);
    // A name too long for the cache goes to the registry every time and is still answered.
    const std::string longName(300, 'Q');
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", longName.c_str()), nullptr);
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", longName.c_str()), nullptr);

    types.Clear();
    const int beforeClear = provider.asked;
    EXPECT_EQ(types.GetType("VorelEngine.dll", "VorelEngine", "Component"), component);
    EXPECT_EQ(provider.asked, beforeClear + 1);

    CountingProvider other;
    ScriptingTypeRegistry second(other);
    EXPECT_EQ(second.GetType("VorelEngine.dll", "VorelEngine", "Component"), component);
    EXPECT_EQ(other.asked, 1);
}

TEST(ScriptingRegistries, MethodsOfBasesFlagsAndClear)
{
    CountingProvider provider;
    ScriptingTypeRegistry types(provider);
    ScriptingMethodFactory_Mono factory;
    ScriptingMethodRegistry methods(factory, types);
    MonoClass* component = types.GetType("VorelEngine.dll", "VorelEngine", "Component");
    MonoClass* object = types.GetType("VorelEngine.dll", "VorelEngine", "Object");
    ScriptingMethod* base = methods.GetMethod(object, "GetInstanceID", 0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(methods.GetMethod(component, "GetInstanceID", 0), base);
    EXPECT_EQ(methods.GetMethod(component, "Equals", kScriptingMethodThisClassOnly), nullptr);
    EXPECT_EQ(methods.GetMethod(object, "Equals", kScriptingMethodNoParameters), nullptr);
    methods.Clear();
    EXPECT_NE(methods.GetMethod(component, "GetInstanceID", 0), nullptr);
}

TEST(ScriptingRegistries, AMethodWhoseSignatureCannotBeReadIsReportedAndGetsNoRecord)
{
    const std::string path = GetScriptingTestDataFolder() + "/Managed/VorelScriptingBroken.dll";
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    ASSERT_NE(assembly, nullptr);
    MonoClass* klass = mono_class_from_name(mono_assembly_get_image(assembly), "VorelTests.Broken", "UsesMissing");
    ASSERT_NE(klass, nullptr);
    MonoMethod* takes = nullptr;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        if (std::strcmp(mono_method_get_name(method), "Takes") == 0)
            takes = method;
    ASSERT_NE(takes, nullptr);
    // A registry of its own: one that has seen the method keeps its missing record and stays quiet.
    ScriptingMethodFactory_Mono factory;
    ScriptingMethodRegistry methods(factory, s_Manager->GetTypeRegistry());
    {
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_EQ(methods.GetMethodRecord(takes), nullptr);
        EXPECT_EQ(log.Count("TypeLoadException: Could not load the signature of VorelTests.Broken.UsesMissing::Takes"), 1);
        EXPECT_EQ(log.Size(), 1u);
    }
    {
        // The search by name reports the unreadable one and finds nothing else of that name.
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_EQ(methods.GetMethod(klass, "Takes", 0), nullptr);
        EXPECT_EQ(log.Count("Could not load the signature of VorelTests.Broken.UsesMissing::Takes"), 1);
    }
    ScriptingMethod* fine = methods.GetMethod(klass, "Fine", 0);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->parameterCount, 0);
    std::vector<ScriptingMethod*> all;
    methods.GetMethods(klass, all, kScriptingMethodInstanceOnly | kScriptingMethodThisClassOnly);
    // The class's method list leaves the unreadable one out.
    std::vector<std::string> names;
    for (ScriptingMethod* method : all)
        names.push_back(method ? mono_method_get_name(method->method) : "(null)");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Fine"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Takes"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "(null)"), 0);
}

TEST(ScriptingInvocations, CheckMessages)
{
    MonoClass* object = GetEngineScriptingClass("Object", false);
    ScriptingMethodRegistry& methods = s_Manager->GetMethodRegistry();
    LogRecorder log(LogRecorder::kScriptLog);
    ScriptingInvocation none;
    EXPECT_FALSE(none.Check());
    EXPECT_EQ(log.Count("Failed to call function because it was null"), 1);
    ScriptingInvocation instance(methods.GetMethod(object, "GetInstanceID", 0));
    EXPECT_FALSE(instance.Check());
    EXPECT_EQ(log.Count("Failed to call instance function GetInstanceID because the no object was provided"), 1);
    ScriptingInvocation compare(methods.GetMethod(object, "CompareBaseObjects", 0));
    compare.object = NewScriptingObject(object);
    EXPECT_FALSE(compare.Check());
    EXPECT_EQ(log.Count("Failed to call static function CompareBaseObjects because an object was provided"), 1);
    compare.object = nullptr;
    compare.arguments.AddObject(nullptr);
    compare.arguments.AddObject(nullptr);
    compare.arguments.AddObject(nullptr);
    EXPECT_FALSE(compare.Check());
    ScriptingInvocationClampArguments(compare);
    EXPECT_TRUE(compare.Check());
    compare.arguments.Clear();
    compare.arguments.AddObject(reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "x")));
    compare.arguments.AddObject(nullptr);
    EXPECT_FALSE(compare.Check());
}

TEST(ScriptingInvocations, ThrowingMethodIsLoggedOnceAndKept)
{
    MonoClass* utility = GetEngineScriptingClass("StackTraceUtility", false);
    ScriptingInvocation call(s_Manager->GetMethodRegistry().GetMethod(utility, "ExtractTextFromException", 0));
    call.arguments.AddObject(nullptr);  // raises ArgumentException
    {
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_EQ(ScriptingInvocationInvoke(call), nullptr);
        EXPECT_NE(call.exception, nullptr);
        EXPECT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Count("ArgumentException"), 1);
    }
    {
        LogRecorder log(LogRecorder::kScriptLog);
        call.logException = false;
        ScriptingInvocationInvoke(call);
        EXPECT_TRUE(log.Empty());
    }
    LogRecorder log(LogRecorder::kScriptLog);
    EXPECT_EQ(FindScriptingMethod(utility, "Missing", nullptr), nullptr);
    EXPECT_EQ(CallEngineStaticMethod("NoSuchClass", "Missing", nullptr), nullptr);
    EXPECT_EQ(log.Count("Couldn't call method Missing in class StackTraceUtility because it wasn't found."), 1);
    EXPECT_EQ(log.Count("Couldn't call method Missing because the class NoSuchClass or method couldn't be found."), 1);
}

struct LocationCase
{
    const char* trace;
    const char* file;
    int line;
};

class StackTraceLocationTest : public ::testing::TestWithParam<LocationCase>
{
};

TEST_P(StackTraceLocationTest, Parse)
{
    int line = 0;
    std::string file = "stale";
    ParseStackTraceLocation(GetParam().trace, line, file);
    EXPECT_EQ(file, GetParam().file);
    EXPECT_EQ(line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Table, StackTraceLocationTest,
                         ::testing::Values(LocationCase{"A:B() (at Assets/A.cs:42)\n", "Assets/A.cs", 42},
                                           LocationCase{"A:B() (at /engine/X.cs:3)\nC:D() (at Assets\\C.cs:7)\n", "Assets/C.cs", 7},
                                           LocationCase{"A:B() (at /engine/X.cs:3)\nC:D() (at /other/Y.cs:9)\n", "/engine/X.cs", 3},
                                           LocationCase{"A:B()\n", "", -1}, LocationCase{"A:B() (at nocolon)", "", -1}));

namespace
{
MonoObject* CallThrower(const char* name)
{
    MonoClass* throwers = s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests", "Throwers");
    MonoMethod* method = mono_class_get_method_from_name(throwers, name, 0);
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(method, nullptr, nullptr, &thrown);
    return thrown;
}
}

TEST(ScriptingExceptionReports, OneEntryWithMessageFileAndLine)
{
    MonoObject* thrown = CallThrower("ThrowInvalidOperation");
    ASSERT_NE(thrown, nullptr);
    ScriptingExceptionInfo info;
    ExtractScriptingExceptionInfo(reinterpret_cast<MonoException*>(thrown), info);
    EXPECT_EQ(info.message, "InvalidOperationException: thrown by a script");
    // The assembly was opened from memory: its symbols were still found beside it.
    EXPECT_NE(info.file.find("TestCalls.cs"), std::string::npos) << info.processedStackTrace;
    EXPECT_GT(info.line, 0);
    EXPECT_EQ(info.errorNum, 0);

    LogRecorder heard(LogRecorder::kScriptLog);
    LogRecorder printed(LogRecorder::kConsole);
    LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(thrown), 7, "Prefix: ");
    LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(thrown), 0, "");
    printed.Stop();
    heard.Stop();
    const std::vector<LogRecorder::Entry> entries = heard.Entries();
    const std::string console = printed.Text();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Prefix: " + info.message);
    EXPECT_EQ(entries[0].type, kLogTypeException);
    EXPECT_EQ(entries[1].message, info.message);
    EXPECT_NE(console.find(FormatString("(Filename: %s Line: %d)", info.file.c_str(), info.line)), std::string::npos) << console;
}

// A message without arguments or result, called through its direct entry point, throws the same
// report as through the runtime invoke (message, file, line and the processed stack trace); one
// with a result or arguments still goes through the runtime invoke and answers its result.
TEST(ScriptingExceptionReports, TheDirectEntryPointThrowsWhatTheRuntimeInvokeThrows)
{
    MonoClass* klass = s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests.Lifecycle", "ThrowingAwake");
    ASSERT_NE(klass, nullptr);
    MonoObject* instance = mono_object_new(mono_domain_get(), klass);
    const uint32_t handle = mono_gchandle_new(instance, true);
    ScriptingMethod awake{mono_class_get_method_from_name(klass, "Awake", 0), true, 0};
    ASSERT_NE(awake.method, nullptr);

    ScriptingObjectPtr viaInvoke = nullptr;
    EXPECT_EQ(ScriptingMethodInvoke(&awake, instance, nullptr, &viaInvoke), nullptr);
    ScriptingObjectPtr viaEntry = nullptr;
    EXPECT_EQ(ScriptingMethodInvokeVoid(&awake, instance, &viaEntry), nullptr);
    EXPECT_EQ(awake.voidThunkState, 2);
    ASSERT_NE(viaInvoke, nullptr);
    ASSERT_NE(viaEntry, nullptr);
    ScriptingExceptionInfo invoked, entered;
    ExtractScriptingExceptionInfo(reinterpret_cast<MonoException*>(viaInvoke), invoked);
    ExtractScriptingExceptionInfo(reinterpret_cast<MonoException*>(viaEntry), entered);
    EXPECT_EQ(entered.message, "InvalidOperationException: awake failed");
    EXPECT_EQ(entered.message, invoked.message);
    EXPECT_EQ(entered.file, invoked.file);
    EXPECT_EQ(entered.line, invoked.line);
    EXPECT_EQ(entered.processedStackTrace, invoked.processedStackTrace);
    EXPECT_EQ(entered.stackTrace, invoked.stackTrace);

    // ToString has a result: the runtime invoke serves it and its answer comes back.
    MonoMethod* toString = mono_class_get_method_from_name(mono_get_object_class(), "ToString", 0);
    ScriptingMethod withResult{toString, true, 0};
    ScriptingObjectPtr thrown = nullptr;
    ScriptingObjectPtr text = ScriptingMethodInvokeVoid(&withResult, instance, &thrown);
    EXPECT_EQ(withResult.voidThunkState, 1);
    EXPECT_EQ(thrown, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(MonoStringToUTF8String(reinterpret_cast<MonoString*>(text)), "VorelTests.Lifecycle.ThrowingAwake");
    mono_gchandle_free(handle);
}

TEST(ScriptingExceptionReports, MessageGetterThatThrowsIsReportedOnce)
{
    MonoObject* thrown = CallThrower("ThrowWithBadMessage");
    ASSERT_NE(thrown, nullptr);
    LogRecorder log(LogRecorder::kScriptLog);
    ScriptingExceptionInfo info;
    ExtractScriptingExceptionInfo(reinterpret_cast<MonoException*>(thrown), info);
    EXPECT_EQ(log.Count("Couldn't extract exception string from exception (another exception of class 'NotSupportedException' "
                        "was thrown while processing the stack trace)"), 1);
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_EQ(info.message, "");
    EXPECT_EQ(info.line, -1);
}

TEST(ScriptingManager, CommonClassTable)
{
    // Required rows the script API defines so far (behaviours, yield instructions, the coroutine and
    // the asynchronous operation included).
    const int present[] = {0, 1, 2, 36, 40, 37, 38, 41, 44, 89, 90, 94, 95, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 51, 68, 69, 70, 71, 72, 73, 74, 76, 77, 78, 79, 98, 108,
                           114, 115, 116, 117, 118, 119, 57, 58, 59, 60, 61, 62};
    for (int index : present)
        EXPECT_NE(s_Manager->GetCommonEntry(index), nullptr) << index;
    // The networking rows are the script API's RPC, HostData, BitStream, NetworkPlayer,
    // NetworkViewID and NetworkMessageInfo classes.
    EXPECT_STREQ(mono_class_get_name(static_cast<MonoClass*>(s_Manager->GetCommonEntry(57))), "RPC");
    EXPECT_STREQ(mono_class_get_name(static_cast<MonoClass*>(s_Manager->GetCommonEntry(62))), "NetworkMessageInfo");
    MonoClass* floats = static_cast<MonoClass*>(s_Manager->GetCommonEntry(kCommonFloatArray));
    EXPECT_EQ(mono_class_get_element_class(floats), mono_get_single_class());
    EXPECT_EQ(mono_class_get_rank(floats), 1);
}

TEST(ScriptingManager, EveryMissingRequiredRowLogsOncePerFill)
{
    LogRecorder log(LogRecorder::kScriptLog);
    s_Manager->FillCommonScriptingClasses();
    // Each missing required row adds one expected error; optional rows add none.
    std::map<std::string, int> expected;
    int resolved = 0;
    auto check = [&](int index, char kind, const char* ns, const char* name, const char* method) {
        void* entry = s_Manager->GetCommonEntry(index);
        resolved += entry != nullptr;
        const char* assembly = strncmp(ns, "System", 6) == 0 ? "mscorlib.dll" : "VorelEngine.dll";
        std::string text;
        if (kind == 'R')
            text = FormatString("Unable to find type [%s]%s.%s", assembly, ns, name);
        else if (kind == 'M')
            text = FormatString("Unable to find method %s in [%s]%s.%s", method, assembly, ns, name);
        else if (kind == 'E')
            text = FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", name);
        if (!text.empty())
            expected[text] += entry ? 0 : 1;
    };
    enum { R = 'R', O = 'O', M = 'M', P = 'P', N = 'N', E = 'E', ENUM = 'e', FLOATARRAY = 'f', NONE = 0 };
#define VOREL_CHECK_COMMON_ENTRY(index, kind, ns, name, method) check(index, char(kind), ns, #name, method);
    VOREL_COMMON_SCRIPTING_CLASSES(VOREL_CHECK_COMMON_ENTRY)
#undef VOREL_CHECK_COMMON_ENTRY
    std::map<std::string, int> logged;
    for (const std::string& message : log.Messages())
        ++logged[message];
    for (auto& entry : expected)
        if (entry.second == 0)
        {
            EXPECT_EQ(logged.count(entry.first), 0u) << entry.first;
        }
    for (auto it = expected.begin(); it != expected.end();)
        it = it->second == 0 ? expected.erase(it) : std::next(it);
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(resolved, 126);  // the rows the script API so far and the core library define (12: the legacy Particle; 47: ControllerColliderHit; 16: RaycastHit2D; 48, 49: Collision2D, ContactPoint2D; 97: SendMouseEvents.DoSendMouseEvents; 104: ProceduralPropertyDescription; 45, 46: Collision, ContactPoint; 80, 81, 96: the GUI pass and the master event; 82: the window callback; 42, 91, 92: downloads; 75: Application.CallLogCallback; 43, 67: meshes; 11, 19, 20: screen, cameras, render textures; 50, 93: GUI events; 39: CharacterInfo; 64, 111-113: the text generator and its records; 15, 18: RaycastHit, Collider; 83-87: Terrain, DetailPrototype, TreePrototype, TreeInstance, SplatPrototype; 88: AnimationEvent; 57-62: the networking classes; 17: AnimationState; 105-107, 109, 110: the animator records)
    EXPECT_EQ(s_Manager->GetCommonEntry(99), nullptr);
    EXPECT_EQ(s_Manager->GetCommonEntry(100), nullptr);
}

TEST(ScriptingManager, ClassIDTableAndExactIndex)
{
    MonoClass* object = GetEngineScriptingClass("Object", false);
    MonoClass* component = GetEngineScriptingClass("Component", false);
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::Object), object);
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::Transform), GetEngineScriptingClass("Transform", false));
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::Behaviour), GetEngineScriptingClass("Behaviour", false));
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::GameObject), GetEngineScriptingClass("GameObject", false));
    // Classes without a managed class of their own take the nearest managed base's.
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::TagManager), object);
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::Pipeline), component);
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::MeshFilter), GetEngineScriptingClass("MeshFilter", false));
    EXPECT_EQ(s_Manager->GetClassForClassID(ClassID::MeshRenderer), GetEngineScriptingClass("MeshRenderer", false));
    EXPECT_EQ(ClassIDForScriptingClass(mono_get_string_class()), -1);
    EXPECT_EQ(ClassIDForScriptingClass(object), 0);
    EXPECT_EQ(ClassIDForScriptingClass(component), 2);
    const auto& index = s_Manager->GetExactClassIndex();
    for (size_t i = 1; i < index.size(); ++i)
        EXPECT_LT(index[i - 1].first, index[i].first);
}

TEST(ScriptingManager, ScriptCacheRegistration)
{
    MonoClass* klass = mono_get_string_class();
    MonoScriptCache* first = new MonoScriptCache(klass, 77);
    MonoScriptCache* second = new MonoScriptCache(klass, 77);
    s_Manager->RegisterScriptCache(first);
    s_Manager->RegisterScriptCache(second);
    EXPECT_EQ(s_Manager->FindScriptCache(77, klass), first);
    delete second;
    first->AddReference();
    s_Manager->UnregisterScriptCache(first);
    EXPECT_EQ(s_Manager->FindScriptCache(77, klass), first);
    first->RemoveReference();
    s_Manager->UnregisterScriptCache(first);
    EXPECT_EQ(s_Manager->FindScriptCache(77, klass), nullptr);
}

TEST(ScriptingThreads, NestedAttachAndTheFifthThread)
{
    int counts[kScriptingAttachSlotCount];
    EXPECT_EQ(ScriptingThreadAttachIfNeeded(mono_get_root_domain()), nullptr);
    GetScriptingAttachCounts(counts);
    for (int c : counts)
        EXPECT_EQ(c, 0);
    std::atomic<int> attached{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&] {
            EXPECT_NE(AttachThreadToRuntimeSlot(mono_get_root_domain()), nullptr);
            EXPECT_NE(AttachThreadToRuntimeSlot(mono_get_root_domain()), nullptr);
            EXPECT_NE(mono_domain_get(), nullptr);
            ++attached;
            while (!release)
                std::this_thread::yield();
            EXPECT_TRUE(ScriptingThreadDetachIfAttached());
            EXPECT_TRUE(ScriptingThreadDetachIfAttached());
            EXPECT_EQ(mono_domain_get(), nullptr);
        });
    while (attached < 4)
        std::this_thread::yield();
    std::thread fifth([] {
        EXPECT_EQ(AttachThreadToRuntimeSlot(mono_get_root_domain()), nullptr);
        EXPECT_FALSE(ScriptingThreadDetachIfAttached());
        // An unattached thread's managed call is refused and logged, and the process survives.
        LogRecorder log(LogRecorder::kScriptLog);
        MonoClass* utility = GetEngineScriptingClass("StackTraceUtility", false);
        EXPECT_EQ(InvokeStaticScriptingMethod(mono_class_get_method_from_name(utility, "ExtractStackTrace", 0), nullptr, nullptr), nullptr);
        EXPECT_EQ(log.Count("Thread is not attached to scripting runtime"), 1);
    });
    fifth.join();
    release = true;
    for (std::thread& t : holders)
        t.join();
    GetScriptingAttachCounts(counts);
    for (int c : counts)
        EXPECT_EQ(c, 0);
}

// A thread the runtime attached by itself (as it does its managed threads) is used as it is: the
// scope takes no slot and its end leaves the thread attached.
TEST(ScriptingThreads, AThreadTheRuntimeAlreadyKnowsStaysAttached)
{
    std::thread known([] {
        MonoThread* own = mono_thread_attach(mono_get_root_domain());
        ASSERT_NE(own, nullptr);
        EXPECT_NE(ScriptingThreadAttachIfNeeded(mono_get_root_domain()), nullptr);
        int counts[kScriptingAttachSlotCount];
        GetScriptingAttachCounts(counts);
        for (int c : counts)
            EXPECT_EQ(c, 0);
        EXPECT_FALSE(ScriptingThreadDetachIfAttached());
        EXPECT_NE(mono_domain_get(), nullptr);
        MonoClass* utility = GetEngineScriptingClass("StackTraceUtility", false);
        EXPECT_NE(InvokeStaticScriptingMethod(mono_class_get_method_from_name(utility, "ExtractStackTrace", 0), nullptr, nullptr), nullptr);
        mono_thread_detach(own);
    });
    known.join();
}

TEST(ScriptingThreads, ConversionsOffAnAttachedThreadLogOnceAndAnswerNull)
{
    // Each function logs once per run: earlier cases (or repetitions) may have used up that once.
    ResetUnattachedConversionReportsForTests();
    LogRecorder printed(LogRecorder::kConsole);
    MonoDomain* scripts = mono_domain_get();
    MonoClass* stringClass = mono_get_string_class();
    std::thread plain([&] {
        EXPECT_EQ(nullptr, NewScriptingStringOrEmpty("abc"));
        EXPECT_EQ(nullptr, StdStringToScriptingString("again"));
        EXPECT_EQ(nullptr, NewScriptingArray(stringClass, 3));
        EXPECT_EQ(nullptr, NewScriptingObject(mono_get_object_class()));
        EXPECT_EQ(nullptr, ScriptingClassToSystemType(stringClass));
        EXPECT_FALSE(ScriptingRuntimeAcceptsText("ab", 2));
    });
    plain.join();
    ScriptingStringPtr made = nullptr;
    std::thread attached([&] {
        ASSERT_NE(nullptr, AttachThreadToRuntimeSlot(scripts));
        made = NewScriptingStringOrEmpty("abc");
        EXPECT_NE(nullptr, NewScriptingArray(stringClass, 3));
        ScriptingThreadDetachIfAttached();
    });
    attached.join();
    printed.Stop();
    const std::string console = printed.Text();
    const std::string error = "NewScriptingStringOrEmpty was called on a thread that is not attached to the scripting "
                              "runtime; it answers null";
    const size_t first = console.find(error);
    EXPECT_NE(std::string::npos, first) << console;
    EXPECT_EQ(std::string::npos, console.find(error, first + 1)) << console; // once, not per call
    for (const char* name : {"NewScriptingArray was", "NewScriptingObject was", "ScriptingClassToSystemType was",
                             "ScriptingRuntimeAcceptsText was"})
        EXPECT_NE(std::string::npos, console.find(name)) << name << "\n" << console;
    // Attached, the string is made in the scripts' domain.
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(scripts, mono_object_get_domain(reinterpret_cast<MonoObject*>(made)));
    EXPECT_EQ("abc", MonoStringToUTF8String(made));
}

TEST(ScriptingThreads, AThreadInSlotOneNestsThereWhenSlotZeroIsFree)
{
    std::atomic<int> step{0};
    auto waitFor = [&](int value) {
        while (step < value)
            std::this_thread::yield();
    };
    int counts[kScriptingAttachSlotCount];
    std::thread first([&] {
        AttachThreadToRuntimeSlot(mono_get_root_domain());
        step = 1;
        waitFor(2);
        ScriptingThreadDetachIfAttached();
        step = 3;
    });
    std::thread second([&] {
        waitFor(1);
        AttachThreadToRuntimeSlot(mono_get_root_domain());
        step = 2;
        waitFor(3);
        AttachThreadToRuntimeSlot(mono_get_root_domain());
        GetScriptingAttachCounts(counts);
        ScriptingThreadDetachIfAttached();
        ScriptingThreadDetachIfAttached();
    });
    first.join();
    second.join();
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 2);
}

TEST(ScriptingInternalCalls, EveryManagedInternalCallHasANativeBody)
{
    int checked = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        MonoImage* image = s_Manager->GetAssemblyImage(i);
        if (!image)
            continue;
        int rows = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
        for (int row = 1; row <= rows; ++row)
        {
            MonoMethod* method = mono_get_method(image, 0x06000000u | uint32_t(row), nullptr);
            uint32_t implFlags = 0;
            mono_method_get_flags(method, &implFlags);
            if (!(implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL))
                continue;
            EXPECT_NE(mono_lookup_internal_call(method), nullptr) << mono_method_get_name(method);
            ++checked;
        }
    }
    EXPECT_GE(checked, 8);
}

namespace
{
struct ManifestLine
{
    std::string fullName, member;
    MonoClass* klass;
    bool raw;
};

// Every line of both internal-call manifests with its managed class (null when not found).
std::vector<ManifestLine> ReadManifestLines()
{
    std::vector<ManifestLine> lines;
    for (const char* path : {VOREL_ENGINE_ICALL_MANIFEST, VOREL_TEST_ICALL_MANIFEST})
    {
        std::string text;
        EXPECT_TRUE(ReadFileToString(text, path)) << path;
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        {
            const std::string line = text.substr(start, end - start);
            ManifestLine entry;
            entry.fullName = line.substr(0, line.find('\t'));
            entry.raw = line.size() > 4 && line.compare(line.size() - 4, 4, "\traw") == 0;
            size_t colons = entry.fullName.find("::");
            EXPECT_NE(colons, std::string::npos) << entry.fullName;
            if (colons == std::string::npos)
                continue;
            std::string type = entry.fullName.substr(0, colons);
            entry.member = entry.fullName.substr(colons + 2);
            std::vector<std::string> nested;
            for (size_t slash; (slash = type.rfind('/')) != std::string::npos; type.erase(slash))
                nested.insert(nested.begin(), type.substr(slash + 1));
            size_t dot = type.rfind('.');
            MonoClass* klass = s_Manager->FindClassInAssemblies(dot == std::string::npos ? "" : type.substr(0, dot).c_str(),
                                                               type.substr(dot == std::string::npos ? 0 : dot + 1).c_str());
            for (const std::string& inner : nested)
            {
                void* iterator = nullptr;
                MonoClass* found = nullptr;
                while (MonoClass* candidate = klass ? mono_class_get_nested_types(klass, &iterator) : nullptr)
                    if (inner == mono_class_get_name(candidate))
                        found = candidate;
                klass = found;
            }
            entry.klass = klass;
            lines.push_back(entry);
        }
    }
    return lines;
}

// The internal-call method of the name (a managed overload of the same name is skipped).
MonoMethod* FindInternalCallMethod(MonoClass* klass, const std::string& member)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        uint32_t implFlags = 0;
        mono_method_get_flags(method, &implFlags);
        if ((implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) && member == mono_method_get_name(method))
            return method;
    }
    return nullptr;
}

bool HasRawInternalCallAttribute(MonoCustomAttrInfo* attributes)
{
    bool found = false;
    if (attributes)
    {
        for (int i = 0; i < attributes->num_attrs; ++i)
            found = found || std::strcmp(mono_class_get_name(mono_method_get_class(attributes->attrs[i].ctor)),
                                         "RawInternalCallAttribute") == 0;
        mono_custom_attrs_free(attributes);
    }
    return found;
}

// Whether the declaration asks for raw registration: the attribute on the method, or on the
// property the method is an accessor of.
bool DeclaredRaw(MonoClass* klass, MonoMethod* method)
{
    if (HasRawInternalCallAttribute(mono_custom_attrs_from_method(method)))
        return true;
    void* iterator = nullptr;
    while (MonoProperty* property = mono_class_get_properties(klass, &iterator))
        if (mono_property_get_get_method(property) == method || mono_property_get_set_method(property) == method)
            return HasRawInternalCallAttribute(mono_custom_attrs_from_property(klass, property));
    return false;
}
}

TEST(ScriptingInternalCalls, EveryManifestLineNamesAMethod)
{
    std::vector<ManifestLine> lines = ReadManifestLines();
    for (const ManifestLine& line : lines)
    {
        ASSERT_NE(line.klass, nullptr) << line.fullName;
        EXPECT_NE(mono_class_get_method_from_name(line.klass, line.member.c_str(), -1), nullptr) << line.fullName;
    }
    EXPECT_GE(lines.size(), 8u);
}

TEST(ScriptingInternalCalls, EveryRegistrationModeFollowsTheDeclaration)
{
    for (const ManifestLine& line : ReadManifestLines())
    {
        ASSERT_NE(line.klass, nullptr) << line.fullName;
        MonoMethod* method = FindInternalCallMethod(line.klass, line.member);
        ASSERT_NE(method, nullptr) << line.fullName;
        EXPECT_EQ(line.raw, DeclaredRaw(line.klass, method)) << line.fullName;
    }
}

// The math internal calls: all present, all raw but LookRotation (it may log).
TEST(ScriptingInternalCalls, TheMathCallsAreCompleteAndRawButLookRotation)
{
    const char* const kMathCalls[] = {
        "VorelEngine.Vector3::INTERNAL_CALL_Slerp", "VorelEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
        "VorelEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3", "VorelEngine.Vector3::INTERNAL_CALL_RotateTowards",
        "VorelEngine.Quaternion::INTERNAL_CALL_AngleAxis", "VorelEngine.Quaternion::INTERNAL_CALL_AxisAngle",
        "VorelEngine.Quaternion::INTERNAL_CALL_FromToRotation", "VorelEngine.Quaternion::INTERNAL_CALL_LookRotation",
        "VorelEngine.Quaternion::INTERNAL_CALL_Slerp", "VorelEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp",
        "VorelEngine.Quaternion::INTERNAL_CALL_Lerp", "VorelEngine.Quaternion::INTERNAL_CALL_Inverse",
        "VorelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", "VorelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
        "VorelEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad", "VorelEngine.Matrix4x4::INTERNAL_CALL_Inverse",
        "VorelEngine.Matrix4x4::INTERNAL_CALL_Invert", "VorelEngine.Matrix4x4::INTERNAL_CALL_Transpose",
        "VorelEngine.Matrix4x4::get_isIdentity", "VorelEngine.Matrix4x4::INTERNAL_CALL_TRS", "VorelEngine.Matrix4x4::Ortho",
        "VorelEngine.Matrix4x4::Perspective", "VorelEngine.Bounds::INTERNAL_CALL_Internal_Contains",
        "VorelEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", "VorelEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
        "VorelEngine.Mathf::ClosestPowerOfTwo", "VorelEngine.Mathf::NextPowerOfTwo", "VorelEngine.Mathf::IsPowerOfTwo",
        "VorelEngine.Mathf::GammaToLinearSpace", "VorelEngine.Mathf::LinearToGammaSpace", "VorelEngine.Mathf::PerlinNoise"};
    static_assert(sizeof(kMathCalls) / sizeof(kMathCalls[0]) == 31, "the 31 math calls");
    const std::vector<ManifestLine> lines = ReadManifestLines();
    for (const char* name : kMathCalls)
    {
        auto found = std::find_if(lines.begin(), lines.end(), [&](const ManifestLine& line) { return line.fullName == name; });
        ASSERT_NE(found, lines.end()) << name;
        EXPECT_EQ(found->raw, std::string(name) != "VorelEngine.Quaternion::INTERNAL_CALL_LookRotation") << name;
    }
}

// The audio calls per class: 192 in all, every one registered regular (each reaches the kit,
// whose calls take the mixer's lock).
TEST(ScriptingInternalCalls, TheAudioCallsHaveTheirCountPerClass)
{
    const std::pair<std::string, int> kAudioGroups[] = {
        {"AudioSettings", 8},       {"AudioClip", 9},         {"AudioListener", 8},      {"AudioSource", 61},
        {"AudioReverbZone", 34},    {"AudioLowPassFilter", 4}, {"AudioHighPassFilter", 4}, {"AudioDistortionFilter", 2},
        {"AudioEchoFilter", 8},     {"AudioChorusFilter", 16}, {"AudioReverbFilter", 32}, {"Microphone", 6}};
    std::map<std::string, int> counted;
    for (const ManifestLine& line : ReadManifestLines())
    {
        const std::string owner = line.fullName.substr(0, line.fullName.find("::"));
        for (const auto& group : kAudioGroups)
            if (owner == "VorelEngine." + group.first)
            {
                ++counted[group.first];
                EXPECT_FALSE(line.raw) << line.fullName;
            }
    }
    int total = 0;
    for (const auto& group : kAudioGroups)
    {
        EXPECT_EQ(counted[group.first], group.second) << group.first;
        total += counted[group.first];
    }
    EXPECT_EQ(total, 192);
}

// The navigation calls per class: 106 in all, none raw. The constructor of NavMeshPath and the
// link record's owner lookup are among them.
TEST(ScriptingInternalCalls, TheNavigationCallsHaveTheirCountPerClass)
{
    const std::pair<std::string, int> kNavigationGroups[] = {{"NavMeshAgent", 63}, {"OffMeshLinkData", 1}, {"NavMesh", 11},
                                                             {"OffMeshLink", 16},  {"NavMeshPath", 5},     {"NavMeshObstacle", 10}};
    std::map<std::string, int> counted;
    std::set<std::string> names;
    for (const ManifestLine& line : ReadManifestLines())
    {
        const std::string owner = line.fullName.substr(0, line.fullName.find("::"));
        for (const auto& group : kNavigationGroups)
            if (owner == "VorelEngine." + group.first)
            {
                ++counted[group.first];
                names.insert(line.fullName);
                EXPECT_FALSE(line.raw) << line.fullName;
            }
    }
    int total = 0;
    for (const auto& group : kNavigationGroups)
    {
        EXPECT_EQ(counted[group.first], group.second) << group.first;
        total += counted[group.first];
    }
    EXPECT_EQ(total, 106);
    for (const char* name : {"VorelEngine.NavMeshPath::.ctor", "VorelEngine.NavMeshPath::DestroyNavMeshPath",
                             "VorelEngine.OffMeshLinkData::GetOffMeshLinkInternal", "VorelEngine.NavMesh::TriangulateInternal",
                             "VorelEngine.NavMeshAgent::INTERNAL_CALL_CalculatePathInternal",
                             "VorelEngine.NavMeshAgent::GetNextOffMeshLinkDataInternal"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

// The navigation records: the hit (36 bytes) and the link record (40 bytes) hold no references;
// the triangulation holds three array references (24 bytes).
TEST(SharedRecordCatalogue, TheNavigationRecordsHaveTheirLayouts)
{
    const struct
    {
        const char* name;
        int size;
        const char* field;
        int offset;
    } kFields[] = {{"NavMeshHit", 36, "m_Position", 0},          {"NavMeshHit", 36, "m_Normal", 12},
                   {"NavMeshHit", 36, "m_Distance", 24},         {"NavMeshHit", 36, "m_Mask", 28},
                   {"NavMeshHit", 36, "m_Hit", 32},              {"OffMeshLinkData", 40, "m_Valid", 0},
                   {"OffMeshLinkData", 40, "m_Activated", 4},    {"OffMeshLinkData", 40, "m_InstanceID", 8},
                   {"OffMeshLinkData", 40, "m_LinkType", 12},    {"OffMeshLinkData", 40, "m_StartPos", 16},
                   {"OffMeshLinkData", 40, "m_EndPos", 28},      {"NavMeshTriangulation", 24, "vertices", 0},
                   {"NavMeshTriangulation", 24, "indices", 8},   {"NavMeshTriangulation", 24, "layers", 16}};
    for (const auto& row : kFields)
    {
        MonoClass* klass = s_Manager->FindClassInAssemblies("VorelEngine", row.name);
        ASSERT_NE(klass, nullptr) << row.name;
        uint32_t alignment = 0;
        EXPECT_EQ(mono_class_value_size(klass, &alignment), row.size) << row.name;
        MonoClassField* field = mono_class_get_field_from_name(klass, row.field);
        ASSERT_NE(field, nullptr) << row.name << "." << row.field;
        EXPECT_EQ(int(mono_field_get_offset(field)) - int(sizeof(MonoObject)), row.offset) << row.name << "." << row.field;
    }
    // The path object holds its record's address first, then the corner array.
    MonoClass* path = s_Manager->FindClassInAssemblies("VorelEngine", "NavMeshPath");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(path, "m_Ptr")), sizeof(MonoObject));
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(path, "m_corners")), sizeof(MonoObject) + sizeof(void*));
    EXPECT_EQ(sizeof(ScriptingNavMeshHit), 36u);
    EXPECT_EQ(sizeof(ScriptingOffMeshLinkData), 40u);
    EXPECT_EQ(sizeof(ScriptingNavMeshTriangulation), 24u);
}

// The 2D physics calls per class: 200 in all, the ledger's complete 2D groups.
TEST(ScriptingInternalCalls, The2DPhysicsCallsHaveTheirCountPerClass)
{
    const std::pair<std::string, int> k2DGroups[] = {
        {"Physics2D", 56},        {"Rigidbody2D", 49},      {"Collider2D", 8},     {"CircleCollider2D", 4},
        {"BoxCollider2D", 4},     {"EdgeCollider2D", 5},    {"PolygonCollider2D", 8}, {"Joint2D", 4},
        {"AnchoredJoint2D", 4},   {"SpringJoint2D", 8},     {"DistanceJoint2D", 6}, {"HingeJoint2D", 15},
        {"SliderJoint2D", 15},    {"WheelJoint2D", 9},      {"PhysicsMaterial2D", 5}};
    std::map<std::string, int> counted;
    for (const ManifestLine& line : ReadManifestLines())
    {
        const std::string owner = line.fullName.substr(0, line.fullName.find("::"));
        for (const auto& group : k2DGroups)
            if (owner == "VorelEngine." + group.first)
                ++counted[group.first];
    }
    int total = 0, colliders = 0, joints = 0;
    for (const auto& group : k2DGroups)
    {
        EXPECT_EQ(counted[group.first], group.second) << group.first;
        total += counted[group.first];
        colliders += group.first.find("Collider2D") != std::string::npos ? counted[group.first] : 0;
        joints += group.first.find("Joint2D") != std::string::npos ? counted[group.first] : 0;
    }
    EXPECT_EQ(colliders, 29);
    EXPECT_EQ(joints, 61);
    EXPECT_EQ(total, 200);
}

// The 2D records: ContactPoint2D holds two handles after its vectors, the joint records are
// plain floats.
TEST(SharedRecordCatalogue, The2DRecordsHaveTheirSizesAndOffsets)
{
    const struct
    {
        const char* name;
        size_t size;
    } kRecords[] = {{"ContactPoint2D", 32}, {"JointMotor2D", 8}, {"JointAngleLimits2D", 8},
                    {"JointTranslationLimits2D", 8}, {"JointSuspension2D", 12}};
    for (const auto& record : kRecords)
    {
        MonoClass* klass = s_Manager->FindClassInAssemblies("VorelEngine", record.name);
        ASSERT_NE(klass, nullptr) << record.name;
        uint32_t alignment = 0;
        EXPECT_EQ(size_t(mono_class_value_size(klass, &alignment)), record.size) << record.name;
    }
    MonoClass* contact = s_Manager->FindClassInAssemblies("VorelEngine", "ContactPoint2D");
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(contact, "m_Collider")) - sizeof(MonoObject), 16u);
    EXPECT_EQ(mono_field_get_offset(mono_class_get_field_from_name(contact, "m_OtherCollider")) - sizeof(MonoObject), 24u);
}

// The script math records have the sizes of the engine's records.
TEST(SharedRecordCatalogue, TheMathRecordsHaveTheNativeSizes)
{
    const struct
    {
        const char* name;
        size_t size;
    } kRecords[] = {{"Vector2", sizeof(Vector2f)}, {"Vector3", sizeof(Vector3f)}, {"Quaternion", sizeof(Quaternionf)},
                    {"Matrix4x4", sizeof(Matrix4x4f)}, {"Bounds", sizeof(AABB)}, {"Ray", sizeof(Ray)}};
    for (const auto& record : kRecords)
    {
        MonoClass* klass = s_Manager->FindClassInAssemblies("VorelEngine", record.name);
        ASSERT_NE(klass, nullptr) << record.name;
        uint32_t alignment = 0;
        EXPECT_EQ(size_t(mono_class_value_size(klass, &alignment)), record.size) << record.name;
    }
    EXPECT_EQ(sizeof(Vector2f), 8u);
    EXPECT_EQ(sizeof(AABB), 24u);
    EXPECT_EQ(sizeof(Matrix4x4f), 64u);
}

// The networking records: the managed value types have the sizes and field offsets the engine
// reads (the player at 8 and the view at 12 of the message info).
TEST(SharedRecordCatalogue, TheNetworkingRecordsHaveTheirLayouts)
{
    const struct
    {
        const char* name;
        int size;
        const char* field;
        int offset;
    } kFields[] = {{"NetworkPlayer", 4, "index", 0},
                   {"NetworkViewID", 12, "m_LevelPrefix", 0},
                   {"NetworkViewID", 12, "m_ID", 4},
                   {"NetworkViewID", 12, "m_Type", 8},
                   {"NetworkMessageInfo", 24, "m_TimeStamp", 0},
                   {"NetworkMessageInfo", 24, "m_Sender", 8},
                   {"NetworkMessageInfo", 24, "m_NetworkView", 12}};
    for (const auto& row : kFields)
    {
        MonoClass* klass = s_Manager->FindClassInAssemblies("VorelEngine", row.name);
        ASSERT_NE(klass, nullptr) << row.name;
        uint32_t alignment = 0;
        EXPECT_EQ(mono_class_value_size(klass, &alignment), row.size) << row.name;
        MonoClassField* field = mono_class_get_field_from_name(klass, row.field);
        ASSERT_NE(field, nullptr) << row.name << "." << row.field;
        // Field offsets of a value type count the boxed object's header.
        EXPECT_EQ(int(mono_field_get_offset(field)) - int(sizeof(MonoObject)), row.offset) << row.name << "." << row.field;
    }
}

struct RegistrationModeCase
{
    const char* name;
    bool raw;
};

class RegistrationModes : public ::testing::TestWithParam<RegistrationModeCase>
{
};

TEST_P(RegistrationModes, WhereTheAttributeStandsDecidesTheManifestLine)
{
    const RegistrationModeCase c = GetParam();
    std::vector<ManifestLine> lines = ReadManifestLines();
    auto line = std::find_if(lines.begin(), lines.end(), [&](const ManifestLine& l) { return l.fullName == c.name; });
    ASSERT_NE(line, lines.end()) << c.name;
    EXPECT_EQ(line->raw, c.raw) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Properties, RegistrationModes,
                         ::testing::Values(RegistrationModeCase{"VorelTests.RegistrationCalls::get_OnProperty", true},
                                           RegistrationModeCase{"VorelTests.RegistrationCalls::set_OnProperty", true},
                                           RegistrationModeCase{"VorelTests.RegistrationCalls::get_OnGetter", true},
                                           RegistrationModeCase{"VorelTests.RegistrationCalls::set_OnGetter", false},
                                           RegistrationModeCase{"VorelTests.RegistrationCalls::get_OnNeither", false},
                                           RegistrationModeCase{"VorelTests.RegistrationCalls::set_OnNeither", false}));

struct PointerWrapperCase
{
    const char* namespaze;
    const char* name;
};

class PointerWrapperOffsets : public ::testing::TestWithParam<PointerWrapperCase>
{
};

TEST_P(PointerWrapperOffsets, TheAccessorUsesTheRuntimesOffsetAndLeavesTheReferences)
{
    const PointerWrapperCase c = GetParam();
    RegisterPointerWrapperClass("VorelTests", "PointerShapedHandle");
    ReadPointerWrapperLayouts();
    MonoClass* klass = s_Manager->FindClassInAssemblies(c.namespaze, c.name);
    ASSERT_NE(klass, nullptr) << c.name;
    MonoClassField* field = mono_class_get_field_from_name(klass, "m_Ptr");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(GetPointerWrapperOffset(klass), size_t(mono_field_get_offset(field))) << c.name;
    // GUIStyleState: Mono lays its two references (the source style, the cached background) out
    // before the pointer.
    const size_t known = std::strcmp(c.name, "PointerShapedHandle") == 0 ? 32u : std::strcmp(c.name, "GUIStyleState") == 0 ? 32u : 0u;
    if (known)
    {
        EXPECT_EQ(GetPointerWrapperOffset(klass), known);
    }

    MonoObject* handle = mono_object_new(mono_domain_get(), klass);
    uint32_t pin = mono_gchandle_new(handle, 0);
    // The reference fields of the handle (those it has) hold two strings only the handle keeps.
    std::vector<MonoClassField*> references;
    void* iterator = nullptr;
    while (MonoClassField* each = mono_class_get_fields(klass, &iterator))
        if (!(mono_field_get_flags(each) & 0x10) && each != field && !mono_type_is_struct(mono_field_get_type(each)) &&
            mono_type_is_reference(mono_field_get_type(each)))
        {
            MonoClass* fieldClass = mono_class_from_mono_type(mono_field_get_type(each));
            if (fieldClass == mono_get_string_class() || fieldClass == mono_get_object_class())
            {
                mono_field_set_value(handle, each, mono_string_new(mono_domain_get(), mono_field_get_name(each)));
                references.push_back(each);
            }
        }
    EXPECT_THROW(GetPointerWrapperRecordOrRaise(handle), ScriptingRaise);
    EXPECT_THROW(GetPointerWrapperRecordOrRaise(nullptr), ScriptingRaise);
    int record = 7;
    SetPointerWrapperRecord(handle, &record);
    void* stored = nullptr;
    mono_field_get_value(handle, field, &stored);
    EXPECT_EQ(stored, &record);
    mono_gc_collect(mono_gc_max_generation());
    handle = mono_gchandle_get_target(pin);
    EXPECT_EQ(GetPointerWrapperRecordOrRaise(handle), &record);
    for (MonoClassField* each : references)
    {
        MonoString* text = nullptr;
        mono_field_get_value(handle, each, &text);
        ASSERT_NE(text, nullptr) << mono_field_get_name(each);
        char* utf8 = mono_string_to_utf8(text);
        EXPECT_STREQ(utf8, mono_field_get_name(each));
        mono_free(utf8);
    }
    SetPointerWrapperRecord(handle, nullptr);
    try
    {
        GetPointerWrapperRecordOrRaise(handle);
        ADD_FAILURE() << "no raise";
    }
    catch (const ScriptingRaise& raise)
    {
        EXPECT_STREQ(raise.GetClassName(), "NullReferenceException");
        EXPECT_EQ(raise.GetMessage(), "GetRef");
    }
    mono_gchandle_free(pin);
}

INSTANTIATE_TEST_SUITE_P(Classes, PointerWrapperOffsets,
                         ::testing::Values(PointerWrapperCase{"VorelTests", "PointerShapedHandle"},
                                           PointerWrapperCase{"VorelEngine", "GUIStyleState"},
                                           PointerWrapperCase{"VorelEngine", "AnimationCurve"},
                                           PointerWrapperCase{"VorelEngine", "Gradient"},
                                           PointerWrapperCase{"VorelEngine", "RectOffset"},
                                           PointerWrapperCase{"VorelEngine", "GUIStyle"},
                                           PointerWrapperCase{"VorelEngine", "ComputeBuffer"},
                                           PointerWrapperCase{"VorelEngine", "MaterialPropertyBlock"}));

TEST(PointerWrappers, AClassWithoutAPointerFieldIsAnErrorNamingIt)
{
    LogRecorder log(LogRecorder::kScriptLog);
    RegisterPointerWrapperClass("VorelTests", "BadPointerHandle");
    ReadPointerWrapperLayouts();
    EXPECT_EQ(log.Count("VorelTests.BadPointerHandle has no pointer-sized field m_Ptr"), 1);
    EXPECT_EQ(GetPointerWrapperOffset(s_Manager->FindClassInAssemblies("VorelTests", "BadPointerHandle")), 0u);
}

// The raw calls' lookup of a sealed class neither raises nor takes the table: it answers null for a
// null handle, a zero address, and until a regular lookup has taken the offset of the current
// layouts (then the raw call answers "not done" and the script makes the regular call).
TEST(PointerWrappers, TheRawLookupAnswersOnlyAfterARegularLookupOfTheCurrentLayouts)
{
    MonoClass* klass = s_Manager->FindClassInAssemblies("VorelEngine", "Gradient");
    ASSERT_NE(klass, nullptr);
    MonoObject* handle = mono_object_new(mono_domain_get(), klass);
    const uint32_t pin = mono_gchandle_new(handle, 1);
    SealedPointerWrapperClass gradients("Gradient");
    int record = 3;
    SetPointerWrapperRecord(handle, &record);
    EXPECT_EQ(gradients.RecordIfCurrent(handle), nullptr) << "before a regular lookup";
    EXPECT_EQ(gradients.RecordOrRaise(handle), &record);
    EXPECT_EQ(gradients.RecordIfCurrent(handle), &record);
    EXPECT_EQ(gradients.RecordIfCurrent(nullptr), nullptr);
    SetPointerWrapperRecord(handle, nullptr);
    EXPECT_EQ(gradients.RecordIfCurrent(handle), nullptr) << "a zero address";
    EXPECT_THROW(gradients.RecordOrRaise(handle), ScriptingRaise);
    SetPointerWrapperRecord(handle, &record);
    ReadPointerWrapperLayouts();
    EXPECT_EQ(gradients.RecordIfCurrent(handle), nullptr) << "after a layout read";
    EXPECT_EQ(gradients.RecordOrRaise(handle), &record);
    EXPECT_EQ(gradients.RecordIfCurrent(handle), &record);
    // The finalizer of the handle finds no record to release.
    SetPointerWrapperRecord(handle, nullptr);
    mono_gchandle_free(pin);
}

// Finalizers look up the slot of a dying handle on the finalizer thread while the main thread may
// be registering classes and reading the layouts: every lookup meanwhile finds the m_Ptr field
// (a lookup that lands on the header makes Cleanup queue the class pointer's address for delete).
TEST(PointerWrappers, SlotLookupsOnAnotherThreadDuringLayoutReadsFindTheField)
{
    MonoClass* klass = s_Manager->FindClassInAssemblies("VorelEngine", "AnimationCurve");
    ASSERT_NE(klass, nullptr);
    MonoClassField* field = mono_class_get_field_from_name(klass, "m_Ptr");
    ASSERT_NE(field, nullptr);
    MonoObject* handle = mono_object_new(mono_domain_get(), klass);
    const uint32_t pin = mono_gchandle_new(handle, 1);
    void** const expected = reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + mono_field_get_offset(field));
    std::atomic<bool> stop{false}, started{false};
    std::atomic<int> wrong{0}, lookups{0};
    std::thread finalizer([&] {
        while (!stop.load(std::memory_order_relaxed))
        {
            if (GetPointerWrapperSlot(handle) != expected)
                wrong.fetch_add(1, std::memory_order_relaxed);
            lookups.fetch_add(1, std::memory_order_relaxed);
            started.store(true);
        }
    });
    while (!started.load())
        std::this_thread::yield();
    for (int i = 0; i < 400 && wrong.load() == 0; ++i)
    {
        // A few classes registered meanwhile grow the list under the reader.
        if (i % 100 == 0)
            RegisterPointerWrapperClass("VorelTests", ("UnloadedPointerHandle" + std::to_string(i / 100)).c_str());
        ReadPointerWrapperLayouts();
    }
    stop = true;
    finalizer.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << lookups.load() << " lookups";
    EXPECT_EQ(GetPointerWrapperSlot(handle), expected);
    mono_gchandle_free(pin);
}

#if VOREL_RAW_CALL_GUARD
// Where the raw-call guard is on (debug builds, the sanitizer tree): each guarded function, reached
// from the body of a raw test call that script code made, aborts naming the call (one child
// process per function).
struct GuardedFunctionCase
{
    const char* name;
    void (*reach)();
};

class RawCallGuard : public ::testing::TestWithParam<GuardedFunctionCase>
{
};

TEST_P(RawCallGuard, AbortsNamingTheRawCall)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    MonoClass* calls = s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests", "TestCalls");
    ASSERT_NE(calls, nullptr);
    MonoMethod* run = mono_class_get_method_from_name(calls, "RawRunNative", 1);
    ASSERT_NE(run, nullptr);
    void* function = reinterpret_cast<void*>(GetParam().reach);
    void* arguments[] = {&function};
    // The child dies of the abort itself, without the runtime's crash report (which runs a debugger).
    EXPECT_DEATH(
        {
            signal(SIGABRT, SIG_DFL);
            mono_runtime_invoke(run, nullptr, arguments, nullptr);
        },
        std::string(GetParam().name) + " reached inside the raw internal call VorelTests.TestCalls::RawRunNative");
}

namespace
{
Object* NewTransformForGuardTest() { return Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault); }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, RawCallGuard,
    ::testing::Values(
        GuardedFunctionCase{"ScriptingMethodInvoke", [] { ScriptingMethodInvoke(nullptr, nullptr, nullptr, nullptr); }},
        GuardedFunctionCase{"InvokeStaticScriptingMethod", [] { InvokeStaticScriptingMethod(nullptr, nullptr, nullptr); }},
        GuardedFunctionCase{"a managed constructor call",
                            [] { RunDefaultConstructor(NewScriptingObject(mono_get_object_class())); }},
        GuardedFunctionCase{"thread attachment", [] { AttachThreadToRuntimeSlot(mono_get_root_domain()); }},
        GuardedFunctionCase{"LockObjectCreation",
                            [] { BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass("Transform", false)), NewTransformForGuardTest()); }},
        GuardedFunctionCase{"LoadObjectByInstanceID", [] { LoadObjectByInstanceID(12); }},
        GuardedFunctionCase{"WriteLogEntry", [] { WriteLogEntry("probe", 0, "", 0, kLogModeLog); }},
        GuardedFunctionCase{"the persistent manager's mutex", [] { PathNamePersistentManager(0, 2).IsObjectAvailable(12); }},
        GuardedFunctionCase{"the scripting manager's mutex", [] { GetScriptingRegistryMutex(); }},
        GuardedFunctionCase{"the creation of a new wrapper", [] { ObjectToManagedWrapper(NewTransformForGuardTest()); }}),
    [](const ::testing::TestParamInfo<GuardedFunctionCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });
#endif

void RegisterScriptNeighbourTestClasses();
void RegisterPhysics2DClasses();

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    AddModuleClassRegistrationHook(&RegisterScriptNeighbourTestClasses);
    // The 2D physics classes, for the 2D converters' tests.
    AddModuleClassRegistrationHook(&RegisterPhysics2DClasses);
    s_Manager = StartScriptingForTests(true);
    int result = RUN_ALL_TESTS();
    StopScriptingForTests();
    return result;
}
