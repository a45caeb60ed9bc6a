#include "Runtime/GfxDevice/GLES/RenderStatesGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

const unsigned kGLESCompareFunctions[9] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                           GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const unsigned kGLESBlendFactors[11] = {GL_ZERO,      GL_ONE,           GL_DST_COLOR,
                                        GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                        GL_SRC_ALPHA_SATURATE,  GL_ONE_MINUS_SRC_ALPHA};
const unsigned kGLESBlendOps[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const unsigned kGLESStencilOps[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const unsigned kGLESMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const unsigned kGLESWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};

unsigned GLESTextureTarget(int dimension)
{
    // 3D textures exist where the capability says so (ES 3.0).
    if (dimension == kTexDim3D)
        return GetGraphicsCaps().has3DTexture ? GL_TEXTURE_3D : 0u;
    return dimension == kTexDim2D ? GL_TEXTURE_2D : (dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : 0u);
}

namespace RenderStatesGLESDetail
{
template <class T> bool LessFields(std::initializer_list<T> a, std::initializer_list<T> b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

const unsigned kAlphaTestQCOM = 0x0BC0; // GL_ALPHA_TEST_QCOM

// glEnable / glDisable of cap unless the mirrored switch already holds the value.
void SetCapability(int& mirror, unsigned cap, bool on)
{
    if (mirror == (on ? 1 : 0))
        return;
    if (on)
        GLES().Enable(cap);
    else
        GLES().Disable(cap);
    mirror = on ? 1 : 0;
}

unsigned CompareGL(int index) { return kGLESCompareFunctions[index >= 0 && index <= 8 ? index : 0]; }
unsigned StencilOpGL(int index) { return kGLESStencilOps[index >= 0 && index <= 7 ? index : 0]; }
unsigned BlendFactorGL(int index) { return kGLESBlendFactors[index >= 0 && index <= 10 ? index : 1]; }
unsigned BlendOpGL(int index) { return kGLESBlendOps[index >= 0 && index <= 4 ? index : 0]; }

void SetStencilFace(DeviceStateGLES20& state, int face, unsigned faceEnum, unsigned func, int ref, int readMask,
                    unsigned fail, unsigned zfail, unsigned pass, bool separate)
{
    DeviceStateGLES20::StencilMirror& m = state.stencil;
    if (m.func[face] != (int32_t)func || m.readMask[face] != readMask || state.stencilRef != ref)
    {
        if (separate)
            GLES().StencilFuncSeparate(faceEnum, func, ref, (GLuint)readMask);
        else
            GLES().StencilFunc(func, ref, (GLuint)readMask);
        m.func[face] = (int32_t)func;
        m.readMask[face] = readMask;
    }
    const int32_t ops = (int32_t)((fail & 0x3FF) | (zfail & 0x3FF) << 10 | (pass & 0x3FF) << 20);
    if (m.ops[face] != ops)
    {
        if (separate)
            GLES().StencilOpSeparate(faceEnum, fail, zfail, pass);
        else
            GLES().StencilOp(fail, zfail, pass);
        m.ops[face] = ops;
    }
}
} // namespace RenderStatesGLESDetail

using namespace RenderStatesGLESDetail;

bool GLESStateKeyLess::operator()(const GfxBlendState& a, const GfxBlendState& b) const
{
    return LessFields<int>({a.srcBlend, a.dstBlend, a.srcBlendAlpha, a.dstBlendAlpha, a.blendOp, a.blendOpAlpha,
                            a.renderTargetWriteMask, a.alphaTest, a.alphaToMask},
                           {b.srcBlend, b.dstBlend, b.srcBlendAlpha, b.dstBlendAlpha, b.blendOp, b.blendOpAlpha,
                            b.renderTargetWriteMask, b.alphaTest, b.alphaToMask});
}

bool GLESStateKeyLess::operator()(const GfxDepthState& a, const GfxDepthState& b) const
{
    return LessFields<int>({a.depthWrite, a.depthFunc}, {b.depthWrite, b.depthFunc});
}

bool GLESStateKeyLess::operator()(const GfxStencilState& a, const GfxStencilState& b) const
{
    return LessFields<int>({a.stencilEnable, a.readMask, a.writeMask, a.stencilFuncFront, a.stencilPassOpFront,
                            a.stencilFailOpFront, a.stencilZFailOpFront, a.stencilFuncBack, a.stencilPassOpBack,
                            a.stencilFailOpBack, a.stencilZFailOpBack},
                           {b.stencilEnable, b.readMask, b.writeMask, b.stencilFuncFront, b.stencilPassOpFront,
                            b.stencilFailOpFront, b.stencilZFailOpFront, b.stencilFuncBack, b.stencilPassOpBack,
                            b.stencilFailOpBack, b.stencilZFailOpBack});
}

bool GLESStateKeyLess::operator()(const GfxRasterState& a, const GfxRasterState& b) const
{
    if (a.cullMode != b.cullMode)
        return a.cullMode < b.cullMode;
    if (a.depthBias != b.depthBias)
        return a.depthBias < b.depthBias;
    uint32_t fa, fb; // bit patterns: equal descriptions are equal bytes, NaN included
    memcpy(&fa, &a.slopeScaledDepthBias, 4);
    memcpy(&fb, &b.slopeScaledDepthBias, 4);
    return fa < fb;
}

const DeviceBlendStateGLES* CreateBlendStateGLES(DeviceStateGLES20& state, const GfxBlendState& desc)
{
    auto it = state.stateCaches.blendStates.find(desc);
    if (it == state.stateCaches.blendStates.end())
    {
        DeviceBlendStateGLES object;
        object.sourceState = desc;
        memset(object.sourceState.padding, 0, sizeof(object.sourceState.padding));
        it = state.stateCaches.blendStates.emplace(desc, object).first;
    }
    return &it->second;
}

const DeviceDepthStateGLES* CreateDepthStateGLES(DeviceStateGLES20& state, const GfxDepthState& desc)
{
    auto it = state.stateCaches.depthStates.find(desc);
    if (it == state.stateCaches.depthStates.end())
    {
        DeviceDepthStateGLES object;
        object.sourceState = desc;
        object.depthFuncGL = CompareGL(desc.depthFunc);
        it = state.stateCaches.depthStates.emplace(desc, object).first;
    }
    return &it->second;
}

const DeviceStencilStateGLES* CreateStencilStateGLES(DeviceStateGLES20& state, const GfxStencilState& desc)
{
    auto it = state.stateCaches.stencilStates.find(desc);
    if (it == state.stateCaches.stencilStates.end())
    {
        DeviceStencilStateGLES o;
        o.sourceState = desc;
        o.sourceState.padding = 0;
        o.frontFunc = CompareGL(desc.stencilFuncFront);
        o.frontFail = StencilOpGL(desc.stencilFailOpFront);
        o.frontZFail = StencilOpGL(desc.stencilZFailOpFront);
        o.frontPass = StencilOpGL(desc.stencilPassOpFront);
        o.backFunc = CompareGL(desc.stencilFuncBack);
        o.backFail = StencilOpGL(desc.stencilFailOpBack);
        o.backZFail = StencilOpGL(desc.stencilZFailOpBack);
        o.backPass = StencilOpGL(desc.stencilPassOpBack);
        it = state.stateCaches.stencilStates.emplace(desc, o).first;
    }
    return &it->second;
}

const DeviceRasterStateGLES* CreateRasterStateGLES(DeviceStateGLES20& state, const GfxRasterState& desc)
{
    auto it = state.stateCaches.rasterStates.find(desc);
    if (it == state.stateCaches.rasterStates.end())
    {
        DeviceRasterStateGLES object;
        object.sourceState = desc;
        it = state.stateCaches.rasterStates.emplace(desc, object).first;
    }
    return &it->second;
}

void ApplyBlendStateGLES(DeviceStateGLES20& state, const DeviceBlendStateGLES* blend, float alphaRef)
{
    if (blend == state.currentBlendState && alphaRef == state.alphaTestRef)
        return;
    state.currentBlendState = blend;
    if (blend == nullptr)
        return;
    const GfxBlendState& d = blend->sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool blendOff = d.srcBlend == kBlendOne && d.dstBlend == kBlendZero && d.srcBlendAlpha == kBlendOne &&
                          d.dstBlendAlpha == kBlendZero;

    int mask = state.colorTargetTakesColor ? d.renderTargetWriteMask : 0;
    if (mask != 0 && mask != 15 && !blendOff && caps.gles.widenPartialColorMasksOnMSAA && state.colorTargetMultisampled)
        mask = 15;
    if (mask != state.colorMask)
    {
        GLES().ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        state.colorMask = mask;
    }

    if (blendOff)
    {
        SetCapability(state.blendEnabled, GL_BLEND, false);
    }
    else
    {
        const int src = (int)BlendFactorGL(d.srcBlend), dst = (int)BlendFactorGL(d.dstBlend);
        const int srcA = (int)BlendFactorGL(d.srcBlendAlpha), dstA = (int)BlendFactorGL(d.dstBlendAlpha);
        if (src != state.srcBlend || dst != state.dstBlend || srcA != state.srcBlendAlpha || dstA != state.dstBlendAlpha)
        {
            GLES().BlendFuncSeparate((GLenum)src, (GLenum)dst, (GLenum)srcA, (GLenum)dstA);
            state.srcBlend = src;
            state.dstBlend = dst;
            state.srcBlendAlpha = srcA;
            state.dstBlendAlpha = dstA;
        }
        const int op = (int)BlendOpGL(d.blendOp), opA = (int)BlendOpGL(d.blendOpAlpha);
        if (op != state.blendOp || opA != state.blendOpAlpha)
        {
            const bool minMax = d.blendOp == kBlendOpMin || d.blendOp == kBlendOpMax ||
                                d.blendOpAlpha == kBlendOpMin || d.blendOpAlpha == kBlendOpMax;
            if (!minMax || caps.hasBlendMinMax)
            {
                GLES().BlendEquationSeparate((GLenum)op, (GLenum)opA);
                state.blendOp = op;
                state.blendOpAlpha = opA;
            }
        }
        SetCapability(state.blendEnabled, GL_BLEND, true);
    }

    int alphaTest = d.alphaTest;
    if (caps.gles.skipSmallGreaterAlphaTests && alphaTest == kFuncGreater && (double)alphaRef <= 0.01)
        alphaTest = kFuncDisabled;
    if (caps.gles.hasAlphaTestQCOM && GetGlesExtensions().AlphaFunc &&
        (alphaTest != state.alphaFunc || alphaRef != state.alphaTestRef))
    {
        const bool wasOn = state.alphaFunc != kFuncDisabled && state.alphaFunc != 255;
        const bool wasKnown = state.alphaFunc != 255;
        if (alphaTest != kFuncDisabled)
        {
            GetGlesExtensions().AlphaFunc(CompareGL(alphaTest), alphaRef);
            if (!wasOn)
                GLES().Enable(kAlphaTestQCOM);
        }
        else if (wasOn || !wasKnown)
            GLES().Disable(kAlphaTestQCOM);
    }
    state.alphaFunc = (uint8_t)alphaTest;
    state.alphaTestRef = alphaRef;
}

void ApplyDepthStateGLES(DeviceStateGLES20& state, const DeviceDepthStateGLES* depth)
{
    if (depth == state.currentDepthState)
        return;
    state.currentDepthState = depth;
    if (depth == nullptr)
        return;
    if ((int)depth->depthFuncGL != state.depthFunc)
    {
        if (depth->depthFuncGL == GL_ALWAYS)
            SetCapability(state.depthTestEnabled, GL_DEPTH_TEST, false);
        else
        {
            if (state.depthFuncApplied != (int)depth->depthFuncGL)
            {
                GLES().DepthFunc(depth->depthFuncGL);
                state.depthFuncApplied = (int)depth->depthFuncGL;
            }
            SetCapability(state.depthTestEnabled, GL_DEPTH_TEST, true);
        }
        state.depthFunc = (int)depth->depthFuncGL;
    }
    const int write = depth->sourceState.depthWrite ? 1 : 0;
    if (write != state.depthWrite)
    {
        GLES().DepthMask(write ? GL_TRUE : GL_FALSE);
        state.depthWrite = write;
    }
}

void ApplyStencilStateGLES(DeviceStateGLES20& state, const DeviceStencilStateGLES* stencil, int stencilRef)
{
    if (stencil == state.currentStencilState && stencilRef == state.stencilRef)
        return;
    state.currentStencilState = stencil;
    if (stencil == nullptr)
        return;
    const GfxStencilState& d = stencil->sourceState;
    DeviceStateGLES20::StencilMirror& m = state.stencil;
    const int enabled = d.stencilEnable ? 1 : 0;
    SetCapability(m.enabled, GL_STENCIL_TEST, enabled != 0);
    if (GetGraphicsCaps().hasStencil)
    {
        SetStencilFace(state, 0, GL_FRONT, stencil->frontFunc, stencilRef, d.readMask, stencil->frontFail,
                       stencil->frontZFail, stencil->frontPass, true);
        SetStencilFace(state, 1, GL_BACK, stencil->backFunc, stencilRef, d.readMask, stencil->backFail,
                       stencil->backZFail, stencil->backPass, true);
    }
    else
    {
        // One-sided: the front values reach both faces.
        const int32_t ops = (int32_t)((stencil->frontFail & 0x3FF) | (stencil->frontZFail & 0x3FF) << 10 |
                                      (stencil->frontPass & 0x3FF) << 20);
        if (m.func[0] != (int32_t)stencil->frontFunc || m.func[1] != (int32_t)stencil->frontFunc ||
            m.readMask[0] != d.readMask || m.readMask[1] != d.readMask || state.stencilRef != stencilRef)
        {
            GLES().StencilFunc(stencil->frontFunc, stencilRef, d.readMask);
            m.func[0] = m.func[1] = (int32_t)stencil->frontFunc;
            m.readMask[0] = m.readMask[1] = d.readMask;
        }
        if (m.ops[0] != ops || m.ops[1] != ops)
        {
            GLES().StencilOp(stencil->frontFail, stencil->frontZFail, stencil->frontPass);
            m.ops[0] = m.ops[1] = ops;
        }
    }
    if (m.writeMask[0] != d.writeMask || m.writeMask[1] != d.writeMask)
    {
        GLES().StencilMask(d.writeMask);
        m.writeMask[0] = m.writeMask[1] = d.writeMask;
    }
    state.stencilRef = stencilRef;
}

void ApplyRasterStateGLES(DeviceStateGLES20& state, const DeviceRasterStateGLES* raster)
{
    if (raster == nullptr)
    {
        state.currentRasterState = nullptr;
        return;
    }
    state.currentRasterState = raster;
    const GfxRasterState& d = raster->sourceState;
    if (d.cullMode != state.cullMode)
    {
        if (d.cullMode == kCullBack || d.cullMode == kCullFront)
        {
            const int face = d.cullMode == kCullBack ? GL_BACK : GL_FRONT;
            if (state.cullFace != face)
            {
                GLES().CullFace((GLenum)face);
                state.cullFace = face;
            }
            SetCapability(state.cullEnabled, GL_CULL_FACE, true);
        }
        else if (d.cullMode == kCullOff)
            SetCapability(state.cullEnabled, GL_CULL_FACE, false);
        state.cullMode = d.cullMode;
    }
    const float factor = d.slopeScaledDepthBias;
    const float units = (float)d.depthBias;
    if (factor == state.depthBiasFactor && units == state.depthBiasUnits)
        return;
    GLES().PolygonOffset(factor, units);
    SetCapability(state.polygonOffsetEnabled, GL_POLYGON_OFFSET_FILL, factor != 0.0f || units != 0.0f);
    state.depthBiasFactor = factor;
    state.depthBiasUnits = units;
}
