#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLESFogPatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/Core/Containers/IntHashMap.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/HostServices/PlatformUtilities.h"

#include <atomic>

namespace GfxDeviceDetail
{
GfxDevice* g_Device = nullptr;
GfxDeviceFactory g_Factory = nullptr;
// The first texture ID issued is 11, the first compute buffer ID 1.
std::atomic<uint32_t> g_TextureIDCounter{10};
std::atomic<uint32_t> g_ComputeBufferIDCounter{0};
std::vector<RenderEventCallback> g_RenderEventCallbacks;
ReloadGraphicsStep g_ReloadSteps[3] = {nullptr, nullptr, nullptr}; // bits 1, 2, 4
IntHashMap<NativeHandle>* g_TextureNameMap = nullptr;

IntHashMap<NativeHandle>& TextureNameMap()
{
    if (g_TextureNameMap == nullptr)
        g_TextureNameMap = new IntHashMap<NativeHandle>(-1, -2);
    return *g_TextureNameMap;
}

void LogRecordingUnsupported(int line)
{
    WriteLogEntry("GfxDevice does not support recording", 0, "", line, kLogModeEngineError, 0, 0);
}
} // namespace GfxDeviceDetail

using namespace GfxDeviceDetail;

GfxDevice::GfxDevice()
    : m_InsideFrame(false), m_IsRecording(false), m_IsThreadable(false), m_ActiveRenderTexture(nullptr),
      m_InvertProjectionMatrix(false), m_Renderer(kGfxRendererNull), m_UsesGLClipSpace(false),
      m_NeedsHalfTexelOffset(false), m_MaxBufferedFrames(1), m_BackBufferDepthKind(0), m_StereoMode(0),
      m_StereoLeft(nullptr), m_StereoRight(nullptr), m_BackBufferColor(nullptr), m_BackBufferDepth(nullptr),
      m_VBOList(nullptr)
{
    OnCreate();
}

void GfxDevice::OnCreate()
{
    m_Stats.ResetCounters();
    m_SavedStats.ResetCounters();
    m_InsideFrame = false;
    m_IsRecording = false;
    m_IsThreadable = false;
    m_ActiveRenderTexture = nullptr;
    m_InvertProjectionMatrix = false;
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_BuiltinParamIndices[i] = &m_DefaultBuiltinParamIndices;
    if (m_VBOList == nullptr)
    {
        m_VBOList = new VBOListNode();
        m_VBOList->prev = m_VBOList->next = m_VBOList;
        m_VBOList->buffer = nullptr;
    }
    TextureNameMap();
    m_StereoMode = 0;
    m_BackBufferDepthKind = 0;
}

GfxDevice::~GfxDevice()
{
    // Buffers still listed outlive the device: clear their links so their destructors skip it.
    VBOListNode* n = m_VBOList->next;
    while (n != m_VBOList)
    {
        VBOListNode* next = n->next;
        n->prev = n->next = nullptr;
        n = next;
    }
    delete m_VBOList;
    m_VBOList = nullptr;
    m_MaterialProperties.Clear();
    CleanupBatchingBuffers();
    if (g_Device == this)
        g_Device = nullptr;
}

void GfxDevice::LinkVBO(VBOListNode& node, VBO* vbo)
{
    node.buffer = vbo;
    node.next = m_VBOList;
    node.prev = m_VBOList->prev;
    m_VBOList->prev->next = &node;
    m_VBOList->prev = &node;
}

void GfxDevice::UnlinkVBO(VBOListNode& node)
{
    if (node.prev == nullptr || node.next == nullptr)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

void GfxDevice::SetFrustumPlanes(const float planes[24])
{
    memcpy(m_FrustumPlanes, planes, sizeof(m_FrustumPlanes));
}

void GfxDevice::GetFrustumPlanes(float outPlanes[24]) const
{
    memcpy(outPlanes, m_FrustumPlanes, sizeof(m_FrustumPlanes));
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = enable ? -1.0f : 1.0f;
    Matrix4x4f& proj = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    proj[5] = -proj[5];
    proj[13] = -proj[13];
}

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, float, const Tintscript::PropertySheet*)
{
    LogRecordingUnsupported(__LINE__);
}

