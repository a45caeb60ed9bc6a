#include "Runtime/GfxDevice/GLES/ES30/TransformFeedbackSkinningGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <tuple>

namespace TransformFeedbackSkinningDetail
{
// Source channel bits of a job's channel mask.
const uint32_t kChannelVertex = 1u << 0, kChannelNormal = 1u << 1, kChannelTangent = 1u << 5;
// Dynamic uniform-block kind of the buffer pool.
const int kKindDynamicUniform = 6;
const int kLogLimit = 512;

const char kFragmentShader[] = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol "
                               "= vec4(1.0, 1.0, 1.0, 1.0); }\n";

std::map<uint64_t, TransformFeedbackProgramGLES30> g_Programs;
// Configurations whose program failed to build: reported once, not built again.
std::set<uint64_t> g_FailedPrograms;
unsigned g_FragmentShader = 0;
// Changes whenever the cache is emptied, so a job notices that its entry is gone.
uint32_t g_Generation = 1;

struct PendingJob
{
    unsigned transformFeedback;
    unsigned program;
    TransformFeedbackSkinningInfo* job;
    bool operator<(const PendingJob& o) const
    {
        return std::tie(program, transformFeedback, job) < std::tie(o.program, o.transformFeedback, o.job);
    }
};
std::set<PendingJob> g_Pending;
// Every live job, for the response to a lost context.
std::set<TransformFeedbackSkinningInfo*> g_Jobs;

// The float array the uniform-buffer method (without mapping) and the texture method fill.
std::vector<float>& SharedBoneFloats(int count)
{
    static std::vector<float> floats;
    if ((int)floats.size() < count)
        floats.resize((size_t)count);
    return floats;
}

void MakeProgramCurrent(unsigned program)
{
    if (DeviceStateGLES20* state = GetCurrentDeviceStateGLES())
        UseProgram(*state, program);
    else
        GLES().UseProgram(program);
}

// Unit 0 is selected and its binding changed behind the texture mirror.
void SelectUnit0AndForgetIt()
{
    DeviceStateGLES20* state = GetCurrentDeviceStateGLES();
    if (state == nullptr || state->activeTextureUnit != 0)
        GLES().ActiveTexture(GL_TEXTURE0);
    if (state)
    {
        state->activeTextureUnit = 0;
        state->textureUnits[0].glTexture = -1;
    }
}

std::string InfoLog(unsigned object, bool program)
{
    char log[kLogLimit + 1] = {};
    GLsizei length = 0;
    if (program)
        GLES().GetProgramInfoLog(object, kLogLimit, &length, log);
    else
        GLES().GetShaderInfoLog(object, kLogLimit, &length, log);
    return std::string(log, (size_t)std::max(0, std::min<int>(length, kLogLimit)));
}

unsigned CompileShader(GLenum type, const std::string& text, const char* errorFormat)
{
    const unsigned shader = GLES().CreateShader(type);
    const char* source = text.c_str();
    GLES().ShaderSource(shader, 1, &source, nullptr);
    GLES().CompileShader(shader);
    GLint compiled = 0;
    GLES().GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    PrintConsole(errorFormat, InfoLog(shader, false).c_str());
    GLES().DeleteShader(shader);
    return 0;
}

bool BuildProgram(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount,
                  TransformFeedbackProgramGLES30& entry)
{
    if (g_FragmentShader == 0)
    {
        g_FragmentShader = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader,
                                         "ERROR: Unable to compile Transform Feedback fragment shader!\n Error log:\n%s");
        if (g_FragmentShader == 0)
            return false;
    }
    const std::string text = BuildTransformFeedbackVertexShader(channelMask, bonesPerVertex, methodKind, boneCount);
    const unsigned vertexShader = CompileShader(
        GL_VERTEX_SHADER, text, "ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n%s");
    if (vertexShader == 0)
        return false;

