#pragma once

// The one abstract graphics device. Every renderer, material pass, texture upload, render texture
// and script drawing call goes through the single global instance. The base keeps the state that
// is the same for every back end (built-in shader values, fog, frame statistics, back-buffer
// surfaces, the live vertex-buffer list, the current property block) and gives the default
// bodies; the ES devices derive from GfxThreadableDevice and supply the rest.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Core/Math/Vector4.h"

#include <string>
#include <vector>

class VBO;
class DynamicVBO;
class GpuProgram;
class GpuProgramParameters;
class CreateGpuProgramOutput;
class ImageReference;
class GPUSkinningInfo;
struct VertexBufferData;
struct IndexBufferData;
struct SkinningJob;
struct SpriteBatchSource;
struct TextureCombinersHandle;
struct ShaderProgramVariants;
namespace Tintscript { class PropertySheet; class SubProgram; }
// A compiled variant of a shader program (Runtime/Shaders/ShaderProgram.h); the device binds
// them and destroys them.
typedef Tintscript::SubProgram ShaderSubProgram;

// The per-renderer property block the device holds: the property records and their value words,
// as SetMaterialProperties copies them. Names are not unique: the Add operations append, the
// Replace operations change the first record of the name in place, lookups take the first record
// of the name and shape (Runtime/Shaders/MaterialPropertyBlock.cpp). Main thread only.
struct MaterialPropertyBlock
{
    struct Property
    {
        int32_t nameIndex;  // FastPropertyName index
        uint8_t rows, cols;
        uint16_t arraySize;
        int32_t offset;     // into the value words
        uint8_t texDim = 0; // the texture's dimension for texture records, else 0
    };
    std::vector<Property> properties;
    std::vector<float> values;  // floats, or a texture ID's bits
    int32_t refCount = 1;       // the script's reference; changed atomically

    // Keeps the storage: a block refilled with the same properties does not allocate again.
    void Clear()
    {
        properties.clear();
        values.clear();
    }

    void AddProperty(int32_t name, const float* data, int rows, int cols, int arrayCount);
    void AddFloat(int32_t name, float value);
    void AddVector(int32_t name, const float* vector4);
    // Gamma-authored colour: converted to linear when the colour space is linear.
    void AddColor(int32_t name, const float* color4);
    void AddMatrix(int32_t name, const float* matrix16);
    void AddTexture(int32_t name, int dimension, uint32_t textureID);
    void ReplacePropertyTexture(int32_t name, int dimension, uint32_t textureID);
    void ReplacePropertyVector(int32_t name, const float* vector4);
    void ReplacePropertyFloat(int32_t name, float value);
    void ReplacePartialFloatProperty(int32_t name, float value, int cols, int index);
    void ReplacePartialFloatColorProperty(int32_t name, float value, int cols, int index);
    // The first value word of the first record with the name and shape, or null.
    const float* FindProperty(int32_t name, int rows, int cols) const;
    const float* GetFloat(int32_t name) const { return FindProperty(name, 1, 1); }
    const float* GetVector(int32_t name) const { return FindProperty(name, 1, 4); }
    const float* GetMatrix(int32_t name) const { return FindProperty(name, 4, 4); }
    // False when absent; the colour back in gamma space when the colour space is linear.
    bool GetColor(int32_t name, float* outColor4) const;
    // The first texture record's ID, 0 when none.
    uint32_t GetTexture(int32_t name) const;
    void Retain();
    // True when this release dropped the last reference (the caller then frees the block).
    bool Release();
};

// Texture binding record of one unit, filled by the texture environments.
struct TexEnvData
{
    TextureID textureID;
    uint32_t word;
    float mipBias;
    uint16_t flags;       // bits 0-3 TextureDimension, 4-7 texgen mode, bit 8 identity matrix
    float matrix[16];
};

// The fixed-function texture stages of a pass handed to SetTexturesThreadable.
struct TextureStageSet
{
    int count;
    const TexEnvData* textures;
    const Vector4f* texColors;
    const TextureCombinersHandle* combiners;
};

// Result of CreateSparseTexture.
struct SparseTextureInfo
{
    int tileWidth;
    int tileHeight;
};

