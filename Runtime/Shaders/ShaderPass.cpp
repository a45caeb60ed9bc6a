#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TextureStageDesc.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Tintscript
{
namespace ShaderPassDetail
{
const char* const kLightModeNames[kLightModeCount] = {"ALWAYS",      "VERTEX",       "VERTEXLM",    "VERTEXLMRGBM",
                                                      "FORWARDBASE", "FORWARDADD",   "PREPASSBASE", "PREPASSFINAL",
                                                      "SHADOWCASTER", "SHADOWCOLLECTOR"};
const uint32_t kHashSeed = 0x9747b28c;
const size_t kHashStackBytes = 1984;
// ChannelAssigns inputs: 1 position, 2 colour, 3 normal, 4 all texture coordinates, 5 + i one.
const int kInputPosition = 1, kInputColor = 2, kInputNormal = 3, kInputAllTexCoords = 4, kInputTexCoord0 = 5;

int g_LivePasses = 0;

struct NamedGrab
{
    FastPropertyName name;
    RenderTexture* texture;
};
RenderTexture* g_SharedGrab = nullptr;
NamedGrab* g_NamedGrabs = nullptr;
size_t g_NamedGrabCount = 0;
size_t g_NamedGrabCapacity = 0;

bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    const size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        char d = b[i];
        if (d >= 'a' && d <= 'z')
            d = (char)(d - 'a' + 'A');
        if (c != d)
            return false;
    }
    return true;
}

int32_t TagValue(const ParserTagMap& tags, int32_t tag)
{
    ParserTagMap::const_iterator it = tags.find(tag);
    return it == tags.end() ? -1 : it->second;
}

void BindTexGenChannels(ChannelAssigns& channels, int stage, int texGen)
{
    switch (texGen)
    {
    case 1:
    case 4:
    case 5:
        channels.Bind(kShaderChannelNormal, kInputNormal);
        break;
    case 2:
        break;
    default:
        channels.Bind(kShaderChannelTexCoord0, kInputTexCoord0 + stage);
        break;
    }
}

void AppendNamedGrab(FastPropertyName name, RenderTexture* texture)
{
    if (g_NamedGrabCount == g_NamedGrabCapacity)
    {
        const size_t capacity = g_NamedGrabCapacity ? g_NamedGrabCapacity * 2 : 1;
        NamedGrab* fresh = static_cast<NamedGrab*>(VOREL_MALLOC(kMemShader, capacity * sizeof(NamedGrab)));
        if (g_NamedGrabCount)
            memcpy(fresh, g_NamedGrabs, g_NamedGrabCount * sizeof(NamedGrab));
        if (g_NamedGrabs)
            VOREL_FREE(kMemShader, g_NamedGrabs);
        g_NamedGrabs = fresh;
        g_NamedGrabCapacity = capacity;
    }
    g_NamedGrabs[g_NamedGrabCount].name = name;
    g_NamedGrabs[g_NamedGrabCount].texture = texture;
    ++g_NamedGrabCount;
}

FastPropertyName GrabTextureName()
{
    static FastPropertyName name("_GrabTexture");
    return name;
}

// Hash input in a stack buffer up to the limit, else in temporary memory.
class HashBuffer
{
public:
    explicit HashBuffer(size_t size)
        : m_Data(size <= kHashStackBytes ? m_Stack : static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(kMemTempAlloc, size, 16)))
    {
    }
    ~HashBuffer()
    {
        if (m_Data != m_Stack)
            VOREL_FREE(kMemTempAlloc, m_Data);
    }
    HashBuffer(const HashBuffer&) = delete;
    HashBuffer& operator=(const HashBuffer&) = delete;
    uint8_t* Data() { return m_Data; }

private:
    alignas(16) uint8_t m_Stack[kHashStackBytes];
    uint8_t* m_Data;
};
} // namespace ShaderPassDetail

using namespace ShaderPassDetail;

const char* GetPassLightModeName(int mode)
{
    return mode >= 0 && mode < kLightModeCount ? kLightModeNames[mode] : "";
}

Pass::Pass(int kind)
    : m_ProgramChannels(0), m_Kind(kind), m_TextureStageCount(0), m_TextureStages(nullptr), m_Combiners(nullptr),
      m_RefCount(1), m_LightModeBits(0), m_SkipInCanvasOverlay(0), m_ChannelsBound(false)
{
    ++g_LivePasses;
}

