#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"

#include <algorithm>

namespace
{
FilePersistentManager* s_FilePersistentManager = nullptr;

int RemapLowerChar(char c) { return static_cast<unsigned char>(ToLowerAscii(c)); }

int RemapCompareNoCase(const std::string& a, const std::string& b)
{
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i)
    {
        const int ca = RemapLowerChar(a[i]);
        const int cb = RemapLowerChar(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool RemapLessNoCase(const std::pair<std::string, std::string>& entry, const std::string& key)
{
    return RemapCompareNoCase(entry.first, key) < 0;
}

Object* FindLoadedPersistentObject(int instanceID)
{
    return IsObjectModelMainThread() ? InstanceIDToObjectNoLock(instanceID) : InstanceIDToObjectThreadSafe(instanceID);
}
}

FilePersistentManager::FilePersistentManager(int options, int cacheCount)
    : m_Remapper(new Remapper()), m_CacheCount(cacheCount), m_Mutex(kLockManager),
      m_IntegrationMutex(kLockIntegration), m_StreamPathsMutex(kLockStreamPaths), m_IntegrationAllowed(false),
      m_ListPool(false, "Remapper pool", sizeof(ThreadedLoadEntry), 16384, kMemPoolAlloc),
      m_IndexPool(false, "RemapperMap pool", TreeNodeBlockSize<std::pair<const int, ThreadedLoadEntry*>>(), 16384,
                  kMemPoolAlloc),
      m_ThreadedHead(nullptr), m_ThreadedTail(nullptr), m_ThreadedCount(0),
      m_ThreadedIndex(std::less<int>(), PoolAllocator<std::pair<const int, ThreadedLoadEntry*>>(m_IndexPool))
{
    s_FilePersistentManager = this;
    SetPersistentManager(this);
}

FilePersistentManager::~FilePersistentManager()
{
    {
        OrderedLock lock(m_Mutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
            CloseSlot(int(i));
        m_Remapper.reset();
    }
    {
        OrderedLock lock(m_IntegrationMutex);
        m_ThreadedIndex.clear();
        // Objects read but never integrated are not in the ID map: nobody else can free them.
        for (ThreadedLoadEntry* entry = m_ThreadedHead; entry;)
        {
            ThreadedLoadEntry* next = entry->next;
            DestroyObjectMemory(entry->object);
            m_ListPool.Deallocate(entry);
            entry = next;
        }
        m_ThreadedHead = m_ThreadedTail = nullptr;
        m_ThreadedCount = 0;
    }
    if (s_FilePersistentManager == this)
        s_FilePersistentManager = nullptr;
    if (GetPersistentManagerPtr() == this)
        SetPersistentManager(nullptr);
}

FilePersistentManager& GetPersistentManager() { return *s_FilePersistentManager; }
FilePersistentManager* GetPersistentManagerIfCreated() { return s_FilePersistentManager; }

void CleanupPersistentManager()
{
    if (!s_FilePersistentManager)
        return;
    FilePersistentManager* manager = s_FilePersistentManager;
    manager->~FilePersistentManager();
    VOREL_FREE(kMemManager, manager);
}

int FilePersistentManager::AddFileSlot()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
    return int(m_Streams.size()) - 1;
}

void FilePersistentManager::CloseSlot(int fileIndex)
{
    StreamSlot& slot = m_Streams[fileIndex];
    if (!slot.file)
        return;
    delete slot.file;
    slot.file = nullptr;
    DestroyResourceImageGroup(slot.images);
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

bool FilePersistentManager::IsOnDemandPathAllowed(const std::string& path, const std::string& fileSystemPath)
{
    // Remap targets are set by the engine itself; every other path may come from a file's
    // external references and must stay inside the data folder.
    std::vector<std::pair<std::string, std::string>>::const_iterator found =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, RemapLessNoCase);
    if (found != m_PathRemap.end() && RemapCompareNoCase(found->first, path) == 0)
        return true;
    // Links are followed and case is compared as the file system does, so neither a link inside
    // the folder nor a path that differs only in case reaches a file outside it.
    const std::string& dataFolder = GetBaseDirectoryString();
    if (!dataFolder.empty() && IsFileSystemPathInFolder(fileSystemPath, dataFolder))
        return true;
    VOREL_ERROR(FormatString("The serialized file '%s' lies outside the data folder and is not opened", path.c_str()));
    return false;
}

SerializedFile* FilePersistentManager::GetStream(int fileIndex)
{
    if (SerializedFile* open = m_Streams[fileIndex].file)
        return open;
    const std::string path = IndexToPath(fileIndex);
    if (path.empty())
        return nullptr;
    const std::string fileSystemPath = RemapPath(path);
    // Confinement first: nothing outside the data folder is looked at, not even for existence.
    if (!IsOnDemandPathAllowed(path, fileSystemPath) || !IsFileCreated(fileSystemPath))
        return nullptr;
    const uint32_t options = IsBuiltinResourcePath(path) ? uint32_t(kPersistentBuiltinOptions) : 0u;
    SerializedFile* file = new SerializedFile();
    ResourceImageGroup images = CreateResourceImageGroup(fileSystemPath);
    if (!file->InitializeRead(fileSystemPath, images, kSerializedFileDiskBlockSize, size_t(m_CacheCount), options, 0))
    {
        delete file;
        DestroyResourceImageGroup(images);
        return nullptr;
    }
    m_Streams[fileIndex].file = file;
    m_Streams[fileIndex].images = images;
    // Registering the externals may add file slots (and move the slot array).
    RegisterStreamExternals(fileIndex);
    return file;
}

// ---------------------------------------------------------------------------------------------
// Loading on the main thread

Object* FilePersistentManager::LoadAndAwakeObject(int instanceID)
{
    OrderedLock lock(m_Mutex);
    if (Object* loaded = FindLoadedPersistentObject(instanceID))
        return loaded;
    if (HasThreadedEntry(instanceID))
        return ActivateThreadedObject(instanceID);

    FileObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key) || key.serializedFileIndex == -1)
        return nullptr;
    SerializedFile* file = GetStream(key.serializedFileIndex);
    if (!file)
        return nullptr;
    Object* object = nullptr;
    {
        ActiveFileScope active(m_ActiveFiles, key.serializedFileIndex);
        file->ReadObject(key.pathID, instanceID, kCreateObjectDefault, true, nullptr, object);
    }
    if (object)
        RepairAndAwake(*object, kAwakeDidLoadFromDisk);
    return object;
}

