#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLESFogPatch.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cmath>
#include <cstring>

const GlslAttributeRowGLES kGlslAttributeTable[kGlslAttributeRowCount] = {
    {"_glesVertex", "Vertex", 1, 0},
    {"_glesColor", "Color", 2, 1},
    {"_glesNormal", "Normal", 3, 2},
    {"_gles_unused__", nullptr, 4, -1},
    {"_glesMultiTexCoord0", "TexCoord", 5, 3},
    {"_glesMultiTexCoord1", "TexCoord1", 6, 4},
    {"_glesMultiTexCoord2", "TexCoord2", 7, 5},
    {"_glesMultiTexCoord3", "TexCoord3", 8, 6},
    {"_glesMultiTexCoord4", "TexCoord4", 9, 7},
    {"_glesMultiTexCoord5", "TexCoord5", 10, 8},
    {"_glesMultiTexCoord6", "TexCoord6", 11, 9},
    {"_glesMultiTexCoord7", "TexCoord7", 12, 10},
};

namespace GlslProgramGLESDetail
{
const GlslDeviceValuesGLES* g_DeviceValues = nullptr;

// The channel of a table row's channel word; only the first five words name one.
int ChannelOfRow(const GlslAttributeRowGLES& row)
{
    if (row.channel == nullptr)
        return -1;
    static const char* const kNamed[] = {"Vertex", "Color", "Normal", "TexCoord", "TexCoord1"};
    for (const char* n : kNamed)
        if (strcmp(n, row.channel) == 0)
            return GetShaderChannelFromName(row.channel);
    return -1;
}

int CountOccurrences(const std::string& text, const char* word)
{
    int count = 0;
    const size_t length = strlen(word);
    for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + length))
        ++count;
    return count;
}

void ReportConstantBuffers(const GpuProgramParameters& params)
{
    const GlslDeviceValuesGLES* values = g_DeviceValues;
    if (values == nullptr || values->setConstantBufferInfo == nullptr)
        return;
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
        values->setConstantBufferInfo(values->user, cb.nameIndex, cb.size);
}

int CurrentFogMode()
{
    const GlslDeviceValuesGLES* values = g_DeviceValues;
    if (values == nullptr || values->fog == nullptr)
        return 0;
    const int mode = values->fog->mode;
    return mode >= 0 && mode < kGlslFogVariantCount ? mode : 0;
}

void DeleteVariant(GlslGpuProgramGLES& p, int k)
{
    if (IsForgettingLostContextNamesGLES())
    {
        p.vertexShaders[k] = p.fragmentShaders[k] = p.programs[k] = 0;
        DestroyUniformCache(p.uniformCaches[k]);
        return;
    }
    if (p.vertexShaders[k])
        GLES().DeleteShader(p.vertexShaders[k]);
    if (p.fragmentShaders[k])
        GLES().DeleteShader(p.fragmentShaders[k]);
    if (p.programs[k])
    {
        DeviceStateGLES20* state = g_DeviceValues ? g_DeviceValues->state : nullptr;
        if (state && state->currentGLProgram == (int)p.programs[k])
            state->currentGLProgram = -1;
        GLES().DeleteProgram(p.programs[k]);
    }
    p.vertexShaders[k] = p.fragmentShaders[k] = p.programs[k] = 0;
    DestroyUniformCache(p.uniformCaches[k]);
}
} // namespace GlslProgramGLESDetail

using namespace GlslProgramGLESDetail;

void SetGlslDeviceValuesGLES(const GlslDeviceValuesGLES* values) { g_DeviceValues = values; }
const GlslDeviceValuesGLES* GetGlslDeviceValuesGLES() { return g_DeviceValues; }

std::string SplitGlslSection(const char* word, const std::string& text, std::string& remainder)
{
    const std::string directive = std::string("#ifdef ") + word;
    const size_t start = text.find(directive);
    if (start == std::string::npos)
        return std::string();
    const size_t bodyStart = start + directive.size();
    size_t pos = bodyStart;
    int depth = 1;
    size_t endifPos = std::string::npos;
    while (depth > 0)
    {
        const size_t nextEndif = text.find("#endif", pos);
        if (nextEndif == std::string::npos)
            return std::string();
        const size_t nextIf = text.find("#if", pos);
        if (nextIf != std::string::npos && nextIf < nextEndif)
        {
            ++depth;
            pos = nextIf + 1;
        }
        else
        {
            --depth;
            pos = nextEndif + 1;
            endifPos = nextEndif;
        }
    }
    std::string section = text.substr(bodyStart, endifPos - bodyStart);
    // The directive and the character after it; a text that ends with "#endif" ends there.
    const size_t after = std::min(endifPos + 7, text.size());
    std::string rest = text.substr(0, start);
    rest.append(text, after, std::string::npos);
    remainder.swap(rest);
    return section;
}

