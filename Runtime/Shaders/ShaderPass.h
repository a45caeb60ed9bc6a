#pragma once

// One rendering pass of a subshader: its render state and programs, fixed-function texture
// stages, tags, light mode and the vertex channels it binds. Passes are shared by plain reference
// count between subshaders (fallback copies and UsePass references hold the same objects). Grab
// passes copy the screen into a temporary render texture while a camera renders. Main thread only.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Tintscript/PassState.h"

#include <string>

class Shader;
class ShaderKeywordSet;
struct TextureCombinersHandle;

namespace Tintscript
{
class TexEnv;

enum PassLightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};
// "ALWAYS" ... "SHADOWCOLLECTOR".
const char* GetPassLightModeName(int mode);

// A fixed-function texture stage at run time.
struct PassTextureStage
{
    FastPropertyName m_TextureName;
    FastPropertyName m_MatrixName;
    uint32_t m_ColorCombiner;
    uint32_t m_AlphaCombiner;
    ParserColorValue m_ConstantColor;
    bool m_HasConstantColor;
};

class Pass
{
public:
    enum Kind { kNormalPass = 0, kUsePass = 1, kGrabPass = 2 };

    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    // The release that reaches zero destroys the pass.
    void Release();
    // Drops the programs and the combiner object, keeping the pass.
    void ReleaseDeviceObjects();

    // Whether the device can run the pass; refusals of normal passes are printed on the console.
    bool IsSupported(const PropertySheet* sheet);
    // From the "LIGHTMODE" tag (or the lighting flag); stores m_LightModeBits.
    int ComputeLightMode();
    int GetLightMode() const { return m_LightModeBits >> 16; }
    // The source channels the pass needs; binds the fixed-function channels on the first call.
    uint32_t GetChannelMask(const PropertySheet* sheet);
    // Normal pass: state, programs and combiners; answers the channels to draw with. A grab pass
    // copies the screen and answers null; a use-pass reference does nothing.
    const ChannelAssigns* Apply(int32_t stateKey, const PropertySheet* sheet, Shader* owner);
    // MurmurHash2A of the pass address, the keyword set and the values every program reads.
    uint32_t ComputeValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet);

    // Passes alive in the process (a debug counter for leak tests).
    static int GetLiveCount();

    PassState m_State;
    ChannelAssigns m_Channels;
    uint32_t m_ProgramChannels;
    std::string m_Name;
    int32_t m_Kind;
    int32_t m_TextureStageCount;
    PassTextureStage* m_TextureStages;
    TextureCombinersHandle* m_Combiners;
    int32_t m_RefCount;
    int32_t m_LightModeBits;
    ParserTagMap m_Tags;
    FastPropertyName m_GrabTextureName;
    GpuProgramPropertySet m_PropertySet;
    // Canvas overlay drawing leaves the pass out (1); the shader data sets it per pass.
    uint8_t m_SkipInCanvasOverlay;

private:
    ~Pass();
    void ApplyGrabPass();
    bool m_ChannelsBound;
};

// Whether the active device can run the pass: a normal or grab pass that the device supports
// (Pass::IsSupported) and whose requirement word asks for nothing beyond soft vegetation (bits 1
// to 15 of m_LightModeBits name no option a device has; soft vegetation is a quality setting,
// which the render loops test). Use-pass references never run.
bool IsPassEnabledForDevice(Pass& pass, const PropertySheet* sheet);

// 0 for an empty list; otherwise MurmurHash2A over the listed properties' float values.
uint32_t ComputeShaderStateKey(const DynamicArray<FastPropertyName>& properties, const PropertySheet* sheet);

// Forgets the shared and the named grab textures without releasing them (the pool they came
// from was emptied). Called where every temporary render texture is released at once.
void ResetGrabTextures();
// Returns the shared and every named grab texture to the temporary pool (after a camera rendered).
void ReleaseGrabTextures();
// Named grab textures currently held (tests).
size_t GetNamedGrabTextureCount();

namespace TexEnvRef
{
TexEnv* Resolve(FastPropertyName name, const PropertySheet* sheet);
void GetInfo(FastPropertyName name, const PropertySheet* sheet, int& outDimension, int& outTexGen);
} // namespace TexEnvRef
} // namespace Tintscript
