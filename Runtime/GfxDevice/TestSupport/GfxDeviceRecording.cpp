#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstdarg>

namespace RecordingDetail
{
const char* B(bool v) { return v ? "true" : "false"; }

std::string Args(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Args(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = FormatStringV(format, args);
    va_end(args);
    return s;
}

template <class T, class D>
const T* FindOrAdd(std::vector<std::unique_ptr<T>>& list, const D& desc)
{
    for (const auto& s : list)
        if (s->sourceState == desc)
            return s.get();
    list.emplace_back(new T());
    list.back()->sourceState = desc;
    return list.back().get();
}
} // namespace RecordingDetail

using namespace RecordingDetail;

void RecordingVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    BufferAllVertexData(buffer);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        m_Streams[s] = buffer.streams[s];
    if (m_LogEnabled)
        m_Log.push_back(Args("VBO::UpdateVertexData(%d)", buffer.vertexCount));
}

void RecordingVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    indices.assign(buffer.indices, buffer.indices ? buffer.indices + buffer.count : buffer.indices);
    if (m_LogEnabled)
        m_Log.push_back(Args("VBO::UpdateIndexData(%d)", buffer.count));
}

void (*RecordingVBO::s_OnDraw)() = nullptr;

void RecordingVBO::DrawVBO(const ChannelAssigns&, uint32_t firstIndexByte, uint32_t indexCount, GfxPrimitiveType topology,
                           uint32_t firstVertex, uint32_t vertexCount)
{
    if (s_OnDraw)
        s_OnDraw();
    if (m_LogEnabled)
        m_Log.push_back(Args("VBO::DrawVBO(%u, %u, %d, %u, %u)", firstIndexByte, indexCount, (int)topology, firstVertex,
                         vertexCount));
}

void RecordingVBO::DrawCustomIndexed(const ChannelAssigns&, void*, uint32_t indexCount, GfxPrimitiveType topology,
                                     uint32_t begin, uint32_t end)
{
    if (s_OnDraw)
        s_OnDraw();
    if (m_LogEnabled)
        m_Log.push_back(Args("VBO::DrawCustomIndexed(%u, %d, %u, %u)", indexCount, (int)topology, begin, end));
}

bool RecordingDynamicVBO::GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                                   void** outVB, void** outIB)
{
    if (m_LogEnabled)
        m_Log.push_back(Args("DynamicVBO::GetChunk(%u, %u, %u, %d)", mask, maxVertices, maxIndices, (int)mode));
    if (refuseChunks || m_LendedChunk)
        return false;
    m_LendedChunk = true;
    channelMask = mask;
    stride = GetDynamicChunkStride(mask);
    renderMode = mode;
    if (m_Vertices.size() < (size_t)stride * maxVertices)
        m_Vertices.resize((size_t)stride * maxVertices);
    if (m_Indices.size() < maxIndices)
        m_Indices.resize(maxIndices);
    *outVB = m_Vertices.data();
    if (outIB)
        *outIB = maxIndices ? m_Indices.data() : nullptr;
    m_LastChunkShaderChannelMask = mask;
    m_LastChunkStride = stride;
    m_LastRenderMode = mode;
    return true;
}

void RecordingDynamicVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    if (m_LogEnabled)
        m_Log.push_back(Args("DynamicVBO::ReleaseChunk(%u, %u)", actualVertices, actualIndices));
    m_LendedChunk = false;
    vertexCount = actualVertices;
    indexCount = actualIndices;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
}

void (*RecordingDynamicVBO::s_OnDrawChunk)() = nullptr;

void RecordingDynamicVBO::DrawChunk(const ChannelAssigns&)
{
    if (s_OnDrawChunk)
        s_OnDrawChunk();
    if (m_LogEnabled)
        m_Log.push_back(Args("DynamicVBO::DrawChunk(%u, %u)", vertexCount, indexCount));
}

GfxDeviceRecording::GfxDeviceRecording(GfxDeviceRenderer renderer) : m_DynamicVBO(m_Log, m_LogEnabled)
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Proj.SetIdentity();
    InvalidateState();
    m_Log.clear();
    m_Renderer = renderer;
    m_IsThreadable = true;
    m_UsesGLClipSpace = true;
    m_NeedsHalfTexelOffset = false;
}

