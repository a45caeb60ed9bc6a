#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlesEntryPoints.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/HostServices/PlatformUtilities.h"

namespace GLESCapsDetail
{
const GlesPlatformAnswers kDefaultAnswers = {&GetPhysicalMemoryMB, &GetDeviceGeneration, &IsSystemVersionInRange};
const GlesPlatformAnswers* g_Answers = &kDefaultAnswers;

std::string GetGLString(GLenum name)
{
    const GLubyte* text = GLES().GetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string("<unknown>");
}

int GetGLInt(GLenum name, int fallback)
{
    GLint value = fallback;
    GLES().GetIntegerv(name, &value);
    return value;
}

bool Contains(const std::string& s, const char* text)
{
    return FindSubstring(s.c_str(), text, 0, (int)strlen(text)) >= 0;
}

bool Ext(const char* name) { return GlesHasExtension(name); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The GPU-class policies both devices read.
void SetGpuPolicies(GraphicsCapsGLES& g)
{
    g.useClientStreamingArrays = (g.isPvrGpu || g.isAdrenoGpu) ? true : g.isMaliGpu;
    g.useClientIndexArrays = true;
    g.flushAfterTextureLevel = g.isAdrenoGpu;
    g.skipSmallGreaterAlphaTests = g.isPvrGpu || g.isAdrenoGpu;
}

// The limits both routines read the same way: anisotropy, texture units and texture sizes.
void ReadGlesLimits(GraphicsCaps& caps)
{
    const bool aniso = Ext("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = aniso ? std::max(1, GetGLInt(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1)) : 1;
    const int units = Clamp(GetGLInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 16), 1, 16);
    caps.maxTexUnits = caps.maxTexImageUnits = caps.gles.maxTexCoords = units;
    caps.maxTextureSize = GetGLInt(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    caps.maxCubeMapSize = GetGLInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = GetGLInt(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);
}

// The reset status query, kept only when the context was made to lose itself on a reset (a
// context without a strategy never reports one).
void DetectResetNotification(GraphicsCapsGLES& g)
{
    void* query = nullptr;
    if (Ext("GL_KHR_robustness"))
        query = LoadGlesEntryPoint("glGetGraphicsResetStatusKHR");
    if (query == nullptr && Ext("GL_EXT_robustness"))
        query = LoadGlesEntryPoint("glGetGraphicsResetStatusEXT");
    const GLenum kStrategy = 0x8256, kLoseContextOnReset = 0x8252;
    g.hasResetNotification = query != nullptr && GetGLInt(kStrategy, 0) == (int)kLoseContextOnReset;
    SetGraphicsResetStatusFunctionGLES(
        g.hasResetNotification ? reinterpret_cast<GraphicsResetStatusFunctionGLES>(query) : nullptr);
}

// Texture-format flags from the extensions both routines share.
void SetCompressedFormats(GraphicsCaps& caps)
{
    const bool s3tc = Ext("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[10] = s3tc || Ext("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[11] = s3tc || Ext("GL_CHROMIUM_texture_compression_dxt3");
    caps.supportsTextureFormat[12] = s3tc || Ext("GL_CHROMIUM_texture_compression_dxt5");
    const bool pvrtc = Ext("GL_IMG_texture_compression_pvrtc");
    for (int f = 30; f <= 33; ++f)
        caps.supportsTextureFormat[f] = pvrtc;
    const bool atc = Ext("GL_AMD_compressed_ATC_texture") || Ext("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[35] = atc;
    caps.supportsTextureFormat[36] = atc;
}
} // namespace GLESCapsDetail

using namespace GLESCapsDetail;

void SetGlesPlatformAnswers(const GlesPlatformAnswers* answers)
{
    g_Answers = answers ? answers : &kDefaultAnswers;
}

int FindSubstring(const char* string, const char* text, int start, int textLength)
{
    if (string == nullptr || text == nullptr || start < 0)
        return -1;
    const int length = (int)strlen(string);
    if (start > length)
        return -1;
    if (textLength <= 0)
        return start < length || (start == length && textLength == 0) ? start : -1;
    for (int i = start; i + textLength <= length; ++i)
        if (memcmp(string + i, text, (size_t)textLength) == 0)
            return i;
    return -1;
}

std::string ParseGlesDriverVersion(const char* version)
{
    if (version == nullptr)
        return "n/a";
    const char* words[3];
    const char* p = version;
    for (int w = 0; w < 3; ++w)
    {
        words[w] = p;
        const char* space = strchr(p, ' ');
        if (space == nullptr)
            return "n/a";
        p = space + 1;
    }
    if (strncmp(words[0], "OpenGL", 6) != 0 || strncmp(words[1], "ES", 2) != 0 || words[2][0] < '0' || words[2][0] > '9')
        return "n/a";
    return *p ? std::string(p) : std::string("n/a");
}

float GraphicsMemoryFromPhysicalMB(int physicalMB)
{
    if (physicalMB <= 0)
        return 0.0f;
    uint32_t rounded = 1;
    while (rounded < (uint32_t)physicalMB && rounded < 0x80000000u)
        rounded <<= 1;
    return (float)rounded / 4.0f;
}

void DetectGlesCaps(GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.rendererString = GetGLString(GL_RENDERER);
    caps.vendorString = GetGLString(GL_VENDOR);
    caps.driverVersionString = GetGLString(GL_VERSION);
    caps.fixedVersionString = caps.driverVersionString;
    caps.driverLibraryString = ParseGlesDriverVersion(caps.driverVersionString.c_str());

    caps.videoMemoryMB = GraphicsMemoryFromPhysicalMB(g_Answers->physicalMemoryMB());
    caps.maxVertexAttributes = GetGLInt(GL_MAX_VERTEX_ATTRIBS, 8);
    caps.maxVaryings = GetGLInt(GL_MAX_VARYING_VECTORS, 8);
    g.maxVertexTextureImageUnits = GetGLInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 0);
    if (g.maxSamplesEnum == 0)
        g.maxSamplesEnum = 0x8D57; // GL_MAX_SAMPLES_APPLE
    g.maxSamples = 1;
    if (caps.hasMultiSample)
        g.maxSamples = std::max(1, GetGLInt((GLenum)g.maxSamplesEnum, 1));

    // The GPU classes come from the renderer string.
    g.isPvrGpu = Contains(caps.rendererString, "PowerVR");
    g.isMaliGpu = Contains(caps.rendererString, "Mali");
    g.isAdrenoGpu = Contains(caps.rendererString, "Adreno");
    g.isTegraGpu = Contains(caps.rendererString, "Tegra");
    g.clearRenderTargetsAfterBind = true;

    const GlesExtensionFunctions& ext = GetGlesExtensions();
    g.hasAlphaTestQCOM = Ext("GL_QCOM_alpha_test") && ext.AlphaFunc;
    g.hasDebugOutput = Ext("GL_KHR_debug") && ext.DebugMessageControl && ext.DebugMessageCallback;
    DetectResetNotification(g);
    caps.respecifyWholeBuffers = false;

    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.driverVersionString.c_str());
    if (HasGlesExtensionString())
        PrintConsoleLongText(GetGlesExtensionString());
    else
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
}

void InitGles2ExtensionCaps(GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    RefreshGlesExtensionString();
    LoadGles2EntryPoints();
    DetectGles2Multisampling(g.hasMultisampleResolve, g.hasMultisampleRenderToTexture, g.maxSamplesEnum);
    caps.hasMultiSample = g.hasMultisampleResolve || g.hasMultisampleRenderToTexture;
    caps.hasMultiSampleAutoResolve = g.hasMultisampleRenderToTexture;
    DetectGlesCaps(caps);
    g.halfFloatVertexType = 0x8D61; // GL_HALF_FLOAT_OES
    g.hasProgramBinaryCache = Ext("GL_OES_get_program_binary") && InitProgramBinaryCache();
    caps.hasUniformBuffers = false;
    g.hasHighPrecisionFragment = g.isTegraGpu || g.isAdrenoGpu;
}

void DetectGles20Caps(GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    InitGles2ExtensionCaps(caps);

    caps.shaderCaps = 30;
    caps.maxLights = 4;
    ReadGlesLimits(caps);
    g.hasMipMaxLevel = Ext("GL_APPLE_texture_max_level");
    caps.hasBlendSrcDstColor = caps.hasSeparateAlphaBlend = caps.hasBlendSub = true;
    caps.hasBlendMinMax = Ext("GL_EXT_blend_minmax");
    caps.npot = caps.npotRT = (Ext("GL_OES_texture_npot") || Ext("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.has3DTexture = false;

    caps.supportsTextureFormat[5] = caps.supportsTextureFormat[8] = caps.supportsTextureFormat[9] = false;
    SetCompressedFormats(caps);
    caps.supportsTextureFormat[14] = Ext("GL_APPLE_texture_format_BGRA8888") || Ext("GL_EXT_texture_format_BGRA8888");
    caps.supportsTextureFormat[34] = Ext("GL_OES_compressed_ETC1_RGB8_texture");

    g.hasTextureRG = Ext("GL_EXT_texture_rg");
    const bool depthTextures = Ext("GL_OES_depth_texture") || Ext("GL_GOOGLE_depth_texture");
    const bool shadowSamplers = Ext("GL_EXT_shadow_samplers");
    bool* rt = caps.supportsRenderTextureFormat;
    rt[0] = true;
    rt[1] = depthTextures;
    rt[3] = shadowSamplers;
    rt[8] = rt[10] = false;
    rt[16] = g.hasTextureRG;
    {
        GLESFormatProbe probe;
        CreateFormatProbe(probe);
        const GLenum kHalf = 0x8D61, kRG = 0x8227, kRed = 0x1903;
        const bool halfBuffers = Ext("GL_OES_texture_half_float") && Ext("GL_EXT_color_buffer_half_float");
        rt[2] = halfBuffers && ProbeRenderableFormat(probe, GL_RGBA, GL_RGBA, kHalf);
        rt[13] = halfBuffers && g.hasTextureRG && ProbeRenderableFormat(probe, kRG, kRG, kHalf);
        rt[15] = halfBuffers && g.hasTextureRG && ProbeRenderableFormat(probe, kRed, kRed, kHalf);
        rt[4] = ProbeRenderableFormat(probe, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rt[5] = ProbeRenderableFormat(probe, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rt[6] = ProbeRenderableFormat(probe, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
        const bool floatBuffers = Ext("GL_OES_texture_float") && Ext("GL_EXT_color_buffer_float");
        rt[11] = floatBuffers && ProbeRenderableFormat(probe, GL_RGBA, GL_RGBA, GL_FLOAT);
        rt[12] = floatBuffers && g.hasTextureRG && ProbeRenderableFormat(probe, kRG, kRG, GL_FLOAT);
        rt[14] = floatBuffers && g.hasTextureRG && ProbeRenderableFormat(probe, kRed, kRed, GL_FLOAT);
        DestroyFormatProbe(probe);
    }

    g.hasPackedDepthStencil = Ext("GL_OES_packed_depth_stencil");
    caps.hasStencil = caps.hasRenderTargetStencil = g.hasPackedDepthStencil;
    g.hasDepthStencilTextureForStencil =
        g.hasPackedDepthStencil && !(g.isAdrenoGpu && !Ext("GL_OES_depth_texture_cube_map"));
    caps.hasNativeDepthTexture = depthTextures;
    g.hasDepthStencilTexture = depthTextures && g.hasPackedDepthStencil;
    caps.hasNativeShadowMap = shadowSamplers;
    // Both ES devices read plain (not RGBM) lightmaps.
    caps.hasRGBMLightmaps = false;
    g.hasDepth24 = Ext("GL_OES_depth24");
    g.hasNonLinearDepth16 = Ext("GL_NV_depth_nonlinear");
    g.hasVertexHalfFloat = Ext("GL_OES_vertex_half_float");
    g.hasSRGB = Ext("GL_EXT_sRGB") && Ext("GL_NV_sRGB_formats");

    const GlesExtensionFunctions& ext = GetGlesExtensions();
    g.hasMapBuffer = Ext("GL_OES_mapbuffer") && ext.MapBuffer && ext.UnmapBuffer;
    g.hasMapBufferRange = Ext("GL_EXT_map_buffer_range") && ext.MapBufferRange && ext.UnmapBuffer;
    caps.hasBufferMapping = g.hasMapBuffer || g.hasMapBufferRange;
    g.hasDrawBuffers = Ext("GL_NV_draw_buffers") && Ext("GL_NV_fbo_color_attachments") && ext.DrawBuffers;
    caps.maxMRTs = g.hasDrawBuffers ? Clamp(GetGLInt(0x8824 /* GL_MAX_DRAW_BUFFERS_NV */, 1), 1, 4) : 1;

    g.widenPartialColorMasksOnMSAA =
        g_Answers->deviceGeneration() == 10 && g_Answers->systemVersionInRange("4.3", "5.0");
    g.hasDiscardFramebuffer = Ext("GL_EXT_discard_framebuffer") && ext.DiscardFramebuffer;
    caps.hasHalfFloatFiltering = Ext("GL_OES_texture_half_float_linear");
    caps.hasHalfFloat = Ext("GL_OES_texture_half_float");

    SetGpuPolicies(g);
    caps.hasMipMappedRenderTextures = true;
}

void InitGLES30Caps(GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    RefreshGlesExtensionString();
    FillGLES30EntryPoints();
    caps.hasMultiSample = true;
    caps.hasMultiSampleAutoResolve = false;
    g.hasMultisampleResolve = false;
    g.hasMultisampleRenderToTexture = false;
    g.maxSamplesEnum = GL_MAX_SAMPLES;
    DetectGlesCaps(caps);
    caps.maxVertexAttributes = std::min(caps.maxVertexAttributes, 11);
    g.halfFloatVertexType = GL_HALF_FLOAT;
    g.hasProgramBinaryCache = InitProgramBinaryCache();
    caps.hasUniformBuffers = true;
    g.hasHighPrecisionFragment = true;
    g.useES30ShaderForm = true;
}

void DetectGles30Caps(GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    InitGLES30Caps(caps);

    caps.shaderCaps = 30;
    caps.maxLights = 4;
    ReadGlesLimits(caps);
    caps.maxMRTs = Clamp(GetGLInt(GL_MAX_COLOR_ATTACHMENTS, 1), 1, 4);

    g.hasMipMaxLevel = true;
    caps.hasBlendMinMax = true;
    caps.npot = caps.npotRT = 2;
    caps.supportsTextureFormat[34] = true;
    for (int f = 41; f <= 47; ++f)
        caps.supportsTextureFormat[f] = true;
    caps.has3DTexture = true;
    caps.hasStencil = caps.hasRenderTargetStencil = g.hasPackedDepthStencil = true;
    g.hasDepthStencilTextureForStencil = true;
    caps.hasNativeDepthTexture = true;
    g.hasDepthStencilTexture = true;
    caps.hasNativeShadowMap = true;
    caps.hasRGBMLightmaps = false;
    g.hasVertexHalfFloat = true;
    caps.hasMipMappedRenderTextures = false;
    g.hasSRGB = false;

    // The fixed values of the ES 2.0 routine.
    caps.hasBlendSrcDstColor = caps.hasSeparateAlphaBlend = caps.hasBlendSub = true;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.supportsTextureFormat[5] = caps.supportsTextureFormat[8] = caps.supportsTextureFormat[9] = false;
    g.hasTextureRG = true;
    g.hasDepth24 = true;
    caps.hasHalfFloatFiltering = true;
    caps.hasHalfFloat = true;
    g.hasMapBuffer = false;
    g.hasMapBufferRange = true;
    caps.hasBufferMapping = true;
    g.hasDrawBuffers = true;
    g.hasDiscardFramebuffer = false;

    SetCompressedFormats(caps);
    caps.supportsTextureFormat[14] = Ext("GL_APPLE_texture_format_BGRA8888");
    const bool astc = Ext("GL_KHR_texture_compression_astc_ldr");
    for (int f = 48; f <= 59; ++f)
        caps.supportsTextureFormat[f] = astc;

    const bool floatBuffers = Ext("GL_EXT_color_buffer_float");
    bool* rt = caps.supportsRenderTextureFormat;
    for (int f : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        rt[f] = true;
    for (int f : {2, 9, 11, 12, 13, 14, 15})
        rt[f] = floatBuffers;
    rt[10] = rt[20] = false;

    g.isMaliEmulator = FindSubstring(caps.rendererString.c_str(), "Mali OpenGL ES Emulator", 0, 23) >= 0;
    caps.flushBeforeTransformFeedback = g.isMaliEmulator;
    g.hasMappedVertexBufferWrites = !g.isAdrenoGpu;
    g.isAdrenoES3 = g.isAdrenoGpu;
    caps.useTransformFeedbackSkinning = true;
    g.useUniformBufferSkinning = !g.isAdrenoGpu;
    caps.maxUniformBlockSize = GetGLInt(GL_MAX_UNIFORM_BLOCK_SIZE, 0);
    caps.maxVertexUniforms = GetGLInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS, caps.maxVertexUniforms);

    SetGpuPolicies(g);
    // The ES 2.0 workarounds of partial colour masks on multisampled targets and of small
    // "greater" alpha references do not apply at this level.
    g.widenPartialColorMasksOnMSAA = false;
    g.skipSmallGreaterAlphaTests = false;
}

bool GlesSRGBCapabilityQuery()
{
    return GetGraphicsCaps().gles.hasSRGB;
}