void FilePersistentManager::RepairAndAwake(Object& object, int awakeMode)
{
    const size_t start = m_LoadPending.size();
    m_LoadPending.push_back(PendingAwake{object.GetInstanceID(), awakeMode, false});
    if (m_LoadRepairing)
        return;
    ++m_LoadDepth;
    AwakePendingFrom(start);
    if (--m_LoadDepth == 0)
    {
        m_LoadPending.clear();
        m_LoadRepaired = 0;
    }
}

void FilePersistentManager::RepairPendingObjects()
{
    if (m_LoadRepairing)
        return;
    m_LoadRepairing = true;
    // Repairs resolve references: the objects they read are appended and repaired in turn.
    while (m_LoadRepaired < m_LoadPending.size())
    {
        const int instanceID = m_LoadPending[m_LoadRepaired++].instanceID;
        if (Object* object = InstanceIDToObjectNoLock(instanceID))
            object->CheckConsistency();
    }
    m_LoadRepairing = false;
}

void FilePersistentManager::AwakePendingFrom(size_t start)
{
    for (size_t i = start;; ++i)
    {
        RepairPendingObjects();
        if (i >= m_LoadPending.size())
            return;
        if (m_LoadPending[i].done)
            continue;
        m_LoadPending[i].done = true;
        const int instanceID = m_LoadPending[i].instanceID;
        const int awakeMode = m_LoadPending[i].awakeMode;
        if (Object* object = InstanceIDToObjectNoLock(instanceID))
            object->AfterLoad(awakeMode);
    }
}

void FilePersistentManager::RepairAndAwakeQueue(AwakeQueue& queue)
{
    const size_t start = m_LoadPending.size();
    for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
        for (const AwakeQueue::Entry& entry : queue.GetBucket(bucket))
            m_LoadPending.push_back(PendingAwake{entry.instanceID, kAwakeThreadedIntegrated, true});
    ++m_LoadDepth;
    RepairPendingObjects();
    AwakeQueueAllByInstanceID(queue, kAwakeThreadedIntegrated);
    AwakePendingFrom(start);
    if (--m_LoadDepth == 0)
    {
        m_LoadPending.clear();
        m_LoadRepaired = 0;
    }
}

