#include "Runtime/AssetBundles/AssetBundle.h"

#include "Runtime/AssetBundles/WebStream.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Player/BuildSettings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)
VOREL_IMPLEMENT_CLASS(AssetBundle, nullptr, nullptr, nullptr)

namespace
{
AssetBundleScriptHashLookup s_ScriptHashLookup = nullptr;

const char kNotABundle[] = "The vorel3d file is not a valid asset bundle.";
const char kWrongVersion[] =
    "The asset bundle '%s' can't be loaded because it was not built with the right version or build target.";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

bool IsValidWebStreamBundle(const std::vector<std::string>& names)
{
    if (names.empty())
        return false;
    return StartsWith(names[0], "BuildPlayer-") || (names.size() >= 2 && StartsWith(names[1], "BuildPlayer-")) ||
           StartsWith(names[0], "CustomAssetBundle") || StartsWith(names[0], "CAB");
}

bool IsValidFileBundle(const std::vector<std::string>& names)
{
    return !names.empty() && (StartsWith(names[0], "BuildPlayer-") || StartsWith(names[0], "CustomAssetBundle") ||
                              StartsWith(names[0], "CAB"));
}

// Under the manager lock: closes the files a failed opening registered.
void UnregisterStreams(FilePersistentManager& manager, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        manager.UnloadStream(name);
}

// Registers a bundle's files with the persistent manager, refusing names already loaded;
// registerFile(manager, i) opens file i. A failure closes what this call registered and logs.
// The two openings word the "already loaded" message with (files) and without (streams) a full stop.
template <class RegisterFile>
bool RegisterBundleFiles(const std::vector<std::string>& names, const std::string& displayName,
                         const char* alreadyLoadedEnd, RegisterFile registerFile)
{
    FilePersistentManager& manager = GetPersistentManager();
    manager.Lock();
    for (const std::string& name : names)
        if (manager.IsStreamLoaded(name))
        {
            manager.Unlock();
            VOREL_ERROR(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                                     "files are already loaded%s",
                                     displayName.c_str(), alreadyLoadedEnd));
            return false;
        }
    std::vector<std::string> registered;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (!registerFile(manager, i))
        {
            UnregisterStreams(manager, registered);
            manager.Unlock();
            VOREL_ERROR(FormatString(kWrongVersion, displayName.c_str()));
            return false;
        }
        registered.push_back(names[i]);
    }
    manager.Unlock();
    return true;
}

// Answers true at once: a load that needs no loading-thread work.
class CompletedAssetLoad : public PreloadLevelOperation
{
public:
    CompletedAssetLoad()
    {
        mode = kLoadAssetBundle;
        MarkDone();
    }
};
}

void SetAssetBundleScriptHashLookup(AssetBundleScriptHashLookup lookup) { s_ScriptHashLookup = lookup; }

void RegisterAssetBundleClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook([] { RegisterClassImplementation(AssetBundle::GetClassImplementation()); });
}

// ---- type queries ----

bool ClassIDTypeQuery::Matches(Object& object) const { return object.IsDerivedFromClassID(m_ClassID); }

Object* ClassIDTypeQuery::FindComponent(GameObject& gameObject) const
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            if (component->IsDerivedFromClassID(m_ClassID))
                return component;
    return nullptr;
}

// ---- the object ----

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RuntimeCompatibility(1), m_WebStream(nullptr), m_FileList(nullptr)
{
    SetHideFlags(4);
}

AssetBundle::~AssetBundle()
{
    if (m_WebStream)
        m_WebStream->Release();
    delete m_FileList;
}

void AssetBundle::SetWebStream(WebStream* stream)
{
    if (stream)
        stream->Retain();
    if (m_WebStream)
        m_WebStream->Release();
    m_WebStream = stream;
}

void AssetBundle::SetFileList(std::vector<AssetBundleFileEntry>* list)
{
    delete m_FileList;
    m_FileList = list;
}

std::vector<std::string> AssetBundle::GetContainedFileNames() const
{
    std::vector<std::string> names;
    if (m_WebStream && m_WebStream->GetFileStream())
        for (const FileStreamEntry& entry : m_WebStream->GetFileStream()->GetEntries())
            names.push_back(entry.name);
    else if (m_FileList)
        for (const AssetBundleFileEntry& entry : *m_FileList)
            names.push_back(entry.name);
    return names;
}

