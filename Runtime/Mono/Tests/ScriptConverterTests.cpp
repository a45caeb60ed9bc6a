// The converter family: handles of every kind through the class-typed (Transform) and the
// Object-typed converters, and PPtr<T>::DerefBindingsCopy, with the loads each one asks for.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Transform.h"

#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace
{
enum class HandleKind
{
    Null,
    NeverLinked,
    Live,
    DestroyedNegative,
    DestroyedInFile,
    PositiveInNoFile,
    OtherClassCached,
    OtherClassByID
};

struct ConverterCase
{
    const char* name;
    HandleKind kind;
    bool transformResult;   // the Transform converter gives the object (else null and a raise)
    bool objectResult;      // the Object converter gives the object
    size_t loadAttempts;    // per conversion
};

const char kConverterFile[] = "converter-test.assets";

class ConverterTable : public ::testing::TestWithParam<ConverterCase>
{
protected:
    void SetUp() override
    {
        m_Path = GetScriptingTestDataFolder() + "/" + kConverterFile;
        ASSERT_TRUE(WriteOneTransformFile(m_Path));
        m_Persistent.reset(new PathNamePersistentManager(0, 2));
    }

    void TearDown() override
    {
        for (Object* object : m_Made)
            if (InstanceIDToObjectNoLock(object->GetInstanceID()) == object)
                DeleteObjectLocked(object);
        if (Object* loaded = InstanceIDToObjectNoLock(m_FileID))
            DeleteObjectLocked(loaded);
        m_Persistent.reset();
        DeleteFileOrDirectory(m_Path);
    }

    MonoObject* NewHandle(const char* className, int instanceID, Object* cached)
    {
        MonoObject* handle = NewScriptingObject(GetEngineScriptingClass(className, false));
        SetScriptingObjectInstanceID(handle, instanceID);
        SetScriptingObjectCachedPtr(handle, cached);
        return handle;
    }

    // A linked handle of the object's own script class (independent of the class-ID table, which
    // other tests of the suite refill).
    MonoObject* Link(Object* object, const char* className)
    {
        return BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass(className, false)), object);
    }

    Object* Make(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Made.push_back(object);
        return object;
    }

    // The handle of the row and the object a converter that accepts it gives.
    MonoObject* MakeHandle(HandleKind kind, Object*& expected)
    {
        expected = nullptr;
        switch (kind)
        {
        case HandleKind::Null: return nullptr;
        case HandleKind::NeverLinked: return NewHandle("Transform", 0, nullptr);
        case HandleKind::Live: return Link(expected = Make(ClassID::Transform), "Transform");
        case HandleKind::DestroyedNegative:
        {
            Object* object = Make(ClassID::Transform);
            MonoObject* handle = Link(object, "Transform");
            DeleteObjectLocked(object);
            m_Made.pop_back();
            return handle;
        }
        case HandleKind::DestroyedInFile:
        {
            m_FileID = m_Persistent->InstanceIDFromPathAndLocalID(kConverterFile, 1);
            return NewHandle("Transform", m_FileID, nullptr);
        }
        case HandleKind::PositiveInNoFile: return NewHandle("Transform", 2000000000, nullptr);
        case HandleKind::OtherClassCached: return Link(expected = Make(ClassID::GameObject), "GameObject");
        case HandleKind::OtherClassByID:
        {
            expected = Make(ClassID::GameObject);
            return NewHandle("Transform", expected->GetInstanceID(), nullptr);
        }
        }
        return nullptr;
    }

    std::string m_Path;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<Object*> m_Made;
    int m_FileID = 0;
};

template<class Convert>
bool Raises(Convert convert)
{
    try
    {
        convert();
    }
    catch (const ScriptingRaise& raise)
    {
        EXPECT_STREQ(raise.GetClassName(), "NullReferenceException");
        EXPECT_EQ(raise.GetMessage(), "");
        return true;
    }
    return false;
}
}