std::string InsertDefaultPrecision(const std::string& text)
{
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n)
    {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            ++pos;
        else if (c == '#')
        {
            while (pos < n && text[pos] != '\r' && text[pos] != '\n')
                ++pos;
        }
        else
            break;
    }
    const char* precision = GetGraphicsCaps().gles.hasHighPrecisionFragment ? "precision highp float;\n"
                                                                            : "precision mediump float;\n";
    std::string out;
    out.reserve(n + 32);
    out.append(text, 0, pos);
    if (pos > 0 && text[pos - 1] != '\n' && text[pos - 1] != '\r')
        out += '\n';
    out += precision;
    out.append(text, pos, std::string::npos);
    return out;
}

void LogGlslInfoLog(unsigned object, int kind, const char* source)
{
    char log[4096];
    GLsizei length = 0;
    log[0] = 0;
    if (kind == 2)
        GLES().GetProgramInfoLog(object, sizeof(log), &length, log);
    else
        GLES().GetShaderInfoLog(object, sizeof(log), &length, log);
    if (length <= 0 || log[0] == 0)
        return;
    log[sizeof(log) - 1] = 0;
    if (source)
    {
        VOREL_ERROR_FORMAT("-------- %s\n", g_CurrentShaderName.c_str());
        VOREL_ERROR_FORMAT("-------- failed compiling %s:\n", kind == 0 ? "vertex program" : "fragment shader");
        PrintConsoleLongText(source);
    }
    VOREL_ERROR_FORMAT("-------- GLSL error: %s\n\n", log);
}

bool CompileGlslShader(unsigned shader, int stage, const char* text)
{
    GLES().ShaderSource(shader, 1, &text, nullptr);
    GLES().CompileShader(shader);
    GLint compiled = 0;
    GLES().GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
        LogGlslInfoLog(shader, stage, text);
    return compiled != 0;
}

bool BindGlslAttributes(const std::string& vertexText, ChannelAssigns& channels, unsigned program)
{
    const int maxAttributes = GetGraphicsCaps().maxVertexAttributes;
    for (const GlslAttributeRowGLES& row : kGlslAttributeTable)
    {
        if (vertexText.find(row.name) == std::string::npos)
            continue;
        if (row.location >= maxAttributes)
        {
            VOREL_ERROR("Shader uses too many vertex attributes for this platform");
            return false;
        }
        if (row.location >= 0)
            GLES().BindAttribLocation(program, (GLuint)row.location, row.name);
        const int channel = ChannelOfRow(row);
        if (channel >= 0)
            channels.Bind(channel, row.target);
    }
    if (CountOccurrences(vertexText, "TANGENT") >= 2)
    {
        for (int target = 7; target <= 11; ++target)
        {
            if (channels.GetSourceForTarget(target) != -1)
                continue;
            channels.Bind(kShaderChannelTangent, target);
            GLES().BindAttribLocation(program, (GLuint)(target - 2), "_glesTANGENT");
            break;
        }
    }
    return true;
}

void CopyAttributeBindings(unsigned target, unsigned source)
{
    GLint count = 0;
    GLES().GetProgramiv(source, GL_ACTIVE_ATTRIBUTES, &count);
    char name[256];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = 0;
        GLES().GetActiveAttrib(source, (GLuint)i, sizeof(name), &length, &size, &type, name);
        if (length <= 0)
            continue;
        const GLint location = GLES().GetAttribLocation(source, name);
        if (location != -1)
            GLES().BindAttribLocation(target, (GLuint)location, name);
    }
}

