#include "Runtime/GfxDevice/GLES/ReferenceFrameGLES.h"

#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/OverdrawCountGLES.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

namespace
{
// Attribute locations of the reference program.
const GLuint kPosition = 0, kTexCoord = 1;
const float kFogStart = 16.0f, kFogEnd = 64.0f;
const float kFogColor[4] = {0.62f, 0.74f, 0.9f, 1.0f};

const char* const kReferenceVertex =
    "attribute highp vec4 _glesVertex;\n"
    "attribute highp vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp vec2 _FogParams;\n"
    "varying highp vec2 xlv_TEXCOORD0;\n"
    "varying lowp float xlv_FOG;\n"
    "void main() {\n"
    "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
    "    xlv_FOG = clamp(gl_Position.w * _FogParams.x + _FogParams.y, 0.0, 1.0);\n"
    "}\n";
const char* const kReferenceFragment =
    "uniform sampler2D _MainTex;\n"
    "uniform lowp vec4 _FogColor;\n"
    "varying highp vec2 xlv_TEXCOORD0;\n"
    "varying lowp float xlv_FOG;\n"
    "void main() { gl_FragColor = mix(texture2D(_MainTex, xlv_TEXCOORD0), _FogColor, xlv_FOG); }\n";

struct AttribState
{
    GLint enabled = 0, buffer = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, integer = 0;
    void* pointer = nullptr;

    void Read(GLuint index, bool es3)
    {
        GLES().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        GLES().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        GLES().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        GLES().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        GLES().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        GLES().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        if (es3)
            GLES().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
        GLES().GetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    }
    // Sets the array (its buffer bound to GL_ARRAY_BUFFER on the way), as given to another location.
    void Apply(GLuint index) const
    {
        GLES().BindBuffer(GL_ARRAY_BUFFER, (GLuint)buffer);
        if (integer)
            GLES().VertexAttribIPointer(index, size, (GLenum)type, stride, pointer);
        else
            GLES().VertexAttribPointer(index, size, (GLenum)type, normalized != 0, stride, pointer);
        if (enabled)
            GLES().EnableVertexAttribArray(index);
        else
            GLES().DisableVertexAttribArray(index);
    }
};

struct ProgramInputs
{
    GLint mvp = -1, position = -1, texCoord = -1, texture = -1;
};

struct RecordedDraw
{
    bool elements = false;
    GLenum mode = GL_TRIANGLES;
    GLint first = 0;
    GLsizei count = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    const void* indices = nullptr;
    GLint elementBuffer = 0;
    AttribState position, texCoord;
    GLint texture = 0;
    GLint cull = 0, cullMode = GL_BACK, frontFace = GL_CCW;
    float mvp[16] = {};
    float depth = 0; // clip w of the object's origin
};

struct Reference
{
    bool installed = false;
    bool es3 = false;
    std::vector<unsigned> watched;
    int width = 0, height = 0;
    unsigned framebuffer = 0, color = 0, depth = 0, program = 0;
    GLint mvpLocation = -1;
    std::unordered_map<GLuint, ProgramInputs> inputs; // per program of the frame
    std::vector<RecordedDraw> draws;
    int skipped = 0;
    decltype(&glDrawArrays) drawArrays = nullptr;
    decltype(&glDrawElements) drawElements = nullptr;
};
Reference g_Ref;

bool IsReferenceTargetBound()
{
    GLint fb = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    return std::find(g_Ref.watched.begin(), g_Ref.watched.end(), (unsigned)fb) != g_Ref.watched.end();
}

bool IsWorldCategory()
{
    const OverdrawCategory c = GetOverdrawCategory();
    return c == kOverdrawOpaque || c == kOverdrawAfterGeometry || c == kOverdrawTransparent;
}

const ProgramInputs& InputsOf(GLuint program)
{
    auto it = g_Ref.inputs.find(program);
    if (it != g_Ref.inputs.end())
        return it->second;
    ProgramInputs in;
    in.mvp = GLES().GetUniformLocation(program, "glstate_matrix_mvp");
    in.position = GLES().GetAttribLocation(program, "_glesVertex");
    in.texCoord = GLES().GetAttribLocation(program, "_glesMultiTexCoord0");
    in.texture = GLES().GetUniformLocation(program, "_MainTex");
    return g_Ref.inputs[program] = in;
}

// Records the draw about to be made, when it is a world draw into a watched framebuffer.
void Record(bool elements, GLenum mode, GLint first, GLsizei count, GLenum indexType, const void* indices)
{
    if (!IsWorldCategory() || !IsReferenceTargetBound())
        return;
    struct Paused
    {
        bool was = SetOverdrawCountingPausedGLES(true);
        ~Paused() { SetOverdrawCountingPausedGLES(was); }
    } paused;
    GLint program = 0;
    GLES().GetIntegerv(GL_CURRENT_PROGRAM, &program);
    const ProgramInputs in = program ? InputsOf((GLuint)program) : ProgramInputs();
    RecordedDraw d;
    if (in.mvp >= 0 && in.position >= 0)
        d.position.Read((GLuint)in.position, g_Ref.es3);
    if (elements)
        GLES().GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &d.elementBuffer);
    if (in.mvp < 0 || in.position < 0 || !d.position.enabled || !d.position.buffer || d.position.integer ||
        (elements && !d.elementBuffer))
    {
        ++g_Ref.skipped;
        return;
    }
    if (in.texCoord >= 0)
        d.texCoord.Read((GLuint)in.texCoord, g_Ref.es3);
    if (!d.texCoord.buffer || d.texCoord.integer)
        d.texCoord = AttribState();
    if (in.texture >= 0)
    {
        GLint unit = 0, active = GL_TEXTURE0;
        GLES().GetUniformiv((GLuint)program, in.texture, &unit);
        GLES().GetIntegerv(GL_ACTIVE_TEXTURE, &active);
        GLES().ActiveTexture(GL_TEXTURE0 + (GLenum)unit);
        GLES().GetIntegerv(GL_TEXTURE_BINDING_2D, &d.texture);
        GLES().ActiveTexture((GLenum)active);
    }
    GLES().GetIntegerv(GL_CULL_FACE, &d.cull);
    GLES().GetIntegerv(GL_CULL_FACE_MODE, &d.cullMode);
    GLES().GetIntegerv(GL_FRONT_FACE, &d.frontFace);
    GLES().GetUniformfv((GLuint)program, in.mvp, d.mvp);
    d.depth = d.mvp[15];
    d.elements = elements;
    d.mode = mode;
    d.first = first;
    d.count = count;
    d.indexType = indexType;
    d.indices = indices;
    g_Ref.draws.push_back(d);
}