// A node of the circular list of live vertex buffers.
struct VBOListNode
{
    VBOListNode* prev;
    VBOListNode* next;
    VBO* buffer;
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    virtual void InvalidateState() = 0;
    virtual void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void RecordSetBlendState(const DeviceBlendState* state, float alphaRef, const Tintscript::PropertySheet* props);
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetWireframe(bool enable) = 0;
    virtual bool GetWireframe() const = 0;
    virtual void SetWorldMatrixAndType(const float matrix[16], int transformType);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    virtual void GetWorldViewMatrix(float outMatrix[16]) const = 0;
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    virtual const float* GetDeviceProjectionMatrix() const = 0;
    virtual void SetInverseScale(float invScale);
    virtual void SetTransformFlags(int scaleKind, bool oddNegativeScale) = 0;
    virtual void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    virtual void RecordSetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                   const float emissive[4], float shininess, const Tintscript::PropertySheet* props);
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void RecordSetColor(const float color[4], const Tintscript::PropertySheet* props);
    virtual void SetColor(const float color[4]) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    // The six culling planes of projection x view (left, right, bottom, top, near, far), stored
    // by UpdateDeviceFrustumPlanes for the code that culls against the current device matrices.
    // Each plane is (a, b, c, d).
    virtual void SetFrustumPlanes(const float planes[24]);
    void GetFrustumPlanes(float outPlanes[24]) const;
    virtual void GetViewport(int outValues[4]) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int outValues[4]) const = 0;
    virtual TextureCombinersHandle* CreateTextureCombiners(int count, const void* texEnvs) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle*& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle* combiners, const Tintscript::PropertySheet* props) = 0;
    virtual void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                            TextureDimension dim, float bias) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension texDim, int filter, int wrap,
                                  int anisoLevel, bool hasMipMap) = 0;
    virtual void SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
                                     const float matrix[16]) = 0;
    virtual void ReservedTextureHook(TextureID texture, int value) = 0;
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block);
    virtual GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(ShaderSubProgram* programs[kShaderTypeCount],
                                      const Tintscript::PropertySheet* props) = 0;
    virtual bool HasActiveGpuProgram() const = 0;
    virtual void DestroySubProgram(ShaderSubProgram* subprogram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void SetConstantBufferInfo(int id, int size) {}
    virtual void DisableLights(int firstLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void RecordEnableFog(const GfxFogParams& fog, const Tintscript::PropertySheet* props);
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;
    // Cached draws: a handle the meshes of a dynamic batch record, the answer after a batch that
    // the meshes of a static batch record, and the give-back of a handle. Inert on the ES devices.
    virtual uintptr_t GetCachedDrawHandle() { return 0; }
    virtual uintptr_t FinishCachedDraw() { return 0; }
    virtual void ReleaseCachedDrawHandle(uintptr_t handle) {}
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;
    virtual void BeginSkinning(int maxSkinCount);
    virtual bool SkinMesh(const SkinningJob& skin, VBO* vbo);
    virtual void EndSkinning();
    virtual void BeginStaticBatching(const ChannelAssigns& channels, GfxPrimitiveType topology);
    virtual int StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                                uint32_t firstIndexByte, uint32_t indexCount);
    virtual void EndStaticBatching(VBO& vbo, const float matrix[16], int transformType);
    virtual bool BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t channelsInVBO,
                                      uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology);
    virtual int DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte,
                                 uint32_t indexCount);
    // DynamicBatchMesh of one submesh under instanceCount matrices, the first at matrices and each
    // next matrixStride bytes on, with the submesh's layout examined once: the same bytes as that
    // many DynamicBatchMesh calls. Instances past a full chunk are refused with one error.
    virtual int DynamicBatchMeshInstances(const float* matrices, size_t matrixStride, uint32_t instanceCount,
                                          const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                          const IndexBufferData& indices, uint32_t firstIndexByte, uint32_t indexCount);
    virtual void EndDynamicBatching(int transformType);
    virtual int DynamicBatchSprite(const SpriteBatchSource* sprite, const float matrix[16], uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, uint32_t color);
    virtual void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls);
    virtual GPUSkinningInfo* CreateGPUSkinningInfo() = 0;
    virtual void DeleteGPUSkinningInfo(GPUSkinningInfo* info) = 0;
    virtual void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) = 0;
    virtual void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* skin, bool dirty) = 0;
    virtual void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses) = 0;
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                         int depth, TextureDimension dim,
                                                         RenderTextureFormat format, uint32_t createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                         TextureDimension dim, DepthBufferFormat depthFormat,
                                                         uint32_t createFlags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& rs) = 0;
    virtual void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                  int mipLevel, int face) = 0;
    virtual void SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorHandles,
                                           RenderSurfaceHandle depthHandle, int mipLevel, int face, uint32_t flags);
    virtual void ResolveColorSurface(RenderSurfaceHandle src, RenderSurfaceHandle dst) = 0;
    virtual void DiscardContents(RenderSurfaceHandle& rs) = 0;
    virtual void ExpectRestoreOnActiveTarget() {}
    virtual void ExpectRestoreOnSurface(RenderSurfaceHandle) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceHandle color) { m_BackBufferColor = color; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceHandle depth) { m_BackBufferDepth = depth; }
    virtual bool CanCreateRenderTarget(int width, int height, RenderTextureFormat colorFormat,
                                       DepthBufferFormat depthFormat);
    virtual void SetRenderSurfaceFlags(RenderSurfaceHandle rs, uint32_t setFlags, uint32_t keepMask) = 0;
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID) {}
    virtual NativeHandle ResolveNativeTexture(NativeHandle handle) { return handle; }
    virtual void RegisterNativeTexture(TextureID texture, NativeHandle handle);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                 int srcSize, int width, int height, TextureFormat format, int mipCount,
                                 uint32_t uploadFlags, int skipMipLevels, int usageMode, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                        int x, int y, int width, int height, TextureFormat format,
                                        int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                   int size, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                   int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                 int depth, TextureFormat format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                                  int mipCount, int colorSpace);
    virtual void UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, int, int) {}
    virtual bool PresentAtFrameEnd() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ReservedFrameHook(int) {}
    virtual bool ReservedFrameQuery() { return true; }
    virtual void FinishRendering() = 0;
    virtual int ReleaseFences() { return 0; }
    virtual int IssueFence() { return 0; }
    virtual void WaitFence(int) {}
    virtual void NotifyPlatformA(int) {}
    virtual void NotifyPlatformB(int) {}
    virtual void ImmediateShape(float x, float y, float z, float size, int shape);
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateEnd() = 0;
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height,
                               int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                       int width, int height) = 0;
    virtual void BeforeDrawCall(bool immediateMode) = 0;
    virtual void ReservedDrawHook(int) {}
    virtual bool IsPositionRequiredForTexGen(int texStageIndex) const = 0;
    virtual bool IsNormalRequiredForTexGen(int texStageIndex) const = 0;
    virtual bool IsPositionRequiredForTexGenAny() const = 0;
    virtual bool IsNormalRequiredForTexGenAny() const = 0;
    // With fixed-function state in effect: some bound texture unit generates its coordinates, or
    // uses a projective texture matrix. The draw batcher collects draws only when both are false.
    virtual bool UsesTexGenUnits() const { return false; }
    virtual bool UsesProjectiveTextureUnits() const { return false; }
    virtual void ReservedContextHook(int) {}
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveFrameStats();
    virtual void RestoreFrameStats();
    virtual void ReservedStatsHook(int) {}
    virtual void RecreateResources() = 0;
    virtual int GetDefaultRTFormat() const { return 0; }
    virtual int GetDefaultHDRRTFormat() const { return 2; }
    virtual int ReservedComputeQuery() { return 0; }
    virtual NativeHandle GetNativeTexturePointer(TextureID) { return 0; }
    virtual NativeHandle GetNativeTextureName(TextureID texture);
    // The native integer name of a texture ID, as scripts ask for it (the name the device keeps).
    NativeHandle GetNativeTextureID(TextureID texture) { return GetNativeTextureName(texture); }
    virtual void IssuePluginEvent(int eventID);
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID) {}
    virtual void SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
    virtual void GetComputeBufferData(ComputeBufferID, void*, size_t) {}
    virtual void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
    virtual void SetRandomWriteTargetTexture(int, TextureID) {}
    virtual void SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
    virtual void ClearRandomWriteTargets() {}
    virtual NativeHandle CreateComputeProgram(const uint8_t*, size_t) { return 0; }
    virtual void DestroyComputeProgram(NativeHandle&) {}
    virtual void CreateComputeConstantBuffers(unsigned, const uint32_t*, ComputeBufferID*) {}
    virtual void DestroyComputeConstantBuffers(unsigned, ComputeBufferID*) {}
    virtual void CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}
    virtual void DestroyComputeBuffer(ComputeBufferID) {}
    virtual void UpdateComputeConstantBuffers(unsigned, const ComputeBufferID*, uint32_t, size_t,
                                              const uint8_t*) {}
    virtual void UpdateComputeResources(unsigned, const void*, unsigned, const void*, unsigned, const void*,
                                        const uint32_t*) {}
    virtual void DispatchComputeProgram(NativeHandle, unsigned, unsigned, unsigned) {}
    virtual void DrawNullGeometry(GfxPrimitiveType, int, int) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t) {}
    virtual void SetStereoSurfaces(RenderSurfaceHandle left, RenderSurfaceHandle right)
    {
        m_StereoLeft = left;
        m_StereoRight = right;
    }
    virtual int GetStereoMode() const { return m_StereoMode; }
    virtual int ReservedQuery() { return 0; }
    virtual void SetTargetDisplay(int) {}

    // Non-virtual accessors of the shared state.
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    GfxFogParams& GetFogParams() { return m_FogParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedStats; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool v) { m_InsideFrame = v; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsThreadable() const { return m_IsThreadable; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool UsesGLClipSpace() const { return m_UsesGLClipSpace; }
    bool NeedsHalfTexelOffset() const { return m_NeedsHalfTexelOffset; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetBackBufferDepthKind() const { return m_BackBufferDepthKind; }
    void* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(void* rt) { m_ActiveRenderTexture = rt; }
    const BuiltinShaderParamIndices& GetBuiltinParamIndices(ShaderType type) const { return *m_BuiltinParamIndices[type]; }
    void SetBuiltinParamIndices(ShaderType type, const BuiltinShaderParamIndices* indices)
    {
        m_BuiltinParamIndices[type] = indices ? indices : &m_DefaultBuiltinParamIndices;
    }
    const MaterialPropertyBlock& GetMaterialProperties() const { return m_MaterialProperties; }
    MaterialPropertyBlock& GetWritableMaterialProperties() { return m_MaterialProperties; }
    void GetStereoSurfaces(RenderSurfaceHandle& left, RenderSurfaceHandle& right) const
    {
        left = m_StereoLeft;
        right = m_StereoRight;
    }

    // The live vertex-buffer list: CreateVBO links each new buffer in, its destructor unlinks it.
    void LinkVBO(VBOListNode& node, VBO* vbo);
    static void UnlinkVBO(VBOListNode& node);
    template <class F> void ForEachVBO(F f)
    {
        for (VBOListNode* n = m_VBOList->next; n != m_VBOList; n = n->next)
            f(n->buffer);
    }

protected:
    // The shared part of both concrete constructors.
    void OnCreate();

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_IsRecording;
    bool m_IsThreadable;
    void* m_ActiveRenderTexture;
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    BuiltinShaderParamIndices m_DefaultBuiltinParamIndices;
    MaterialPropertyBlock m_MaterialProperties;
    bool m_InvertProjectionMatrix;
    float m_FrustumPlanes[24] = {}; // (a, b, c, d) per plane
    GfxDeviceRenderer m_Renderer;
    bool m_UsesGLClipSpace;
    bool m_NeedsHalfTexelOffset;
    int m_MaxBufferedFrames;
    int m_BackBufferDepthKind;
    int m_StereoMode;
    RenderSurfaceHandle m_StereoLeft;
    RenderSurfaceHandle m_StereoRight;
    RenderSurfaceHandle m_BackBufferColor;
    RenderSurfaceHandle m_BackBufferDepth;
    VBOListNode* m_VBOList;
};

// Devices whose shaders are bound through the threadable operations (both ES devices).
class GfxThreadableDevice : public GfxDevice
{
public:
    void SetShadersMainThread(ShaderSubProgram* programs[kShaderTypeCount],
                              const Tintscript::PropertySheet* props) override;

    virtual void ReservedThreadableHook(int) {}
    virtual bool ReservedThreadableQuery() = 0;
    virtual void SetTexturesThreadable(const TextureStageSet& textures) = 0;
    virtual void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount],
                                      const GpuProgramParameters* params[kShaderTypeCount],
                                      const uint8_t* paramsBuffer[kShaderTypeCount]) = 0;
    virtual void CreateShadersThreadable(ShaderProgramVariants& programs, int fogMode) = 0;
    virtual bool ReservedThreadableQueryB() = 0;
};