    const unsigned program = GLES().CreateProgram();
    GLES().AttachShader(program, vertexShader);
    GLES().AttachShader(program, g_FragmentShader);
    const char* outputs[3];
    int outputCount = 0;
    if (channelMask & kChannelVertex)
        outputs[outputCount++] = "out_pos";
    if (channelMask & kChannelNormal)
        outputs[outputCount++] = "out_normal";
    if (channelMask & kChannelTangent)
        outputs[outputCount++] = "out_tangent";
    GLES().TransformFeedbackVaryings(program, outputCount, outputs, GL_INTERLEAVED_ATTRIBS);
    GLES().LinkProgram(program);
    GLint linked = 0;
    GLES().GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        PrintConsole("ERROR: Unable to link Transform Feedback shader! Error: \n%s", InfoLog(program, true).c_str());
        GLES().DeleteProgram(program);
        GLES().DeleteShader(vertexShader);
        return false;
    }

    entry.program = program;
    entry.vertexShader = vertexShader;
    if (methodKind == TFMethod::kUniformBuffer)
    {
        entry.bonesLocation = (int)GLES().GetUniformBlockIndex(program, "MtxBlock");
        if (GetGlesExtensions().UniformBlockBinding && entry.bonesLocation != (int)GL_INVALID_INDEX)
            GetGlesExtensions().UniformBlockBinding(program, (GLuint)entry.bonesLocation, 0);
    }
    else
    {
        entry.bonesLocation = GLES().GetUniformLocation(program, "bones");
        if (methodKind == TFMethod::kTexture)
        {
            MakeProgramCurrent(program);
            GLES().Uniform1i(entry.bonesLocation, 0);
        }
    }
    static const char* const kNames[TransformFeedbackProgramGLES30::kAttributeCount] = {
        "in_vertex", "in_normal", "in_tangent", "in_boneIndices", "in_boneWeights"};
    for (int a = 0; a < TransformFeedbackProgramGLES30::kAttributeCount; ++a)
        entry.attributes[a] = GLES().GetAttribLocation(program, kNames[a]);
    while (GLES().GetError() != GL_NO_ERROR)
    {
    }
    return true;
}

int RoundBoneCount(int boneCount) { return (boneCount + 7) & ~7; }

// Influence bytes per vertex and words of bone data per record.
int InfluenceWords(int bonesPerVertex) { return bonesPerVertex == 1 ? 1 : bonesPerVertex == 2 ? 4 : 8; }
} // namespace TransformFeedbackSkinningDetail

using namespace TransformFeedbackSkinningDetail;

// ---------------------------------------------------------------------------------------------
// Methods

float* UniformTFMethod::BeginBonesUpdate(int floatCount)
{
    m_Values.resize((size_t)std::max(floatCount, 0));
    return m_Values.data();
}

void UniformTFMethod::BindBones(int location)
{
    GLES().Uniform4fv(location, (GLsizei)(m_Values.size() / 4), m_Values.data());
}

bool UniformTFMethod::CanHandleBoneCount(int boneCount) const
{
    return boneCount < (GetGraphicsCaps().maxVertexUniforms / 4 - 10) / 3;
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer)
        m_Buffer->Release();
}

float* UniformBufferTFMethod::BeginBonesUpdate(int floatCount)
{
    if (m_Buffer)
        m_Buffer->Release();
    m_Size = std::max(floatCount, 0) * 4;
    m_Buffer = m_Pool.GetBuffer(m_Size, kKindDynamicUniform);
    m_Mapped = false;
    if (GetGraphicsCaps().hasBufferMapping)
    {
        m_Buffer->EnsureSize(m_Size);
        if (void* pointer = m_Buffer->Map(0, m_Size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))
        {
            m_Mapped = true;
            return static_cast<float*>(pointer);
        }
    }
    return SharedBoneFloats(floatCount).data();
}

void UniformBufferTFMethod::EndBonesUpdate()
{
    if (m_Buffer == nullptr)
        return;
    if (m_Mapped)
        m_Buffer->Unmap();
    else
    {
        m_Buffer->EnsureSize(m_Size);
        m_Buffer->Update(0, m_Size, SharedBoneFloats(m_Size / 4).data());
    }
    m_Mapped = false;
    m_Buffer->RecordUpload();
}

void UniformBufferTFMethod::BindBones(int)
{
    if (GetGlesExtensions().BindBufferBase)
        GetGlesExtensions().BindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer ? m_Buffer->GetName() : 0);
}

void UniformBufferTFMethod::AfterSkinning()
{
    // The buffer stays with the method until the next bone update releases it (the pool then
    // holds it back while the GPU may still read it), so a frame that skins again with unchanged
    // bones still reads them.
    if (m_Buffer)
        m_Buffer->RecordUse();
}