AssetBundle::Range AssetBundle::GetPathRange(const std::string& path) const
{
    return m_Container.equal_range(ToLowerAscii(path));
}

void AssetBundle::PreloadAssetRange(const AssetBundleAssetInfo& info)
{
    // A slice outside the table (damaged data) loads only the entries that exist.
    const int64_t begin = std::max<int64_t>(info.preloadIndex, 0);
    const int64_t end = std::min<int64_t>(int64_t(info.preloadIndex) + std::max(info.preloadSize, 0),
                                          int64_t(m_PreloadTable.size()));
    for (int64_t i = begin; i < end; ++i)
        InstanceIDToObjectOrLoad(m_PreloadTable[size_t(i)].GetInstanceID());
}

void AssetBundle::CollectAssets(Range range, const AssetTypeQuery& type, std::vector<Object*>& output, bool stopAtFirst)
{
    for (Container::const_iterator it = range.first; it != range.second; ++it)
    {
        const AssetBundleAssetInfo& info = it->second;
        const int assetID = info.asset.GetInstanceID();
        Object* object = InstanceIDToObjectOrLoad(assetID);
        if (!object)
            continue;
        if (type.Matches(*object))
        {
            PreloadAssetRange(info);
            if (Object* loaded = InstanceIDToObjectNoLock(assetID))
                output.push_back(loaded);
            if (stopAtFirst)
                return;
        }
        object = InstanceIDToObjectNoLock(assetID);
        if (object && object->IsDerivedFromClassID(ClassID::GameObject))
        {
            if (Object* component = type.FindComponent(*static_cast<GameObject*>(object)))
            {
                const int componentID = component->GetInstanceID();
                PreloadAssetRange(info);
                if (Object* loaded = InstanceIDToObjectNoLock(componentID))
                    output.push_back(loaded);
                if (stopAtFirst)
                    return;
            }
        }
    }
}

Object* AssetBundle::Load(const std::string& path, const AssetTypeQuery& type)
{
    std::vector<Object*> found;
    CollectAssets(GetPathRange(path), type, found, true);
    return found.empty() ? nullptr : found[0];
}

void AssetBundle::LoadAll(const AssetTypeQuery& type, std::vector<Object*>& output)
{
    CollectAssets(GetAllRange(), type, output, false);
}

Object* AssetBundle::GetMainAsset()
{
    const int id = m_MainAsset.asset.GetInstanceID();
    LoadAssetDependencies(std::string());
    return InstanceIDToObjectOrLoad(id);
}

bool AssetBundle::FindAssetRange(const std::string& name, int& preloadIndex, int& preloadSize, int& assetID) const
{
    if (name.empty())
    {
        preloadIndex = m_MainAsset.preloadIndex;
        preloadSize = m_MainAsset.preloadSize;
        assetID = m_MainAsset.asset.GetInstanceID();
        return true;
    }
    Range range = GetPathRange(name);
    if (range.first == range.second)
        return false;
    preloadIndex = range.first->second.preloadIndex;
    preloadSize = range.first->second.preloadSize;
    assetID = range.first->second.asset.GetInstanceID();
    return true;
}