// Binds one unit's texture binding record: SetTexture on the fragment stage and, for units 0-7,
// the texture transform.
void ApplyTexEnvData(GfxDevice& device, int unit, const TexEnvData& data);

// The global device.
GfxDevice& GetGfxDevice();
GfxDevice& GetRealGfxDevice();
GfxDevice& GetCurrentGfxDevice();
GfxDevice& GetCurrentGfxDeviceForTexture();
bool IsGfxDeviceCreated();
// Installs (or, with null, removes) the global device without the factory; tests and the
// platform's device choice use it. The caller keeps ownership.
void SetGfxDevice(GfxDevice* device);
// Releases the per-device state (below), then deletes the global device.
void DestroyGfxDevice();

// Objects that outlive a device (shaders' programs and combiners) give back what they made on it
// through the release steps. ReleasePerDeviceState runs them while that device is still installed,
// before it goes; the next device installed (SetGfxDevice, InitializeGfxDevice) then runs the remake
// steps, which make those objects again on it. Both steps of a pair are registered once.
typedef void (*PerDeviceStateStep)();
void RegisterPerDeviceStateSteps(PerDeviceStateStep release, PerDeviceStateStep remake);
void ReleasePerDeviceState();

// The platform layer installs the factory at start-up (null: no device can be made).
typedef GfxDevice* (*GfxDeviceFactory)();
void SetGfxDeviceFactory(GfxDeviceFactory factory);
GfxDevice* CreateGfxDeviceForPlatform();
// Creates the device through the factory, stores it (even null) and reads the extension list.
bool InitializeGfxDevice();

