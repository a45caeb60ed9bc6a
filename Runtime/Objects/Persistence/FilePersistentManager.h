#pragma once

// The persistent manager: the one owner of every open serialized file. It numbers serialized-file
// paths (file indices), names every persistent object by a positive instance ID through its
// remapper, loads objects on demand when a reference to one is resolved, opens files from disk,
// from ranges of other files and from memory, and closes them again; objects read on the loading
// thread reach the main thread through its threaded-load list and the awake queues.
//
// Threads: every operation holds the recursive manager mutex unless its comment says otherwise.
// Lock order: manager mutex -> integration mutex -> object-creation lock, and manager mutex ->
// stream-paths mutex (checked in debug builds, LockOrder.h). AfterLoad never runs under the
// integration mutex.
//
// Damaged files: every object a main-thread load reads or integrates is repaired
// (CheckConsistency) before any object of that load gets AfterLoad. Objects that the repairs
// resolve are read and queued, not awakened, so a hierarchy is repaired as a whole before anything
// walks it, and loading it needs no recursion per level. A load started by an AfterLoad is awoken
// before it returns, like any other load. This state is main-thread only.
//
// The object model reaches the manager through PersistentManager (PersistentManager.h). Its
// LoadAndAwakeObject is the main-thread load (read, AfterLoad mode 1); its LoadObject is the load
// off the main thread and forwards to LoadObjectThreaded. Path naming is left to the subclass
// (PathNamePersistentManager).

#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/LoadingProgress.h"
#include "Runtime/Objects/Persistence/LockOrder.h"
#include "Runtime/Objects/PoolAllocator.h"
#include "Runtime/Objects/Persistence/Remapper.h"
#include "Runtime/Objects/Serialize/CacheReader.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class SerializedFile;
struct ExternalReference;

// AfterLoad mode of objects read on the loading thread and integrated on the main thread.
enum : int
{
    kAwakeThreadedIntegrated = kAwakeDidLoadFromDisk | kAwakeDidLoadThreaded
};

// A preallocated load reserves instance IDs for the path IDs up to this many per object plus the
// slack; files with larger path IDs map those through the remapper instead.
const int64_t kPreallocatedPathIDsPerObject = 16;
const int64_t kPreallocatedPathIDSlack = 1024;

// Options of SerializedFile::InitializeRead used by the manager.
enum : uint32_t
{
    kPersistentStreamOptions = 0x100,    // files opened as streams (loaded from a serialized file)
    kPersistentBuiltinOptions = 0x1000000 // built-in resource files: hidden objects, no version check
};

// One object read on a loading thread and not yet integrated. Nodes come from a block pool.
struct ThreadedLoadEntry
{
    int instanceID;
    Object* object;     // set as soon as it is produced; null when nothing could be read
    bool completed;     // the read has finished
    ThreadedLoadEntry* previous;
    ThreadedLoadEntry* next;
};

class FilePersistentManager : public PersistentManager
{
public:
    // Publishes itself as the engine's persistent manager (SetPersistentManager).
    FilePersistentManager(int options, int cacheCount);
    ~FilePersistentManager() override;

    // Path naming, implemented by the subclass. create: make a new index for an unknown path.
    virtual int ExternalReferenceToIndex(const ExternalReference& reference, bool create) = 0;
    virtual int PathToIndex(const std::string& path, bool create) = 0;
    // The index must be valid.
    virtual std::string IndexToPath(int fileIndex) = 0;
    virtual std::string IndexToReferencePath(int fileIndex) = 0;

