#pragma once

// The cached-state block of a GLES device and the shared operations on it. Every state-setting
// operation compares the request with the mirrored value and calls GL only when they differ; an
// unknown value is one no request carries (-1, 255, -1.0, -1000.0), and ResetDeviceStateCacheGLES
// makes every mirrored value unknown. The ES 2.0 device owns one block; the ES 3.0 device's block
// has the same fields. Main thread only.

#include "Runtime/GfxDevice/GLES/ConstantBufferManagerGLES.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/RenderStatesGLES.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

class GpuProgram;
class GpuProgramParameters;
class DynamicVBO;

// Fixed-function state of one texture unit.
struct TextureUnitStateGLES20
{
    Matrix4x4f matrix;
    float envColor[4];
    float mipBias;
    int glTexture;       // GL name bound on the unit, -1 unknown
    int colorCombiner, alphaCombiner;
    int dimension;       // 2 = 2D, 4 = cube
    int texGen;          // 0 none, 1 sphere, 2 object linear, 3 eye linear, 4 cube reflect, 5 cube normal
    uint8_t identityMatrix;
    uint8_t projectedMatrix;
    uint8_t needsPosition; // tex-gen modes 2 and 3
    uint8_t needsNormal;   // tex-gen modes 1, 4 and 5
};

enum { kMaxSupportedTextureUnitsGLES = 16 };

// One immediate-mode vertex, the layout handed to GL (stride 220).
struct ImmediateVertexGLES20
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[16][3];
};
static_assert(sizeof(ImmediateVertexGLES20) == 220, "immediate vertices are 220 bytes");

enum { kImmediateQuadIndexCount = 12288 };

// The immediate-mode buffer as data; gathering and drawing belong to the device.
struct ImmediateModeGLES20
{
    ImmediateModeGLES20();
    ~ImmediateModeGLES20();
    ImmediateModeGLES20(const ImmediateModeGLES20&) = delete;
    ImmediateModeGLES20& operator=(const ImmediateModeGLES20&) = delete;

    std::vector<ImmediateVertexGLES20> vertices;
    ImmediateVertexGLES20 current;
    int mode;                  // 0 triangles, 1 strip, 2 quads, 3 lines
    uint16_t* quadIndices;     // kImmediateQuadIndexCount, 16-byte aligned
    unsigned quadIndexBuffer;  // GL name, 0 until the first quad draw
};

// Unregisters (tag 0xC) and deletes the GL index buffer, empties the vertices, zeroes the rest.
void ResetImmediateBuffer(ImmediateModeGLES20& immediate);

// While set (the response to a lost context), the release paths forget GL names instead of
// deleting them: a new context numbers its objects from 1 again, so an old name may already
// belong to an object the reload has just made.
void SetForgettingLostContextNamesGLES(bool forgetting);
bool IsForgettingLostContextNamesGLES();

// GPU-memory records of GL objects: the GL name with a tag in the top four bits.
enum { kGpuMemoryTagUniformBuffer = 0xB, kGpuMemoryTagVertexBuffer = 0xC };
inline uint32_t GpuMemoryIdentifier(uint32_t tag, uint32_t glName) { return (tag << 28) | (glName & 0x0FFFFFFFu); }

struct DeviceStateGLES20
{
    DeviceStateGLES20();
    ~DeviceStateGLES20();
    DeviceStateGLES20(const DeviceStateGLES20&) = delete;
    DeviceStateGLES20& operator=(const DeviceStateGLES20&) = delete;

    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    uint32_t matrixDirty;

    ConstantBufferManagerGLES constantBuffers;
    TextureUnitStateGLES20 textureUnits[kMaxSupportedTextureUnitsGLES];
    int activeTextureUnitCount;

    GpuProgram* currentProgram;
    const GpuProgramParameters* currentProgramParams;
    std::vector<uint8_t> paramValues;
    int currentGLProgram;  // mirrored glUseProgram, -1 unknown

    int lightTypes[8];
    int lightCount;
    int primitiveKind;
    float alphaTestRef;
    uint8_t colorMaterialMode;
    uint8_t lightingEnabled;
    uint8_t separateSpecular;
    uint8_t vertexColorAvailable;
    uint8_t alphaFunc;
    unsigned scratchFramebuffers[2];

    int depthFunc, depthWrite;
    int blendEnabled;
    int srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    int blendOp, blendOpAlpha;
    int cullMode;
    uint8_t worldMirrored;
    uint8_t userBackface;
    int normalization;
    int scissorEnabled;
    float material[21];
    float depthBiasFactor, depthBiasUnits;
    int colorMask;
    float color[4];
    int activeTextureUnit;
    uint32_t texGenPositionUnits;
    uint32_t texGenNormalUnits;
    DynamicVBO* dynamicVBO;
    int viewport[4];
    int scissorRect[4];

