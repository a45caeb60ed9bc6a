#include "Runtime/GfxDevice/GLES/OverdrawCountGLES.h"

#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
static_assert(kOverdrawCategoryCount == 5, "one counter per category");

const char* const kCountVertex = "attribute highp vec4 _glesVertex;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\n"
                                 "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
// One step of an 8-bit channel per fragment: additive blending sums them exactly up to 255.
const char* const kCountFragment = "void main() { gl_FragColor = vec4(1.0 / 255.0, 0.0, 0.0, 0.0); }\n";

struct CountingPass
{
    bool installed = false;
    bool es3 = false;
    std::vector<unsigned> watched;
    int width = 0, height = 0;
    unsigned framebuffers[kOverdrawCategoryCount] = {};
    unsigned colors[kOverdrawCategoryCount] = {};
    unsigned depth = 0;
    std::map<int, std::pair<unsigned, int>> programs; // position location -> program, its mvp location
    int uncounted = 0;
    decltype(&glDrawArrays) drawArrays = nullptr;
    decltype(&glDrawElements) drawElements = nullptr;
    decltype(&glClear) clear = nullptr;
    // The frame's state-setting calls (the pass's own are not counted: busy while it works).
    int stateChanges = 0;
    bool busy = false;
};
CountingPass g_Pass;

// The pass's own GL work: its state calls are not the frame's.
struct BusyScope
{
    bool was;
    BusyScope() : was(g_Pass.busy) { g_Pass.busy = true; }
    ~BusyScope() { g_Pass.busy = was; }
};

// The GL calls that set pipeline state: program, bindings, vertex arrays and fixed-function state.
#define VOREL_COUNTED_STATE_CALLS(X)                                                                \
    X(UseProgram) X(BindTexture) X(ActiveTexture) X(BindBuffer) X(BindFramebuffer)                  \
    X(BindVertexArray) X(Enable) X(Disable) X(BlendFunc) X(BlendFuncSeparate) X(BlendEquation)      \
    X(BlendEquationSeparate) X(DepthFunc) X(DepthMask) X(ColorMask) X(CullFace) X(FrontFace)        \
    X(StencilFunc) X(StencilFuncSeparate) X(StencilOp) X(StencilOpSeparate) X(StencilMask)          \
    X(StencilMaskSeparate) X(PolygonOffset) X(Viewport) X(Scissor) X(VertexAttribPointer)           \
    X(EnableVertexAttribArray) X(DisableVertexAttribArray)

enum StateCallIndex
{
#define VOREL_STATE_CALL_INDEX(name) kStateCall##name,
    VOREL_COUNTED_STATE_CALLS(VOREL_STATE_CALL_INDEX)
#undef VOREL_STATE_CALL_INDEX
};

// One counting wrapper per entry point: counts the call unless the pass is busy, then calls the
// entry point the table held before the install.
template <int Index, typename F>
struct StateCall;
template <int Index, typename R, typename... A>
struct StateCall<Index, R(GL_APIENTRY*)(A...)>
{
    static R(GL_APIENTRY* real)(A...);
    static R GL_APIENTRY Call(A... a)
    {
        if (!g_Pass.busy)
            ++g_Pass.stateChanges;
        return real(a...);
    }
};
template <int Index, typename R, typename... A>
R(GL_APIENTRY* StateCall<Index, R(GL_APIENTRY*)(A...)>::real)(A...) = nullptr;

#define VOREL_STATE_CALL_TYPE(name) using StateCall##name = StateCall<kStateCall##name, decltype(GLESCoreFunctions::name)>;
VOREL_COUNTED_STATE_CALLS(VOREL_STATE_CALL_TYPE)
#undef VOREL_STATE_CALL_TYPE

void InstallStateCounting()
{
#define VOREL_STATE_CALL_INSTALL(name)                                                              \
    StateCall##name::real = GLES().name;                                                            \
    if (GLES().name)                                                                                \
        GLES().name = &StateCall##name::Call;
    VOREL_COUNTED_STATE_CALLS(VOREL_STATE_CALL_INSTALL)
#undef VOREL_STATE_CALL_INSTALL
}

