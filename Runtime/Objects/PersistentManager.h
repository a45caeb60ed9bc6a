#pragma once

// What the object model needs of the persistent manager, which owns the serialized files and the
// mapping between instance IDs and (file, local identifier) pairs. The loader installs its
// implementation at engine start; before that, and in tests without files, no manager is set and
// every positive instance ID belongs to no file. Implementations are thread-safe under their own
// recursive mutex (Lock/Unlock).

#include <string>
#include <vector>

class Object;

struct SerializedObjectInfo
{
    int localIdentifier;
    int classID;  // as stored in the file
};

class PersistentManager
{
public:
    virtual ~PersistentManager() {}

    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // The object waiting for integration, or read from its loaded file and awakened (mode 1).
    virtual Object* LoadAndAwakeObject(int instanceID) = 0;
    // Off the main thread: read, AwakeOnLoadingThread, queued for integration.
    virtual Object* LoadObject(int instanceID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // Detaches the ID from its file (mode 1 also drops it from the file's object table) and
    // clears the object's persistent bit.
    virtual void MakeObjectUnpersistent(int instanceID, int mode) = 0;
    // (0, 0) for ID 0 or an ID that belongs to no file.
    virtual void InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localIdentifier) = 0;
    // A pair seen for the first time gets a new positive ID.
    virtual int FileAndLocalIDToInstanceID(int fileIndex, int localIdentifier) = 0;
    virtual int InstanceIDFromPathAndLocalID(const std::string& path, int localIdentifier) = 0;
    // Raises the next positive ID to 10000 when below, then LowerRuntimeInstanceIDCounter.
    virtual void ReserveStartupInstanceIDs() = 0;
    // The objects of the loaded serialized file of a path, in the file's order; false when the
    // file is not loaded.
    virtual bool GetSerializedFileObjects(const std::string& path, std::vector<SerializedObjectInfo>& objects) = 0;
};

// Null until the loader installs its manager.
PersistentManager* GetPersistentManagerPtr();
void SetPersistentManager(PersistentManager* manager);