    // Mirrored stencil state, nine words (unknown: all bits set): the test switch, then per face
    // (front, back) the function and read mask, the three operations packed, and the write mask.
    struct StencilMirror
    {
        int32_t enabled;
        int32_t func[2];
        int32_t readMask[2];
        int32_t ops[2];       // fail | zfail << 10 | pass << 20 of the GL enums' low bits
        int32_t writeMask[2];
    } stencil;

    // The GL switches and values behind depthFunc, cullMode and the depth bias, so that changing
    // one mirrored value never repeats a GL call whose value is already in place (-1 unknown).
    int depthTestEnabled, depthFuncApplied;
    int cullEnabled, cullFace;
    int polygonOffsetEnabled;

    RenderStateCachesGLES stateCaches;
    const DeviceBlendStateGLES* currentBlendState;
    const DeviceDepthStateGLES* currentDepthState;
    const DeviceStencilStateGLES* currentStencilState;
    int stencilRef;
    const DeviceRasterStateGLES* currentRasterState;

    // What the render-surface code reports of the current colour target, read by SetBlendState.
    uint8_t colorTargetTakesColor;    // 0 for a depth-only target
    uint8_t colorTargetMultisampled;

    ImmediateModeGLES20 immediate;

    // The generated fixed-function programs of this device. The device empties them while its
    // context is current (in its destructor, and by forgetting them after a context loss).
    FixedFunctionCacheGLES fixedFunctionCache;
};

// Applying render-state objects: the same object (and reference) as last time costs one compare.
// The raster state has no identity filter of its own in the GL sense, but the object last applied
// is what the mirror holds, so it stops at the compare too; the reset forgets it.
inline void SetBlendStateGLES(DeviceStateGLES20& state, const DeviceBlendStateGLES* blend, float alphaRef)
{
    if (blend != state.currentBlendState || alphaRef != state.alphaTestRef)
        ApplyBlendStateGLES(state, blend, alphaRef);
}
inline void SetDepthStateGLES(DeviceStateGLES20& state, const DeviceDepthStateGLES* depth)
{
    if (depth != state.currentDepthState)
        ApplyDepthStateGLES(state, depth);
}
inline void SetStencilStateGLES(DeviceStateGLES20& state, const DeviceStencilStateGLES* stencil, int stencilRef)
{
    if (stencil != state.currentStencilState || stencilRef != state.stencilRef)
        ApplyStencilStateGLES(state, stencil, stencilRef);
}
inline void SetRasterStateGLES(DeviceStateGLES20& state, const DeviceRasterStateGLES* raster)
{
    if (raster == nullptr || raster != state.currentRasterState)
        ApplyRasterStateGLES(state, raster);
}

// Texture-unit record operations.
void InitTextureUnitState(TextureUnitStateGLES20& unit);
void SetTextureUnitTexGen(TextureUnitStateGLES20& unit, int mode);

// The process-wide state block that UseProgram and SetCurrentPrimitiveKind act on.
void InitDeviceStateGLES(DeviceStateGLES20& state);
DeviceStateGLES20* GetCurrentDeviceStateGLES();
void UseProgram(DeviceStateGLES20& state, unsigned program);
void SetCurrentPrimitiveKind(DeviceStateGLES20& state, int kind);

// Forgets every mirrored value (and the current state objects, so an outside change cannot hide
// behind an identity match), sets GL_CW, empties the immediate buffer, disables every attribute.
void ResetDeviceStateCacheGLES(DeviceStateGLES20& state);
// glFrontFace: GL_CW when the winding flags are equal, GL_CCW when they differ.
void ApplyFrontFace(DeviceStateGLES20& state);
// The two winding flags; each change re-applies the front face.
void SetWorldMirroredGLES(DeviceStateGLES20& state, bool mirrored);
void SetUserBackfaceGLES(DeviceStateGLES20& state, bool backface);

// The enabled vertex-attribute arrays, a process-wide mask by shader-input target bit (target t:
// bit t; array t - 1 for t <= 3, t - 2 for t >= 5).
uint32_t GetEnabledVertexAttributeMask();
void SetEnabledVertexAttributeMask(uint32_t mask);
void DisableAllVertexAttributes();

// Generates the stored framebuffer name on first use (0 when framebuffer objects are missing).
unsigned EnsureFramebufferName(unsigned& name);

// The renderable-format probe: a scratch framebuffer with an 8 x 8 16-bit depth buffer.
struct GLESFormatProbe
{
    int previousFramebuffer = 0;
    int previousRenderbuffer = 0;
    unsigned framebuffer = 0;
    unsigned depthBuffer = 0;
    unsigned texture = 0;
};
void CreateFormatProbe(GLESFormatProbe& probe);
bool ProbeRenderableFormat(GLESFormatProbe& probe, unsigned internalFormat, unsigned format, unsigned type);
void DestroyFormatProbe(GLESFormatProbe& probe);
