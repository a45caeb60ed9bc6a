#pragma once

// Shared by the persistence tests and benchmarks: stand-in classes for asset and component class
// IDs whose subsystems are not built (a value and a list of references, recording their awake
// calls), a temporary data folder that becomes the base directory, and fixture files written with
// the tools' serialized-file writer.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

struct AwakeRecord
{
    int instanceID;
    int classID;
    int mode;
};

// AfterLoad calls of the stand-ins, in call order (main thread).
inline std::vector<AwakeRecord>& AwakeLog()
{
    static std::vector<AwakeRecord> log;
    return log;
}

// Messages received by the stand-ins (user-list broadcasts), in order.
inline std::vector<Object*>& MessageLog()
{
    static std::vector<Object*> log;
    return log;
}

// Called from a stand-in's loading-thread hook when set (tests that hold the loading thread).
inline std::atomic<void (*)(Object&)>& LoadingThreadHook()
{
    static std::atomic<void (*)(Object&)> hook{nullptr};
    return hook;
}

template<class Base>
class TestReferenceHolder : public Base
{
public:
    TestReferenceHolder(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}

    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(refs, "m_Refs");
    }
    void TransferWrite(BinaryWriteTransfer& transfer) override { TransferFields(transfer); }
    void TransferRead(BinaryReadTransfer& transfer) override { TransferFields(transfer); }
    void TransferRemap(PPtrRemapTransfer& transfer) override { TransferFields(transfer); }
    void TransferTypeTree(TypeTreeTransfer& transfer) override { TransferFields(transfer); }
    void AfterLoad(AwakeFromLoadMode mode) override
    {
        AwakeLog().push_back(AwakeRecord{this->GetInstanceID(), this->GetClassID(), mode});
    }
    void AwakeOnLoadingThread() override
    {
        loadingThreadHookRan = true;
        if (void (*hook)(Object&) = LoadingThreadHook().load())
            hook(*this);
    }

    int value = 0;
    std::vector<PPtr<Object>> refs;
    bool loadingThreadHookRan = false;
};

// An object of a listed class ID (asset or component) for the tests.
template<int ID>
class TestAsset : public TestReferenceHolder<Object>
{
public:
    TestAsset(MemoryLabel label, ObjectCreationMode mode) : TestReferenceHolder<Object>(label, mode) {}
    int GetClassID() const override { return ID; }
};

// A behaviour of a listed class ID: a real Behaviour, so component code can treat it as one.
template<int ID>
class TestBehaviour : public TestReferenceHolder<Behaviour>
{
public:
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode) : TestReferenceHolder<Behaviour>(label, mode) {}
    int GetClassID() const override { return ID; }
};

// Runs after a received message is logged (tests whose receivers react).
inline std::function<void(Object*)>& MessageReaction()
{
    static std::function<void(Object*)> reaction;
    return reaction;
}

inline void RecordMessage(Object* receiver, int, MessageData&)
{
    MessageLog().push_back(receiver);
    if (MessageReaction())
        MessageReaction()(receiver);
}

template<class T>
Object* ProduceTestObject(MemoryLabel label, ObjectCreationMode mode)
{
    return new (AllocateObjectRecord(sizeof(T), label)) T(label, mode);
}

template<class T>
void RegisterTestClass(int classID, ClassCallback staticInit = nullptr)
{
    RegisterClassImplementation(ClassImplementation{classID, sizeof(T), &ProduceTestObject<T>, staticInit, nullptr, nullptr});
}

inline void RegisterMessageTestHandlers()
{
    RegisterMessageHandler(ClassID::AnimationClip, Messages::OnDidModifyMotion, &RecordMessage, 0);
}

