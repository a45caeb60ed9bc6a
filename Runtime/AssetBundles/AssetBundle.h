#pragma once

// Class 142: the object that describes one asset bundle. It is stored in the bundle's first
// contained serialized file (local ID 1, or 2 after a PreloadData) and lists the bundle's assets
// by lower-case path (m_Container, a multimap: equal paths keep their stored order), per asset the
// slice of m_PreloadTable to load before it, the main asset, and the serialization hashes of the
// script and engine classes the bundle was built with. Opening a bundle (CreateFromWebStream,
// CreateFromFile, AssetBundleCreateRequest) registers its contained files with the persistent
// manager, finds or makes this object and checks it against the running engine; Unload closes
// the files again. Main thread only, except AssetBundleCreateRequest::Perform.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GameObject;
class WebStream;

struct AssetBundleAssetInfo
{
    int preloadIndex = 0;
    int preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleScriptInfo
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// A contained file of a bundle opened from a "VorelRaw" file: its bytes lie at offset in the file.
struct AssetBundleFileEntry
{
    std::string name;
    uint32_t offset;  // absolute, from the start of the bundle file
    uint32_t size;
};

// The type a lookup asks for. The script API answers with managed types (the object's wrapper is
// of the type; a game object's first component of the type); native callers ask by class ID.
class AssetTypeQuery
{
public:
    virtual ~AssetTypeQuery() {}
    virtual bool Matches(Object& object) const = 0;
    // The game object's first component of the type, or null.
    virtual Object* FindComponent(GameObject& gameObject) const = 0;
};

// Objects whose class derives from the class ID.
class ClassIDTypeQuery : public AssetTypeQuery
{
public:
    explicit ClassIDTypeQuery(int classID) : m_ClassID(classID) {}
    bool Matches(Object& object) const override;
    Object* FindComponent(GameObject& gameObject) const override;

private:
    int m_ClassID;
};

class AssetBundle : public NamedObject
{
    VOREL_OBJECT_CLASS(AssetBundle, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::multimap<std::string, AssetBundleAssetInfo> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;
    bool BooleanClassQuery() const override { return true; }

    // The entries whose path equals the path with A-Z folded to lower case.
    Range GetPathRange(const std::string& path) const;
    Range GetAllRange() const { return Range(m_Container.begin(), m_Container.end()); }
    // The first object of the path's entries that answers the query, or null.
    Object* Load(const std::string& path, const AssetTypeQuery& type);
    // Appends every matching object of the whole container (a game object entry may add itself
    // and one of its components).
    void LoadAll(const AssetTypeQuery& type, std::vector<Object*>& output);
    // Loads the main asset's preload slice first (unless the asset is loaded), then the asset.
    Object* GetMainAsset();
    // Entries whose asset no longer resolves are skipped; each match's preload slice is loaded
    // before it is appended.
    void CollectAssets(Range range, const AssetTypeQuery& type, std::vector<Object*>& output, bool stopAtFirst);
    // Resolves (loading) every preload entry of the asset's slice, in order.
    void PreloadAssetRange(const AssetBundleAssetInfo& info);

    // Serialized state.
    std::vector<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    AssetBundleAssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<std::pair<int32_t, uint32_t>> m_ClassCompatibility;
    uint32_t m_RuntimeCompatibility;

    // Run-time links (not serialized): the web stream whose memory holds the files (one reference
    // held), and the file list of a bundle opened from a file. The files registered for a
    // bundle of either kind are the ones Unload closes.
    WebStream* GetWebStream() const { return m_WebStream; }
    void SetWebStream(WebStream* stream);
    const std::vector<AssetBundleFileEntry>* GetFileList() const { return m_FileList; }
    // Takes ownership (null clears).
    void SetFileList(std::vector<AssetBundleFileEntry>* list);
    // The names of the contained files this bundle registered (empty once unloaded).
    std::vector<std::string> GetContainedFileNames() const;

    // ---- opening ----
    // From a finished web stream: registers its contained files (memory blocks) with the
    // persistent manager and returns the bundle object, or null after an error message. A second
    // call for the same stream returns the bundle of the first. displayName is used in messages
    // (a URL, or "<unknown>").
    static AssetBundle* CreateFromWebStream(WebStream* stream, const std::string& displayName, bool checkCompatibility);
    // From an uncompressed ("VorelRaw") bundle file, read in place at its absolute offsets.
    static AssetBundle* CreateFromFile(const std::string& path);
    // Finds (local ID 1, else 2 of the first file) or makes the bundle object, stores the links
    // (taking the file list) and runs the checks; a failed check unloads the bundle with its
    // objects and answers null.
    static AssetBundle* AttachLoadedBundle(const std::string& displayName, const std::string& firstFileName,
                                           std::vector<AssetBundleFileEntry>* fileList, WebStream* stream,
                                           bool checkCompatibility);
    // The script, engine-class and runtime checks, in that order; error receives the failure.
    bool CheckCompatibility(const std::string& displayName, std::string& error);

    // ---- loading and unloading ----
    // A load of the asset's preload slice on the loading thread (mode 3), or a completed
    // operation when the bundle has no such asset, the asset is loaded or it has no slice. An
    // empty name means the main asset. The caller holds one reference.
    PreloadLevelOperation* LoadAsync(const std::string& name);
    // The same slice loaded on the main thread, in order (nothing when the asset is loaded).
    void LoadAssetDependencies(const std::string& name);
    // Between two loading-thread operations: deletes (with unloadAllLoadedObjects) or detaches
    // the loaded objects of the bundle's files, closes the files and deletes the bundle object.
    // A bundle without files logs "Resource file has already been unloaded." and stays.
    void Unload(bool unloadAllLoadedObjects);

private:
    // The preload slice and asset of a name ("" for the main asset); false when none.
    bool FindAssetRange(const std::string& name, int& preloadIndex, int& preloadSize, int& assetID) const;
    WebStream* m_WebStream;
    std::vector<AssetBundleFileEntry>* m_FileList;
};

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        for (auto& entry : m_Container)
            transfer.Transfer(entry.second.asset, "asset");
        transfer.Transfer(m_MainAsset.asset, "asset");
    }
    else
    {
        if constexpr (TransferFunction::kIsReading)
        {
            m_RuntimeCompatibility = 0;
            m_Container.clear();
        }
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
        transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    }
}

