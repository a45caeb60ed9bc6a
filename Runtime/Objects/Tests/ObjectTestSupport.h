#pragma once

// Helpers shared by the object-model tests: the log recorder, and objects that delete themselves
// at the end of a scope.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Object.h"

#include <string>
#include <vector>

// Deletes the object (if still alive) at the end of the scope.
class ScopedObject
{
public:
    explicit ScopedObject(Object* object) : m_ID(object ? object->GetInstanceID() : 0) {}
    ~ScopedObject() { DeleteObjectLocked(InstanceIDToObjectThreadSafe(m_ID)); }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;
    Object* Get() const { return InstanceIDToObjectNoLock(m_ID); }

private:
    int m_ID;
};

#include "Runtime/Objects/PersistentManager.h"

#include <map>

// A persistent manager over in-memory "files": each path lists (local identifier, class ID)
// pairs; loading an ID produces an object of the stored class with that ID.
class FakePersistentManager : public PersistentManager
{
public:
    void AddFile(const std::string& path, const std::vector<SerializedObjectInfo>& objects);
    int LoadCount() const { return m_LoadCount; }

    void Lock() override {}
    void Unlock() override {}
    Object* LoadAndAwakeObject(int instanceID) override;
    Object* LoadObject(int instanceID) override { return LoadAndAwakeObject(instanceID); }
    bool IsObjectAvailable(int instanceID) override { return m_Stored.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int instanceID, int) override { m_Unpersisted.push_back(instanceID); }
    void InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localIdentifier) override;
    int FileAndLocalIDToInstanceID(int fileIndex, int localIdentifier) override;
    int InstanceIDFromPathAndLocalID(const std::string& path, int localIdentifier) override;
    void ReserveStartupInstanceIDs() override;
    bool GetSerializedFileObjects(const std::string& path, std::vector<SerializedObjectInfo>& objects) override;

    std::vector<int> m_Unpersisted;
    bool m_ReservedStartupIDs = false;

private:
    std::map<std::string, std::vector<SerializedObjectInfo>> m_Files;
    std::map<std::pair<int, int>, int> m_IDs;             // (file index, local ID) -> instance ID
    std::map<int, std::pair<int, int>> m_Pairs;           // instance ID -> (file index, local ID)
    std::map<int, int> m_Stored;                          // instance ID -> class ID
    std::map<std::string, int> m_FileIndices;
    int m_NextID = 2;
    int m_LoadCount = 0;
};

// Installs the fake for the scope, then removes it.
class ScopedPersistentManager
{
public:
    ScopedPersistentManager() { SetPersistentManager(&m_Manager); }
    ~ScopedPersistentManager() { SetPersistentManager(nullptr); }
    FakePersistentManager& operator*() { return m_Manager; }
    FakePersistentManager* operator->() { return &m_Manager; }

private:
    FakePersistentManager m_Manager;
};

// Registers stand-in factories for the manager classes whose subsystems are not built yet, so
// that the manager loading can be exercised with every slot. Run before InitializeObjectModel.
void RegisterTestManagerImplementations();
// Deletes every live GameManager and empties the context.
void DeleteAllManagers();
// Rebuilds the message handler registry as start-up does (numbering, every class's static
// initialiser, the merge), for tests that replaced it with one holding only their own handlers.
void RestoreMessageHandlerRegistry();
