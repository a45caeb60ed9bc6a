#pragma once

// The process-wide record of what the graphics device can do. Constructed with conservative
// defaults before start-up; the concrete device fills it when it is created.

#include <string>

enum { kTexFormatCount = 64, kRTFormatCount = 21 };

// What the GLES devices read beside the shared fields: GPU classes, optional paths and the
// workaround policies, filled by the GLES capability detection (Runtime/GfxDevice/GLES).
struct GraphicsCapsGLES
{
    // GPU classes, from the renderer string.
    bool isPvrGpu = false, isMaliGpu = false, isAdrenoGpu = false, isTegraGpu = false;
    bool isMaliEmulator = false;

    // Multisampling of the ES 2.0 extensions: resolve (APPLE) and render-to-texture (IMG / EXT).
    bool hasMultisampleResolve = false;
    bool hasMultisampleRenderToTexture = false;
    int maxSamplesEnum = 0; // the query enum chosen for GL_MAX_SAMPLES
    int maxSamples = 1;

    bool hasAlphaTestQCOM = false;
    bool hasDebugOutput = false;
    // The context reports its resets (GL_KHR_robustness or GL_EXT_robustness with the
    // lose-context-on-reset strategy): the device then answers whether it was lost.
    bool hasResetNotification = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasDiscardFramebuffer = false;
    bool hasDrawBuffers = false;
    bool hasTextureRG = false;
    bool hasPackedDepthStencil = false;
    bool hasDepthStencilTextureForStencil = false;
    bool hasDepthStencilTexture = false;
    bool hasDepth24 = false;
    bool hasNonLinearDepth16 = false;
    bool hasVertexHalfFloat = false;
    bool hasSRGB = false;
    bool hasMipMaxLevel = false;
    bool hasProgramBinaryCache = false;
    int halfFloatVertexType = 0; // GL enum of the half-float vertex component type
    int maxTexCoords = 1;
    int maxVertexTextureImageUnits = 0;

    // Policies.
    bool clearRenderTargetsAfterBind = false;
    bool useClientStreamingArrays = false;
    bool useClientIndexArrays = false;
    bool flushAfterTextureLevel = false;
    bool skipSmallGreaterAlphaTests = false;     // "greater" with a reference of at most 0.01
    bool widenPartialColorMasksOnMSAA = false;
    bool hasHighPrecisionFragment = false;       // generated programs default to highp
    // ES 3.0 only. The dynamic vertex data is mapped only with mapped writes and without the
    // second Adreno flag.
    bool hasMappedVertexBufferWrites = false;
    bool isAdrenoES3 = false;
    bool useUniformBufferSkinning = false;
    bool useES30ShaderForm = false;              // generated fixed-function programs in the ES 3.0 form
};

struct GraphicsCaps
{
    GraphicsCaps();

    std::string rendererString, vendorString, driverVersionString, fixedVersionString, driverLibraryString;
    int vendorID = 0, rendererID = 0;

    int shaderCaps = 20;            // shader level
    float videoMemoryMB = 16.0f;
    int maxLights = 8;              // vertex lights
    int maxAnisoLevel = 1;
    int maxTexImageUnits = 8;       // of one program
    int maxTexUnits = 1;
    int maxTextureSize = 256;
    int maxRenderTextureSize = 128;
    int maxCubeMapSize = 256;
    int maxMRTs = 1;
    int maxVertexAttributes = 16;
    int maxVertexUniforms = 128;
    int maxUniformBlockSize = 0;
    int maxVaryings = 8;            // varying vectors, read by the fog patch's varying count
    int npot = 0;                   // non-power-of-two texture level: 0 none, 1 restricted, 2 full
    int npotRT = 0;                 // same for render textures
    // With restricted NPOT support, block-compressed textures must still be powers of two.
    bool compressedNPOTRequiresPOT = false;

    bool supportsTextureFormat[kTexFormatCount];
    bool supportsRenderTextureFormat[kRTFormatCount];

    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasRenderTargetStencil = false;
    bool hasStencil = false;
    bool has3DTexture = false;
    bool hasRenderTo3D = false;
    bool hasNativeDepthTexture = false;
    bool hasNativeShadowMap = false;
    bool hasShadowCollectorPass = false;
    // Lightmaps stored as RGBM and decoded by "VERTEXLMRGBM" passes; off on both ES devices.
    bool hasRGBMLightmaps = false;
    bool preferFilteredNativeShadowMap = false;
    bool disableSoftShadows = false;
    bool noBilinearNativeShadowMap = false;
    bool noSpotNativeShadowMap = false;
    bool hasMipMappedRenderTextures = false;
    // Restrictions of mipmapped render textures: none for cube maps, none for volumes.
    bool noMipMappedCubeRenderTextures = false;
    bool noMipMappedVolumeRenderTextures = false;
    // The depth buffer of a colour render target cannot be a sampled texture.
    bool noSampledRenderTargetDepth = false;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasBufferMapping = false;
    bool hasUniformBuffers = false;
    bool useTransformFeedbackSkinning = false;
    bool flushBeforeTransformFeedback = false;
    bool respecifyWholeBuffers = false;
    bool hasHalfFloat = false;
    bool hasHalfFloatFiltering = false;
    bool hasFixedFunction = true;
    bool hasGrabPass = true;        // grab passes may copy the screen (a device may turn it off)
    bool hasBlendSrcDstColor = true;
    bool hasSeparateAlphaBlend = true;
    bool hasBlendSub = true;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasInstancing = false;
    bool hasComputeShaders = false;
    bool hasSparseTextures = false;
    // The formats the device can make sparse (tiled) textures of; none unless hasSparseTextures.
    bool supportsSparseTextureFormat[kTexFormatCount] = {};
    bool compressImagesOnLoad = false;
    bool dynamicFontsThroughPixels = false;
    // 32-bit vertex colours must be byte-swizzled for the device (never on the ES devices).
    bool needsSwizzledVertexColors = false;

    GraphicsCapsGLES gles;

    // Derived by UpdateDerivedGraphicsCaps: the full rendering path may be used.
    bool hasPrePassRenderLoop = false;
};

GraphicsCaps& GetGraphicsCaps();

// Sets the derived flag: shader level 30 or more, render textures with depth textures, stencil
// and render-texture format 0, and 450 MB of memory or more (or unknown, 0).
void UpdateDerivedGraphicsCaps(GraphicsCaps& caps);

// The reason the GPU cannot run the player; empty in this system.
std::string GetGpuUnsupportedReason(const GraphicsCaps& caps);