// The directory of a bundle file: count, then per file name, offset (plus headerSize) and size.
// False when a field does not fit, an entry lies past fileSize, entries overlap or a name is bad.
bool ParseBundleFileList(std::vector<AssetBundleFileEntry>& list, const unsigned char* begin, const unsigned char* end,
                         uint32_t headerSize, uint64_t fileSize);

// The bounds on what CreateFromFile reads into memory.
enum
{
    kBundleFileMaxHeaderSize = 131072,
    kBundleFileMaxDirectorySize = 102400
};

// Bundle creation from bytes: the header is checked at once (a request that fails it is done
// with no bundle); otherwise a web stream receives a copy of the bytes, the loading thread waits
// for its worker and the main thread opens the bundle.
class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    AssetBundleCreateRequest(const void* bytes, size_t length);
    ~AssetBundleCreateRequest() override;

    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    int GetBundleInstanceID() const { return m_BundleInstanceID.load(std::memory_order_acquire); }
    void DisableCompatibilityChecks() { m_CheckCompatibility = false; }
    WebStream* GetWebStream() const { return m_WebStream; }

private:
    WebStream* m_WebStream;
    std::atomic<int> m_BundleInstanceID;
    std::atomic<bool> m_CheckCompatibility;
};

// The script classes' answer for the compatibility check: the running program's serialization
// hash and full name of a script class, false when it is not loaded. Installed by the scripting
// runtime; without it every script record is skipped.
typedef bool (*AssetBundleScriptHashLookup)(const AssetBundleScriptInfo& script, uint32_t& hash, std::string& fullName);
void SetAssetBundleScriptHashLookup(AssetBundleScriptHashLookup lookup);

// Adds the class's registration hook (before the class registry is built).
void RegisterAssetBundleClasses();