void UninstallStateCounting()
{
#define VOREL_STATE_CALL_UNINSTALL(name)                                                            \
    if (StateCall##name::real)                                                                      \
        GLES().name = StateCall##name::real;                                                        \
    StateCall##name::real = nullptr;
    VOREL_COUNTED_STATE_CALLS(VOREL_STATE_CALL_UNINSTALL)
#undef VOREL_STATE_CALL_UNINSTALL
}

bool IsWatchedFramebufferBound()
{
    GLint fb = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    return std::find(g_Pass.watched.begin(), g_Pass.watched.end(), (unsigned)fb) != g_Pass.watched.end();
}

unsigned CompileStage(GLenum stage, const char* text)
{
    const unsigned shader = GLES().CreateShader(stage);
    GLES().ShaderSource(shader, 1, &text, nullptr);
    GLES().CompileShader(shader);
    return shader;
}

// The counting program reading positions from the given attribute location (-1: none made).
const std::pair<unsigned, int>* CountingProgram(int positionLocation)
{
    auto it = g_Pass.programs.find(positionLocation);
    if (it != g_Pass.programs.end())
        return it->second.first ? &it->second : nullptr;
    const unsigned vs = CompileStage(GL_VERTEX_SHADER, kCountVertex);
    const unsigned fs = CompileStage(GL_FRAGMENT_SHADER, kCountFragment);
    const unsigned program = GLES().CreateProgram();
    GLES().AttachShader(program, vs);
    GLES().AttachShader(program, fs);
    GLES().BindAttribLocation(program, (GLuint)positionLocation, "_glesVertex");
    GLES().LinkProgram(program);
    GLES().DeleteShader(vs);
    GLES().DeleteShader(fs);
    GLint linked = 0;
    GLES().GetProgramiv(program, GL_LINK_STATUS, &linked);
    std::pair<unsigned, int> entry(0u, -1);
    if (linked)
        entry = std::make_pair(program, (int)GLES().GetUniformLocation(program, "glstate_matrix_mvp"));
    else
        GLES().DeleteProgram(program);
    auto& slot = g_Pass.programs[positionLocation] = entry;
    return slot.first ? &slot : nullptr;
}

// The GL state a counting draw changes, put back after it.
struct SavedState
{
    GLint program = 0, framebuffer = 0, readFramebuffer = 0;
    GLint blend = 0;
    GLint srcRGB = 0, dstRGB = 0, srcAlpha = 0, dstAlpha = 0, eqRGB = 0, eqAlpha = 0;
    GLint mask[4] = {};

    void Save()
    {
        GLES().GetIntegerv(GL_CURRENT_PROGRAM, &program);
        GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        if (g_Pass.es3)
            GLES().GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        GLES().GetIntegerv(GL_BLEND, &blend);
        GLES().GetIntegerv(GL_BLEND_SRC_RGB, &srcRGB);
        GLES().GetIntegerv(GL_BLEND_DST_RGB, &dstRGB);
        GLES().GetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
        GLES().GetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
        GLES().GetIntegerv(GL_BLEND_EQUATION_RGB, &eqRGB);
        GLES().GetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
        GLES().GetIntegerv(GL_COLOR_WRITEMASK, mask);
    }
    void Restore() const
    {
        GLES().UseProgram((GLuint)program);
        GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
        if (g_Pass.es3 && readFramebuffer != framebuffer)
            GLES().BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
        if (blend)
            GLES().Enable(GL_BLEND);
        else
            GLES().Disable(GL_BLEND);
        GLES().BlendFuncSeparate((GLenum)srcRGB, (GLenum)dstRGB, (GLenum)srcAlpha, (GLenum)dstAlpha);
        GLES().BlendEquationSeparate((GLenum)eqRGB, (GLenum)eqAlpha);
        GLES().ColorMask(mask[0] != 0, mask[1] != 0, mask[2] != 0, mask[3] != 0);
    }
};

// Sets up the counting draw of the draw about to be repeated; false when it cannot be counted.
bool BeginCountingDraw(SavedState& saved)
{
    if (!IsWatchedFramebufferBound())
        return false;
    saved.Save();
    const GLuint real = (GLuint)saved.program;
    const GLint mvpLocation = real ? GLES().GetUniformLocation(real, "glstate_matrix_mvp") : -1;
    const GLint positionLocation = real ? GLES().GetAttribLocation(real, "_glesVertex") : -1;
    const std::pair<unsigned, int>* counting = nullptr;
    if (mvpLocation >= 0 && positionLocation >= 0)
        counting = CountingProgram(positionLocation);
    if (!counting)
    {
        ++g_Pass.uncounted;
        return false;
    }
    GLfloat mvp[16];
    GLES().GetUniformfv(real, mvpLocation, mvp);
    GLES().UseProgram(counting->first);
    GLES().UniformMatrix4fv(counting->second, 1, GL_FALSE, mvp);
    const int category = std::min<int>(std::max<int>(GetOverdrawCategory(), 0), kOverdrawCategoryCount - 1);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Pass.framebuffers[category]);
    GLES().Enable(GL_BLEND);
    GLES().BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    GLES().BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    GLES().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return true;
}

