#include "Runtime/Textures/RenderBufferManager.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/PoolAllocator.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <list>
#include <set>

namespace RenderBufferManagerDetail
{
struct FreeEntry
{
    int32_t releaseFrame;
    int32_t instanceID;
};

const size_t kPoolChunkSize = 32 * 1024;
// A list node: two links and the entry.
const size_t kListNodeBlockSize = 2 * sizeof(void*) + sizeof(FreeEntry);

// The two node pools, shared and made on first use; freed with the manager.
MemoryPool* g_RBMListPool = nullptr;
MemoryPool* g_RBMSetPool = nullptr;
RenderBufferManager* g_RenderBufferManager = nullptr;

MemoryPool& RBMListPool()
{
    if (g_RBMListPool == nullptr)
        g_RBMListPool = new MemoryPool(false, "mempoolalloc", kListNodeBlockSize, kPoolChunkSize,
                                                          kMemPoolAlloc);
    return *g_RBMListPool;
}

MemoryPool& RBMSetPool()
{
    if (g_RBMSetPool == nullptr)
        g_RBMSetPool = new MemoryPool(false, "mempoolalloc", TreeNodeBlockSize<int32_t>(),
                                                         kPoolChunkSize, kMemPoolAlloc);
    return *g_RBMSetPool;
}

void FreeRBMPools()
{
    delete g_RBMListPool;
    delete g_RBMSetPool;
    g_RBMListPool = nullptr;
    g_RBMSetPool = nullptr;
}

RenderTexture* FindPooledRenderTexture(int instanceID)
{
    Object* object = InstanceIDToObjectNoLock(instanceID);
    if (object == nullptr || object->GetClassID() != ClassID::RenderTexture)
        return nullptr;
    return static_cast<RenderTexture*>(object);
}

void DestroyPooledTexture(int instanceID)
{
    if (Object* object = InstanceIDToObjectNoLock(instanceID))
        DeleteObjectAndUnpersist(object);
}
} // namespace RenderBufferManagerDetail

using namespace RenderBufferManagerDetail;

struct RenderBufferManager::Containers
{
    typedef std::list<FreeEntry, PoolAllocator<FreeEntry>> FreeList;
    typedef std::set<int32_t, std::less<int32_t>, PoolAllocator<int32_t>> TakenSet;

    Containers() : freeList(PoolAllocator<FreeEntry>(RBMListPool())), taken(std::less<int32_t>(), PoolAllocator<int32_t>(RBMSetPool())) {}

    FreeList freeList; // oldest release first
    TakenSet taken;
};

RenderBufferManager::RenderBufferManager()
    : m_Containers(new Containers()), m_CreatedCount(0), m_CurrentFrame(0)
{
}

RenderBufferManager::~RenderBufferManager()
{
    delete m_Containers;
}

void RenderBufferManager::StaticInitialize()
{
    if (g_RenderBufferManager == nullptr)
        g_RenderBufferManager = new RenderBufferManager();
}

void RenderBufferManager::StaticCleanup()
{
    delete g_RenderBufferManager;
    g_RenderBufferManager = nullptr;
    FreeRBMPools();
}

RenderBufferManager& GetRenderBufferManager()
{
    if (g_RenderBufferManager == nullptr)
        RenderBufferManager::StaticInitialize();
    return *g_RenderBufferManager;
}

bool IsRenderBufferManagerCreated()
{
    return g_RenderBufferManager != nullptr;
}

size_t RenderBufferManager::GetFreeCount() const
{
    return m_Containers->freeList.size();
}

