#pragma once

// Class 185: a material whose textures the procedural-texture kit computes from a package. It
// holds its package and prototype, its output textures, its named inputs with their values, and
// the rules of when it is linked and rebuilt. Script setters queue values through the system; the
// worker applies them when a job starts, links, and runs the computation pass. The inputs are
// guarded by one process-wide recursive mutex (GetSubstanceInputMutex) between the main, loading
// and worker threads.

#include "Platform/ProceduralKit/ProcKit.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

class Image;

// Material flags beside those linking reads (SubstanceLinking.h).
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralLegacyBit = 0x0001,
    kProceduralAnimated = 0x0004,
    kProceduralNeedsTextureInstances = 0x0008,
    kProceduralRenderAfterLink = 0x0040,
    kProceduralReadable = 0x1000,
    kProceduralClearCachePending = 0x2000,
    kProceduralRemoved = 0x4000,
};

enum ProceduralLoadingBehavior
{
    kProceduralDoNothing = 0,
    kProceduralGenerate = 1,
    kProceduralBakeAndKeep = 2,
    kProceduralBakeAndDiscard = 3,
    kProceduralCache = 4,
    kProceduralDoNothingAndCache = 5,
};

// The 16 bytes naming a material's generated content (its cache folder).
struct Hash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// One image input's state between passes: the source texture, the engine image handed to the kit,
// the kept request record and the 16-bit pixel buffer of the 16-bit request formats.
struct SubstanceTextureInputSlot
{
    int32_t sourceTextureID = 0;
    Image* image = nullptr;
    ProcKitImageRequest* record = nullptr;
    uint16_t* buffer = nullptr;
};

// Bytes of a budget level: 0 64 MiB, 1 128 MiB, 2 256 MiB, 3 no limit (0), above 3 one byte.
uint32_t GetSubstanceMemoryBudget(int level);

// The input mutex shared by every procedural material (recursive).
Mutex& GetSubstanceInputMutex();

class ProceduralMaterial : public Material
{
    VOREL_OBJECT_CLASS(ProceduralMaterial, Material)
    VOREL_DECLARE_OBJECT_SERIALIZE()
public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;

    // ---- script-facing operations ----
    bool HasProceduralProperty(const std::string& name);
    bool GetProceduralBoolean(const std::string& name);
    float GetProceduralFloat(const std::string& name);
    void GetProceduralVector(const std::string& name, float out[4]);
    // A colour input reads as its four scalars, like a vector.
    void GetProceduralColor(const std::string& name, float out[4]) { GetProceduralVector(name, out); }
    int GetProceduralEnum(const std::string& name);
    Texture2D* GetProceduralTexture(const std::string& name);
    void SetProceduralFloat(const std::string& name, float value);
    void SetProceduralBoolean(const std::string& name, bool value);
    void SetProceduralVector(const std::string& name, const float value[4]);
    void SetProceduralColor(const std::string& name, const float value[4]) { SetProceduralVector(name, value); }
    void SetProceduralEnum(const std::string& name, int index);
    void SetProceduralTexture(const std::string& name, Texture2D* texture);
    void SetInputValue(const std::string& name, const SubstanceInputValue& value);
    bool IsProceduralPropertyCached(const std::string& name);
    void CacheProceduralProperty(const std::string& name, bool cached);
    void ClearCache();
    void SetCacheSize(int size);
    int GetCacheSize() const { return m_CacheBudgetLevel; }
    int GetStoredCacheSize() const { return m_CacheSize; }
    int& GetCacheBudgetLevel() { return m_CacheBudgetLevel; }
    void RebuildTextures();
    void RebuildTexturesImmediately();
    bool GetIsProcessing();
    void StopRebuilds(bool wait);
    static int GetProceduralProcessorUsage();
    static void SetProceduralProcessorUsage(int usage);
    static bool GetIsSupported() { return true; }
    bool IsLoadTimeGenerated() const;
    void SetLoadTimeGenerated(bool generated) { m_LoadingBehavior = generated ? 1 : 0; }

    // ---- used by the system, the computation pass and the cache ----
    SubstanceInput* FindInput(const std::string& name);
    // Applies a value at once (normalised); a fixed "$outputsize"/"$randomseed" asks the worker to
    // relink the material on its own.
    void ApplyInputValue(const std::string& name, const SubstanceInputValue& value);
    void ResolveTextures(bool threaded);
    void ResolveAlphaSources();
    void CreateTextureInstances();
    void ReleaseLinkedData();
    void FreeTextureInputs();
    void UpdateAnimation(float time);
    static void ReloadAll(bool unload, bool reload);
    static ProceduralMaterial* Clone(ProceduralMaterial& source);
    static ProceduralMaterial* CreateInstance(AwakeFromLoadMode mode, MemoryLabel label);