// Render-event callbacks of native plug-ins, called in registration order by IssuePluginEvent.
typedef void (*RenderEventCallback)(int eventID);
void RegisterRenderEventCallback(RenderEventCallback callback);
void UnregisterRenderEventCallback(RenderEventCallback callback);
void ClearRenderEventCallbacks();
// The registered callbacks in registration order (index below the count).
size_t GetRenderEventCallbackCount();
RenderEventCallback GetRenderEventCallback(size_t index);

// Steps of ReloadGraphicsResources, one per owner: textures (4), shaders (2), render textures (1).
enum
{
    kReloadRenderTextures = 1,
    kReloadShaders = 2,
    kReloadTextures = 4,
    kReloadAll = 7
};
typedef void (*ReloadGraphicsStep)();
void RegisterReloadGraphicsStep(int bit, ReloadGraphicsStep step);
// Runs the registered steps of the given bits, in the order 4, 2, 1.
void ReloadGraphicsResources(int flags);

// The texture-ID map: TextureID to the API's native texture name, shared by the device and the
// ES texture code.
class GLTextureNameMap
{
public:
    static void Register(TextureID id, NativeHandle handle);
    static NativeHandle Find(TextureID id); // 0 when absent
    static void Remove(TextureID id);
    static size_t Count();
    static void Clear();
    // Calls visit for every entry (the map must not change meanwhile).
    static void ForEach(void (*visit)(TextureID id, NativeHandle handle, void* user), void* user);
};

// The fog patching and extension query text helpers live in GLESFogPatch.h.