void GL_APIENTRY RecordedDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    g_Ref.drawArrays(mode, first, count);
    Record(false, mode, first, count, 0, nullptr);
}

void GL_APIENTRY RecordedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    g_Ref.drawElements(mode, count, type, indices);
    Record(true, mode, 0, count, type, indices);
}

unsigned CompileReferenceStage(GLenum stage, const char* text)
{
    const unsigned shader = GLES().CreateShader(stage);
    GLES().ShaderSource(shader, 1, &text, nullptr);
    GLES().CompileShader(shader);
    return shader;
}

unsigned MakeProgram()
{
    const unsigned vs = CompileReferenceStage(GL_VERTEX_SHADER, kReferenceVertex);
    const unsigned fs = CompileReferenceStage(GL_FRAGMENT_SHADER, kReferenceFragment);
    const unsigned program = GLES().CreateProgram();
    GLES().AttachShader(program, vs);
    GLES().AttachShader(program, fs);
    GLES().BindAttribLocation(program, kPosition, "_glesVertex");
    GLES().BindAttribLocation(program, kTexCoord, "_glesMultiTexCoord0");
    GLES().LinkProgram(program);
    GLES().DeleteShader(vs);
    GLES().DeleteShader(fs);
    GLint linked = 0;
    GLES().GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        GLES().DeleteProgram(program);
        return 0;
    }
    GLint current = 0;
    GLES().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    GLES().UseProgram(program);
    const float fog[2] = {1.0f / (kFogEnd - kFogStart), -kFogStart / (kFogEnd - kFogStart)};
    GLES().Uniform2fv(GLES().GetUniformLocation(program, "_FogParams"), 1, fog);
    GLES().Uniform4fv(GLES().GetUniformLocation(program, "_FogColor"), 1, kFogColor);
    GLES().Uniform1i(GLES().GetUniformLocation(program, "_MainTex"), 0);
    GLES().UseProgram((GLuint)current);
    g_Ref.mvpLocation = GLES().GetUniformLocation(program, "glstate_matrix_mvp");
    return program;
}

void DestroyTarget()
{
    if (g_Ref.program)
        GLES().DeleteProgram(g_Ref.program);
    GLES().DeleteFramebuffers(1, &g_Ref.framebuffer);
    GLES().DeleteRenderbuffers(1, &g_Ref.color);
    GLES().DeleteRenderbuffers(1, &g_Ref.depth);
    g_Ref.program = g_Ref.framebuffer = g_Ref.color = g_Ref.depth = 0;
}