GfxDeviceRecording::~GfxDeviceRecording() {}

void GfxDeviceRecording::Record(const char* name, const std::string& args) const
{
    if (m_LogEnabled)
        m_Log.push_back(std::string(name) + "(" + args + ")");
}

void GfxDeviceRecording::NoteTextureCallThread()
{
    if (std::this_thread::get_id() != m_OwnerThread)
        m_ForeignThreadTextureCalls.fetch_add(1);
}

int GfxDeviceRecording::CountCalls(const char* name) const
{
    const size_t n = strlen(name);
    int count = 0;
    for (const std::string& e : m_Log)
        if (e.compare(0, n, name) == 0 && e.size() > n && e[n] == '(')
            ++count;
    return count;
}

const RecordingTexture* GfxDeviceRecording::FindTexture(TextureID id) const
{
    auto it = m_Textures.find(id);
    return it == m_Textures.end() ? nullptr : &it->second;
}

size_t GfxDeviceRecording::GetStateObjectCount() const
{
    return m_BlendStates.size() + m_DepthStates.size() + m_StencilStates.size() + m_RasterStates.size();
}

void GfxDeviceRecording::InvalidateState()
{
    m_CurrentBlend = nullptr;
    m_FogParams.mode = kFogModeUnknown;
    Record("InvalidateState");
}

void GfxDeviceRecording::Clear(uint32_t flags, const float c[4], float depth, int stencil)
{
    if (m_LogEnabled)
        Record("Clear", Args("%u, %g, %g, %g, %g, %g, %d", flags, c[0], c[1], c[2], c[3], depth, stencil));
}

const DeviceBlendState* GfxDeviceRecording::CreateBlendState(const GfxBlendState& s)
{
    Record("CreateBlendState");
    return FindOrAdd(m_BlendStates, s);
}
const DeviceDepthState* GfxDeviceRecording::CreateDepthState(const GfxDepthState& s)
{
    Record("CreateDepthState");
    return FindOrAdd(m_DepthStates, s);
}
const DeviceStencilState* GfxDeviceRecording::CreateStencilState(const GfxStencilState& s)
{
    Record("CreateStencilState");
    return FindOrAdd(m_StencilStates, s);
}
const DeviceRasterState* GfxDeviceRecording::CreateRasterState(const GfxRasterState& s)
{
    Record("CreateRasterState");
    return FindOrAdd(m_RasterStates, s);
}

void GfxDeviceRecording::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (m_LogEnabled)
        Record("SetBlendState", Args("%p, %g", (const void*)state, alphaRef));
    m_CurrentBlend = state;
    m_CurrentAlphaRef = alphaRef;
}
void GfxDeviceRecording::SetRasterState(const DeviceRasterState* state) { if (m_LogEnabled) Record("SetRasterState", Args("%p", (const void*)state)); }
void GfxDeviceRecording::SetDepthState(const DeviceDepthState* state) { if (m_LogEnabled) Record("SetDepthState", Args("%p", (const void*)state)); }
void GfxDeviceRecording::SetStencilState(const DeviceStencilState* state, int ref)
{
    if (m_LogEnabled)
        Record("SetStencilState", Args("%p, %d", (const void*)state, ref));
}
void GfxDeviceRecording::SetSRGBWrite(bool enable) { Record("SetSRGBWrite", B(enable)); }
bool GfxDeviceRecording::GetSRGBWrite()
{
    Record("GetSRGBWrite");
    return false;
}
void GfxDeviceRecording::SetUserBackfaceMode(bool enable) { Record("SetUserBackfaceMode", B(enable)); }
void GfxDeviceRecording::SetWireframe(bool enable)
{
    Record("SetWireframe", B(enable));
    m_Wireframe = enable;
}
bool GfxDeviceRecording::GetWireframe() const
{
    Record("GetWireframe");
    return m_Wireframe;
}

void GfxDeviceRecording::SetWorldMatrix(const float m[16])
{
    Record("SetWorldMatrix");
    memcpy(m_World.m_Data, m, sizeof(m_World.m_Data));
}