    // -- The object model's interface --
    void Lock() override { m_Mutex.Lock(); }
    void Unlock() override { m_Mutex.Unlock(); }
    // Main thread: the integrating object when one waits, else read from its file (opened on
    // demand) and awakened with mode 1. Null when the ID has no file, the file cannot be opened or
    // holds no live object of that path ID.
    Object* LoadAndAwakeObject(int instanceID) override;
    Object* LoadObject(int instanceID) override { return LoadObjectThreaded(instanceID); }
    bool IsObjectAvailable(int instanceID) override;
    // Mode 1 also marks the path ID destroyed in the open file. Nothing for an in-memory object
    // that is not persistent.
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    // Reference conversions for the file being read or written (the top of the active files).
    void InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& pathID) override;
    int FileAndLocalIDToInstanceID(int fileID, int pathID) override;
    // Never fails: a new ID is made when needed.
    int InstanceIDFromPathAndLocalID(const std::string& path, int pathID) override;
    // The highest issued positive ID becomes at least 10000; then the run-time counter is lowered.
    // Takes no lock: called once during start-up.
    void ReserveStartupInstanceIDs() override;
    // Opens the file on demand; its live objects whose class can be produced.
    bool GetSerializedFileObjects(const std::string& path, std::vector<SerializedObjectInfo>& objects) override;

    // -- Queries and loading by path --
    // -1 when the path gets no index, its file cannot be opened or has no live object there.
    int ClassIDFromPathAndLocalID(const std::string& path, int pathID);
    // Re-reads an object that is in memory from its file and awakes it with mode 1.
    bool ReloadFromDisk(Object& object);
    // Adds the IDs of the path's objects that are in memory; creates no index.
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& ids);
    // Forgets the instance IDs of every object of the path's file; false when it has no index.
    bool ForgetFileObjects(const std::string& path);
    // The caller holds the lock. Index created when new, file opened on demand; null on failure.
    SerializedFile* GetSerializedFileAtPath(const std::string& path);

    // -- Stream files (never closed by UnloadUnusedStreams) --
    bool IsStreamLoaded(const std::string& path);
    // Stream-paths mutex only.
    bool IsStreamPathRegistered(const std::string& path);
    // Opens a file from disk under the path's index; false when the slot is already open, the
    // file is missing or unreadable.
    bool LoadFileStream(const std::string& path, const std::string& fileSystemPath);
    // The same for a serialized file at byteOffset inside a larger file.
    bool LoadFileStreamAtOffset(const std::string& path, const std::string& fileSystemPath, uint32_t options,
                                size_t byteOffset);
    // A serialized file in memory blocks of kSerializedFileMemoryBlockSize bytes, which the caller
    // keeps alive until UnloadStream. Callers check IsStreamLoaded first.
    bool LoadMemoryStream(const std::string& path, uint8_t* const* blocks, size_t byteOffset, size_t totalLength);
    // Closes the path's file; its objects keep their instance IDs.
    void UnloadStream(const std::string& path);
    // Closes every file opened on demand; prints how many were closed and kept.
    void UnloadUnusedStreams();

    // -- Reference translation (callers hold the lock) --
    // A caller that writes references for a file makes it the active file for the writing.
    void PushActiveFile(int fileIndex) { m_ActiveFiles.push_back(fileIndex); }
    void PopActiveFile() { m_ActiveFiles.pop_back(); }
    void RegisterStreamExternals(int fileIndex);
    int LocalReferenceToInstanceID(const LocalObjectReference& reference);
    int LocalReferenceToInstanceIDInFile(int fileIndex, const LocalObjectReference& reference);
    LocalObjectReference InstanceIDToLocalReference(int instanceID);
    // May add an external reference to the active file.
    LocalObjectReference KeyToLocalReference(const FileObjectKey& key);

    // -- Path remapping --
    // An empty target removes the key; an existing key keeps its target.
    void SetPathRemap(const std::string& key, const std::string& target);
    // The remap target, else the path made absolute against the base directory.
    std::string RemapPath(const std::string& path);

    // -- Threaded loading --
    // Loading thread: reads one object into a threaded-load entry (not yet in the ID map).
    Object* LoadObjectThreaded(int instanceID);
    // Loading thread: reads a batch (the array is copied; IDs already loaded are skipped).
    void LoadObjectsThreaded(const int* instanceIDs, size_t count, LoadingProgress* progress);
    // Loading thread: reads the listed path IDs of a file (count -1: all of it). With preallocate,
    // the file's objects get the IDs start + 2 x path ID of a fresh range (path IDs above the span
    // bounded by the count go through the maps) and are not persistent.
    // instanceIDs receives the IDs (may be null with count -1). True on failure.
    bool LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs, int* instanceIDs, int count,
                                    bool preallocate, LoadingProgress* progress);
    // Loading thread, without the manager mutex: lets the main thread integrate and waits until
    // the list is empty.
    void AllowIntegrationAndWait();
    // Main thread: integrates entries in list order until the budget is spent (at least one);
    // never waits for the loading thread.
    void IntegrateThreadedObjects(float budgetSeconds);
    // Main thread: integrates every completed entry at once through an awake queue (class order).
    void IntegrateAllThreadedObjects();
    // Moves the objects of the completed entries into the queue and forgets those entries.
    void MoveThreadedObjectsToAwakeQueue(AwakeQueue& queue);
    // Main thread: awakes a queue whose objects are registered already, by instance ID, mode 3.
    void AwakeThreadedQueue(AwakeQueue& queue);
    // Any thread, no manager mutex.
    bool HasThreadedObjectsToIntegrate();
    // Any thread: the object of a completed entry, else null.
    Object* FindThreadedObject(int instanceID);
    bool IsInThreadedLoad(int instanceID);
    // Test support: allows per-frame integration without a waiting loading thread.
    void SetIntegrationAllowed(bool allowed);
    // Main thread: repairs an object just read or integrated, with everything its repair reads,
    // then awakes them (AfterLoad with the mode) unless a repair pass is running, which then
    // takes it and its load awakes it.
    void RepairAndAwake(Object& object, int awakeMode);

    Remapper& GetRemapper() { return *m_Remapper; }
    size_t GetFileSlotCount() const { return m_Streams.size(); }

protected:
    OrderedMutex& GetManagerMutex() { return m_Mutex; }
    // Appends an empty slot and two empty translation maps; returns the new index.
    int AddFileSlot();