Pass::~Pass()
{
    if (m_TextureStages)
        VOREL_FREE(kMemShader, m_TextureStages);
    m_State.ReleasePrograms();
    if (m_Combiners)
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
    --g_LivePasses;
}

int Pass::GetLiveCount()
{
    return g_LivePasses;
}

void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

void Pass::ReleaseDeviceObjects()
{
    m_State.ReleasePrograms();
    if (m_Combiners)
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
}

namespace
{
// A stage as the device reads it: any texture dimension (the environment's own texture decides),
// the combiners, and the constant colour as one vector property or four literal-or-property parts.
TextureStageDesc DescribeTextureStage(const PassTextureStage& stage)
{
    TextureStageDesc desc;
    desc.texEnvName = stage.m_TextureName;
    desc.dimension = kTexDimAny;
    desc.colorCombiner = int(stage.m_ColorCombiner);
    desc.alphaCombiner = int(stage.m_AlphaCombiner);
    const ParserFloatValue* parts[4] = {&stage.m_ConstantColor.r, &stage.m_ConstantColor.g, &stage.m_ConstantColor.b,
                                        &stage.m_ConstantColor.a};
    for (int c = 0; c < 4; ++c)
    {
        desc.constantColor.componentProperties[c].index = stage.m_HasConstantColor ? parts[c]->property : -1;
        desc.constantColor.literals[c] = stage.m_HasConstantColor ? parts[c]->value : 0.0f;
    }
    desc.constantColor.vectorProperty.index = stage.m_HasConstantColor ? stage.m_ConstantColor.property : -1;
    return desc;
}
} // namespace

bool Pass::IsSupported(const PropertySheet* sheet)
{
    if (m_Kind == kUsePass)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Kind == kGrabPass)
        return RenderTexture::IsSupported() && caps.npotRT >= 1 && caps.hasGrabPass;
    if (!caps.hasFixedFunction && (!m_State.HasProgram(kShaderVertex) || !m_State.HasProgram(kShaderFragment)))
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)\n",
                     g_CurrentShaderName.c_str(), m_Name.c_str());
        return false;
    }
    if (!m_State.IsSupported())
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' shader state not supported\n", g_CurrentShaderName.c_str(),
                     m_Name.c_str());
        return false;
    }
    if (m_Combiners)
        return true;
    (void)sheet;
    // The device's combiner set-up takes the stage descriptions of the device interface; it reads
    // the sheet itself when the stages are set.
    std::vector<TextureStageDesc> stages(size_t(std::max(m_TextureStageCount, 0)));
    for (size_t i = 0; i < stages.size(); ++i)
        stages[i] = DescribeTextureStage(m_TextureStages[i]);
    m_Combiners = GetGfxDevice().CreateTextureCombiners(m_TextureStageCount, stages.empty() ? nullptr : stages.data());
    if (m_Combiners == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Invalid texture combiner\n", g_CurrentShaderName.c_str());
        return false;
    }
    return true;
}

bool IsPassEnabledForDevice(Pass& pass, const PropertySheet* sheet)
{
    if ((pass.m_LightModeBits & 0xFFFE) != 0)
        return false;
    return pass.IsSupported(sheet);
}

int Pass::ComputeLightMode()
{
    const int32_t lightModeTag = FindShaderTagID("LIGHTMODE");
    const int32_t requireOptionsTag = FindShaderTagID("REQUIREOPTIONS");
    int mode;
    const int32_t value = lightModeTag == -1 ? -1 : TagValue(m_Tags, lightModeTag);
    if (value == -1)
        mode = m_State.m_Lighting ? kLightModeVertex : kLightModeAlways;
    else
    {
        const std::string text = GetShaderTagName(value);
        mode = -1;
        for (int i = 0; i < kLightModeCount && mode == -1; ++i)
            if (EqualsIgnoreCase(text, kLightModeNames[i]))
                mode = i;
        if (mode == -1)
        {
            VOREL_ERROR("Invalid lightMode: " + text);
            mode = kLightModeAlways;
        }
    }
    int soft = 0;
    const int32_t options = requireOptionsTag == -1 ? -1 : TagValue(m_Tags, requireOptionsTag);
    if (options != -1)
    {
        std::string text = GetShaderTagName(options);
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
        soft = text.find("SOFTVEGETATION") != std::string::npos ? 1 : 0;
    }
    m_LightModeBits = (mode << 16) | soft;
    return mode;
}