// The GL state the replay changes, put back after it.
struct ReplaySavedState
{
    GLint program = 0, framebuffer = 0, readFramebuffer = 0, arrayBuffer = 0, elementBuffer = 0;
    GLint activeTexture = GL_TEXTURE0, texture = 0;
    GLint viewport[4] = {}, mask[4] = {};
    GLint scissor = 0, depthTest = 0, depthFunc = GL_LESS, depthMask = 1, blend = 0, stencil = 0;
    GLint cull = 0, cullMode = GL_BACK, frontFace = GL_CCW;
    GLfloat clearColor[4] = {}, clearDepth = 1;
    std::vector<AttribState> attribs;

    void Save()
    {
        GLES().GetIntegerv(GL_CURRENT_PROGRAM, &program);
        GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        if (g_Ref.es3)
            GLES().GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        GLES().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        GLES().GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        GLES().GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        GLES().ActiveTexture(GL_TEXTURE0);
        GLES().GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        GLES().GetIntegerv(GL_VIEWPORT, viewport);
        GLES().GetIntegerv(GL_COLOR_WRITEMASK, mask);
        GLES().GetIntegerv(GL_SCISSOR_TEST, &scissor);
        GLES().GetIntegerv(GL_DEPTH_TEST, &depthTest);
        GLES().GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        GLES().GetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
        GLES().GetIntegerv(GL_BLEND, &blend);
        GLES().GetIntegerv(GL_STENCIL_TEST, &stencil);
        GLES().GetIntegerv(GL_CULL_FACE, &cull);
        GLES().GetIntegerv(GL_CULL_FACE_MODE, &cullMode);
        GLES().GetIntegerv(GL_FRONT_FACE, &frontFace);
        GLES().GetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        GLES().GetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
        GLint count = 0;
        GLES().GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
        attribs.resize((size_t)std::max(count, 2));
        for (size_t i = 0; i < attribs.size(); ++i)
            attribs[i].Read((GLuint)i, g_Ref.es3);
    }
    void Restore() const
    {
        for (GLuint i = 0; i < (GLuint)attribs.size(); ++i)
        {
            if (i == kPosition || i == kTexCoord)
                attribs[i].Apply(i);
            else if (attribs[i].enabled)
                GLES().EnableVertexAttribArray(i);
        }
        GLES().BindBuffer(GL_ARRAY_BUFFER, (GLuint)arrayBuffer);
        GLES().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)elementBuffer);
        GLES().BindTexture(GL_TEXTURE_2D, (GLuint)texture);
        GLES().ActiveTexture((GLenum)activeTexture);
        GLES().UseProgram((GLuint)program);
        GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
        if (g_Ref.es3 && readFramebuffer != framebuffer)
            GLES().BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
        GLES().Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        GLES().ColorMask(mask[0] != 0, mask[1] != 0, mask[2] != 0, mask[3] != 0);
        Set(GL_SCISSOR_TEST, scissor);
        Set(GL_DEPTH_TEST, depthTest);
        GLES().DepthFunc((GLenum)depthFunc);
        GLES().DepthMask(depthMask != 0);
        Set(GL_BLEND, blend);
        Set(GL_STENCIL_TEST, stencil);
        Set(GL_CULL_FACE, cull);
        GLES().CullFace((GLenum)cullMode);
        GLES().FrontFace((GLenum)frontFace);
        GLES().ClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        GLES().ClearDepthf(clearDepth);
    }
    static void Set(GLenum cap, GLint on)
    {
        if (on)
            GLES().Enable(cap);
        else
            GLES().Disable(cap);
    }
};

int64_t Now()
{
    return (int64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

bool InstallReferenceFrameGLES(const std::vector<unsigned>& framebuffers, int width, int height)
{
    UninstallReferenceFrameGLES();
    if (width <= 0 || height <= 0 || framebuffers.empty())
        return false;
    const char* version = (const char*)GLES().GetString(GL_VERSION);
    g_Ref.es3 = version && std::strstr(version, "OpenGL ES 3") != nullptr;
    GLint framebuffer = 0, renderbuffer = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLES().GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    GLES().GenRenderbuffers(1, &g_Ref.color);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, g_Ref.color);
    GLES().RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    GLES().GenRenderbuffers(1, &g_Ref.depth);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, g_Ref.depth);
    GLES().RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, width, height);
    GLES().GenFramebuffers(1, &g_Ref.framebuffer);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Ref.framebuffer);
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_Ref.color);
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_Ref.depth);
    const bool complete = GLES().CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GLES().BindRenderbuffer(GL_RENDERBUFFER, (GLuint)renderbuffer);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    g_Ref.program = complete ? MakeProgram() : 0;
    if (!g_Ref.program)
    {
        DestroyTarget();
        return false;
    }
    g_Ref.watched = framebuffers;
    g_Ref.width = width;
    g_Ref.height = height;
    g_Ref.draws.clear();
    g_Ref.inputs.clear();
    g_Ref.skipped = 0;
    g_Ref.drawArrays = GLES().DrawArrays;
    g_Ref.drawElements = GLES().DrawElements;
    GLES().DrawArrays = &RecordedDrawArrays;
    GLES().DrawElements = &RecordedDrawElements;
    g_Ref.installed = true;
    return true;
}

