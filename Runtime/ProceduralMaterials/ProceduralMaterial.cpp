#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

uint32_t GetSubstanceMemoryBudget(int level)
{
    switch (level)
    {
    case 0: return 0x4000000u;
    case 1: return 0x8000000u;
    case 2: return 0x10000000u;
    case 3: return 0u;
    default: return 1u;
    }
}

Mutex& GetSubstanceInputMutex()
{
    static Mutex s_InputMutex;
    return s_InputMutex;
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadGeneration = system->GetLoadGeneration();
}

ProceduralMaterial::~ProceduralMaterial()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        UnlockObjectCreation();
        system->RemoveMaterial(this);
        LockObjectCreation();
    }
    ReleaseLinkedData();
    for (SubstanceTextureInputSlot& slot : m_TextureInputs)
        FreeTextureInputSlot(slot, false);
    m_TextureInputs.clear();
    for (ProceduralTexture* texture : m_ResolvedTextures)
        if (texture)
            texture->ForgetMaterial(this);
}

void ProceduralMaterial::FreeTextureInputSlot(SubstanceTextureInputSlot& slot, bool keepSlot)
{
    delete slot.image;
    slot.image = nullptr;
    if (keepSlot)
        return;
    if (slot.record)
        VOREL_FREE(kMemSubstance, slot.record);
    slot.record = nullptr;
    if (slot.buffer)
        VOREL_FREE(kMemSubstance, slot.buffer);
    slot.buffer = nullptr;
}

SubstanceMaterialLink& ProceduralMaterial::GetLink()
{
    m_Link.name = GetName();
    m_Link.instanceID = GetInstanceID();
    m_Link.prototypeName = m_PrototypeName;
    m_Link.textures.clear();
    for (ProceduralTexture* texture : m_ResolvedTextures)
        if (texture)
            m_Link.textures.push_back(&texture->GetLink());
    return m_Link;
}

// ---- script-facing operations ----

SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Link.inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

bool ProceduralMaterial::HasProceduralProperty(const std::string& name)
{
    MutexLock lock(GetSubstanceInputMutex());
    return FindInput(name) != nullptr;
}

bool ProceduralMaterial::GetProceduralBoolean(const std::string& name)
{
    MutexLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = FindInput(name);
    return input && input->value.scalar[0] > 0.5f;
}

float ProceduralMaterial::GetProceduralFloat(const std::string& name)
{
    MutexLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = FindInput(name);
    return input ? input->value.scalar[0] : 0.0f;
}

void ProceduralMaterial::GetProceduralVector(const std::string& name, float out[4])
{
    MutexLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = FindInput(name);
    for (int c = 0; c < 4; ++c)
        out[c] = input ? input->value.scalar[c] : 0.0f;
}

int ProceduralMaterial::GetProceduralEnum(const std::string& name)
{
    MutexLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = FindInput(name);
    if (!input)
        return -1;
    const int32_t wanted = SubstanceTruncateToInt(input->value.scalar[0]);
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == wanted)
            return int(i);
    return -1;
}

Texture2D* ProceduralMaterial::GetProceduralTexture(const std::string& name)
{
    MutexLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = FindInput(name);
    if (!input || input->internalType != kSubstanceInternalTypeImage)
        return nullptr;
    Object* object = DereferencePPtr(input->value.texture.GetInstanceID());
    return object && IsDerivedFrom(object->GetClassID(), ClassID::Texture2D) ? static_cast<Texture2D*>(object) : nullptr;
}

void ProceduralMaterial::SetInputValue(const std::string& name, const SubstanceInputValue& value)
{
    MutexLock lock(GetSubstanceInputMutex());
    if (!FindInput(name))
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInputValue(this, name, value);
    else
        ApplyInputValue(name, value);
}

void ProceduralMaterial::SetProceduralFloat(const std::string& name, float value)
{
    SubstanceInputValue v;
    v.scalar[0] = value;
    SetInputValue(name, v);
}

void ProceduralMaterial::SetProceduralBoolean(const std::string& name, bool value)
{
    SetProceduralFloat(name, value ? 1.0f : 0.0f);
}

void ProceduralMaterial::SetProceduralVector(const std::string& name, const float value[4])
{
    SubstanceInputValue v;
    std::memcpy(v.scalar, value, sizeof v.scalar);
    SetInputValue(name, v);
}