void UniformBufferTFMethod::ForgetNames()
{
    // The buffer left the pool's lists when it was taken: it goes with its name.
    if (m_Buffer)
    {
        m_Buffer->ForgetName();
        delete m_Buffer;
    }
    m_Buffer = nullptr;
    m_Mapped = false;
}

bool UniformBufferTFMethod::CanHandleBoneCount(int boneCount) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.gles.useUniformBufferSkinning && caps.maxUniformBlockSize / 48 >= boneCount;
}

TextureTFMethod::TextureTFMethod() : TFMethod(kTexture)
{
    GLES().GenTextures(3, m_Textures);
}

TextureTFMethod::~TextureTFMethod()
{
    if (!IsForgettingLostContextNamesGLES())
        GLES().DeleteTextures(3, m_Textures);
}

float* TextureTFMethod::BeginBonesUpdate(int floatCount)
{
    // The rotation moves on when new bones come after a skin, so a frame never writes the
    // texture the GPU may still read, and a skin with unchanged bones reads the last ones.
    if (m_Skinned)
        m_Current = (m_Current + 1) % 3;
    m_Skinned = false;
    m_BoneCount = std::max(floatCount, 0) / 12;
    return SharedBoneFloats(floatCount).data();
}

void TextureTFMethod::EndBonesUpdate()
{
    SelectUnit0AndForgetIt();
    GLES().BindTexture(GL_TEXTURE_2D, m_Textures[m_Current]);
    const float* data = SharedBoneFloats(m_BoneCount * 12).data();
    // The program addresses rows by max_bone_count, so the texture is exactly that high: a
    // texture left taller by a larger earlier bone count would put every row in the wrong place.
    if (m_Heights[m_Current] != m_BoneCount)
    {
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        GLES().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_BoneCount, 0, GL_RGBA, GL_FLOAT, data);
    }
    else
        GLES().TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_BoneCount, GL_RGBA, GL_FLOAT, data);
    m_Heights[m_Current] = m_BoneCount;
}

void TextureTFMethod::BindBones(int)
{
    SelectUnit0AndForgetIt();
    GLES().BindTexture(GL_TEXTURE_2D, m_Textures[m_Current]);
}

void TextureTFMethod::AfterSkinning()
{
    SelectUnit0AndForgetIt();
    GLES().BindTexture(GL_TEXTURE_2D, 0);
    m_Skinned = true;
}

void TextureTFMethod::ForgetNames()
{
    for (int i = 0; i < 3; ++i)
    {
        m_Textures[i] = 0;
        m_Heights[i] = 0;
    }
}

bool TextureTFMethod::CanHandleBoneCount(int boneCount) const
{
    return GetGraphicsCaps().maxTextureSize >= boneCount;
}

// ---------------------------------------------------------------------------------------------
// Program text and cache

int ChooseTransformFeedbackMethodKind(int boneCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (boneCount < (caps.maxVertexUniforms / 4 - 10) / 3)
        return TFMethod::kUniform;
    if (caps.gles.useUniformBufferSkinning && caps.maxUniformBlockSize / 48 >= boneCount)
        return TFMethod::kUniformBuffer;
    return TFMethod::kTexture;
}

uint64_t TransformFeedbackProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount)
{
    return (uint64_t)channelMask + (uint64_t)bonesPerVertex * (1ull << 16) + (uint64_t)methodKind * (1ull << 19) +
           (uint64_t)boneCount * (1ull << 25);
}