uint32_t Pass::GetChannelMask(const PropertySheet* sheet)
{
    const bool hasVertex = m_State.HasProgram(kShaderVertex);
    if (!m_ChannelsBound)
    {
        m_ChannelsBound = true;
        if (m_Channels.GetTargetMap() == 0)
        {
            m_Channels.Bind(kShaderChannelVertex, kInputPosition);
            if (m_State.m_Lighting)
                m_Channels.Bind(kShaderChannelNormal, kInputNormal);
            if (m_State.m_ColorMaterial != 0)
                m_Channels.Bind(kShaderChannelColor, kInputColor);
            for (int i = 0; i < m_TextureStageCount; ++i)
            {
                int dimension, texGen;
                PropertySheet::GetTexEnvInfo(sheet, m_TextureStages[i].m_TextureName, dimension, texGen);
                BindTexGenChannels(m_Channels, i, texGen);
            }
            if (!hasVertex && m_State.HasProgram(kShaderFragment))
                m_State.m_Programs[kShaderFragment]->BindTextureChannels(m_Channels, sheet);
            m_Channels.RecalculateIsDirect();
        }
    }
    else if (!hasVertex)
    {
        const int source = m_Channels.GetSourceForTarget(kInputAllTexCoords);
        if (source != -1)
        {
            for (int i = 0; i < m_TextureStageCount; ++i)
            {
                int dimension, texGen;
                PropertySheet::GetTexEnvInfo(sheet, m_TextureStages[i].m_TextureName, dimension, texGen);
                if (texGen == 0)
                    m_Channels.Bind(source, kInputTexCoord0 + i);
            }
            m_Channels.Unbind(kInputAllTexCoords);
        }
        m_Channels.Bind(kShaderChannelVertex, kInputPosition);
        m_Channels.RecalculateIsDirect();
    }
    else
    {
        m_Channels.Unbind(kInputAllTexCoords);
        m_Channels.RecalculateIsDirect();
    }
    return m_Channels.GetSourceMap() | m_ProgramChannels;
}

const ChannelAssigns* Pass::Apply(int32_t stateKey, const PropertySheet* sheet, Shader* owner)
{
    if (m_Kind == kNormalPass)
    {
        const ChannelAssigns* channels = m_State.Apply(stateKey, sheet, owner);
        GfxDevice& device = GetGfxDevice();
        if (!device.HasActiveGpuProgram())
            device.SetTextureCombiners(m_Combiners, sheet);
        return channels ? channels : &m_Channels;
    }
    if (m_Kind == kGrabPass)
        ApplyGrabPass();
    return nullptr;
}

void Pass::ApplyGrabPass()
{
    CameraView* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        const Rectf rect = camera->GetScreenViewportRect(false);
        width = (int)std::floor(rect.width + 0.5f);
        height = (int)std::floor(rect.height + 0.5f);
    }
    const int colorFormat = camera->GetHDR() ? 9 : 7;
    const bool unnamed = m_GrabTextureName.index == -1;
    const FastPropertyName name = unnamed ? GrabTextureName() : m_GrabTextureName;

    RenderTexture* texture = nullptr;
    bool fresh = false;
    if (unnamed)
    {
        RenderBufferManager& pool = GetRenderBufferManager();
        if (g_SharedGrab)
            pool.ReleaseTempBuffer(g_SharedGrab);
        g_SharedGrab = pool.GetTempBuffer(width, height, 2, colorFormat, 0, 0, 1);
        texture = g_SharedGrab;
        fresh = true;
    }
    else
    {
        for (size_t i = 0; i < g_NamedGrabCount && texture == nullptr; ++i)
            if (g_NamedGrabs[i].name == name)
                texture = g_NamedGrabs[i].texture;
        if (texture == nullptr)
        {
            texture = GetRenderBufferManager().GetTempBuffer(width, height, 2, colorFormat, 0, 0, 1);
            if (texture == nullptr)
                return;
            AppendNamedGrab(name, texture);
            fresh = true;
        }
    }
    if (texture == nullptr)
        return;
    if (fresh)
    {
        const RectInt r = RectRoundToInt(camera->GetRenderRect());
        texture->GrabPixels(r.x, r.y, r.width, r.height);
        texture->CorrectVerticalTexelSize(true);
    }
    texture->SetFilterMode(1);
    texture->SetGlobalShaderProperty(name.GetName());

    PropertySheet* global = GetGlobalProperties();
    TexEnv* env = global ? global->GetTexEnv(name) : nullptr;
    if (env == nullptr)
        return;
    float s;
    if (device.GetInvertProjectionMatrix())
        s = 0.5f;
    else
        s = device.UsesGLClipSpace() ? 0.5f : -0.5f;
    Matrix4x4f scale;
    scale.SetIdentity();
    scale[0] = 0.5f;
    scale[5] = s;
    scale[10] = 0.5f;
    scale[12] = scale[13] = scale[14] = 0.5f;
    scale[15] = 1.0f;
    Matrix4x4f matrix;
    MultiplyMatrix4x4(&scale, &camera->GetProjectionMatrix(), &matrix);
    env->SetMatrix(matrix.m_Data);
    env->SetTexGen(3);
}