void GfxDevice::RecordSetMaterial(const float*, const float*, const float*, const float*, float,
                                  const Tintscript::PropertySheet*)
{
    LogRecordingUnsupported(__LINE__);
}

void GfxDevice::RecordSetColor(const float*, const Tintscript::PropertySheet*)
{
    LogRecordingUnsupported(__LINE__);
}

void GfxDevice::RecordEnableFog(const GfxFogParams&, const Tintscript::PropertySheet*)
{
    LogRecordingUnsupported(__LINE__);
}

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    SetWorldMatrix(matrix);
    SetTransformFlags(transformType & 3, (transformType & 4) != 0);
}

void GfxDevice::SetInverseScale(float invScale)
{
    m_BuiltinParamValues.SetInstanceVectorParam(Vector4f(0, 0, 0, invScale));
}

void GfxDevice::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    m_MaterialProperties.properties = block.properties;
    m_MaterialProperties.values = block.values;
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    delete program;
}

void GfxDevice::SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorHandles,
                                          RenderSurfaceHandle depthHandle, int mipLevel, int face, uint32_t)
{
    SetRenderTargets(count, colorHandles, depthHandle, mipLevel, face);
}

bool GfxDevice::CanCreateRenderTarget(int width, int height, RenderTextureFormat, DepthBufferFormat)
{
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureID()
{
    return g_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, NativeHandle handle)
{
    GLTextureNameMap::Register(texture, handle);
}

SparseTextureInfo GfxDevice::CreateSparseTexture(TextureID, int, int, TextureFormat, int, int)
{
    return SparseTextureInfo{1, 1};
}

namespace GfxDeviceDetail
{
// Corner directions of the dodecahedron drawn as the immediate sphere, and its pentagons.
const float kSphereCorners[20][3] = {
    {0.607f, 0.0f, 0.795f}, {0.188f, 0.577f, 0.795f}, {-0.491f, 0.357f, 0.795f}, {-0.491f, -0.357f, 0.795f},
    {0.188f, -0.577f, 0.795f}, {0.982f, 0.0f, 0.188f}, {0.795f, 0.577f, -0.188f}, {0.304f, 0.934f, 0.188f},
    {-0.304f, 0.934f, -0.188f}, {-0.795f, 0.577f, 0.188f}, {-0.982f, 0.0f, -0.188f}, {-0.795f, -0.577f, 0.188f},
    {-0.304f, -0.934f, -0.188f}, {0.304f, -0.934f, 0.188f}, {0.795f, -0.577f, -0.188f}, {0.491f, 0.357f, -0.795f},
    {-0.188f, 0.577f, -0.795f}, {-0.607f, 0.0f, -0.795f}, {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f}};
const int kSpherePentagons[12][5] = {{0, 1, 2, 3, 4},     {0, 5, 6, 7, 1},     {1, 7, 8, 9, 2},
                                     {2, 9, 10, 11, 3},   {3, 11, 12, 13, 4},  {4, 13, 14, 5, 0},
                                     {15, 16, 8, 7, 6},   {16, 17, 10, 9, 8},  {17, 18, 12, 11, 10},
                                     {18, 19, 14, 13, 12}, {19, 15, 6, 5, 14}, {15, 19, 18, 17, 16}};
// Cube corners as signs, four per face.
const signed char kCubeCorners[24][3] = {
    {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},  {-1, -1, 1}, {1, -1, 1},  {1, 1, 1},    {-1, 1, 1},
    {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},  {1, -1, -1}, {1, 1, -1},  {1, 1, 1},    {1, -1, 1},
    {-1, -1, -1}, {1, -1, -1}, {1, -1, 1},  {-1, -1, 1}, {1, 1, -1},  {-1, 1, -1}, {-1, 1, 1},   {1, 1, 1}};
} // namespace GfxDeviceDetail

void GfxDevice::ImmediateShape(float x, float y, float z, float size, int shape)
{
    if (shape == 0)
    {
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0, 0, 0);
        for (const signed char* c : kCubeCorners)
            ImmediateVertex(x + c[0] * size, y + c[1] * size, z + c[2] * size);
        ImmediateEnd();
    }
    else if (shape == 1)
    {
        const float r = size * 1.258408f;
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0, 0, 0);
        for (const int* p : kSpherePentagons)
        {
            for (int t = 0; t < 3; ++t)
            {
                const int corners[3] = {p[0], p[t + 1], p[t + 2]};
                for (int k : corners)
                    ImmediateVertex(x + r * kSphereCorners[k][0], y + r * kSphereCorners[k][1],
                                    z + r * kSphereCorners[k][2]);
            }
        }
        ImmediateEnd();
    }
    else
    {
        VOREL_ERROR("Unknown ImmediateShape");
    }
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetCounters();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginFrame(GetTimeSinceStartup());
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndFrame(GetTimeSinceStartup());
}

