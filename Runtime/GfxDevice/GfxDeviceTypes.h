#pragma once

// Handles, enumerations and state descriptions that travel through the graphics device. The
// numbers of the enumerations are stored in shader data and never change.

#include <cstdint>
#include <cstring>

typedef uint32_t TextureID;        // 0 = none; issued by GfxDevice::CreateTextureID
typedef uint32_t ComputeBufferID;  // issued by GfxDevice::CreateComputeBufferID
typedef intptr_t NativeHandle;     // an API object name or pointer, as scripts see it

struct RenderSurfaceBase;
typedef RenderSurfaceBase* RenderSurfaceHandle;

enum GfxDeviceRenderer
{
    kGfxRendererNull = 4,      // every GPU program counts as usable
    kGfxRendererGLES20 = 8,
    kGfxRendererGLES20Alt = 10, // accepted wherever 8 is
    kGfxRendererGLES30 = 11
};

enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 6
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5
};

enum CompareFunction
{
    kFuncDisabled = 0, kFuncNever, kFuncLess, kFuncEqual, kFuncLEqual, kFuncGreater,
    kFuncNotEqual, kFuncGEqual, kFuncAlways
};

enum BlendMode
{
    kBlendZero = 0, kBlendOne, kBlendDstColor, kBlendSrcColor, kBlendOneMinusDstColor,
    kBlendSrcAlpha, kBlendOneMinusSrcColor, kBlendDstAlpha, kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate, kBlendOneMinusSrcAlpha
};

enum BlendOp { kBlendOpAdd = 0, kBlendOpSub, kBlendOpRevSub, kBlendOpMin, kBlendOpMax };

enum StencilOp
{
    kStencilOpKeep = 0, kStencilOpZero, kStencilOpReplace, kStencilOpIncrSat, kStencilOpDecrSat,
    kStencilOpInvert, kStencilOpIncrWrap, kStencilOpDecrWrap
};

enum CullMode { kCullOff = 0, kCullFront, kCullBack };

enum TextureFilterMode { kTexFilterNearest = 0, kTexFilterBilinear, kTexFilterTrilinear };
enum TextureWrapMode { kTexWrapRepeat = 0, kTexWrapClamp };

// Clear flags of GfxDevice::Clear.
enum { kGfxClearColor = 1, kGfxClearDepth = 2, kGfxClearStencil = 4 };

typedef int TextureFormat;
typedef int RenderTextureFormat;
typedef int DepthBufferFormat;

// State descriptions: plain records compared byte by byte when the device looks for an existing
// state object, so every padding byte is part of the value and gets zeroed by the constructors.
struct GfxBlendState
{
    uint8_t srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    uint8_t blendOp, blendOpAlpha;
    uint8_t renderTargetWriteMask; // bit 3 red, 2 green, 1 blue, 0 alpha
    uint8_t alphaTest;             // CompareFunction
    uint8_t alphaToMask;
    uint8_t padding[3];

    GfxBlendState()
        : srcBlend(kBlendOne), dstBlend(kBlendZero), srcBlendAlpha(kBlendOne), dstBlendAlpha(kBlendZero),
          blendOp(kBlendOpAdd), blendOpAlpha(kBlendOpAdd), renderTargetWriteMask(15),
          alphaTest(kFuncDisabled), alphaToMask(0), padding{0, 0, 0} {}
    bool operator==(const GfxBlendState& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};

struct GfxDepthState
{
    int32_t depthWrite;
    int32_t depthFunc;

    GfxDepthState() : depthWrite(1), depthFunc(kFuncLess) {}
    bool operator==(const GfxDepthState& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};

struct GfxRasterState
{
    int32_t cullMode;
    int32_t depthBias;          // the units term of the polygon offset
    float slopeScaledDepthBias; // the factor term

    GfxRasterState() : cullMode(kCullBack), depthBias(0), slopeScaledDepthBias(0.0f) {}
    bool operator==(const GfxRasterState& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};

struct GfxStencilState
{
    uint8_t stencilEnable;
    uint8_t readMask, writeMask;
    uint8_t stencilFuncFront, stencilPassOpFront, stencilFailOpFront, stencilZFailOpFront;
    uint8_t stencilFuncBack, stencilPassOpBack, stencilFailOpBack, stencilZFailOpBack;
    uint8_t padding;

    GfxStencilState()
        : stencilEnable(0), readMask(255), writeMask(255),
          stencilFuncFront(kFuncAlways), stencilPassOpFront(kStencilOpKeep), stencilFailOpFront(kStencilOpKeep),
          stencilZFailOpFront(kStencilOpKeep), stencilFuncBack(kFuncAlways), stencilPassOpBack(kStencilOpKeep),
          stencilFailOpBack(kStencilOpKeep), stencilZFailOpBack(kStencilOpKeep), padding(0) {}
    bool operator==(const GfxStencilState& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};

// Device-owned state objects: a copy of the description; concrete devices derive to add the
// API values. Valid until the device is destroyed, never freed by callers.
struct DeviceBlendState { GfxBlendState sourceState; };
struct DeviceDepthState { GfxDepthState sourceState; };
struct DeviceStencilState { GfxStencilState sourceState; };
struct DeviceRasterState { GfxRasterState sourceState; };

struct GfxFogParams
{
    int32_t mode;   // 0 off, 1 linear, 2 exponential, 3 exponential squared, -1 invalid
    float color[4];
    float start, end, density;

    GfxFogParams() : mode(0), color{0, 0, 0, 0}, start(0), end(0), density(0) {}
};

enum { kFogModeDisabled = 0, kFogModeLinear = 1, kFogModeExp = 2, kFogModeExp2 = 3, kFogModeUnknown = -1 };

struct GfxVertexLight
{
    float position[4];      // w not read; a directional light's direction
    float spotDirection[4]; // w not read
    float color[4];
    float range;
    float quadAtten;
    float spotAngle;        // degrees; 0 or less: not a spot light
    int32_t type;           // 1 directional
};

enum { kLightDirectional = 1 };