bool FilePersistentManager::ReloadFromDisk(Object& object)
{
    OrderedLock lock(m_Mutex);
    FileObjectKey key;
    if (!m_Remapper->InstanceIDToKey(object.GetInstanceID(), key))
    {
        VOREL_ERROR("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = key.serializedFileIndex == -1 ? nullptr : GetStream(key.serializedFileIndex);
    if (!file || !file->IsAvailable(key.pathID))
    {
        VOREL_ERROR("Trying to reload asset but can't find object on disk");
        return false;
    }
    Object* target = &object;
    {
        ActiveFileScope active(m_ActiveFiles, key.serializedFileIndex);
        file->ReadObject(key.pathID, object.GetInstanceID(), kCreateObjectDefault, true, nullptr, target);
    }
    RepairAndAwake(object, kAwakeDidLoadFromDisk);
    return true;
}

void FilePersistentManager::MakeObjectUnpersistent(int instanceID, int mode)
{
    Object* object = FindLoadedPersistentObject(instanceID);
    if (object && !object->IsPersistent())
        return;
    OrderedLock lock(m_Mutex);
    if (mode == 1)
    {
        FileObjectKey key;
        if (m_Remapper->InstanceIDToKey(instanceID, key) && key.serializedFileIndex != -1)
            if (SerializedFile* file = GetStream(key.serializedFileIndex))
                file->DestroyObject(key.pathID);
    }
    m_Remapper->RemoveInstanceID(instanceID);
    if (object)
        Object::SetIsPersistent(*object, false);
}

bool FilePersistentManager::IsObjectAvailable(int instanceID)
{
    OrderedLock lock(m_Mutex);
    if (IsInThreadedLoad(instanceID))
        return true;
    FileObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key) || key.serializedFileIndex == -1)
        return false;
    SerializedFile* file = GetStream(key.serializedFileIndex);
    if (!file || !file->IsAvailable(key.pathID))
        return false;
    const ClassRecord* record = FindClassRecord(file->GetClassID(key.pathID));
    return record && !record->isAbstract;
}

int FilePersistentManager::InstanceIDFromPathAndLocalID(const std::string& path, int pathID)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, true);
    return m_Remapper->GetOrCreateInstanceID(FileObjectKey(fileIndex, pathID));
}

int FilePersistentManager::ClassIDFromPathAndLocalID(const std::string& path, int pathID)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, true);
    if (fileIndex == -1)
        return -1;
    SerializedFile* file = GetStream(fileIndex);
    return file && file->IsAvailable(pathID) ? file->GetClassID(pathID) : -1;
}

void FilePersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& ids)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, false);
    if (fileIndex != -1)
        m_Remapper->GetLoadedInstanceIDsOfFile(fileIndex, ids);
}

bool FilePersistentManager::ForgetFileObjects(const std::string& path)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, false);
    if (fileIndex == -1)
        return false;
    std::vector<int> removed;
    m_Remapper->RemoveFile(fileIndex, removed);
    return true;
}

SerializedFile* FilePersistentManager::GetSerializedFileAtPath(const std::string& path)
{
    const int fileIndex = PathToIndex(path, true);
    return fileIndex == -1 ? nullptr : GetStream(fileIndex);
}

bool FilePersistentManager::GetSerializedFileObjects(const std::string& path, std::vector<SerializedObjectInfo>& objects)
{
    OrderedLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFileAtPath(path);
    if (!file)
        return false;
    std::vector<int32_t> pathIDs;
    file->GetAllPathIDs(pathIDs);
    objects.clear();
    objects.reserve(pathIDs.size());
    for (int32_t pathID : pathIDs)
        objects.push_back(SerializedObjectInfo{pathID, file->GetClassID(pathID)});
    return true;
}

void FilePersistentManager::ReserveStartupInstanceIDs()
{
    if (m_Remapper->GetHighestInstanceID() <= 9999)
        m_Remapper->RaiseHighestInstanceID(10000);
    LowerRuntimeInstanceIDCounter();
}