void UninstallReferenceFrameGLES()
{
    if (!g_Ref.installed)
        return;
    GLES().DrawArrays = g_Ref.drawArrays;
    GLES().DrawElements = g_Ref.drawElements;
    g_Ref.drawArrays = nullptr;
    g_Ref.drawElements = nullptr;
    DestroyTarget();
    g_Ref.watched.clear();
    g_Ref.draws.clear();
    g_Ref.inputs.clear();
    g_Ref.installed = false;
}

bool IsReferenceFrameInstalledGLES() { return g_Ref.installed; }

ReferenceFrameResult DrawReferenceFrameGLES()
{
    ReferenceFrameResult result;
    if (!g_Ref.installed)
        return result;
    const int64_t entered = Now();
    const bool paused = SetOverdrawCountingPausedGLES(true);
    std::stable_sort(g_Ref.draws.begin(), g_Ref.draws.end(),
                     [](const RecordedDraw& a, const RecordedDraw& b) { return a.depth < b.depth; });
    ReplaySavedState saved;
    saved.Save();
    const int64_t waitStart = Now();
    GLES().Finish(); // the frame's own GL work is not the reference's
    const int64_t start = Now();
    GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Ref.framebuffer);
    GLES().Viewport(0, 0, g_Ref.width, g_Ref.height);
    GLES().Disable(GL_SCISSOR_TEST);
    GLES().Disable(GL_BLEND);
    GLES().Disable(GL_STENCIL_TEST);
    GLES().Enable(GL_DEPTH_TEST);
    GLES().DepthFunc(GL_LESS);
    GLES().DepthMask(GL_TRUE);
    GLES().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLES().ClearColor(kFogColor[0], kFogColor[1], kFogColor[2], kFogColor[3]);
    GLES().ClearDepthf(1.0f);
    GLES().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLES().UseProgram(g_Ref.program);
    for (GLuint i = 0; i < (GLuint)saved.attribs.size(); ++i)
        if (i != kPosition && i != kTexCoord && saved.attribs[i].enabled)
            GLES().DisableVertexAttribArray(i);
    for (const RecordedDraw& d : g_Ref.draws)
    {
        ReplaySavedState::Set(GL_CULL_FACE, d.cull);
        GLES().CullFace((GLenum)d.cullMode);
        GLES().FrontFace((GLenum)d.frontFace);
        d.position.Apply(kPosition);
        d.texCoord.Apply(kTexCoord);
        GLES().BindTexture(GL_TEXTURE_2D, (GLuint)d.texture);
        GLES().UniformMatrix4fv(g_Ref.mvpLocation, 1, GL_FALSE, d.mvp);
        if (d.elements)
        {
            GLES().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)d.elementBuffer);
            g_Ref.drawElements(d.mode, d.count, d.indexType, d.indices);
        }
        else
            g_Ref.drawArrays(d.mode, d.first, d.count);
    }
    GLES().Finish();
    result.nanoseconds = Now() - start;
    result.drawn = (int)g_Ref.draws.size();
    result.skipped = g_Ref.skipped;
    saved.Restore();
    g_Ref.draws.clear();
    g_Ref.inputs.clear();
    g_Ref.skipped = 0;
    SetOverdrawCountingPausedGLES(paused);
    result.overheadNanoseconds = Now() - entered - (start - waitStart);
    return result;
}

std::vector<uint8_t> ReadReferenceFrameGLES()
{
    std::vector<uint8_t> rgba;
    if (!g_Ref.installed)
        return rgba;
    rgba.resize((size_t)g_Ref.width * (size_t)g_Ref.height * 4);
    GLint framebuffer = 0, alignment = 4;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLES().GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    GLES().PixelStorei(GL_PACK_ALIGNMENT, 4);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Ref.framebuffer);
    GLES().ReadPixels(0, 0, g_Ref.width, g_Ref.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLES().PixelStorei(GL_PACK_ALIGNMENT, alignment);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    return rgba;
}
