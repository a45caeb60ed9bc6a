#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/HostServices/PlatformUtilities.h"

bool FakePlatformAnswers::InRange(const char* minimum, const char* maximum)
{
    return IsVersionInRange(Version().c_str(), minimum, maximum);
}

std::string DumpGraphicsCaps(const GraphicsCaps& c)
{
    std::ostringstream o;
#define F(field) o << #field << "=" << c.field << "\n";
#define B(field) o << #field << "=" << (c.field ? "true" : "false") << "\n";
    F(rendererString) F(vendorString) F(driverVersionString) F(fixedVersionString) F(driverLibraryString)
    F(vendorID) F(rendererID) F(shaderCaps) F(videoMemoryMB) F(maxLights) F(maxAnisoLevel) F(maxTexImageUnits)
    F(maxTexUnits) F(maxTextureSize) F(maxRenderTextureSize) F(maxCubeMapSize) F(maxMRTs) F(maxVertexAttributes)
    F(maxVertexUniforms) F(maxUniformBlockSize) F(maxVaryings) F(npot) F(npotRT)
    o << "supportsTextureFormat=";
    for (int i = 0; i < kTexFormatCount; ++i)
        if (c.supportsTextureFormat[i])
            o << i << " ";
    o << "\nsupportsRenderTextureFormat=";
    for (int i = 0; i < kRTFormatCount; ++i)
        if (c.supportsRenderTextureFormat[i])
            o << i << " ";
    o << "\n";
    B(hasRenderToTexture) B(hasRenderToCubemap) B(hasRenderTargetStencil) B(hasStencil) B(has3DTexture)
    B(hasNativeDepthTexture) B(hasNativeShadowMap) B(hasMipMappedRenderTextures) B(hasMultiSample)
    B(hasMultiSampleAutoResolve) B(hasBufferMapping) B(hasUniformBuffers) B(useTransformFeedbackSkinning)
    B(respecifyWholeBuffers) B(hasHalfFloat) B(hasHalfFloatFiltering) B(hasBlendSrcDstColor) B(hasSeparateAlphaBlend) B(hasBlendSub)
    B(hasBlendMinMax)
    B(gles.isPvrGpu) B(gles.isMaliGpu) B(gles.isAdrenoGpu) B(gles.isTegraGpu) B(gles.isMaliEmulator)
    B(gles.hasMultisampleResolve) B(gles.hasMultisampleRenderToTexture) F(gles.maxSamplesEnum) F(gles.maxSamples)
    B(gles.hasAlphaTestQCOM) B(gles.hasDebugOutput) B(gles.hasResetNotification) B(gles.hasMapBuffer)
    B(gles.hasMapBufferRange) B(gles.hasDiscardFramebuffer) B(gles.hasDrawBuffers) B(gles.hasTextureRG)
    B(gles.hasPackedDepthStencil) B(gles.hasDepthStencilTextureForStencil) B(gles.hasDepthStencilTexture)
    B(gles.hasDepth24) B(gles.hasNonLinearDepth16) B(gles.hasVertexHalfFloat) B(gles.hasSRGB)
    B(gles.hasMipMaxLevel) B(gles.hasProgramBinaryCache) F(gles.halfFloatVertexType) F(gles.maxTexCoords)
    F(gles.maxVertexTextureImageUnits) B(gles.clearRenderTargetsAfterBind) B(gles.useClientStreamingArrays)
    B(gles.useClientIndexArrays) B(gles.flushAfterTextureLevel) B(gles.skipSmallGreaterAlphaTests)
    B(gles.widenPartialColorMasksOnMSAA) B(gles.hasHighPrecisionFragment)
    B(gles.hasMappedVertexBufferWrites) B(gles.isAdrenoES3) B(gles.useUniformBufferSkinning)
    B(gles.useES30ShaderForm)
#undef F
#undef B
    return o.str();
}