std::string BuildTransformFeedbackVertexShader(uint32_t channelMask, int bonesPerVertex, int methodKind,
                                               int boneCount)
{
    const bool normal = (channelMask & kChannelNormal) != 0;
    const bool tangent = (channelMask & kChannelTangent) != 0;
    std::string s = "#version 300 es\n\nconst int max_bone_count = ";
    s += std::to_string(boneCount);
    s += ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float half_texel = 0.5 "
         "* max_bone_count_inv; \nin vec3 in_vertex;\n";
    if (normal)
        s += "in vec3 in_normal;\n";
    if (tangent)
        s += "in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        s += "in ivec2 in_boneIndices;\nin vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        s += "in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n";
    else
        s += "in int in_boneIndices;\n";
    s += "out vec3 out_pos;\n";
    if (normal)
        s += "out vec3 out_normal;\n";
    if (tangent)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (methodKind == TFMethod::kUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n#define GET_MATRIX(idx) mat4( "
             "Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (methodKind == TFMethod::kTexture)
        s += "uniform highp sampler2D bones;\n#define GET_MATRIX(idx) mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], "
             "bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
             "\tif(in_boneWeights[1] > 0.0)\n"
             "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
            s += "\tif(in_boneWeights[2] > 0.0)\n"
                 "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n "
                 "\tif(in_boneWeights[3] > 0.0)\n"
                 "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (normal)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
             "in_tangent.w);\n";
    s += "}\n";
    return s;
}

size_t GetTransformFeedbackProgramCount() { return g_Programs.size(); }
size_t GetQueuedTransformFeedbackJobCount() { return g_Pending.size(); }

void DestroyTransformFeedbackPrograms()
{
    const bool deleteNames = !IsForgettingLostContextNamesGLES();
    for (auto& p : g_Programs)
        if (deleteNames)
        {
            GLES().DeleteProgram(p.second.program);
            GLES().DeleteShader(p.second.vertexShader);
        }
    g_Programs.clear();
    g_FailedPrograms.clear();
    if (g_FragmentShader != 0 && deleteNames)
        GLES().DeleteShader(g_FragmentShader);
    g_FragmentShader = 0;
    ++g_Generation;
}

// ---------------------------------------------------------------------------------------------
// The job

TransformFeedbackSkinningInfo::TransformFeedbackSkinningInfo(DataBufferPoolGLES30& pool) : m_Pool(pool)
{
    g_Jobs.insert(this);
}

void* TransformFeedbackSkinningInfo::operator new(size_t size)
{
    void* block = VOREL_MALLOC(kMemGfxDevice, size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void TransformFeedbackSkinningInfo::operator delete(void* block) { VOREL_FREE(kMemGfxDevice, block); }

TransformFeedbackSkinningInfo::~TransformFeedbackSkinningInfo()
{
    g_Jobs.erase(this);
    for (auto it = g_Pending.begin(); it != g_Pending.end();)
        it = it->job == this ? g_Pending.erase(it) : std::next(it);
    DeleteBuffersGLES(1, &m_SourceBuffer);
    DeleteVertexArray();
    if (m_TransformFeedback != 0 && !IsForgettingLostContextNamesGLES())
        GLES().DeleteTransformFeedbacks(1, &m_TransformFeedback);
    m_TransformFeedback = 0;
    delete m_Method;
}

int TransformFeedbackSkinningInfo::GetWordsPerVertex() const
{
    return m_Stride / 4 + InfluenceWords(m_BonesPerVertex);
}

const TransformFeedbackProgramGLES30* TransformFeedbackSkinningInfo::GetProgramEntry() const
{
    return m_ProgramGeneration == g_Generation ? m_Program : nullptr;
}

void TransformFeedbackSkinningInfo::ForgetContext()
{
    for (auto it = g_Pending.begin(); it != g_Pending.end();)
        it = it->job == this ? g_Pending.erase(it) : std::next(it);
    if (m_SourceBuffer != 0)
        ForgetBufferGLES(m_SourceBuffer);
    m_SourceBuffer = 0;
    m_SourceBufferSize = 0;
    m_VertexArray = 0;
    m_TransformFeedback = 0;
    m_Program = nullptr;
    if (m_Method)
        m_Method->ForgetNames();
    delete m_Method;
    m_Method = nullptr;
    m_BoneCount = 0;
}

void ForgetTransformFeedbackSkinningContext()
{
    const bool wasForgetting = IsForgettingLostContextNamesGLES();
    SetForgettingLostContextNamesGLES(true);
    DestroyTransformFeedbackPrograms();
    for (TransformFeedbackSkinningInfo* job : g_Jobs)
        job->ForgetContext();
    SetForgettingLostContextNamesGLES(wasForgetting);
}

void TransformFeedbackSkinningInfo::DeleteVertexArray()
{
    if (m_VertexArray != 0 && !IsForgettingLostContextNamesGLES())
        GLES().DeleteVertexArrays(1, &m_VertexArray);
    m_VertexArray = 0;
}

void TransformFeedbackSkinningInfo::UpdateSourceData(const void* vertices, const void* influences, bool dirty)
{
    if (vertices == nullptr || influences == nullptr || m_VertexCount <= 0)
        return;
    const int words = GetWordsPerVertex();
    const int needed = words * m_VertexCount * 4;
    bool changed = false;
    if (m_SourceBuffer == 0)
    {
        GLES().GenBuffers(1, &m_SourceBuffer);
        changed = true;
    }
    if (m_SourceBufferSize < needed)
    {
        BindArrayBufferGLES(m_SourceBuffer);
        GLES().BufferData(GL_ARRAY_BUFFER, needed, nullptr, GL_STATIC_DRAW);
        m_SourceBufferSize = needed;
        changed = true;
    }
    if (!changed && !dirty)
        return;

    const bool respecify = GetGraphicsCaps().respecifyWholeBuffers;
    const int vertexWords = m_Stride / 4;
    const int boneWords = InfluenceWords(m_BonesPerVertex);
    std::vector<uint32_t> records((size_t)(respecify ? m_SourceBufferSize / 4 : needed / 4), 0u);
    const uint8_t* vertex = static_cast<const uint8_t*>(vertices);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    for (int v = 0; v < m_VertexCount; ++v)
    {
        uint32_t* record = records.data() + (size_t)v * (size_t)words;
        memcpy(record, vertex + (size_t)v * (size_t)m_Stride, (size_t)vertexWords * 4);
        memcpy(record + vertexWords, influence + (size_t)v * (size_t)boneWords * 4, (size_t)boneWords * 4);
    }
    BindArrayBufferGLES(m_SourceBuffer);
    if (respecify)
        GLES().BufferData(GL_ARRAY_BUFFER, m_SourceBufferSize, records.data(), GL_STATIC_DRAW);
    else
        GLES().BufferSubData(GL_ARRAY_BUFFER, 0, needed, records.data());
}

void TransformFeedbackSkinningInfo::UpdateBonePoses(int boneCount, const float* matrices)
{
    if (boneCount <= 0 || matrices == nullptr)
        return;
    const int rounded = RoundBoneCount(boneCount);
    if (rounded != m_BoneCount && m_Method)
    {
        if (!m_Method->CanHandleBoneCount(rounded))
        {
            delete m_Method;
            m_Method = nullptr;
        }
        DeleteVertexArray();
    }
    // The program cache was emptied since this job's vertex array was built.
    if (m_VertexArray != 0 && m_ProgramGeneration != g_Generation)
        DeleteVertexArray();
    m_BoneCount = rounded;
    if (m_Method == nullptr)
    {
        switch (ChooseTransformFeedbackMethodKind(rounded))
        {
        case TFMethod::kUniform: m_Method = new UniformTFMethod(); break;
        case TFMethod::kUniformBuffer: m_Method = new UniformBufferTFMethod(m_Pool); break;
        default: m_Method = new TextureTFMethod(); break;
        }
    }
    float* out = m_Method->BeginBonesUpdate(rounded * 12);
    if (out)
    {
        const int bones = std::min(rounded, boneCount);
        for (int b = 0; b < bones; ++b)
        {
            const float* m = matrices + (size_t)b * 16;
            float* row = out + (size_t)b * 12;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    row[r * 4 + c] = m[c * 4 + r];
        }
    }
    m_Method->EndBonesUpdate();
    if (m_VertexArray == 0)
        BuildProgramAndVertexArray();
}

void TransformFeedbackSkinningInfo::BuildProgramAndVertexArray()
{
    const uint64_t key = TransformFeedbackProgramKey(m_ChannelMask, m_BonesPerVertex, m_Method->GetKind(), m_BoneCount);
    m_Program = nullptr;
    auto found = g_Programs.find(key);
    if (found == g_Programs.end())
    {
        // A configuration that failed once is reported once and skipped from then on.
        if (g_FailedPrograms.count(key))
            return;
        TransformFeedbackProgramGLES30 entry;
        if (!BuildProgram(m_ChannelMask, m_BonesPerVertex, m_Method->GetKind(), m_BoneCount, entry))
        {
            g_FailedPrograms.insert(key);
            return;
        }
        found = g_Programs.emplace(key, entry).first;
    }
    m_Program = &found->second;
    m_ProgramGeneration = g_Generation;

    const TransformFeedbackProgramGLES30& p = *m_Program;
    const GLsizei stride = (GLsizei)GetWordsPerVertex() * 4;
    GLES().GenVertexArrays(1, &m_VertexArray);
    GLES().BindVertexArray(m_VertexArray);
    BindArrayBufferGLES(m_SourceBuffer);
    auto floats = [&](int location, int count, uintptr_t offset) {
        if (location < 0)
            return;
        GLES().VertexAttribPointer((GLuint)location, count, GL_FLOAT, GL_FALSE, stride, (const void*)offset);
        GLES().EnableVertexAttribArray((GLuint)location);
    };
    auto integers = [&](int location, int count, uintptr_t offset) {
        if (location < 0)
            return;
        GLES().VertexAttribIPointer((GLuint)location, count, GL_INT, stride, (const void*)offset);
        GLES().EnableVertexAttribArray((GLuint)location);
    };
    uintptr_t offset = 0;
    floats(p.attributes[TransformFeedbackProgramGLES30::kVertex], 3, offset);
    offset += 12;
    if (m_ChannelMask & kChannelNormal)
    {
        floats(p.attributes[TransformFeedbackProgramGLES30::kNormal], 3, offset);
        offset += 12;
    }
    if (m_ChannelMask & kChannelTangent)
        floats(p.attributes[TransformFeedbackProgramGLES30::kTangent], 4, offset);
    // The bone data follows the vertex's whole words.
    const uintptr_t bones = (uintptr_t)(m_Stride / 4) * 4;
    if (m_BonesPerVertex == 2 || m_BonesPerVertex == 4)
    {
        floats(p.attributes[TransformFeedbackProgramGLES30::kBoneWeights], m_BonesPerVertex, bones);
        integers(p.attributes[TransformFeedbackProgramGLES30::kBoneIndices], m_BonesPerVertex,
                 bones + (uintptr_t)m_BonesPerVertex * 4);
    }
    else
        integers(p.attributes[TransformFeedbackProgramGLES30::kBoneIndices], 1, bones);
    GLES().BindVertexArray(0);
}

void TransformFeedbackSkinningInfo::SkinOnGPU(bool last)
{
    if (m_TransformFeedback == 0)
        GLES().GenTransformFeedbacks(1, &m_TransformFeedback);
    // A job without a program (its build failed) or without a destination is left out.
    const TransformFeedbackProgramGLES30* program = GetProgramEntry();
    if (program && m_VertexArray != 0 && m_Method && m_DestVBO)
        g_Pending.insert(PendingJob{m_TransformFeedback, program->program, this});
    if (last)
        RunTransformFeedbackSkinningBatch();
}

void RunTransformFeedbackSkinningBatch()
{
    if (g_Pending.empty())
        return;
    const bool flush = GetGraphicsCaps().flushBeforeTransformFeedback;
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    GLES().Enable(GL_RASTERIZER_DISCARD);
    for (const PendingJob& pending : g_Pending)
    {
        TransformFeedbackSkinningInfo& job = *pending.job;
        const TransformFeedbackProgramGLES30* program = job.GetProgramEntry();
        if (program == nullptr || job.m_VertexArray == 0)
            continue;
        const unsigned output = static_cast<GLES3VBO*>(job.m_DestVBO)->PrepareTransformFeedbackStream0();
        if (output == 0)
            continue;
        if (flush)
            GLES().Flush();
        GLES().BindTransformFeedback(GL_TRANSFORM_FEEDBACK, pending.transformFeedback);
        ext.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, output);
        MakeProgramCurrent(pending.program);
        job.m_Method->BindBones(program->bonesLocation);
        GLES().BindVertexArray(job.m_VertexArray);
        GLES().BeginTransformFeedback(GL_POINTS);
        GLES().DrawArrays(GL_POINTS, 0, job.m_VertexCount);
        GLES().EndTransformFeedback();
        GLES().BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        job.m_Method->AfterSkinning();
        ext.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    }
    g_Pending.clear();
    GLES().Disable(GL_RASTERIZER_DISCARD);
    ext.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    GLES().BindVertexArray(0);
    GLES().BindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    GLES().BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
}