PreloadLevelOperation* AssetBundle::LoadAsync(const std::string& name)
{
    int preloadIndex = 0, preloadSize = 0, assetID = 0;
    if (!FindAssetRange(name, preloadIndex, preloadSize, assetID) || InstanceIDToObjectThreadSafe(assetID))
        return new CompletedAssetLoad();
    const int64_t begin = std::max(preloadIndex, 0);
    const int64_t end = std::min<int64_t>(int64_t(preloadIndex) + std::max(preloadSize, 0), int64_t(m_PreloadTable.size()));
    if (end <= begin)
        return new CompletedAssetLoad();
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->mode = PreloadLevelOperation::kLoadAssetBundle;
    for (int64_t i = begin; i < end; ++i)
        operation->preloadInstanceIDs.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void AssetBundle::LoadAssetDependencies(const std::string& name)
{
    int preloadIndex = 0, preloadSize = 0, assetID = 0;
    if (!FindAssetRange(name, preloadIndex, preloadSize, assetID) || InstanceIDToObjectNoLock(assetID))
        return;
    AssetBundleAssetInfo info;
    info.preloadIndex = preloadIndex;
    info.preloadSize = preloadSize;
    PreloadAssetRange(info);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    PreloadManager& preload = GetPreloadManager();
    preload.LockPreloading();
    if (!m_WebStream && !m_FileList)
    {
        VOREL_ERROR("Resource file has already been unloaded.");
        preload.UnlockPreloading();
        return;
    }
    const std::vector<std::string> files = GetContainedFileNames();
    const int selfID = GetInstanceID();
    FilePersistentManager* manager = GetPersistentManagerIfCreated();
    if (manager)
    {
        manager->Lock();
        for (const std::string& file : files)
        {
            std::set<int> ids;
            manager->GetLoadedInstanceIDsAtPath(file, ids);
            for (int id : ids)
            {
                if (id == selfID)
                    continue;
                if (unloadAllLoadedObjects)
                {
                    if (Object* object = InstanceIDToObjectThreadSafe(id))
                        DeleteObjectAndUnpersist(object);
                }
                else
                    manager->MakeObjectUnpersistent(id, 0);
            }
        }
        manager->MakeObjectUnpersistent(selfID, 0);
        // The files close before the bundle object goes: its web stream owns the memory they read.
        for (const std::string& file : files)
            manager->UnloadStream(file);
        manager->Unlock();
    }
    // Deleting the object releases the web stream and the file list.
    DeleteObjectLocked(this);
    preload.UnlockPreloading();
}

// ---- compatibility ----

bool AssetBundle::CheckCompatibility(const std::string& displayName, std::string& error)
{
    error.clear();
    bool scriptsFailed = false;
    for (const AssetBundleScriptInfo& script : m_ScriptCompatibility)
    {
        uint32_t supported = 0;
        std::string fullName;
        if (!s_ScriptHashLookup || !s_ScriptHashLookup(script, supported, fullName))
            continue;
        if (supported != script.hash)
        {
            VOREL_WARNING(FormatString("AssetBundle loading failed because the %s script serialization hash does not match. "
                                       "Supported: %08x, loading: %08x\n",
                                       fullName.c_str(), unsigned(supported), unsigned(script.hash)));
            scriptsFailed = true;
        }
    }
    if (scriptsFailed)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it references scripts that are not "
                             "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                             displayName.c_str());
        return false;
    }

    bool classesFailed = false;
    const BuildSettings* settings = GetBuildSettingsPtr();
    for (const std::pair<int32_t, uint32_t>& entry : m_ClassCompatibility)
    {
        const uint32_t supported = settings ? settings->GetRuntimeClassHash(entry.first) : 0;
        if (supported != 0 && supported != entry.second)
        {
            const char* name = ::GetClassName(entry.first);
            VOREL_WARNING(FormatString("AssetBundle loading failed because the %s class serialization hash does not match. "
                                       "Supported: %08x, loading: %08x\n",
                                       name ? name : "", unsigned(supported), unsigned(entry.second)));
            classesFailed = true;
        }
    }
    if (classesFailed)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it contains run-time classes of "
                             "incompatible version. Rebuild the AssetBundle to fix this error.",
                             displayName.c_str());
        return false;
    }

    if (m_RuntimeCompatibility == 0)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it is not compatible with this newer "
                             "version of the Vorel runtime. Rebuild the AssetBundle to fix this error.",
                             displayName.c_str());
        return false;
    }
    return true;
}

// ---- opening ----

