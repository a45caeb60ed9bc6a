#pragma once

// A graphics device for tests (renderer kind 4 unless a test sets another): every operation
// without a default body appends its name and arguments to a log. State objects are
// deduplicated by description; textures, surfaces and buffers are device-owned records; the
// dynamic buffer is CPU memory whose chunks tests read back.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/VBO.h"

#include <atomic>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

class RecordingVBO : public BufferedVBO
{
public:
    explicit RecordingVBO(std::vector<std::string>& log) : m_Log(log), m_LogEnabled(s_AlwaysOn) {}
    RecordingVBO(std::vector<std::string>& log, const bool& logEnabled) : m_Log(log), m_LogEnabled(logEnabled) {}
    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                 GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                           GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd) override;
    bool IsVertexBufferLost() const override { return false; }

    std::vector<uint16_t> indices;

    // Called at every draw of a recording buffer, when set: tests read the device state a draw saw.
    static void (*s_OnDraw)();

private:
    static constexpr bool s_AlwaysOn = true;
    std::vector<std::string>& m_Log;
    const bool& m_LogEnabled;
};

class RecordingDynamicVBO : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(std::vector<std::string>& log) : m_Log(log), m_LogEnabled(s_AlwaysOn) {}
    RecordingDynamicVBO(std::vector<std::string>& log, const bool& logEnabled) : m_Log(log), m_LogEnabled(logEnabled) {}
    bool GetChunk(uint32_t shaderChannelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                  void** outVB, void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;

    // The last chunk as released: its bytes, indices and layout. The storage only grows, so that
    // lending a chunk costs no clearing.
    const uint8_t* VertexData() const { return m_Vertices.data(); }
    std::vector<uint16_t> ReleasedIndices() const
    {
        return std::vector<uint16_t>(m_Indices.begin(), m_Indices.begin() + indexCount);
    }
    uint32_t channelMask = 0, stride = 0, vertexCount = 0, indexCount = 0;
    RenderMode renderMode = kDrawIndexedTriangles;
    // Refuse the next GetChunk calls (a full buffer).
    bool refuseChunks = false;
    // Called at every chunk draw, when set: tests read the chunk and the device state it saw.
    static void (*s_OnDrawChunk)();

private:
    static constexpr bool s_AlwaysOn = true;
    std::vector<std::string>& m_Log;
    const bool& m_LogEnabled;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

struct RecordingTexture
{
    TextureDimension dimension;
    int width, height, depth;
    TextureFormat format;
    int mipCount;
    std::vector<uint8_t> data;
};

// A surface record: the shared part callers read, plus what was asked for at creation.
struct RecordingSurface : RenderSurfaceBase
{
    int depth = 0;
    TextureDimension dimension = kTexDim2D;
    int format = 0;
    bool isColor() const { return colorSurface; }
};

class GfxDeviceRecording : public GfxThreadableDevice
{
public:
    explicit GfxDeviceRecording(GfxDeviceRenderer renderer = kGfxRendererNull);
    ~GfxDeviceRecording() override;

    // Tests set the renderer kind directly.
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void SetThreadable(bool v) { m_IsThreadable = v; }
    void SetStereoMode(int mode) { m_StereoMode = mode; }
    void SetUsesGLClipSpace(bool v) { m_UsesGLClipSpace = v; }
    void SetNeedsHalfTexelOffset(bool v) { m_NeedsHalfTexelOffset = v; }
    void SetFrustumPlanes(const float planes[24]) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;

    std::vector<std::string>& Log() { return m_Log; }
    void ClearLog() { m_Log.clear(); }
    // With the log off nothing is appended (benchmarks); on by default.
    void SetLogEnabled(bool enabled) { m_LogEnabled = enabled; }
    // Entries of the log whose operation name is the given one.
    int CountCalls(const char* name) const;

    RecordingDynamicVBO& GetRecordingDynamicVBO() { return m_DynamicVBO; }
    const RecordingTexture* FindTexture(TextureID id) const;
    // Texture uploads and deletions made by a thread other than the one that created the device:
    // the device is not thread-safe, so every one is a fault of the caller.
    int GetForeignThreadTextureCalls() const { return m_ForeignThreadTextureCalls.load(); }
    size_t GetStateObjectCount() const;
    // Live render surfaces (created and not destroyed).
    size_t GetSurfaceCount() const { return m_Surfaces.size(); }
    // Makes a colour and a depth surface of the given size, marks them as the display's own and
    // installs them as the back buffer.
    void CreateBackBuffer(int width, int height);

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override;
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override;
    const float* GetDeviceProjectionMatrix() const override;
    void SetTransformFlags(int scaleKind, bool oddNegativeScale) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle* CreateTextureCombiners(int count, const void* texEnvs) override;
    void DeleteTextureCombiners(TextureCombinersHandle*& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle* combiners, const Tintscript::PropertySheet* props) override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, TextureDimension dim,
                    float bias) override;
    void SetTextureParams(TextureID texture, TextureDimension texDim, int filter, int wrap, int anisoLevel,
                          bool hasMipMap) override;
    void SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity, const float matrix[16]) override;
    void ReservedTextureHook(TextureID texture, int value) override;
    bool HasActiveGpuProgram() const override;
    void DestroySubProgram(ShaderSubProgram* subprogram) override;
    void DisableLights(int firstLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* skin, bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle src, RenderSurfaceHandle dst) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    void SetRenderSurfaceFlags(RenderSurfaceHandle rs, uint32_t setFlags, uint32_t keepMask) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                         int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    // Records the call and answers sparseTileSize (tests turn sparse support on in the caps).
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                          int colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data,
                                 int dataSize, int rowBytes) override;
    bool PresentAtFrameEnd() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int texStageIndex) const override;
    bool IsNormalRequiredForTexGen(int texStageIndex) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;
    // Answer what the test set (false by default); not logged.
    bool UsesTexGenUnits() const override { return m_UsesTexGenUnits; }
    bool UsesProjectiveTextureUnits() const override { return m_UsesProjectiveTextureUnits; }
    void SetUsesTexGenUnits(bool uses) { m_UsesTexGenUnits = uses; }
    void SetUsesProjectiveTextureUnits(bool uses) { m_UsesProjectiveTextureUnits = uses; }
    void RecreateResources() override;
    bool ReservedThreadableQuery() override;
    void SetTexturesThreadable(const TextureStageSet& textures) override;
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                              const uint8_t* paramsBuffer[kShaderTypeCount]) override;
    void CreateShadersThreadable(ShaderProgramVariants& programs, int fogMode) override;
    bool ReservedThreadableQueryB() override;

    // Answers of the queries a test may steer.
    bool presentAtFrameEnd = true;
    bool validState = true;
    bool hasActiveProgram = false;
    // CreateTextureCombiners answers null (the device cannot set up the stages).
    bool refuseCombiners = false;
    SparseTextureInfo sparseTileSize = {256, 256};