void ProceduralMaterial::SetProceduralEnum(const std::string& name, int index)
{
    MutexLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = FindInput(name);
    if (!input || index < 0 || size_t(index) >= input->enumValues.size())
        return;
    SubstanceInputValue v;
    v.scalar[0] = float(input->enumValues[size_t(index)].value);
    SetInputValue(name, v);
}

void ProceduralMaterial::SetProceduralTexture(const std::string& name, Texture2D* texture)
{
    MutexLock lock(GetSubstanceInputMutex());
    size_t textureInputsBefore = 0;
    for (SubstanceInput& input : m_Link.inputs)
    {
        if (input.name != name)
        {
            if (input.type == kSubstanceInputTypeTexture)
                ++textureInputsBefore;
            continue;
        }
        if (input.type != kSubstanceInputTypeTexture || textureInputsBefore >= m_TextureInputs.size())
            return;
        m_TextureInputs[textureInputsBefore].sourceTextureID = texture ? texture->GetInstanceID() : 0;
        SubstanceInputValue v;
        v.texture = texture ? texture->GetInstanceID() : 0;
        SetInputValue(name, v);
        return;
    }
}

bool ProceduralMaterial::IsProceduralPropertyCached(const std::string& name)
{
    const SubstanceInput* input = FindInput(name);
    return input && (input->flags & kSubstanceInputCached);
}

void ProceduralMaterial::CacheProceduralProperty(const std::string& name, bool cached)
{
    if (SubstanceInput* input = FindInput(name))
        input->flags = cached ? (input->flags | kSubstanceInputCached) : (input->flags & ~uint32_t(kSubstanceInputCached));
}

void ProceduralMaterial::ClearCache()
{
    for (SubstanceInput& input : m_Link.inputs)
        input.flags &= ~uint32_t(kSubstanceInputCached);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueRebuildAndClearCache(this);
}

void ProceduralMaterial::SetCacheSize(int size)
{
    m_CacheSize = size;
    switch (size)
    {
    case 0: m_CacheBudgetLevel = 1; break;
    case 1: m_CacheBudgetLevel = 2; break;
    case 2:
    case 3: m_CacheBudgetLevel = 3; break;
    default: m_CacheBudgetLevel = 0; break;
    }
}

void ProceduralMaterial::RebuildTextures()
{
    if (HasFlag(kProceduralNeedsTextureInstances))
    {
        CreateTextureInstances();
        return;
    }
    if (IsWorldPlaying() && m_LoadingBehavior == kProceduralBakeAndDiscard)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueRebuild(this);
}

void ProceduralMaterial::RebuildTexturesImmediately()
{
    RebuildTextures();
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForMaterial(this);
}

bool ProceduralMaterial::GetIsProcessing()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system && system->IsProcessing(this);
}

void ProceduralMaterial::StopRebuilds(bool wait)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system)
        return;
    system->ClearRenderQueue();
    if (wait)
        system->WaitUntilIdle(nullptr);
}

int ProceduralMaterial::GetProceduralProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system ? system->GetProcessorUsage() : 1;
}

void ProceduralMaterial::SetProceduralProcessorUsage(int usage)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetProcessorUsage(usage);
}

bool ProceduralMaterial::IsLoadTimeGenerated() const
{
    return HasFlag(kProceduralAnimated) || (m_LoadingBehavior != kProceduralDoNothing &&
                                            m_LoadingBehavior != kProceduralDoNothingAndCache);
}

// ---- applying values ----

void ProceduralMaterial::ApplyInputValue(const std::string& name, const SubstanceInputValue& value)
{
    MutexLock lock(GetSubstanceInputMutex());
    SubstanceInput* input = FindInput(name);
    if (!input)
        return;
    SubstanceInputValue v = value;
    input->ClampValue(v);
    if (input->type == kSubstanceInputTypeTexture)
        input->value.texture = PPtr<Texture2D>(v.texture);
    else
    {
        const int n = SubstanceComponentCount(input->internalType);
        for (int c = 0; c < n; ++c)
            input->value.scalar[c] = v.scalar[c];
    }
    input->flags |= kSubstanceInputModified;
    if (HasFlag(kSubstanceFixedOutputSizeAndSeed) && IsSubstanceFixedInputName(name))
    {
        // Relinking here could run beside a batch link on the worker: the worker relinks the
        // material alone, under the linking mutex, before it computes it again.
        ClearFlags(kSubstanceFixedOutputSizeAndSeed);
        if (GetSubstanceHandle())
            m_RelinkRequested.store(true);
    }
}