size_t RenderBufferManager::GetTakenCount() const
{
    return m_Containers->taken.size();
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  uint32_t flags, int readWrite, int antiAliasing)
{
    GfxDevice& device = GetGfxDevice();
    if (colorFormat == kRTFormatDefault)
        colorFormat = device.GetDefaultRTFormat();
    else if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device.GetDefaultHDRRTFormat();
    const bool linear = GetActiveColorSpace() == 1;
    const bool sRGB = (readWrite == kTempBufferReadWriteSRGB || (readWrite == kTempBufferReadWriteDefault && linear)) &&
                      colorFormat != device.GetDefaultHDRRTFormat();
    const bool cube = (flags & kTempBufferCube) != 0;

    if (width <= 0 || height <= 0)
    {
        if (cube)
            return nullptr;
        const CameraView* camera = GetRenderManager().GetCurrentCamera();
        if (camera == nullptr)
            return nullptr;
        const RectInt viewport = RectRoundToInt(camera->GetScreenViewportRect(false));
        const int viewWidth = viewport.width;
        const int viewHeight = viewport.height;
        width = width < 0 ? viewWidth / -width : viewWidth;
        height = height < 0 ? viewHeight / -height : viewHeight;
    }
    if (cube && (!IsPowerOfTwo(width) || width != height))
        return nullptr;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    const int dimension = cube ? kTexDimCube : kTexDim2D;
    const bool depthHint = (flags & kTempBufferDepthSurfaceHint) != 0;
    const bool contentsNeedNotSurvive = (flags & kTempBufferContentsNeedNotSurvive) != 0;

    Containers::FreeList& freeList = m_Containers->freeList;
    for (Containers::FreeList::iterator it = freeList.begin(); it != freeList.end(); ++it)
    {
        RenderTexture* texture = FindPooledRenderTexture(it->instanceID);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetDimension() != dimension ||
            texture->GetSRGBReadWrite() != sRGB || texture->GetAntiAliasing() != antiAliasing ||
            texture->GetDepthSurfaceHint() != depthHint || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        m_Containers->taken.insert(it->instanceID);
        freeList.erase(it);
        GLTextureSettings& settings = texture->GetSettings();
        settings.Reset();
        settings.m_WrapMode = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetSurfaceFlagHint(contentsNeedNotSurvive);
        if (contentsNeedNotSurvive)
            texture->DiscardContentsAll();
        return texture;
    }

    ++m_CreatedCount;
    Object* object = Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    texture->Reset();
    texture->SetHideFlags(4);
    texture->SetName(FormatString("TempBuffer %d", m_CreatedCount).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthSurfaceHint(depthHint);
    texture->SetSurfaceFlagHint(contentsNeedNotSurvive);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    m_Containers->taken.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int32_t id = texture->GetInstanceID();
    if (m_Containers->taken.erase(id) == 0)
    {
        VOREL_ERROR_OBJECT("Attempting to release RenderTexture that were not gotten as a temp buffer", id);
        return;
    }
    m_Containers->freeList.push_back(FreeEntry{m_CurrentFrame, id});
}

void RenderBufferManager::GarbageCollect(int framesDelay)
{
    ++m_CurrentFrame;
    Containers::FreeList& freeList = m_Containers->freeList;
    for (Containers::FreeList::iterator it = freeList.begin(); it != freeList.end();)
    {
        const int age = m_CurrentFrame - it->releaseFrame;
        if (age > framesDelay || age < 0)
        {
            const int32_t id = it->instanceID;
            it = freeList.erase(it);
            DestroyPooledTexture(id);
        }
        else
            ++it;
    }
}

void RenderBufferManager::ReleaseAll()
{
    // Emptied first: destroying a texture may reach the pool again.
    Containers::FreeList freeList{PoolAllocator<FreeEntry>(RBMListPool())};
    Containers::TakenSet taken{std::less<int32_t>(), PoolAllocator<int32_t>(RBMSetPool())};
    freeList.swap(m_Containers->freeList);
    taken.swap(m_Containers->taken);
    for (int32_t id : taken)
        DestroyPooledTexture(id);
    for (const FreeEntry& entry : freeList)
        DestroyPooledTexture(entry.instanceID);
}

void RenderBufferManagerStaticInitialize()
{
    RenderBufferManager::StaticInitialize();
}

void RenderBufferManagerStaticCleanup()
{
    RenderBufferManager::StaticCleanup();
}

void RenderBufferManagerGarbageCollect(int framesDelay)
{
    GetRenderBufferManager().GarbageCollect(framesDelay);
}

void RenderBufferManagerGarbageCollectFrame()
{
    GetRenderBufferManager().GarbageCollect(15);
}

void RenderBufferManagerReleaseAll()
{
    GetRenderBufferManager().ReleaseAll();
}