private:
    void Record(const char* name, const std::string& args = std::string()) const;
    RenderSurfaceHandle AddSurface(TextureID id, int w, int h, int samples, int depth, TextureDimension dim, int format,
                                   uint32_t flags, bool color);

    mutable std::vector<std::string> m_Log;

    bool m_LogEnabled = true;
    std::thread::id m_OwnerThread = std::this_thread::get_id();
    std::atomic<int> m_ForeignThreadTextureCalls{0};
    void NoteTextureCallThread();
    std::vector<std::unique_ptr<DeviceBlendState>> m_BlendStates;
    std::vector<std::unique_ptr<DeviceDepthState>> m_DepthStates;
    std::vector<std::unique_ptr<DeviceStencilState>> m_StencilStates;
    std::vector<std::unique_ptr<DeviceRasterState>> m_RasterStates;
    std::map<TextureID, RecordingTexture> m_Textures;
    std::vector<std::unique_ptr<RecordingSurface>> m_Surfaces;
    RecordingDynamicVBO m_DynamicVBO;
    Matrix4x4f m_World, m_View, m_Proj;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_Wireframe = false;
    bool m_UsesTexGenUnits = false;
    bool m_UsesProjectiveTextureUnits = false;
    RenderSurfaceHandle m_ActiveColor = nullptr;
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    const DeviceBlendState* m_CurrentBlend = nullptr;
    float m_CurrentAlphaRef = 0.0f;
    char m_CombinerToken = 0; // the handle CreateTextureCombiners answers
};

// A factory for SetGfxDeviceFactory that makes the recording device.
GfxDevice* CreateRecordingGfxDevice();