// ---- resolution ----

template<class T>
T* ProceduralMaterial::Resolve(int instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = threaded ? LoadObjectFromInstanceIDThreaded(instanceID) : DereferencePPtr(instanceID);
    if (!object || !IsDerivedFrom(object->GetClassID(), T::kClassID))
        return nullptr;
    return static_cast<T*>(object);
}

void ProceduralMaterial::ResolveTextures(bool threaded)
{
    if (m_Textures.empty())
    {
        AddFlags(kSubstanceDisabled);
        return;
    }
    m_Link.archive = Resolve<SubstanceArchive>(m_SubstancePackage.GetInstanceID(), threaded);
    if (!m_Link.archive)
        m_SubstancePackage = PPtr<SubstanceArchive>();
    if (!m_Link.archive && m_LoadingBehavior != kProceduralBakeAndDiscard)
    {
        AddFlags(kSubstanceDisabled);
        return;
    }
    size_t image = 0;
    for (SubstanceInput& input : m_Link.inputs)
    {
        if (input.internalType != kSubstanceInternalTypeImage)
            continue;
        if (m_TextureInputs.size() < image + 1)
        {
            m_TextureInputs.emplace_back();
            void* record = MemAlloc(sizeof(ProcKitImageRequest), 16, kMemSubstance, kAllocateOptionNone, __FILE__, __LINE__);
            std::memset(record, 0, sizeof(ProcKitImageRequest));
            m_TextureInputs.back().record = static_cast<ProcKitImageRequest*>(record);
        }
        Texture2D* source = Resolve<Texture2D>(input.value.texture.GetInstanceID(), threaded);
        if (!source)
            input.value.texture = PPtr<Texture2D>();
        m_TextureInputs[image].sourceTextureID = source ? source->GetInstanceID() : 0;
        ++image;
    }
    m_ResolvedTextures.assign(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = Resolve<ProceduralTexture>(m_Textures[i].GetInstanceID(), threaded);
        if (!texture)
        {
            AddFlags(kSubstanceDisabled);
            return;
        }
        m_ResolvedTextures[i] = texture;
        texture->SetSubstanceMaterial(this);
    }
}

void ProceduralMaterial::ResolveAlphaSources()
{
    for (ProceduralTexture* texture : m_ResolvedTextures)
    {
        if (!texture || texture->GetAlphaSource() == 0 || texture->GetLink().alphaSourcePackageUID != 0)
            continue;
        for (ProceduralTexture* source : m_ResolvedTextures)
            if (source && source->GetType() == texture->GetAlphaSource())
            {
                texture->GetLink().alphaSourcePackageUID = source->GetPackageUID();
                break;
            }
    }
}

void ProceduralMaterial::CreateTextureInstances()
{
    ClearFlags(kProceduralNeedsTextureInstances);
    if (IsWorldPlaying() && m_LoadingBehavior == kProceduralBakeAndDiscard)
        return;
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* texture = Resolve<ProceduralTexture>(reference.GetInstanceID(), false);
        ProceduralTexture* copy = texture ? ProceduralTexture::Clone(*texture, this) : nullptr;
        reference = PPtr<ProceduralTexture>(copy ? copy->GetInstanceID() : 0);
    }
    {
        MutexLock lock(GetSubstanceInputMutex());
        for (SubstanceInput& input : m_Link.inputs)
            input.flags |= kSubstanceInputMustPush;
    }
    ResolveTextures(false);
    if (m_LoadingBehavior == kProceduralDoNothing || m_LoadingBehavior == kProceduralDoNothingAndCache)
        AddFlags(kProceduralRenderAfterLink);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueForLinking(this);
}

// ---- loading ----

void ProceduralMaterial::AwakeOnLoadingThread()
{
    ResolveTextures(true);
    ResolveAlphaSources();
    if (m_LoadingBehavior == kProceduralGenerate || m_LoadingBehavior == kProceduralCache)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->QueueForLinking(this);
}