void GfxDeviceRecording::SetViewMatrix(const float m[16])
{
    Record("SetViewMatrix");
    memcpy(m_View.m_Data, m, sizeof(m_View.m_Data));
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, m_View);
    Matrix4x4f vp;
    MultiplyMatrix4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), &m_View, &vp);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, vp);
    m_World.SetIdentity();
}

void GfxDeviceRecording::SetProjectionMatrix(const float m[16])
{
    Record("SetProjectionMatrix");
    memcpy(m_Proj.m_Data, m, sizeof(m_Proj.m_Data));
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, m_Proj);
}

void GfxDeviceRecording::GetWorldViewMatrix(float out[16]) const
{
    Record("GetWorldViewMatrix");
    Matrix4x4f wv;
    MultiplyMatrix4x4(&m_View, &m_World, &wv);
    memcpy(out, wv.m_Data, sizeof(wv.m_Data));
}

const float* GfxDeviceRecording::GetWorldMatrix() const
{
    Record("GetWorldMatrix");
    return m_World.m_Data;
}
const float* GfxDeviceRecording::GetViewMatrix() const
{
    Record("GetViewMatrix");
    return m_View.m_Data;
}
const float* GfxDeviceRecording::GetProjectionMatrix() const
{
    Record("GetProjectionMatrix");
    return m_Proj.m_Data;
}
const float* GfxDeviceRecording::GetDeviceProjectionMatrix() const
{
    Record("GetDeviceProjectionMatrix");
    return m_Proj.m_Data;
}

void GfxDeviceRecording::SetTransformFlags(int scaleKind, bool odd) { if (m_LogEnabled) Record("SetTransformFlags", Args("%d, %s", scaleKind, B(odd))); }
void GfxDeviceRecording::SetFFLighting(bool on, bool sep, int cm) { if (m_LogEnabled) Record("SetFFLighting", Args("%s, %s, %d", B(on), B(sep), cm)); }
void GfxDeviceRecording::SetMaterial(const float*, const float* diffuse, const float*, const float*, float shininess)
{
    if (m_LogEnabled)
        Record("SetMaterial", Args("%g, %g, %g, %g, %g", diffuse[0], diffuse[1], diffuse[2], diffuse[3], shininess));
}
void GfxDeviceRecording::SetColor(const float c[4]) { if (m_LogEnabled) Record("SetColor", Args("%g, %g, %g, %g", c[0], c[1], c[2], c[3])); }
void GfxDeviceRecording::SetFrustumPlanes(const float planes[24])
{
    Record("SetFrustumPlanes");
    GfxDevice::SetFrustumPlanes(planes);
}

void GfxDeviceRecording::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    if (m_LogEnabled)
        Record("SetMaterialProperties", Args("%d", int(block.properties.size())));
    GfxDevice::SetMaterialProperties(block);
}

