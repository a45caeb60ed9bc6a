#pragma once

// Render-state objects of the GLES devices: one immutable object per distinct description, kept
// for the device's life and compared by identity, with the GL enums translated once when the
// object is made. The enum tables are shared by both devices.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <map>

// GL enums of the engine enumerations; callers pass valid indices.
extern const unsigned kGLESCompareFunctions[9]; // 0 (disabled) is GL_ALWAYS
extern const unsigned kGLESBlendFactors[11];
extern const unsigned kGLESBlendOps[5];
extern const unsigned kGLESStencilOps[8];
extern const unsigned kGLESMipFilters[3];       // point, bilinear, trilinear with mipmaps
extern const unsigned kGLESWrapModes[2];
// GL texture target of a dimension: 2D, cube; 0 for the others.
unsigned GLESTextureTarget(int dimension);

struct DeviceBlendStateGLES : DeviceBlendState {};
struct DeviceDepthStateGLES : DeviceDepthState
{
    unsigned depthFuncGL;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    // In glStencilFuncSeparate / glStencilOpSeparate argument order.
    unsigned frontFunc, frontFail, frontZFail, frontPass;
    unsigned backFunc, backFail, backZFail, backPass;
};
struct DeviceRasterStateGLES : DeviceRasterState {};

// Keys compare field by field: bytes between byte-sized fields never make equal descriptions differ.
struct GLESStateKeyLess
{
    bool operator()(const GfxBlendState& a, const GfxBlendState& b) const;
    bool operator()(const GfxDepthState& a, const GfxDepthState& b) const;
    bool operator()(const GfxStencilState& a, const GfxStencilState& b) const;
    bool operator()(const GfxRasterState& a, const GfxRasterState& b) const;
};

struct RenderStateCachesGLES
{
    std::map<GfxBlendState, DeviceBlendStateGLES, GLESStateKeyLess> blendStates;
    std::map<GfxDepthState, DeviceDepthStateGLES, GLESStateKeyLess> depthStates;
    std::map<GfxStencilState, DeviceStencilStateGLES, GLESStateKeyLess> stencilStates;
    std::map<GfxRasterState, DeviceRasterStateGLES, GLESStateKeyLess> rasterStates;
};

struct DeviceStateGLES20;

const DeviceBlendStateGLES* CreateBlendStateGLES(DeviceStateGLES20& state, const GfxBlendState& desc);
const DeviceDepthStateGLES* CreateDepthStateGLES(DeviceStateGLES20& state, const GfxDepthState& desc);
const DeviceStencilStateGLES* CreateStencilStateGLES(DeviceStateGLES20& state, const GfxStencilState& desc);
const DeviceRasterStateGLES* CreateRasterStateGLES(DeviceStateGLES20& state, const GfxRasterState& desc);

// The full apply of an object (null is remembered and applies nothing); each GL call is issued
// only when its value differs from the mirror. Callers use the inline SetBlendStateGLES, ... of
// DeviceStateGLES20.h, which stop at the identity check first.
void ApplyBlendStateGLES(DeviceStateGLES20& state, const DeviceBlendStateGLES* blend, float alphaRef);
void ApplyDepthStateGLES(DeviceStateGLES20& state, const DeviceDepthStateGLES* depth);
void ApplyStencilStateGLES(DeviceStateGLES20& state, const DeviceStencilStateGLES* stencil, int stencilRef);
void ApplyRasterStateGLES(DeviceStateGLES20& state, const DeviceRasterStateGLES* raster);