private:
    struct StreamSlot
    {
        SerializedFile* file = nullptr;
        ResourceImageGroup images;
    };
    typedef std::map<int, int> IndexMap;
    typedef std::map<int, ThreadedLoadEntry*, std::less<int>, PoolAllocator<std::pair<const int, ThreadedLoadEntry*>>>
        ThreadedIndex;

    // Opens the file of an index on demand; null when it cannot be opened.
    SerializedFile* GetStream(int fileIndex);
    bool IsOnDemandPathAllowed(const std::string& path, const std::string& fileSystemPath);
    void CloseSlot(int fileIndex);
    bool FinishStreamLoad(const std::string& path, int fileIndex, bool success);
    bool OpenFileStream(const std::string& path, const std::string& fileSystemPath, uint32_t options,
                        size_t byteOffset);

    // Threaded list, under the integration mutex.
    ThreadedLoadEntry* AddThreadedEntry(int instanceID);
    void RemoveThreadedEntry(ThreadedLoadEntry* entry);
    // Enters the object in the ID map, releases the integration mutex, then AfterLoad (mode 3).
    void FinishThreadedEntry(ThreadedLoadEntry* entry);
    Object* ActivateThreadedObject(int instanceID);
    // The main-thread load in progress: repair, then awake.
    struct PendingAwake
    {
        int instanceID;
        int awakeMode;
        bool done;  // awoken, or left to a queue
    };
    void RepairPendingObjects();
    void AwakePendingFrom(size_t start);
    // Repairs the objects of a queue and what their repairs read, awakes the queue by instance ID
    // (mode 3), then the objects the repairs read.
    void RepairAndAwakeQueue(AwakeQueue& queue);
    void CompleteEntry(ThreadedLoadEntry* entry);
    void SkipLoadedInstanceIDs(int* instanceIDs, size_t count);
    // Reads one object of the active file into the entry (manager mutex held).
    // Returns the object read (the entry must not be touched afterwards).
    Object* ReadThreadedEntry(SerializedFile& file, int32_t pathID, ThreadedLoadEntry& entry, bool persistent);
    bool HasThreadedEntry(int instanceID);

    // Pushes a file index on the active-file stack for the scope of one read or write.
    class ActiveFileScope
    {
    public:
        ActiveFileScope(std::deque<int>& stack, int fileIndex) : m_Stack(stack) { m_Stack.push_back(fileIndex); }
        ~ActiveFileScope() { m_Stack.pop_back(); }
        ActiveFileScope(const ActiveFileScope&) = delete;
        ActiveFileScope& operator=(const ActiveFileScope&) = delete;

    private:
        std::deque<int>& m_Stack;
    };

    std::vector<StreamSlot> m_Streams;
    std::vector<IndexMap> m_GlobalToLocal;
    std::vector<IndexMap> m_LocalToGlobal;
    std::unique_ptr<Remapper> m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;  // sorted, keys ASCII case-insensitive
    int m_CacheCount;
    std::deque<int> m_ActiveFiles;
    std::set<std::string> m_StreamPaths;
    OrderedMutex m_Mutex;
    OrderedMutex m_IntegrationMutex;
    OrderedMutex m_StreamPathsMutex;

    // Threaded loading, under m_IntegrationMutex.
    bool m_IntegrationAllowed;
    MemoryPool m_ListPool;
    MemoryPool m_IndexPool;
    ThreadedLoadEntry* m_ThreadedHead;
    ThreadedLoadEntry* m_ThreadedTail;
    size_t m_ThreadedCount;
    ThreadedIndex m_ThreadedIndex;
    std::set<int> m_LoadingSet;
    // Wakes AllowIntegrationAndWait as soon as the threaded list runs empty.
    std::mutex m_ListEmptiedMutex;
    std::condition_variable m_ListEmptied;
    unsigned m_ListEmptiedCount = 0;

    // Main-thread load (main thread only).
    std::vector<PendingAwake> m_LoadPending;
    size_t m_LoadRepaired = 0;
    int m_LoadDepth = 0;
    bool m_LoadRepairing = false;
};

// The engine's persistent manager; must exist (created at engine start).
FilePersistentManager& GetPersistentManager();
// Null before the manager is created and after its clean-up.
FilePersistentManager* GetPersistentManagerIfCreated();
// Deletes the engine's persistent manager (shut-down).
void CleanupPersistentManager();

// Main thread. Registers every object of the queue in the instance-ID map (class ID into its
// flag word), under the object-creation lock.
void RegisterAwakeQueueInstanceIDs(AwakeQueue& queue);
// Main thread. Each bucket in order, sorted by instance ID, AfterLoad with the mode.
void AwakeQueueAllByInstanceID(AwakeQueue& queue, int awakeMode);
// The script execution order of the object an ID names (resolved, loading it when needed): 0 for
// null, for objects that are no script behaviours and when the scripting layer gives none.
int AwakeQueueExecutionOrderOf(int instanceID);
// Lower execution order first; equal orders by ascending instance ID.
bool AwakeQueueLessByExecutionOrder(int a, int b);