void GL_APIENTRY CountedDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    g_Pass.drawArrays(mode, first, count);
    BusyScope busy;
    SavedState saved;
    if (!BeginCountingDraw(saved))
        return;
    g_Pass.drawArrays(mode, first, count);
    saved.Restore();
}

void GL_APIENTRY CountedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    g_Pass.drawElements(mode, count, type, indices);
    BusyScope busy;
    SavedState saved;
    if (!BeginCountingDraw(saved))
        return;
    g_Pass.drawElements(mode, count, type, indices);
    saved.Restore();
}

// A depth clear of the watched framebuffer clears the counting depth too (same clear value,
// depth mask and scissor: they are shared state).
void GL_APIENTRY CountedClear(GLbitfield mask)
{
    g_Pass.clear(mask);
    if (!(mask & GL_DEPTH_BUFFER_BIT) || !IsWatchedFramebufferBound())
        return;
    BusyScope busy;
    GLint framebuffer = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Pass.framebuffers[0]);
    g_Pass.clear(GL_DEPTH_BUFFER_BIT);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
}

void DestroyTargets()
{
    for (auto& entry : g_Pass.programs)
        if (entry.second.first)
            GLES().DeleteProgram(entry.second.first);
    g_Pass.programs.clear();
    GLES().DeleteFramebuffers(kOverdrawCategoryCount, g_Pass.framebuffers);
    GLES().DeleteRenderbuffers(kOverdrawCategoryCount, g_Pass.colors);
    GLES().DeleteRenderbuffers(1, &g_Pass.depth);
    std::memset(g_Pass.framebuffers, 0, sizeof(g_Pass.framebuffers));
    std::memset(g_Pass.colors, 0, sizeof(g_Pass.colors));
    g_Pass.depth = 0;
}

void ClearCounters(bool depthToo)
{
    BusyScope busy;
    GLint framebuffer = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLfloat color[4];
    GLES().GetFloatv(GL_COLOR_CLEAR_VALUE, color);
    GLint mask[4] = {1, 1, 1, 1}, depthMask = 1, scissor = 0;
    GLES().GetIntegerv(GL_COLOR_WRITEMASK, mask);
    GLES().GetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    GLES().GetIntegerv(GL_SCISSOR_TEST, &scissor);
    GLES().Disable(GL_SCISSOR_TEST);
    GLES().ClearColor(0, 0, 0, 0);
    GLES().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLES().DepthMask(GL_TRUE);
    const decltype(&glClear) clear = g_Pass.clear ? g_Pass.clear : GLES().Clear;
    for (int i = 0; i < kOverdrawCategoryCount; ++i)
    {
        GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Pass.framebuffers[i]);
        clear(GL_COLOR_BUFFER_BIT | (depthToo && i == 0 ? GL_DEPTH_BUFFER_BIT : 0));
    }
    GLES().ClearColor(color[0], color[1], color[2], color[3]);
    GLES().ColorMask(mask[0] != 0, mask[1] != 0, mask[2] != 0, mask[3] != 0);
    GLES().DepthMask(depthMask != 0);
    if (scissor)
        GLES().Enable(GL_SCISSOR_TEST);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
}
} // namespace