inline void RegisterPersistenceTestClasses()
{
    RegisterTestClass<TestAsset<ClassID::Material>>(ClassID::Material);
    RegisterTestClass<TestAsset<ClassID::Texture2D>>(ClassID::Texture2D);
    RegisterTestClass<TestAsset<ClassID::Mesh>>(ClassID::Mesh);
    RegisterTestClass<TestBehaviour<ClassID::Projector>>(ClassID::Projector);
    RegisterTestClass<TestBehaviour<ClassID::Animator>>(ClassID::Animator);
    RegisterTestClass<TestAsset<ClassID::TerrainData>>(ClassID::TerrainData);
    RegisterTestClass<TestBehaviour<ClassID::Canvas>>(ClassID::Canvas);
    RegisterTestClass<TestAsset<ClassID::AssetBundle>>(ClassID::AssetBundle);
    RegisterTestClass<TestAsset<ClassID::AnimationClip>>(ClassID::AnimationClip, &RegisterMessageTestHandlers);
}

// The stand-in class of a class ID.
template<int ID>
struct TestClassOf
{
    typedef TestAsset<ID> Type;
};
template<>
struct TestClassOf<ClassID::Projector>
{
    typedef TestBehaviour<ClassID::Projector> Type;
};
template<>
struct TestClassOf<ClassID::Animator>
{
    typedef TestBehaviour<ClassID::Animator> Type;
};
template<>
struct TestClassOf<ClassID::Canvas>
{
    typedef TestBehaviour<ClassID::Canvas> Type;
};

template<int ID>
typename TestClassOf<ID>::Type* NewTestAsset(int value = 0)
{
    typedef typename TestClassOf<ID>::Type Type;
    Type* object = static_cast<Type*>(Object::Produce(ID, 0, kMemBaseObject, kCreateObjectDefault));
    object->value = value;
    return object;
}

// A fresh folder that is the base directory while it exists.
class TemporaryDataFolder
{
public:
    TemporaryDataFolder() : m_OldBase(GetBaseDirectoryString())
    {
        char pattern[] = "/tmp/vorel-persistence-XXXXXX";
        m_Path = mkdtemp(pattern) ? pattern : "";
        SetBaseDirectoryString(m_Path);
    }
    ~TemporaryDataFolder()
    {
        if (m_OldBase.empty())
            ClearBaseDirectoryString();
        else
            SetBaseDirectoryString(m_OldBase);
        DeleteFileOrDirectory(m_Path);
    }
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return AppendPathName(m_Path, name); }

private:
    std::string m_OldBase;
    std::string m_Path;
};

// Builds one fixture file from objects made in memory; the objects are deleted once it is
// written, so every later access goes through the persistent manager.
class FixtureFile
{
public:
    // A reference to an object of another file: use the returned ID in refs.
    int External(const std::string& filePath, int32_t pathID)
    {
        const int id = m_NextExternalID;
        m_NextExternalID -= 2;
        m_Writer.AddExternalObject(id, filePath, pathID);
        return id;
    }
    template<int ID>
    typename TestClassOf<ID>::Type& Add(int32_t pathID, int value = 0)
    {
        typename TestClassOf<ID>::Type* object = NewTestAsset<ID>(value);
        m_Objects.push_back(object);
        m_Writer.AddObject(pathID, *object);
        return *object;
    }
    bool Write(const std::string& path)
    {
        const bool written = m_Writer.WriteToFile(path);
        for (Object* object : m_Objects)
            DeleteObjectLocked(object);
        m_Objects.clear();
        return written;
    }

private:
    SerializedFileWriter m_Writer;
    std::vector<Object*> m_Objects;
    int m_NextExternalID = -900000001;
};

// Deletes every stand-in object that is in the instance-ID map.
inline void DeleteTestObjects()
{
    const int classes[] = {ClassID::Material,    ClassID::Texture2D, ClassID::Mesh,        ClassID::Projector,
                           ClassID::Animator,    ClassID::TerrainData, ClassID::Canvas,    ClassID::AssetBundle,
                           ClassID::AnimationClip};
    for (int classID : classes)
    {
        std::vector<Object*> objects;
        FindObjectsOfClassID(classID, &objects, false);
        for (Object* object : objects)
            if (object->GetCachedClassID() == classID)
                DeleteObjectLocked(object);
    }
}

// The stand-in classes take part in class registration (called from a static initialiser of the
// test executable, before the object model starts).
inline bool RegisterPersistenceTestClassesOnce()
{
    static const bool registered = (AddModuleClassRegistrationHook(&RegisterPersistenceTestClasses), true);
    return registered;
}