void GfxDeviceRecording::SetViewport(int x, int y, int w, int h)
{
    if (m_LogEnabled)
        Record("SetViewport", Args("%d, %d, %d, %d", x, y, w, h));
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = w;
    m_Viewport[3] = h;
}
void GfxDeviceRecording::GetViewport(int out[4]) const
{
    Record("GetViewport");
    memcpy(out, m_Viewport, sizeof(m_Viewport));
}
void GfxDeviceRecording::SetScissorRect(int x, int y, int w, int h)
{
    if (m_LogEnabled)
        Record("SetScissorRect", Args("%d, %d, %d, %d", x, y, w, h));
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = w;
    m_Scissor[3] = h;
    m_ScissorEnabled = true;
}
void GfxDeviceRecording::DisableScissor()
{
    Record("DisableScissor");
    m_ScissorEnabled = false;
}
bool GfxDeviceRecording::IsScissorEnabled() const
{
    Record("IsScissorEnabled");
    return m_ScissorEnabled;
}
void GfxDeviceRecording::GetScissorRect(int out[4]) const
{
    Record("GetScissorRect");
    memcpy(out, m_Scissor, sizeof(m_Scissor));
}
TextureCombinersHandle* GfxDeviceRecording::CreateTextureCombiners(int count, const void*)
{
    if (m_LogEnabled)
        Record("CreateTextureCombiners", Args("%d", count));
    return refuseCombiners ? nullptr : reinterpret_cast<TextureCombinersHandle*>(&m_CombinerToken);
}
void GfxDeviceRecording::DeleteTextureCombiners(TextureCombinersHandle*& combiners)
{
    Record("DeleteTextureCombiners");
    combiners = nullptr;
}
void GfxDeviceRecording::SetTextureCombiners(TextureCombinersHandle*, const Tintscript::PropertySheet*) { Record("SetTextureCombiners"); }
void GfxDeviceRecording::SetTexture(ShaderType type, int unit, int sampler, TextureID tex, TextureDimension dim, float bias)
{
    if (m_LogEnabled)
        Record("SetTexture", Args("%d, %d, %d, %u, %d, %g", (int)type, unit, sampler, tex, (int)dim, bias));
}
void GfxDeviceRecording::SetTextureParams(TextureID tex, TextureDimension dim, int filter, int wrap, int aniso, bool mips)
{
    if (m_LogEnabled)
        Record("SetTextureParams", Args("%u, %d, %d, %d, %d, %s", tex, (int)dim, filter, wrap, aniso, B(mips)));
}
void GfxDeviceRecording::SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity, const float*)
{
    if (m_LogEnabled)
        Record("SetTextureTransform", Args("%d, %d, %d, %s", unit, (int)dim, texGen, B(identity)));
}
void GfxDeviceRecording::ReservedTextureHook(TextureID tex, int v) { if (m_LogEnabled) Record("ReservedTextureHook", Args("%u, %d", tex, v)); }
bool GfxDeviceRecording::HasActiveGpuProgram() const
{
    Record("HasActiveGpuProgram");
    return hasActiveProgram;
}
void GfxDeviceRecording::DestroySubProgram(ShaderSubProgram* p)
{
    if (m_LogEnabled)
        Record("DestroySubProgram", Args("%p", (void*)p));
    if (p == nullptr)
        return;
    Tintscript::DeleteSubProgram(p);
    delete p;
}
void GfxDeviceRecording::DisableLights(int first) { if (m_LogEnabled) Record("DisableLights", Args("%d", first)); }
void GfxDeviceRecording::SetLight(int light, const GfxVertexLight& data)
{
    if (m_LogEnabled)
        Record("SetLight", Args("%d", light));
    if (light >= 0 && light <= 3)
        ComputeVertexLightValues(*this, light, data);
}
void GfxDeviceRecording::SetAmbient(const float a[4])
{
    if (m_LogEnabled)
        Record("SetAmbient", Args("%g, %g, %g, %g", a[0], a[1], a[2], a[3]));
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(a[0], a[1], a[2], a[3]));
}
void GfxDeviceRecording::EnableFog(const GfxFogParams& fog)
{
    if (m_LogEnabled)
        Record("EnableFog", Args("%d", fog.mode));
    m_FogParams = fog;
}
void GfxDeviceRecording::DisableFog()
{
    Record("DisableFog");
    if (m_FogParams.mode != kFogModeDisabled)
    {
        m_FogParams.mode = kFogModeDisabled;
        m_FogParams.density = 0.0f;
    }
}
VBO* GfxDeviceRecording::CreateVBO()
{
    Record("CreateVBO");
    RecordingVBO* vbo = new RecordingVBO(m_Log, m_LogEnabled);
    LinkVBO(vbo->GetListNode(), vbo);
    return vbo;
}
void GfxDeviceRecording::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO");
    delete vbo;
}
DynamicVBO& GfxDeviceRecording::GetDynamicVBO()
{
    Record("GetDynamicVBO");
    return m_DynamicVBO;
}
GPUSkinningInfo* GfxDeviceRecording::CreateGPUSkinningInfo()
{
    Record("CreateGPUSkinningInfo");
    return nullptr;
}
void GfxDeviceRecording::DeleteGPUSkinningInfo(GPUSkinningInfo*) { Record("DeleteGPUSkinningInfo"); }
void GfxDeviceRecording::SkinOnGPU(GPUSkinningInfo*, bool last) { Record("SkinOnGPU", B(last)); }
void GfxDeviceRecording::UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool dirty) { Record("UpdateSkinSourceData", B(dirty)); }
void GfxDeviceRecording::UpdateSkinBonePoses(GPUSkinningInfo*, int boneCount, const float*) { if (m_LogEnabled) Record("UpdateSkinBonePoses", Args("%d", boneCount)); }