    // The computation pass (worker thread).
    bool StartComputation(std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs);
    void ApplyInputs(bool& changed, int mode, std::set<uint32_t>& affected);
    void ApplyOutputs(bool& changed, int mode, std::set<uint32_t>& affected, const std::set<uint32_t>& available);
    void ApplyTextureInput(uint32_t inputIndex, ProcKitImageRequest* request);

    // Cache files and presets.
    std::string GetCacheFolder();
    bool ReadCacheFile(std::string& path, std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs,
                       const std::string& folder, ProceduralTexture& texture, int mode);
    bool WriteCacheFile(std::string& path, const std::string& folder, ProceduralTexture& texture,
                        const SubstanceOutputTexture& output);
    bool LoadFromCache(std::set<uint32_t>& available);
    void SaveToCache(const std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs, const std::set<uint32_t>& available);
    bool GetIsCachedDataAvailable();
    std::string GetPreset();
    bool SetPreset(const std::string& text);
    ProceduralTexture* GetGeneratedTexture(const std::string& name);

    // The link record linking works on, refreshed from the material's fields (name, instance ID,
    // prototype name, textures): by the thread that queues the material for linking, under the
    // input and the linking mutex. The worker links the record as last refreshed (GetLinkRecord)
    // and names the record's instance ID in its errors: the object's own fields change on the main
    // thread while it works (a deletion clears the instance ID before it waits for the worker).
    SubstanceMaterialLink& GetLink();
    SubstanceMaterialLink& GetLinkRecord() { return m_Link; }
    // The linked data as last published: any thread reads it while the worker links.
    ProcKitHandle* GetSubstanceHandle() const
    {
        SubstanceLinkedData* data = GetLinkedData();
        return data ? data->handle : nullptr;
    }
    SubstanceLinkedData* GetLinkedData() const { return m_PublishedLinkedData.load(std::memory_order_acquire); }
    // Makes the link record's linked data the published one; by the linking thread, under the
    // linking mutex, after each link of the record.
    void PublishLinkedData() { m_PublishedLinkedData.store(m_Link.linkedData, std::memory_order_release); }
    SubstanceArchive* GetResolvedArchive() const { return m_Link.archive; }

    uint32_t GetFlags() const { return m_Link.flags; }
    void SetFlags(uint32_t flags) { m_Link.flags = flags; }
    bool HasFlag(uint32_t flag) const { return (m_Link.flags & flag) != 0; }
    void AddFlags(uint32_t flags) { m_Link.flags |= flags; }
    void ClearFlags(uint32_t flags) { m_Link.flags &= ~flags; }
    bool IsReadable() const { return HasFlag(kProceduralReadable); }
    bool IsDisabled() const { return HasFlag(kSubstanceDisabled); }
    int GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int behaviour) { m_LoadingBehavior = behaviour; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    int GetLoadGeneration() const { return m_LoadGeneration; }
    std::vector<SubstanceInput>& GetInputs() { return m_Link.inputs; }
    const std::string& GetPrototypeName() const { return m_PrototypeName; }
    void SetPrototypeName(const std::string& name) { m_PrototypeName = name; }
    PPtr<SubstanceArchive>& GetSubstancePackage() { return m_SubstancePackage; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    const std::vector<ProceduralTexture*>& GetResolvedTextures() const { return m_ResolvedTextures; }
    // A resolved texture is being destroyed (the material was removed from the system first).
    void ForgetTexture(ProceduralTexture* texture)
    {
        for (ProceduralTexture*& entry : m_ResolvedTextures)
            if (entry == texture)
                entry = nullptr;
    }
    std::vector<SubstanceTextureInputSlot>& GetTextureInputSlots() { return m_TextureInputs; }
    Hash128& GetHash() { return m_Hash; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // Set by a fixed-input value; the worker relinks the material alone and clears it.
    bool TakeRelinkRequest() { return m_RelinkRequested.exchange(false); }
    bool IsRelinkRequested() const { return m_RelinkRequested.load(); }

private:
    void FixPrototypeName();
    void FreeTextureInputSlot(SubstanceTextureInputSlot& slot, bool keepSlot);
    template<class T>
    T* Resolve(int instanceID, bool threaded);

    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    int32_t m_LoadingBehavior = 1;
    PPtr<SubstanceArchive> m_SubstancePackage;
    std::string m_PrototypeName;
    int32_t m_AnimationUpdateRate = 42;
    Hash128 m_Hash;

    SubstanceMaterialLink m_Link; // flags, archive, linked data, inputs; a copy of the prototype name
    std::vector<ProceduralTexture*> m_ResolvedTextures;
    std::vector<SubstanceTextureInputSlot> m_TextureInputs;
    int32_t m_CacheSize = 4;
    int32_t m_CacheBudgetLevel = 0;
    float m_LastAnimationTime = 0;
    int32_t m_LoadGeneration = 0;
    std::atomic<bool> m_RelinkRequested{false};
    std::atomic<SubstanceLinkedData*> m_PublishedLinkedData{nullptr};
};