void GfxDevice::SaveFrameStats()
{
    m_SavedStats.CopyCountersFrom(m_Stats);
}

void GfxDevice::RestoreFrameStats()
{
    m_Stats.CopyCountersFrom(m_SavedStats);
}

NativeHandle GfxDevice::GetNativeTextureName(TextureID texture)
{
    return GLTextureNameMap::Find(texture);
}

void GfxDevice::IssuePluginEvent(int eventID)
{
    if (!IsGfxDeviceCreated())
        return;
    // A callback may register another: iterate by index over the list as it grows.
    for (size_t i = 0; i < g_RenderEventCallbacks.size(); ++i)
    {
        InvalidateState();
        g_RenderEventCallbacks[i](eventID);
        InvalidateState();
    }
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxThreadableDevice::SetShadersMainThread(ShaderSubProgram**, const Tintscript::PropertySheet*)
{
    VOREL_ERROR("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void ApplyTexEnvData(GfxDevice& device, int unit, const TexEnvData& data)
{
    const TextureDimension dim = (TextureDimension)(data.flags & 0xF);
    device.SetTexture(kShaderFragment, unit, unit, data.textureID, dim, data.mipBias);
    if (unit <= 7)
        device.SetTextureTransform(unit, dim, (data.flags >> 4) & 0xF, (data.flags & 0x100) != 0, data.matrix);
}

GfxDevice& GetGfxDevice() { return *g_Device; }
GfxDevice& GetRealGfxDevice() { return *g_Device; }
GfxDevice& GetCurrentGfxDevice() { return *g_Device; }
GfxDevice& GetCurrentGfxDeviceForTexture() { return *g_Device; }
bool IsGfxDeviceCreated() { return g_Device != nullptr; }

namespace
{
struct PerDeviceStateSteps
{
    PerDeviceStateStep release, remake;
};
std::vector<PerDeviceStateSteps> g_PerDeviceStateSteps;
// Set by ReleasePerDeviceState, cleared when the next device has remade the state.
bool g_PerDeviceStateReleased = false;

void RemakePerDeviceStateIfReleased()
{
    if (!g_Device || !g_PerDeviceStateReleased)
        return;
    g_PerDeviceStateReleased = false;
    for (const PerDeviceStateSteps& steps : g_PerDeviceStateSteps)
        if (steps.remake)
            steps.remake();
}
}

void RegisterPerDeviceStateSteps(PerDeviceStateStep release, PerDeviceStateStep remake)
{
    for (const PerDeviceStateSteps& steps : g_PerDeviceStateSteps)
        if (steps.release == release && steps.remake == remake)
            return;
    g_PerDeviceStateSteps.push_back({release, remake});
}

void ReleasePerDeviceState()
{
    if (!g_Device || g_PerDeviceStateReleased)
        return;
    for (const PerDeviceStateSteps& steps : g_PerDeviceStateSteps)
        if (steps.release)
            steps.release();
    g_PerDeviceStateReleased = true;
}

void SetGfxDevice(GfxDevice* device)
{
    g_Device = device;
    RemakePerDeviceStateIfReleased();
}

void DestroyGfxDevice()
{
    ReleasePerDeviceState();
    GfxDevice* device = g_Device;
    g_Device = nullptr;
    delete device;
}

void SetGfxDeviceFactory(GfxDeviceFactory factory)
{
    g_Factory = factory;
}

GfxDevice* CreateGfxDeviceForPlatform()
{
    return g_Factory != nullptr ? g_Factory() : nullptr;
}

bool InitializeGfxDevice()
{
    g_Device = CreateGfxDeviceForPlatform();
    if (g_Device == nullptr)
        return false;
    UpdateDerivedGraphicsCaps(GetGraphicsCaps());
    RemakePerDeviceStateIfReleased();
    return true;
}

void RegisterRenderEventCallback(RenderEventCallback callback)
{
    if (callback != nullptr)
        g_RenderEventCallbacks.push_back(callback);
}

void UnregisterRenderEventCallback(RenderEventCallback callback)
{
    g_RenderEventCallbacks.erase(std::remove(g_RenderEventCallbacks.begin(), g_RenderEventCallbacks.end(), callback),
                                 g_RenderEventCallbacks.end());
}

void ClearRenderEventCallbacks()
{
    g_RenderEventCallbacks.clear();
}

size_t GetRenderEventCallbackCount()
{
    return g_RenderEventCallbacks.size();
}

RenderEventCallback GetRenderEventCallback(size_t index)
{
    return g_RenderEventCallbacks[index];
}

void RegisterReloadGraphicsStep(int bit, ReloadGraphicsStep step)
{
    switch (bit)
    {
    case kReloadRenderTextures: g_ReloadSteps[0] = step; break;
    case kReloadShaders: g_ReloadSteps[1] = step; break;
    case kReloadTextures: g_ReloadSteps[2] = step; break;
    default: VOREL_ERROR_FORMAT("Unknown graphics reload step %d", bit); break;
    }
}

void ReloadGraphicsResources(int flags)
{
    if ((flags & kReloadTextures) && g_ReloadSteps[2])
        g_ReloadSteps[2]();
    if ((flags & kReloadShaders) && g_ReloadSteps[1])
        g_ReloadSteps[1]();
    if ((flags & kReloadRenderTextures) && g_ReloadSteps[0])
        g_ReloadSteps[0]();
}

void GLTextureNameMap::Register(TextureID id, NativeHandle handle)
{
    IntHashMap<NativeHandle>& map = TextureNameMap();
    auto result = map.insert((int32_t)id, handle);
    if (!result.second && result.first != map.end())
        result.first->second = handle;
}

NativeHandle GLTextureNameMap::Find(TextureID id)
{
    IntHashMap<NativeHandle>& map = TextureNameMap();
    auto it = map.find((int32_t)id);
    return it == map.end() ? 0 : it->second;
}

void GLTextureNameMap::Remove(TextureID id)
{
    TextureNameMap().erase((int32_t)id);
}

size_t GLTextureNameMap::Count()
{
    return TextureNameMap().size();
}

void GLTextureNameMap::ForEach(void (*visit)(TextureID id, NativeHandle handle, void* user), void* user)
{
    for (auto& entry : TextureNameMap())
        visit((TextureID)entry.first, entry.second, user);
}

void GLTextureNameMap::Clear()
{
    delete g_TextureNameMap;
    g_TextureNameMap = nullptr;
}