bool InstallOverdrawCountingGLES(const std::vector<unsigned>& framebuffers, int width, int height)
{
    UninstallOverdrawCountingGLES();
    BusyScope busy;
    if (width <= 0 || height <= 0 || framebuffers.empty())
        return false;
    const char* version = (const char*)GLES().GetString(GL_VERSION);
    g_Pass.es3 = version && std::strstr(version, "OpenGL ES 3") != nullptr;
    GLint framebuffer = 0, renderbuffer = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLES().GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    GLES().GenRenderbuffers(1, &g_Pass.depth);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, g_Pass.depth);
    GLES().RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, width, height);
    GLES().GenRenderbuffers(kOverdrawCategoryCount, g_Pass.colors);
    GLES().GenFramebuffers(kOverdrawCategoryCount, g_Pass.framebuffers);
    bool complete = true;
    for (int i = 0; i < kOverdrawCategoryCount; ++i)
    {
        GLES().BindRenderbuffer(GL_RENDERBUFFER, g_Pass.colors[i]);
        GLES().RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Pass.framebuffers[i]);
        GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_Pass.colors[i]);
        GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_Pass.depth);
        complete = complete && GLES().CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    GLES().BindRenderbuffer(GL_RENDERBUFFER, (GLuint)renderbuffer);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    if (!complete)
    {
        DestroyTargets();
        return false;
    }
    g_Pass.watched = framebuffers;
    g_Pass.width = width;
    g_Pass.height = height;
    g_Pass.uncounted = 0;
    ClearCounters(true);
    g_Pass.drawArrays = GLES().DrawArrays;
    g_Pass.drawElements = GLES().DrawElements;
    g_Pass.clear = GLES().Clear;
    GLES().DrawArrays = &CountedDrawArrays;
    GLES().DrawElements = &CountedDrawElements;
    GLES().Clear = &CountedClear;
    InstallStateCounting();
    g_Pass.stateChanges = 0;
    g_Pass.installed = true;
    return true;
}

void UninstallOverdrawCountingGLES()
{
    if (!g_Pass.installed)
        return;
    BusyScope busy;
    UninstallStateCounting();
    GLES().DrawArrays = g_Pass.drawArrays;
    GLES().DrawElements = g_Pass.drawElements;
    GLES().Clear = g_Pass.clear;
    g_Pass.drawArrays = nullptr;
    g_Pass.drawElements = nullptr;
    g_Pass.clear = nullptr;
    DestroyTargets();
    g_Pass.watched.clear();
    g_Pass.installed = false;
}

bool IsOverdrawCountingInstalledGLES() { return g_Pass.installed; }

bool SetOverdrawCountingPausedGLES(bool paused)
{
    const bool was = g_Pass.busy;
    g_Pass.busy = paused;
    return was;
}

std::vector<uint8_t> ReadOverdrawCounterGLES(int category)
{
    std::vector<uint8_t> counts;
    if (!g_Pass.installed || category < 0 || category >= kOverdrawCategoryCount)
        return counts;
    BusyScope busy;
    const size_t pixels = (size_t)g_Pass.width * (size_t)g_Pass.height;
    std::vector<uint8_t> rgba(pixels * 4);
    GLint framebuffer = 0, readFramebuffer = 0, alignment = 4;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (g_Pass.es3)
        GLES().GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLES().GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    GLES().PixelStorei(GL_PACK_ALIGNMENT, 4);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, g_Pass.framebuffers[category]);
    GLES().ReadPixels(0, 0, g_Pass.width, g_Pass.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLES().PixelStorei(GL_PACK_ALIGNMENT, alignment);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    if (g_Pass.es3 && readFramebuffer != framebuffer)
        GLES().BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFramebuffer);
    counts.resize(pixels);
    for (size_t i = 0; i < pixels; ++i)
        counts[i] = rgba[i * 4];
    return counts;
}

OverdrawCountsGLES ReadOverdrawCountsGLES()
{
    OverdrawCountsGLES result;
    if (!g_Pass.installed)
        return result;
    result.pixelCount = g_Pass.width * g_Pass.height;
    result.uncountedDraws = g_Pass.uncounted;
    result.stateChanges = g_Pass.stateChanges;
    for (int c = 0; c < kOverdrawCategoryCount; ++c)
    {
        for (uint8_t n : ReadOverdrawCounterGLES(c))
        {
            result.fragments[c] += n;
            result.pixels[c] += n != 0;
            result.maxPerPixel[c] = std::max<int>(result.maxPerPixel[c], n);
        }
    }
    return result;
}

void ResetOverdrawCountsGLES()
{
    if (!g_Pass.installed)
        return;
    g_Pass.uncounted = 0;
    g_Pass.stateChanges = 0;
    ClearCounters(false);
}