RenderSurfaceHandle GfxDeviceRecording::CreateRenderColorSurface(TextureID id, int w, int h, int samples, int depth,
                                                                 TextureDimension dim, RenderTextureFormat format,
                                                                 uint32_t flags)
{
    if (m_LogEnabled)
        Record("CreateRenderColorSurface", Args("%u, %d, %d, %d, %d, %d, %d, %u", id, w, h, samples, depth, (int)dim, format, flags));
    return AddSurface(id, w, h, samples, depth, dim, format, flags, true);
}

RenderSurfaceHandle GfxDeviceRecording::CreateRenderDepthSurface(TextureID id, int w, int h, int samples,
                                                                 TextureDimension dim, DepthBufferFormat format,
                                                                 uint32_t flags)
{
    if (m_LogEnabled)
        Record("CreateRenderDepthSurface", Args("%u, %d, %d, %d, %d, %d, %u", id, w, h, samples, (int)dim, format, flags));
    return AddSurface(id, w, h, samples, 0, dim, format, flags, false);
}

RenderSurfaceHandle GfxDeviceRecording::AddSurface(TextureID id, int w, int h, int samples, int depth,
                                                   TextureDimension dim, int format, uint32_t flags, bool color)
{
    std::unique_ptr<RecordingSurface> surface(new RecordingSurface());
    surface->textureID = id;
    surface->width = w;
    surface->height = h;
    surface->samples = samples;
    surface->flags = flags;
    surface->colorSurface = color;
    surface->depth = depth;
    surface->dimension = dim;
    surface->format = format;
    m_Surfaces.push_back(std::move(surface));
    return m_Surfaces.back().get();
}

void GfxDeviceRecording::CreateBackBuffer(int width, int height)
{
    RenderSurfaceHandle color = AddSurface(0, width, height, 1, 1, kTexDim2D, 0, 0, true);
    RenderSurfaceHandle depth = AddSurface(0, width, height, 1, 0, kTexDim2D, 2, 0, false);
    color->backBuffer = true;
    depth->backBuffer = true;
    SetBackBufferColorSurface(color);
    SetBackBufferDepthSurface(depth);
}

void GfxDeviceRecording::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    Record("DestroyRenderSurface");
    if (rs == nullptr)
        return;
    for (size_t i = 0; i < m_Surfaces.size(); ++i)
        if (m_Surfaces[i].get() == rs)
        {
            m_Surfaces.erase(m_Surfaces.begin() + (ptrdiff_t)i);
            break;
        }
    rs = nullptr;
}

void GfxDeviceRecording::SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mip, int face)
{
    if (m_LogEnabled)
        Record("SetRenderTargets", Args("%d, %d, %d", count, mip, face));
    RenderSurfaceHandle color = count > 0 && colors ? colors[0] : nullptr;
    if (color != m_ActiveColor || depth != m_ActiveDepth)
    {
        m_ActiveColor = color;
        m_ActiveDepth = depth;
        ++m_Stats.counters.renderTargetChanges;
    }
}

void GfxDeviceRecording::ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) { Record("ResolveColorSurface"); }
void GfxDeviceRecording::DiscardContents(RenderSurfaceHandle&) { Record("DiscardContents"); }
RenderSurfaceHandle GfxDeviceRecording::GetActiveRenderColorSurface(int index)
{
    if (m_LogEnabled)
        Record("GetActiveRenderColorSurface", Args("%d", index));
    return index == 0 ? m_ActiveColor : nullptr;
}
RenderSurfaceHandle GfxDeviceRecording::GetActiveRenderDepthSurface()
{
    Record("GetActiveRenderDepthSurface");
    return m_ActiveDepth;
}
void GfxDeviceRecording::SetRenderSurfaceFlags(RenderSurfaceHandle, uint32_t set, uint32_t keep)
{
    if (m_LogEnabled)
        Record("SetRenderSurfaceFlags", Args("%u, %u", set, keep));
}