void ProceduralMaterial::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    SubstanceSystem* system = GetSubstanceSystem();
    if (!(mode & kAwakeDidLoadThreaded))
    {
        ResolveTextures(false);
        ResolveAlphaSources();
        if (system && m_LoadingBehavior != kProceduralDoNothing && m_LoadingBehavior != kProceduralDoNothingAndCache)
            system->QueueRebuild(this);
    }
    if (system)
        system->RegisterAnimated(this);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    if (!(m_LastAnimationTime > time || m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f < time))
        return;
    m_LastAnimationTime = time;
    SubstanceInputValue v;
    v.scalar[0] = time;
    SetInputValue("$time", v);
    RebuildTextures();
}

void ProceduralMaterial::ReleaseLinkedData()
{
    m_PublishedLinkedData.store(nullptr, std::memory_order_release);
    ReleaseSubstanceLinkedData(m_Link);
    MutexLock lock(GetSubstanceInputMutex());
    for (SubstanceInput& input : m_Link.inputs)
        input.flags |= kSubstanceInputMustPush;
}

void ProceduralMaterial::FreeTextureInputs()
{
    for (SubstanceTextureInputSlot& slot : m_TextureInputs)
        FreeTextureInputSlot(slot, true);
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    std::vector<int> ids;
    FindObjectIDsOfClassID(ClassID::ProceduralMaterial, &ids, false);
    std::sort(ids.begin(), ids.end());
    if (ids.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system)
        system->WaitUntilIdle(nullptr);
    for (int id : ids)
    {
        ProceduralMaterial* material = InstanceIDToObjectOfClass<ProceduralMaterial>(id);
        if (!material)
            continue;
        for (ProceduralTexture* texture : material->m_ResolvedTextures)
            if (texture)
                texture->Invalidate();
        if (material->m_LoadingBehavior == kProceduralBakeAndDiscard || (unload && !reload))
        {
            for (ProceduralTexture* texture : material->m_ResolvedTextures)
            {
                if (!texture)
                    continue;
                if (unload)
                    texture->UnloadFromGfxDevice(false);
                if (reload)
                    texture->UploadToGfxDevice();
            }
        }
        else
            material->RebuildTextures();
    }
    if (system)
        system->WaitUntilIdle(nullptr);
}

ProceduralMaterial* ProceduralMaterial::CreateInstance(AwakeFromLoadMode mode, MemoryLabel label)
{
    Object* object = Object::Produce(ClassID::ProceduralMaterial, 0, label, kCreateObjectDefault);
    if (!object)
        return nullptr;
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
    material->Reset();
    material->AfterLoad(mode);
    return material;
}

ProceduralMaterial* ProceduralMaterial::Clone(ProceduralMaterial& source)
{
    ProceduralMaterial* copy = CreateInstance(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    if (!copy)
        return nullptr;
    copy->m_SubstancePackage = source.m_SubstancePackage;
    copy->m_PrototypeName = source.m_PrototypeName;
    copy->m_Width = source.m_Width;
    copy->m_Height = source.m_Height;
    copy->m_Textures = source.m_Textures;
    copy->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    {
        MutexLock lock(GetSubstanceInputMutex());
        copy->m_Link.inputs = source.m_Link.inputs;
    }
    const uint32_t kept = source.GetFlags() & ~uint32_t(kProceduralNeedsTextureInstances | kSubstanceFixedOutputSizeAndSeed |
                                                         kSubstanceArchiveOwnsLinkedData);
    copy->SetFlags(kept | kProceduralNeedsTextureInstances | kSubstanceArchiveOwnsLinkedData);
    copy->m_LoadingBehavior = source.m_LoadingBehavior;
    copy->ResolveTextures(false);
    return copy;
}

// ---- stored form ----

void ProceduralMaterial::FixPrototypeName()
{
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Link.flags, "m_Flags");
    // The legacy bit is dropped at read; so are the run-time bits a file cannot mean: a stored
    // Removed bit would make the destructor skip its removal from the system, which then keeps
    // the destroyed material in its lists.
    if constexpr (TransferFunction::kIsReading)
        m_Link.flags &= ~uint32_t(kProceduralLegacyBit | kProceduralClearCachePending | kProceduralRemoved);
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Link.inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
    FixPrototypeName();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)
VOREL_IMPLEMENT_CLASS(ProceduralMaterial, nullptr, nullptr, nullptr)