uint32_t Pass::ComputeValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet)
{
    const ShaderKeywordSet& global = GetGlobalShaderKeywords();
    GpuProgramParameters* params[kPassProgramSlots] = {};
    const void* self = this;
    const uint32_t words[2] = {keywords.GetWord(0), keywords.GetWord(1)};
    size_t total = sizeof(self) + sizeof(words);
    for (int kind = 0; kind < kPassProgramSlots; ++kind)
    {
        Program* program = m_State.m_Programs[kind];
        if (program == nullptr)
            continue;
        int flag;
        SubProgram* sub = program->GetSubProgram(global, flag);
        if (sub == nullptr || sub->GetParameters(0) == nullptr)
            continue;
        params[kind] = sub->GetParameters(0);
        total += params[kind]->GetValuesSize();
    }
    HashBuffer buffer(total);
    uint8_t* data = buffer.Data();
    memcpy(data, &self, sizeof(self));
    memcpy(data + sizeof(self), words, sizeof(words));
    uint8_t* cursor = data + sizeof(self) + sizeof(words);
    for (GpuProgramParameters* p : params)
        if (p && p->GetValuesSize() > 0)
            cursor = p->PrepareValues(sheet, cursor, data, nullptr, nullptr);
    return MurmurHash2A(data, total, kHashSeed);
}

uint32_t ComputeShaderStateKey(const DynamicArray<FastPropertyName>& properties, const PropertySheet* sheet)
{
    if (properties.empty())
        return 0;
    const size_t total = properties.size() * sizeof(float);
    HashBuffer buffer(total);
    float* values = reinterpret_cast<float*>(buffer.Data());
    for (size_t i = 0; i < properties.size(); ++i)
        values[i] = PropertySheet::GetFloatValue(sheet, properties[i]);
    return MurmurHash2A(values, total, kHashSeed);
}

void ResetGrabTextures()
{
    g_SharedGrab = nullptr;
    g_NamedGrabCount = 0;
}

void ReleaseGrabTextures()
{
    RenderBufferManager& pool = GetRenderBufferManager();
    if (g_SharedGrab)
        pool.ReleaseTempBuffer(g_SharedGrab);
    g_SharedGrab = nullptr;
    for (size_t i = 0; i < g_NamedGrabCount; ++i)
        pool.ReleaseTempBuffer(g_NamedGrabs[i].texture);
    g_NamedGrabCount = 0;
}

size_t GetNamedGrabTextureCount()
{
    return g_NamedGrabCount;
}

namespace TexEnvRef
{
TexEnv* Resolve(FastPropertyName name, const PropertySheet* sheet)
{
    return PropertySheet::GetTexEnvForName(sheet, name, 5);
}

void GetInfo(FastPropertyName name, const PropertySheet* sheet, int& outDimension, int& outTexGen)
{
    PropertySheet::GetTexEnvInfo(sheet, name, outDimension, outTexGen);
}
} // namespace TexEnvRef
} // namespace Tintscript