void GfxDeviceRecording::UploadTexture2D(TextureID tex, TextureDimension dim, const uint8_t* data, int size, int w, int h,
                                         TextureFormat format, int mips, uint32_t flags, int skip, int usage, int cs)
{
    NoteTextureCallThread();
    if (m_LogEnabled)
        Record("UploadTexture2D", Args("%u, %d, %d, %d, %d, %d, %d, %u, %d, %d, %d", tex, (int)dim, size, w, h, format, mips,
                                   flags, skip, usage, cs));
    RecordingTexture& t = m_Textures[tex];
    t = RecordingTexture{dim, w, h, 1, format, mips, {}};
    if (data && size > 0)
        t.data.assign(data, data + size);
}
void GfxDeviceRecording::UploadTextureSubData2D(TextureID tex, const uint8_t*, int size, int mip, int x, int y, int w, int h,
                                                TextureFormat format, int cs)
{
    NoteTextureCallThread();
    if (m_LogEnabled)
        Record("UploadTextureSubData2D", Args("%u, %d, %d, %d, %d, %d, %d, %d, %d", tex, size, mip, x, y, w, h, format, cs));
}
void GfxDeviceRecording::UploadTextureCube(TextureID tex, const uint8_t* data, int size, int faceSize, int dim,
                                           TextureFormat format, int mips, uint32_t flags, int cs)
{
    NoteTextureCallThread();
    if (m_LogEnabled)
        Record("UploadTextureCube", Args("%u, %d, %d, %d, %d, %d, %u, %d", tex, size, faceSize, dim, format, mips, flags, cs));
    RecordingTexture& t = m_Textures[tex];
    t = RecordingTexture{kTexDimCube, dim, dim, 1, format, mips, {}};
    if (data && size > 0)
        t.data.assign(data, data + size);
}
void GfxDeviceRecording::UploadTexture3D(TextureID tex, const uint8_t* data, int size, int w, int h, int d,
                                         TextureFormat format, int mips, uint32_t flags)
{
    NoteTextureCallThread();
    if (m_LogEnabled)
        Record("UploadTexture3D", Args("%u, %d, %d, %d, %d, %d, %d, %u", tex, size, w, h, d, format, mips, flags));
    RecordingTexture& t = m_Textures[tex];
    t = RecordingTexture{kTexDim3D, w, h, d, format, mips, {}};
    if (data && size > 0)
        t.data.assign(data, data + size);
}
void GfxDeviceRecording::DeleteTexture(TextureID tex)
{
    NoteTextureCallThread();
    if (m_LogEnabled)
        Record("DeleteTexture", Args("%u", tex));
    m_Textures.erase(tex);
    GLTextureNameMap::Remove(tex);
}
SparseTextureInfo GfxDeviceRecording::CreateSparseTexture(TextureID tex, int w, int h, TextureFormat format, int mips,
                                                          int cs)
{
    NoteTextureCallThread();
    if (m_LogEnabled)
        Record("CreateSparseTexture", Args("%u, %d, %d, %d, %d, %d", tex, w, h, format, mips, cs));
    m_Textures[tex] = RecordingTexture{kTexDim2D, w, h, 1, format, mips, {}};
    return sparseTileSize;
}
void GfxDeviceRecording::UploadSparseTextureTile(TextureID tex, int x, int y, int mip, const uint8_t* data, int size,
                                                 int rowBytes)
{
    NoteTextureCallThread();
    if (m_LogEnabled)
        Record("UploadSparseTextureTile", Args("%u, %d, %d, %d, %s, %d, %d", tex, x, y, mip, data ? "data" : "none", size,
                                           rowBytes));
}
bool GfxDeviceRecording::PresentAtFrameEnd()
{
    Record("PresentAtFrameEnd");
    return presentAtFrameEnd;
}
void GfxDeviceRecording::BeginFrame()
{
    Record("BeginFrame");
    m_InsideFrame = true;
}
void GfxDeviceRecording::EndFrame()
{
    Record("EndFrame");
    m_InsideFrame = false;
}
void GfxDeviceRecording::PresentFrame() { Record("PresentFrame"); }
bool GfxDeviceRecording::IsValidState()
{
    Record("IsValidState");
    return validState;
}
void GfxDeviceRecording::FinishRendering() { Record("FinishRendering"); }
void GfxDeviceRecording::ImmediateVertex(float x, float y, float z) { if (m_LogEnabled) Record("ImmediateVertex", Args("%g, %g, %g", x, y, z)); }
void GfxDeviceRecording::ImmediateNormal(float x, float y, float z) { if (m_LogEnabled) Record("ImmediateNormal", Args("%g, %g, %g", x, y, z)); }
void GfxDeviceRecording::ImmediateColor(float r, float g, float b, float a) { if (m_LogEnabled) Record("ImmediateColor", Args("%g, %g, %g, %g", r, g, b, a)); }
void GfxDeviceRecording::ImmediateTexCoordAll(float x, float y, float z) { if (m_LogEnabled) Record("ImmediateTexCoordAll", Args("%g, %g, %g", x, y, z)); }
void GfxDeviceRecording::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_LogEnabled)
        Record("ImmediateTexCoord", Args("%d, %g, %g, %g", unit, x, y, z));
}
void GfxDeviceRecording::ImmediateBegin(GfxPrimitiveType type) { if (m_LogEnabled) Record("ImmediateBegin", Args("%d", (int)type)); }
void GfxDeviceRecording::ImmediateEnd() { Record("ImmediateEnd"); }
bool GfxDeviceRecording::CaptureScreenshot(int left, int bottom, int w, int h, uint8_t* rgba)
{
    if (m_LogEnabled)
        Record("CaptureScreenshot", Args("%d, %d, %d, %d", left, bottom, w, h));
    if (rgba && w > 0 && h > 0)
        memset(rgba, 0, (size_t)w * h * 4);
    return true;
}
bool GfxDeviceRecording::ReadbackImage(ImageReference&, int left, int bottom, int w, int h, int dx, int dy)
{
    if (m_LogEnabled)
        Record("ReadbackImage", Args("%d, %d, %d, %d, %d, %d", left, bottom, w, h, dx, dy));
    return false;
}
void GfxDeviceRecording::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int x, int y, int w, int h)
{
    if (m_LogEnabled)
        Record("GrabIntoRenderTexture", Args("%d, %d, %d, %d", x, y, w, h));
}
void GfxDeviceRecording::BeforeDrawCall(bool immediate) { Record("BeforeDrawCall", B(immediate)); }
bool GfxDeviceRecording::IsPositionRequiredForTexGen(int unit) const
{
    if (m_LogEnabled)
        Record("IsPositionRequiredForTexGen", Args("%d", unit));
    return false;
}
bool GfxDeviceRecording::IsNormalRequiredForTexGen(int unit) const
{
    if (m_LogEnabled)
        Record("IsNormalRequiredForTexGen", Args("%d", unit));
    return false;
}
bool GfxDeviceRecording::IsPositionRequiredForTexGenAny() const
{
    Record("IsPositionRequiredForTexGenAny");
    return false;
}
bool GfxDeviceRecording::IsNormalRequiredForTexGenAny() const
{
    Record("IsNormalRequiredForTexGenAny");
    return false;
}
void GfxDeviceRecording::RecreateResources()
{
    Record("RecreateResources");
    ReloadGraphicsResources(kReloadAll);
    InvalidateState();
}
bool GfxDeviceRecording::ReservedThreadableQuery()
{
    Record("ReservedThreadableQuery");
    return true;
}
void GfxDeviceRecording::SetTexturesThreadable(const TextureStageSet& textures)
{
    if (m_LogEnabled)
        Record("SetTexturesThreadable", Args("%d", textures.count));
    for (int u = 0; u < textures.count && textures.textures; ++u)
        ApplyTexEnvData(*this, u, textures.textures[u]);
}
void GfxDeviceRecording::SetShadersThreadable(GpuProgram**, const GpuProgramParameters**, const uint8_t**)
{
    Record("SetShadersThreadable");
}
void GfxDeviceRecording::CreateShadersThreadable(ShaderProgramVariants&, int fogMode)
{
    if (m_LogEnabled)
        Record("CreateShadersThreadable", Args("%d", fogMode));
}
bool GfxDeviceRecording::ReservedThreadableQueryB()
{
    Record("ReservedThreadableQueryB");
    return false;
}

GfxDevice* CreateRecordingGfxDevice()
{
    return new GfxDeviceRecording();
}