// ---------------------------------------------------------------------------------------------
// Stream files

bool FilePersistentManager::IsStreamLoaded(const std::string& path)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, false);
    return fileIndex != -1 && m_Streams[fileIndex].file != nullptr;
}

bool FilePersistentManager::IsStreamPathRegistered(const std::string& path)
{
    OrderedLock lock(m_StreamPathsMutex);
    return m_StreamPaths.count(path) != 0;
}

bool FilePersistentManager::FinishStreamLoad(const std::string& path, int fileIndex, bool success)
{
    if (!success)
        return false;
    RegisterStreamExternals(fileIndex);
    OrderedLock lock(m_StreamPathsMutex);
    m_StreamPaths.insert(path);
    return true;
}

bool FilePersistentManager::OpenFileStream(const std::string& path, const std::string& fileSystemPath,
                                           uint32_t options, size_t byteOffset)
{
    const int fileIndex = PathToIndex(path, true);
    if (fileIndex == -1 || m_Streams[fileIndex].file || !IsFileCreated(fileSystemPath))
        return false;
    SerializedFile* file = new SerializedFile();
    if (!file->InitializeRead(fileSystemPath, ResourceImageGroup(), kSerializedFileDiskBlockSize, size_t(m_CacheCount),
                              options, byteOffset))
    {
        delete file;
        return false;
    }
    file->SetOpenedAsStream(true);
    m_Streams[fileIndex].file = file;
    return FinishStreamLoad(path, fileIndex, true);
}

bool FilePersistentManager::LoadFileStream(const std::string& path, const std::string& fileSystemPath)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, true);
    if (fileIndex == -1)
        return false;
    // Opening a second file into an open slot would orphan the objects read from the first one.
    if (m_Streams[fileIndex].file)
    {
        VOREL_ERROR("Tryng to load a stream which is already loaded.");
        return false;
    }
    return OpenFileStream(path, fileSystemPath, kPersistentStreamOptions, 0);
}

bool FilePersistentManager::LoadFileStreamAtOffset(const std::string& path, const std::string& fileSystemPath,
                                                   uint32_t options, size_t byteOffset)
{
    OrderedLock lock(m_Mutex);
    return OpenFileStream(path, fileSystemPath, options, byteOffset);
}

bool FilePersistentManager::LoadMemoryStream(const std::string& path, uint8_t* const* blocks, size_t byteOffset,
                                             size_t totalLength)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, true);
    if (fileIndex == -1)
        return false;
    CloseSlot(fileIndex);
    uint32_t options = kPersistentStreamOptions;
    if (IsBuiltinResourcePath(path))
        options |= kPersistentBuiltinOptions;
    SerializedFile* file = new SerializedFile();
    if (!file->InitializeReadFromMemory(blocks, totalLength, byteOffset, options))
    {
        delete file;
        return false;
    }
    m_Streams[fileIndex].file = file;
    return FinishStreamLoad(path, fileIndex, true);
}

void FilePersistentManager::UnloadStream(const std::string& path)
{
    OrderedLock lock(m_Mutex);
    const int fileIndex = PathToIndex(path, false);
    if (fileIndex == -1 || !m_Streams[fileIndex].file)
        return;
    CloseSlot(fileIndex);
    OrderedLock pathsLock(m_StreamPathsMutex);
    m_StreamPaths.erase(path);
}

void FilePersistentManager::UnloadUnusedStreams()
{
    OrderedLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        SerializedFile* file = m_Streams[i].file;
        if (!file)
            continue;
        if (file->IsInMemory() || file->IsOpenedAsStream())
            ++kept;
        else
        {
            CloseSlot(int(i));
            ++closed;
        }
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                 closed, kept, 0);
}

// ---------------------------------------------------------------------------------------------
// Reference translation

