#pragma once

// The body both OpenGL ES devices share: the cached-state block with its render-state objects,
// transforms and built-in matrices, texture stages and binding, fixed-function emulation and
// program selection, GLSL programs and uniforms, lights and fog, texture deletion and immediate-
// mode gathering. The ES 2.0 and ES 3.0 devices derive from it and add their render targets,
// vertex buffers, texture upload, frame bracketing and the immediate-mode draw. Where the two
// differ inside a shared operation, the difference is read from GraphicsCaps or from the hooks
// below. Main thread only, with the device's context current.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"

// The present hook of the platform layer: presents the main display's render buffer. Tests
// install a recording hook. Null presents nothing.
typedef void (*PresentCallbackGLES)(const GfxDeviceStats& frameStats);
void SetPresentCallback(PresentCallbackGLES callback);
void CallPresentCallback(const GfxDeviceStats& frameStats);

// The platform's part of recovering a lost context. recreateContext makes a new context of the
// same level current with its display buffers (false: not yet, the device stays lost and asks
// again next frame). installBackBuffer installs the display buffers as the back buffer, as the
// platform does every frame: the device calls it before recreating its resources (the reload's
// own target changes find the new back buffer) and after (the ES 3.0 framebuffer cache forgets
// every name in the reload). Either may be null (a context that survives its reset needs neither).
struct LostContextHooksGLES
{
    bool (*recreateContext)(void* user);
    void (*installBackBuffer)(void* user);
    void* user;
};
// Null removes the hooks.
void SetLostContextHooksGLES(const LostContextHooksGLES* hooks);

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    ~GfxDeviceGLES() override;
    GfxDeviceGLES(const GfxDeviceGLES&) = delete;
    GfxDeviceGLES& operator=(const GfxDeviceGLES&) = delete;

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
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
    void ReservedTextureHook(TextureID, int) override {}
    bool HasActiveGpuProgram() const override;
    void DestroySubProgram(ShaderSubProgram* subprogram) override;
    void DisableLights(int firstLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    void DeleteVBO(VBO* vbo) override;
    void SetRenderSurfaceFlags(RenderSurfaceHandle rs, uint32_t setFlags, uint32_t keepMask) override;
    void DeleteTexture(TextureID texture) override;
    bool PresentAtFrameEnd() override { return true; }
    void PresentFrame() override;
    // False once the context reported a reset (asked once per call where the context reports
    // resets), until HandleInvalidState has recovered.
    bool IsValidState() override;
    // Recovers a lost context: the platform's new context, the device's resources through
    // RecreateResources, the platform's back buffer. True when the device is usable.
    bool HandleInvalidState() override;
    bool ReservedFrameQuery() override { return IsReadyToBeginFrame(); } // IsReadyToBeginFrame
    bool IsReadyToBeginFrame() const { return !m_ContextLost; }
    bool IsContextLost() const { return m_ContextLost; }
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int texStageIndex) const override;
    bool IsNormalRequiredForTexGen(int texStageIndex) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;
    bool UsesTexGenUnits() const override;
    bool UsesProjectiveTextureUnits() const override;
    NativeHandle GetNativeTexturePointer(TextureID texture) override;
    bool ReservedThreadableQuery() override { return true; }  // IsThreadable
    void SetTexturesThreadable(const TextureStageSet& textures) override;
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                              const uint8_t* paramsBuffer[kShaderTypeCount]) override;
    void CreateShadersThreadable(ShaderProgramVariants& programs, int fogMode) override;
    bool ReservedThreadableQueryB() override { return false; } // threading support

    // The cached-state block, for the shared modules, the tests and the platform.
    DeviceStateGLES20& GetState() { return m_State; }
    const DeviceStateGLES20& GetState() const { return m_State; }
    // Whether the coming draw's vertices carry colours (the fixed-function key's colour source).
    void SetVertexColorsPresent(bool present) { m_State.vertexColorAvailable = present ? 1 : 0; }
    // The frame's draw statistics hook of the vertex-buffer code.
    void AddDrawStats(int primitives, int vertices, uint64_t elapsedTicks);
    // The GLSL version of the generated fixed-function programs: 200, or 300 ("300 es").
    int GetGeneratedGlslVersion() const { return m_GlslVersion; }

protected:
    // Registers the state block and the program values; the derived constructor prints its line
    // and finishes with FinishConstruction.
    explicit GfxDeviceGLES(int glslVersion);
    // The base statistics reset, the state invalidation, the renderer kind and the base flags.
    void FinishConstruction(GfxDeviceRenderer renderer);

    // Render-target hooks of the shared operations.
    // Binds what the render-target code has left pending (the ES 2.0 device binds late; a clear
    // first captures the display framebuffer there).
    virtual void FlushPendingTargets(bool clearing) { (void)clearing; }
    // Whether the current target has a colour attachment (Clear drops its colour bit otherwise).
    virtual bool CurrentTargetTakesColor() const { return true; }
    // Whether viewport and scissor changes reach GL at once (else at the next target flush).
    virtual bool AppliesViewportAtOnce() const { return true; }
    // The device's part of InvalidateState, after the shared state is forgotten.
    virtual void InvalidateTargets() {}

    // glViewport and glScissor for the stored rectangles, each only when it differs from what was
    // last applied (forgotten by InvalidateState).
    void ApplyViewportAndScissor();
    void ForgetAppliedViewport();
    // The gathered immediate-mode vertices when there are any and the mode is known; else 0, and
    // the vertices of an unknown mode are dropped.
    size_t DrawableImmediateVertexCount();
    // The immediate-mode draw once the arrays are set up: one draw of the gathered vertices in
    // the mode (quads indexed from the bound element buffer), counted in the statistics.
    void DrawImmediateVertices(int mode, int count);
    // Forgets the texture names of a lost context (and their memory records), the texture units,
    // the generated fixed-function programs and the uniform buffers, without GL calls.
    void ForgetSharedContextNames();

    DeviceStateGLES20 m_State;
    GlslDeviceValuesGLES m_GlslValues;
    int m_GlslVersion;
    int m_AppliedViewport[4] = {-1, -1, -1, -1};
    int m_AppliedScissor[4] = {-1, -1, -1, -1};
    bool m_ContextLost = false;
};