bool BuildGlslProgram(GlslGpuProgramGLES& p, int k, const std::string& vertexText, const std::string& fragmentText,
                      ChannelAssigns& channels)
{
    const bool cacheOn = IsProgramBinaryCacheEnabled();
    std::string key;
    if (cacheOn)
    {
        key = MakeProgramBinaryKey(k, vertexText, fragmentText);
        std::vector<uint8_t> payload;
        if (ReadProgramBinaryFile(key, payload))
        {
            bool bound = true;
            if (k == 0)
                bound = BindGlslAttributes(vertexText, channels, p.programs[k]);
            else
                CopyAttributeBindings(p.programs[k], p.programs[0]);
            if (bound && LoadProgramBinary(p.programs[k], payload))
                return true;
        }
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.gles.maxVertexTextureImageUnits <= 0 &&
        (vertexText.find("texture2D") != std::string::npos || vertexText.find("tex2D") != std::string::npos))
    {
        VOREL_ERROR_FORMAT("GLES20: %s:\n", g_CurrentShaderName.c_str());
        VOREL_ERROR("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }

    p.vertexShaders[k] = GLES().CreateShader(GL_VERTEX_SHADER);
    if (k == 0)
        BindGlslAttributes(vertexText, channels, p.programs[k]);
    else
        CopyAttributeBindings(p.programs[k], p.programs[0]);
    if (!CompileGlslShader(p.vertexShaders[k], 0, vertexText.c_str()))
        return false;

    p.fragmentShaders[k] = GLES().CreateShader(GL_FRAGMENT_SHADER);
    const std::string fragment = InsertDefaultPrecision(fragmentText);
    if (!CompileGlslShader(p.fragmentShaders[k], 1, fragment.c_str()))
        return false;

    GLES().AttachShader(p.programs[k], p.vertexShaders[k]);
    GLES().AttachShader(p.programs[k], p.fragmentShaders[k]);
    GLES().LinkProgram(p.programs[k]);
    GLint linked = 0;
    GLES().GetProgramiv(p.programs[k], GL_LINK_STATUS, &linked);
    if (!linked)
    {
        LogGlslInfoLog(p.programs[k], 2, nullptr);
        return false;
    }
    if (cacheOn)
        StoreProgramBinary(p.programs[k], key);
    return true;
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& text, CreateGpuProgramOutput& output)
{
    for (int k = 0; k < kGlslFogVariantCount; ++k)
    {
        programs[k] = vertexShaders[k] = fragmentShaders[k] = 0;
        uniformCaches[k] = UniformCacheGLES();
        fogColorLocations[k] = fogParamsLocations[k] = -1;
        fogPatchFailed[k] = 0;
    }
    output.perFogModeParameters = 1;
    m_GpuProgramType = kShaderProgramGLSLES;
    if (text.empty())
        return;
    m_NotSupported = true;
    programs[0] = GLES().CreateProgram();

    std::string rest = text;
    const std::string vertex = SplitGlslSection("VERTEX", text, rest);
    const std::string fragment = SplitGlslSection("FRAGMENT", rest, rest);
    const std::string vertexSource = rest + vertex;
    const std::string fragmentSource = rest + fragment;

    GpuProgramParameters& params = output.CreateParameters();
    ChannelAssigns& channels = output.CreateChannelAssigns();
    const bool built = BuildGlslProgram(*this, 0, vertexSource, fragmentSource, channels);
    if (!built)
    {
        // BuildGlslProgram has logged the compile or link log already.
        PrintConsole("Warning: Creation of shader '%s' failed.", g_CurrentShaderName.c_str());
        return;
    }
    m_VertexSource = vertexSource;
    m_Source = fragmentSource;

    DeviceStateGLES20* state = g_DeviceValues ? g_DeviceValues->state : nullptr;
    if (state)
        UseProgram(*state, programs[0]);
    else
        GLES().UseProgram(programs[0]);
    DiscoverProgramUniforms(programs[0], params, nullptr, true);
    ReportConstantBuffers(params);
    params.Finish();
    CreateUniformCache(uniformCaches[0], params, -1, -1);
    if ((int)params.GetTextureParams().size() <= GetGraphicsCaps().maxTexImageUnits)
        m_NotSupported = false;
    else
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.",
                     g_CurrentShaderName.c_str());
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    for (int k = 0; k < kGlslFogVariantCount; ++k)
        DeleteVariant(*this, k);
}

int PrepareFogVariant(GlslGpuProgramGLES& p, int m, GpuProgramParameters& params, ChannelAssigns& channels)
{
    if (m <= 0 || m >= kGlslFogVariantCount)
        return 0;
    if (p.fogPatchFailed[m] || p.m_Source.empty())
        return 0;
    if (p.programs[m])
        return m;
    std::string vertex = p.m_VertexSource;
    std::string fragment = p.m_Source;
    // Fog takes two more varyings: without room for them the program has no fog variant.
    if (!CanAddFogVaryings(vertex))
    {
        p.fogPatchFailed[m] = 1;
        return 0;
    }
    if (!PatchShaderFog(vertex, fragment, m, true))
    {
        PrintConsole("failed to patch fog code into shader");
        p.fogPatchFailed[m] = 1;
        return 0;
    }
    p.programs[m] = GLES().CreateProgram();
    if (!BuildGlslProgram(p, m, vertex, fragment, channels))
    {
        DeleteVariant(p, m);
        p.fogPatchFailed[m] = 1;
        return 0;
    }
    DeviceStateGLES20* state = g_DeviceValues ? g_DeviceValues->state : nullptr;
    if (state)
        UseProgram(*state, p.programs[m]);
    else
        GLES().UseProgram(p.programs[m]);
    DiscoverProgramUniforms(p.programs[m], params, nullptr, true);
    ReportConstantBuffers(params);
    p.fogParamsLocations[m] = GLES().GetUniformLocation(p.programs[m], "_vorel_FogParams");
    p.fogColorLocations[m] = GLES().GetUniformLocation(p.programs[m], "_vorel_FogColor");
    params.Finish();
    CreateUniformCache(p.uniformCaches[m], params, p.fogParamsLocations[m], p.fogColorLocations[m]);
    return m;
}

int ApplyGlslProgram(GlslGpuProgramGLES& p, const GpuProgramParameters& params, const uint8_t* values)
{
    if (p.programs[0] == 0)
        return 0;
    int m = CurrentFogMode();
    // A variant that was never built or failed: draw with the base program.
    if (p.programs[m] == 0)
        m = 0;
    const GlslDeviceValuesGLES* device = g_DeviceValues;
    DeviceStateGLES20* state = device ? device->state : nullptr;
    if (state)
        UseProgram(*state, p.programs[m]);
    else
        GLES().UseProgram(p.programs[m]);

    UniformCacheGLES& cache = p.uniformCaches[m];
    const uint8_t* cursor = values;
    if (device && device->builtins)
        ApplyBuiltinValues(cache, params, *device->builtins, cursor ? &cursor : nullptr);
    if (cursor)
    {
        // Constant-buffer values follow the top-level ones; the buffers carry them to GL.
        for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
            for (const GpuProgramParameters::ValueParameter& v : cb.valueParams)
                cursor += GpuProgramParameters::ValueParamSize(v.rows, v.cols, v.arraySize);
        for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
        {
            TexEnvData record;
            memcpy(&record, cursor, sizeof(record));
            cursor += sizeof(record);
            if (state)
                SetTextureGLES(*state, t.gpuIndex, record.textureID, record.flags & 0xF);
        }
    }

    if (m > 0 && device && device->fog)
    {
        const GfxFogParams& fog = *device->fog;
        if (p.fogColorLocations[m] != -1)
            SetUniform4(cache, false, p.fogColorLocations[m], fog.color);
        if (p.fogParamsLocations[m] != -1)
        {
            float z = 0.0f, w = 0.0f;
            if (m == kFogModeLinear)
            {
                const float d = fog.end - fog.start;
                const float g = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
                z = -g;
                w = fog.end * g;
            }
            const float v[4] = {fog.density * 1.2011224f, fog.density * 1.442695f, z, w};
            SetUniform4(cache, false, p.fogParamsLocations[m], v);
        }
    }
    return m;
}

GpuProgram* CreateGlslGpuProgramGLES(const std::string& text, CreateGpuProgramOutput& output)
{
    return new GlslGpuProgramGLES(text, output);
}

namespace
{
// The factory installed before the GLES one, put back when the last GLES device goes.
GLESProgramFactory s_FactoryBeforeGLES = nullptr;
int s_LiveGLESDevices = 0;
}

void RegisterGlslProgramFactoryGLES()
{
    if (GetGLESProgramFactory() != &CreateGlslGpuProgramGLES)
        s_FactoryBeforeGLES = GetGLESProgramFactory();
    SetGLESProgramFactory(&CreateGlslGpuProgramGLES);
}

void NoteGLESDeviceMadeForProgramFactory() { ++s_LiveGLESDevices; }

void NoteGLESDeviceGoneForProgramFactory()
{
    if (--s_LiveGLESDevices == 0 && GetGLESProgramFactory() == &CreateGlslGpuProgramGLES)
        SetGLESProgramFactory(s_FactoryBeforeGLES);
}