AssetBundle* AssetBundle::AttachLoadedBundle(const std::string& displayName, const std::string& firstFileName,
                                             std::vector<AssetBundleFileEntry>* fileList, WebStream* stream,
                                             bool checkCompatibility)
{
    std::unique_ptr<std::vector<AssetBundleFileEntry>> ownedList(fileList);
    FilePersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    int localID = 1;
    int classID = manager.ClassIDFromPathAndLocalID(firstFileName, localID);
    if (classID != ClassID::AssetBundle)
    {
        localID = 2;
        classID = manager.ClassIDFromPathAndLocalID(firstFileName, localID);
    }
    if (classID == ClassID::AssetBundle)
    {
        const int id = manager.InstanceIDFromPathAndLocalID(firstFileName, localID);
        bundle = dynamic_cast<AssetBundle*>(InstanceIDToObjectOrLoad(id));
    }
    if (!bundle)
    {
        bundle = dynamic_cast<AssetBundle*>(Object::Produce(ClassID::AssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
        if (!bundle)
            return nullptr;
        bundle->Reset();
        bundle->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        // Files without a bundle object fail the checks.
        bundle->m_RuntimeCompatibility = 0;
    }
    bundle->SetFileList(ownedList.release());
    if (stream)
    {
        bundle->SetWebStream(stream);
        stream->SetBundleInstanceID(bundle->GetInstanceID());
    }
    if (checkCompatibility)
    {
        std::string error;
        if (!bundle->CheckCompatibility(displayName, error))
        {
            VOREL_ERROR(error);
            bundle->Unload(true);
            return nullptr;
        }
    }
    return bundle;
}

AssetBundle* AssetBundle::CreateFromWebStream(WebStream* stream, const std::string& displayName, bool checkCompatibility)
{
    FileStream* fileStream = stream ? stream->GetFileStream() : nullptr;
    if (!fileStream)
        return nullptr;
    const std::vector<FileStreamEntry> entries = fileStream->GetEntries();
    if (!entries.empty())
        if (AssetBundle* existing = dynamic_cast<AssetBundle*>(InstanceIDToObjectOrLoad(stream->GetBundleInstanceID())))
            return existing;
    // A failed stream holds nothing that can be read. The entries list only the files that have
    // arrived in full: a stream that became ready before its end opens with those.
    if (stream->HasError())
    {
        VOREL_ERROR(stream->GetError());
        return nullptr;
    }
    std::vector<std::string> names;
    for (const FileStreamEntry& entry : entries)
        names.push_back(entry.name);
    if (!IsValidWebStreamBundle(names))
    {
        VOREL_ERROR(kNotABundle);
        return nullptr;
    }
    const int kind = fileStream->GetKind();
    if (kind != kFileStreamCompressedMemory && kind != kFileStreamUncompressedMemory)
    {
        VOREL_ERROR(FormatString(kWrongVersion, displayName.c_str()));
        return nullptr;
    }

    const bool registered = RegisterBundleFiles(names, displayName, "", [&](FilePersistentManager& manager, size_t i) {
        const FileStreamEntry& entry = entries[i];
        return manager.LoadMemoryStream(entry.name, entry.blocks, entry.start, entry.end);
    });
    if (!registered)
        return nullptr;
    return AttachLoadedBundle(displayName, names[0], nullptr, stream, checkCompatibility);
}

bool ParseBundleFileList(std::vector<AssetBundleFileEntry>& list, const unsigned char* begin, const unsigned char* end,
                         uint32_t headerSize, uint64_t fileSize)
{
    list.clear();
    if (fileSize < headerSize || end < begin)
        return false;
    std::vector<StreamedDirectoryEntry> entries;
    if (!ParseStreamedFileDirectory(begin, size_t(end - begin), fileSize - headerSize, entries))
        return false;
    for (const StreamedDirectoryEntry& entry : entries)
        list.push_back(AssetBundleFileEntry{entry.name, entry.start + headerSize, entry.end - entry.start});
    return true;
}

namespace
{
// Reads count bytes at offset; false when the file holds fewer.
bool ReadAt(FILE* file, uint64_t offset, size_t count, std::vector<unsigned char>& out)
{
    out.resize(count);
    if (fseeko(file, off_t(offset), SEEK_SET) != 0)
        return false;
    return count == 0 || fread(out.data(), 1, count, file) == count;
}
}

AssetBundle* AssetBundle::CreateFromFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, &fclose);
    if (fseeko(file, 0, SEEK_END) != 0)
        return nullptr;
    const uint64_t fileSize = uint64_t(ftello(file));

    std::vector<unsigned char> bytes;
    if (fileSize < 43 || !ReadAt(file, 0, 43, bytes))
    {
        VOREL_ERROR("Error while reading asset bundle header!");
        return nullptr;
    }
    const void* nul = memchr(bytes.data(), 0, bytes.size());
    const std::string signature(reinterpret_cast<const char*>(bytes.data()),
                                nul ? static_cast<const unsigned char*>(nul) - bytes.data() : bytes.size());
    if (signature != "VorelRaw")
    {
        VOREL_ERROR(FormatString("This asset bundle was not created with UncompressedAssetBundle flag, expected id "
                                 "'VorelRaw', got '%s'",
                                 signature.c_str()));
        return nullptr;
    }
    // The header parse finds every field where it lies; the header and the directory are read
    // only up to their bounds.
    const size_t headerRead = size_t(std::min<uint64_t>(fileSize, kBundleFileMaxHeaderSize));
    if (!ReadAt(file, 0, headerRead, bytes))
        return nullptr;
    WebFileHeader header;
    if (ParseWebFileHeader(header, bytes.data(), bytes.data() + bytes.size()) != kWebFileHeaderParsed ||
        header.streamVersion < 3 || header.headerSize > kBundleFileMaxHeaderSize ||
        header.directorySize > kBundleFileMaxDirectorySize || uint64_t(header.headerSize) + header.directorySize > fileSize)
        return nullptr;
    std::vector<unsigned char> directory;
    std::vector<AssetBundleFileEntry>* list = new std::vector<AssetBundleFileEntry>();
    std::unique_ptr<std::vector<AssetBundleFileEntry>> ownedList(list);
    if (!ReadAt(file, header.headerSize, header.directorySize, directory) ||
        !ParseBundleFileList(*list, directory.data(), directory.data() + directory.size(), header.headerSize, fileSize))
    {
        VOREL_ERROR("Failed to parsed asset bundle header");
        return nullptr;
    }
    closer.reset();

    std::vector<std::string> names;
    for (const AssetBundleFileEntry& entry : *list)
        names.push_back(entry.name);
    if (!IsValidFileBundle(names))
    {
        VOREL_ERROR(kNotABundle);
        return nullptr;
    }
    const bool registered = RegisterBundleFiles(names, path, ".", [&](FilePersistentManager& manager, size_t i) {
        const AssetBundleFileEntry& entry = (*list)[i];
        return manager.LoadFileStreamAtOffset(entry.name, path, kPersistentStreamOptions, entry.offset);
    });
    if (!registered)
        return nullptr;
    return AttachLoadedBundle(path, names[0], ownedList.release(), nullptr, true);
}