TEST_P(ConverterTable, PlainThrowingAndLoads)
{
    const ConverterCase c = GetParam();
    Object* expected = nullptr;
    MonoObject* handle = MakeHandle(c.kind, expected);
    uint32_t pin = handle ? mono_gchandle_new(handle, 0) : 0;

    size_t before = GetObjectLoadAttemptCount();
    Transform* plain = ScriptingObjectTo<Transform>(handle);
    EXPECT_EQ(GetObjectLoadAttemptCount() - before, plain && c.kind == HandleKind::DestroyedInFile ? 1u : c.loadAttempts);
    if (c.kind == HandleKind::DestroyedInFile)
        expected = InstanceIDToObjectNoLock(m_FileID);
    EXPECT_EQ(plain, c.transformResult ? expected : nullptr);
    if (c.transformResult)
    {
        ASSERT_NE(plain, nullptr);
    }
    EXPECT_EQ(Raises([&] { ScriptingObjectToTransformOrThrow(handle); }), !c.transformResult);
    EXPECT_EQ(Raises([&] { ManagedObjectWrapper<Transform>::GetReference(handle); }), !c.transformResult);

    before = GetObjectLoadAttemptCount();
    Object* object = ScriptingObjectToObject(handle);
    EXPECT_EQ(object, c.objectResult ? expected : nullptr);
    EXPECT_EQ(Raises([&] { ScriptingObjectToObjectOrThrow(handle); }), !c.objectResult);
    if (c.kind != HandleKind::DestroyedInFile)
    {
        EXPECT_EQ(GetObjectLoadAttemptCount() - before, 2 * c.loadAttempts);
    }
    if (pin)
        mono_gchandle_free(pin);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, ConverterTable,
    ::testing::Values(ConverterCase{"Null", HandleKind::Null, false, false, 0},
                      ConverterCase{"NeverLinked", HandleKind::NeverLinked, false, false, 0},
                      ConverterCase{"Live", HandleKind::Live, true, true, 0},
                      ConverterCase{"DestroyedNegative", HandleKind::DestroyedNegative, false, false, 0},
                      ConverterCase{"DestroyedInFile", HandleKind::DestroyedInFile, true, true, 1},
                      ConverterCase{"PositiveInNoFile", HandleKind::PositiveInNoFile, false, false, 1},
                      ConverterCase{"OtherClassCached", HandleKind::OtherClassCached, false, true, 0},
                      ConverterCase{"OtherClassByID", HandleKind::OtherClassByID, false, true, 0}),
    [](const ::testing::TestParamInfo<ConverterCase>& info) { return std::string(info.param.name); });

TEST(ScriptConverters, InstanceIDOfAnyHandle)
{
    EXPECT_EQ(ScriptingObjectToInstanceID(nullptr), 0);
    Object* object = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* handle = BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass("Transform", false)), object);
    uint32_t pin = mono_gchandle_new(handle, 0);
    const int id = object->GetInstanceID();
    EXPECT_EQ(ScriptingObjectToInstanceID(handle), id);
    DeleteObjectLocked(object);
    EXPECT_EQ(ScriptingObjectToInstanceID(mono_gchandle_get_target(pin)), id);
    mono_gchandle_free(pin);
}

TEST(ScriptConverters, DerefBindingsCopy)
{
    // A name of this process: parallel runs of the suite share the data folder.
    const std::string name = "deref-test-" + std::to_string(getpid()) + ".assets";
    std::string path = GetScriptingTestDataFolder() + "/" + name;
    ASSERT_TRUE(WriteOneTransformFile(path));
    std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
    size_t before = GetObjectLoadAttemptCount();
    EXPECT_EQ(PPtr<Transform>::DerefBindingsCopy(0), nullptr);
    EXPECT_EQ(PPtr<Transform>::DerefBindingsCopy(-2000000000), nullptr);
    EXPECT_EQ(GetObjectLoadAttemptCount(), before);

    const int fileID = persistent->InstanceIDFromPathAndLocalID(name, 1);
    Transform* loaded = PPtr<Transform>::DerefBindingsCopy(fileID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), fileID);
    EXPECT_EQ(PPtr<GameObject>::DerefBindingsCopy(fileID), nullptr);
    EXPECT_EQ(PPtr<Object>::DerefBindingsCopy(fileID), loaded);
    DeleteObjectLocked(loaded);
    persistent.reset();
    DeleteFileOrDirectory(path);
}