void FilePersistentManager::RegisterStreamExternals(int fileIndex)
{
    SerializedFile* file = m_Streams[fileIndex].file;
    if (!file)
        return;
    const std::vector<ExternalReference>& externals = file->GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const int global = ExternalReferenceToIndex(externals[i], true);
        const int local = int(i) + 1;
        // A new path appends slots (and may move the map arrays): index them afresh.
        m_GlobalToLocal[fileIndex][global] = local;
        m_LocalToGlobal[fileIndex][local] = global;
    }
    m_GlobalToLocal[fileIndex][fileIndex] = 0;
    m_LocalToGlobal[fileIndex][0] = fileIndex;
}

int FilePersistentManager::LocalReferenceToInstanceIDInFile(int fileIndex, const LocalObjectReference& reference)
{
    if (reference.pathID == 0)
        return 0;
    int global = fileIndex;
    if (reference.fileID != 0)
    {
        const IndexMap& localToGlobal = m_LocalToGlobal[fileIndex];
        IndexMap::const_iterator found = localToGlobal.find(reference.fileID);
        if (found == localToGlobal.end())
            return 0;
        global = found->second;
    }
    return m_Remapper->GetOrCreateInstanceID(FileObjectKey(global, reference.pathID));
}

int FilePersistentManager::LocalReferenceToInstanceID(const LocalObjectReference& reference)
{
    if (m_ActiveFiles.empty())
    {
        VOREL_ERROR("A file reference was read while no serialized file is being read");
        return 0;
    }
    return LocalReferenceToInstanceIDInFile(m_ActiveFiles.back(), reference);
}

LocalObjectReference FilePersistentManager::KeyToLocalReference(const FileObjectKey& key)
{
    LocalObjectReference result;
    if (m_ActiveFiles.empty())
    {
        VOREL_ERROR("A file reference was written while no serialized file is being written");
        return result;
    }
    const int active = m_ActiveFiles.back();
    IndexMap& globalToLocal = m_GlobalToLocal[active];
    IndexMap::const_iterator found = globalToLocal.find(key.serializedFileIndex);
    if (found != globalToLocal.end())
        result.fileID = found->second;
    else
    {
        SerializedFile* file = m_Streams[active].file;
        if (!file)
            return result;
        ExternalReference reference;
        reference.pathName = IndexToReferencePath(key.serializedFileIndex);
        file->AddExternalRef(reference);
        result.fileID = int32_t(file->GetExternalRefs().size());
        globalToLocal[key.serializedFileIndex] = result.fileID;
        m_LocalToGlobal[active][result.fileID] = key.serializedFileIndex;
    }
    result.pathID = key.pathID;
    return result;
}

LocalObjectReference FilePersistentManager::InstanceIDToLocalReference(int instanceID)
{
    FileObjectKey key;
    if (instanceID == 0 || !m_Remapper->InstanceIDToKey(instanceID, key) || key.serializedFileIndex == -1)
        return LocalObjectReference();
    return KeyToLocalReference(key);
}

void FilePersistentManager::InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& pathID)
{
    OrderedLock lock(m_Mutex);
    const LocalObjectReference reference = InstanceIDToLocalReference(instanceID);
    fileID = reference.fileID;
    pathID = reference.pathID;
}

int FilePersistentManager::FileAndLocalIDToInstanceID(int fileID, int pathID)
{
    OrderedLock lock(m_Mutex);
    LocalObjectReference reference;
    reference.fileID = fileID;
    reference.pathID = pathID;
    return LocalReferenceToInstanceID(reference);
}

// ---------------------------------------------------------------------------------------------
// Path remapping

void FilePersistentManager::SetPathRemap(const std::string& key, const std::string& target)
{
    OrderedLock lock(m_Mutex);
    std::vector<std::pair<std::string, std::string>>::iterator found =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), key, RemapLessNoCase);
    const bool present = found != m_PathRemap.end() && RemapCompareNoCase(found->first, key) == 0;
    if (target.empty())
    {
        if (present)
            m_PathRemap.erase(found);
        return;
    }
    if (!present)
        m_PathRemap.insert(found, std::make_pair(key, target));
}

std::string FilePersistentManager::RemapPath(const std::string& path)
{
    OrderedLock lock(m_Mutex);
    std::vector<std::pair<std::string, std::string>>::const_iterator found =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, RemapLessNoCase);
    if (found != m_PathRemap.end() && RemapCompareNoCase(found->first, path) == 0)
        return found->second;
    return MakeAbsolutePath(path);
}