// ---- creation from bytes ----

AssetBundleCreateRequest::AssetBundleCreateRequest(const void* bytes, size_t length)
    : m_WebStream(nullptr), m_BundleInstanceID(0), m_CheckCompatibility(true)
{
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    WebFileHeader header;
    const int parsed = length ? ParseWebFileHeader(header, begin, begin + length) : int(kWebFileHeaderNeedMoreBytes);
    if (parsed != kWebFileHeaderParsed)
    {
        VOREL_ERROR(parsed == kWebFileHeaderInvalid ? "Error parsing asset bundle" : "Asset bundle is incomplete");
        MarkDone();
        return;
    }
    m_WebStream = new WebStream(std::string(), 0, 0);
    m_WebStream->SetThreadPriority(GetPreloadManager().GetThreadPriority());
    m_WebStream->Retain();
    m_WebStream->FeedData(bytes, length, 1);
    GetPreloadManager().AddToQueue(this);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_WebStream)
        m_WebStream->Release();
}

float AssetBundleCreateRequest::GetProgress()
{
    if (!m_WebStream)
        return 1.0f;
    m_WebStream->Update();
    const float progress = m_WebStream->GetProgress();
    SetProgress(progress);
    return progress;
}

void AssetBundleCreateRequest::Perform()
{
    m_WebStream->WaitForWorkerAndUpdate();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    AssetBundle* bundle = AssetBundle::CreateFromWebStream(m_WebStream, "<unknown>", m_CheckCompatibility.load());
    m_BundleInstanceID.store(bundle ? bundle->GetInstanceID() : 0, std::memory_order_release);
    MarkDone();
}
