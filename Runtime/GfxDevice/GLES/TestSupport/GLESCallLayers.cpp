#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"

#include <cstring>
#include <sstream>
#include <type_traits>

namespace GLESCallLayersDetail
{
GLESCallLayer* g_Layer = nullptr;
void* g_Next[kGLESCallCount];

const char* const kCoreNames[kGLESCoreCallCount] = {
#define VOREL_GLES_CALL_NAME(name, symbol) #symbol,
    VOREL_GLES_CORE_CALLS(VOREL_GLES_CALL_NAME)
#undef VOREL_GLES_CALL_NAME
};

template <typename T> void PackArg(GLESCall& call, T value)
{
    if (call.argc >= kGLESMaxCallArgs)
        return;
    GLESCallArg& a = call.args[call.argc++];
    a.i = 0;
    a.f = 0.0;
    a.p = nullptr;
    if constexpr (std::is_pointer<T>::value)
        a.p = reinterpret_cast<const void*>(value);
    else if constexpr (std::is_floating_point<T>::value)
        a.f = (double)value;
    else
        a.i = (int64_t)value;
}

template <int Id, typename F> struct Hook;
template <int Id, typename R, typename... A> struct Hook<Id, R (*)(A...)>
{
    static R Call(A... args)
    {
        GLESCall call;
        call.id = Id;
        call.argc = 0;
        (PackArg(call, args), ...);
        GLESCallLayer* layer = g_Layer;
        if (layer)
        {
            layer->CountCall();
            layer->OnCall(call);
        }
        if (layer == nullptr || layer->Forwards())
            return reinterpret_cast<R (*)(A...)>(g_Next[Id])(args...);
        if constexpr (!std::is_void<R>::value)
            return R{};
    }
};

void MirrorListener()
{
    if (g_Layer)
        g_Layer->OnMirrorInvalidated();
}

enum StateKind : uint64_t
{
    kKeyEnable = 1, kKeyBlendFunc, kKeyBlendEquation, kKeyDepthFunc, kKeyDepthMask, kKeyStencilFunc,
    kKeyStencilOp, kKeyStencilMask, kKeyCullFace, kKeyFrontFace, kKeyPolygonOffset, kKeyColorMask,
    kKeyViewport, kKeyScissor, kKeyActiveTexture, kKeyTexture, kKeyProgram, kKeyBuffer, kKeyBufferBase,
    kKeyAttribEnabled, kKeyAttribPointer, kKeyUniform
};

uint64_t Key(uint64_t kind, uint64_t a = 0, uint64_t b = 0)
{
    return kind << 56 | (a & 0xFFFFFFFull) << 28 | (b & 0xFFFFFFFull);
}
} // namespace GLESCallLayersDetail

using namespace GLESCallLayersDetail;

const char* GetGLESCallName(int id)
{
    static std::string extNames[kGlesExtensionEntryCount];
    if (id >= 0 && id < kGLESCoreCallCount)
        return kCoreNames[id];
    const int e = id - kGLESExtensionCallFirst;
    if (e < 0 || e >= kGlesExtensionEntryCount)
        return "?";
    if (extNames[e].empty())
        extNames[e] = std::string("ext:") + GetGlesExtensionEntryName(e);
    return extNames[e].c_str();
}

GLESCallLayer::~GLESCallLayer()
{
    Uninstall();
}

void GLESCallLayer::Install()
{
    if (m_Installed)
        return;
    if (g_Layer)
        g_Layer->Uninstall();
    GLESCoreFunctions& table = GLES();
    m_SavedCore = table;
#define VOREL_HOOK_CORE(name, symbol)                                                              \
    g_Next[kGLESCall_##name] = reinterpret_cast<void*>(table.name);                               \
    table.name = &Hook<kGLESCall_##name, decltype(table.name)>::Call;
    VOREL_GLES_CORE_CALLS(VOREL_HOOK_CORE)
#undef VOREL_HOOK_CORE
    GlesExtensionFunctions& ext = GetGlesExtensions();
    m_HookedExtensions = &ext;
    m_SavedExtensions = ext;
#define VOREL_HOOK_EXT(index, name, type)                                                          \
    if (ext.name)                                                                                  \
    {                                                                                              \
        g_Next[kGLESExtensionCallFirst + index] = reinterpret_cast<void*>(ext.name);              \
        ext.name = &Hook<kGLESExtensionCallFirst + index, type>::Call;                            \
    }
    VOREL_GLES_EXTENSION_CALLS(VOREL_HOOK_EXT)
#undef VOREL_HOOK_EXT
    g_Layer = this;
    SetGLESMirrorListener(&MirrorListener);
    m_Installed = true;
}

void GLESCallLayer::Uninstall()
{
    if (!m_Installed)
        return;
    GLES() = m_SavedCore;
    if (m_HookedExtensions)
        *m_HookedExtensions = m_SavedExtensions;
    m_HookedExtensions = nullptr;
    g_Layer = nullptr;
    SetGLESMirrorListener(nullptr);
    m_Installed = false;
}

int GLESCountingLayer::Total() const
{
    int total = 0;
    for (int c : m_Counts)
        total += c;
    return total;
}

void GLESCountingLayer::Reset()
{
    memset(m_Counts, 0, sizeof(m_Counts));
}

int GLESRecordingLayer::Count(int id) const
{
    int n = 0;
    for (const GLESCall& c : m_Calls)
        n += c.id == id ? 1 : 0;
    return n;
}

std::string GLESRecordingLayer::Describe() const
{
    std::ostringstream out;
    for (const GLESCall& c : m_Calls)
    {
        out << GetGLESCallName(c.id) << "(";
        for (int i = 0; i < c.argc; ++i)
        {
            if (i)
                out << ", ";
            const GLESCallArg& a = c.args[i];
            if (a.p)
                out << a.p;
            else if (a.f != 0.0)
                out << a.f;
            else
                out << a.i;
        }
        out << ")\n";
    }
    return out.str();
}

bool GLESCheckingLayer::Holds(uint64_t key, const std::vector<double>& values) const
{
    auto it = m_Known.find(key);
    return it != m_Known.end() && it->second == values;
}

void GLESCheckingLayer::Report(const GLESCall& call)
{
    std::ostringstream out;
    out << GetGLESCallName(call.id) << "(";
    for (int i = 0; i < call.argc; ++i)
        out << (i ? ", " : "") << (call.args[i].f != 0.0 ? call.args[i].f : (double)call.args[i].i);
    out << ") sets a value GL already holds";
    m_Reports.push_back(out.str());
}

void GLESCheckingLayer::Set(const GLESCall& call, uint64_t key, const std::vector<double>& values)
{
    if (Holds(key, values))
        Report(call);
    Store(key, values);
}

void GLESCheckingLayer::OnCall(const GLESCall& c)
{
    auto I = [&](int i) { return (double)c.args[i].i; };
    auto F = [&](int i) { return c.args[i].f; };
    const int id = c.id;
    switch (id)
    {
    case kGLESCall_Enable:
    case kGLESCall_Disable:
        Set(c, Key(kKeyEnable, (uint64_t)c.args[0].i), {id == kGLESCall_Enable ? 1.0 : 0.0});
        break;
    case kGLESCall_BlendFunc:
        Set(c, Key(kKeyBlendFunc), {I(0), I(1), I(0), I(1)});
        break;
    case kGLESCall_BlendFuncSeparate:
        Set(c, Key(kKeyBlendFunc), {I(0), I(1), I(2), I(3)});
        break;
    case kGLESCall_BlendEquation:
        Set(c, Key(kKeyBlendEquation), {I(0), I(0)});
        break;
    case kGLESCall_BlendEquationSeparate:
        Set(c, Key(kKeyBlendEquation), {I(0), I(1)});
        break;
    case kGLESCall_DepthFunc:
        Set(c, Key(kKeyDepthFunc), {I(0)});
        break;
    case kGLESCall_DepthMask:
        Set(c, Key(kKeyDepthMask), {I(0) != 0 ? 1.0 : 0.0});
        break;
    case kGLESCall_CullFace:
        Set(c, Key(kKeyCullFace), {I(0)});
        break;
    case kGLESCall_FrontFace:
        Set(c, Key(kKeyFrontFace), {I(0)});
        break;
    case kGLESCall_PolygonOffset:
        Set(c, Key(kKeyPolygonOffset), {F(0), F(1)});
        break;
    case kGLESCall_ColorMask:
        Set(c, Key(kKeyColorMask), {I(0) != 0 ? 1.0 : 0.0, I(1) != 0 ? 1.0 : 0.0, I(2) != 0 ? 1.0 : 0.0, I(3) != 0 ? 1.0 : 0.0});
        break;
    case kGLESCall_Viewport:
        Set(c, Key(kKeyViewport), {I(0), I(1), I(2), I(3)});
        break;
    case kGLESCall_Scissor:
        Set(c, Key(kKeyScissor), {I(0), I(1), I(2), I(3)});
        break;
    case kGLESCall_StencilFunc:
    case kGLESCall_StencilFuncSeparate:
    case kGLESCall_StencilOp:
    case kGLESCall_StencilOpSeparate:
    case kGLESCall_StencilMask:
    case kGLESCall_StencilMaskSeparate:
    {
        // Per face (0 front, 1 back); a call for both faces repeats only when both held the value.
        const bool separate = id == kGLESCall_StencilFuncSeparate || id == kGLESCall_StencilOpSeparate ||
                              id == kGLESCall_StencilMaskSeparate;
        const int64_t face = separate ? c.args[0].i : GL_FRONT_AND_BACK;
        const int first = separate ? 1 : 0;
        uint64_t kind = kKeyStencilMask;
        std::vector<double> values;
        if (id == kGLESCall_StencilFunc || id == kGLESCall_StencilFuncSeparate)
        {
            kind = kKeyStencilFunc;
            values = {I(first), I(first + 1), (double)((uint32_t)c.args[first + 2].i & 0xFFu)};
        }
        else if (id == kGLESCall_StencilOp || id == kGLESCall_StencilOpSeparate)
        {
            kind = kKeyStencilOp;
            values = {I(first), I(first + 1), I(first + 2)};
        }
        else
            values = {(double)((uint32_t)c.args[first].i & 0xFFu)};
        const bool front = face == GL_FRONT || face == GL_FRONT_AND_BACK;
        const bool back = face == GL_BACK || face == GL_FRONT_AND_BACK;
        const bool repeated = (!front || Holds(Key(kind, 0), values)) && (!back || Holds(Key(kind, 1), values));
        if (repeated)
            Report(c);
        if (front)
            Store(Key(kind, 0), values);
        if (back)
            Store(Key(kind, 1), values);
        break;
    }
    case kGLESCall_ActiveTexture:
        Set(c, Key(kKeyActiveTexture), {I(0)});
        m_ActiveUnit = c.args[0].i - GL_TEXTURE0;
        break;
    case kGLESCall_BindTexture:
        if (m_Known.count(Key(kKeyActiveTexture)))
            Set(c, Key(kKeyTexture, (uint64_t)m_ActiveUnit, (uint64_t)c.args[0].i), {I(1)});
        break;
    case kGLESCall_DeleteTextures:
    {
        const GLuint* names = static_cast<const GLuint*>(c.args[1].p);
        for (int64_t n = 0; n < c.args[0].i; ++n)
            for (auto& entry : m_Known)
                if ((entry.first >> 56) == kKeyTexture && entry.second.size() == 1 && entry.second[0] == (double)names[n])
                    entry.second[0] = 0.0;
        break;
    }
    case kGLESCall_UseProgram:
        Set(c, Key(kKeyProgram), {I(0)});
        m_Program = c.args[0].i;
        break;
    case kGLESCall_BindBuffer:
        Set(c, Key(kKeyBuffer, (uint64_t)c.args[0].i), {I(1)});
        if (c.args[0].i == GL_ARRAY_BUFFER)
            m_ArrayBuffer = c.args[1].i;
        break;
    case kGLESCall_DeleteBuffers:
    {
        const GLuint* names = static_cast<const GLuint*>(c.args[1].p);
        for (int64_t n = 0; n < c.args[0].i; ++n)
            for (auto& entry : m_Known)
            {
                const uint64_t kind = entry.first >> 56;
                if ((kind == kKeyBuffer || kind == kKeyBufferBase) && entry.second.size() == 1 &&
                    entry.second[0] == (double)names[n])
                    entry.second[0] = 0.0;
            }
        break;
    }
    case kGLESCall_EnableVertexAttribArray:
    case kGLESCall_DisableVertexAttribArray:
        Set(c, Key(kKeyAttribEnabled, (uint64_t)c.args[0].i), {id == kGLESCall_EnableVertexAttribArray ? 1.0 : 0.0});
        break;
    case kGLESCall_VertexAttribPointer:
        Set(c, Key(kKeyAttribPointer, (uint64_t)c.args[0].i),
            {(double)m_ArrayBuffer, I(1), I(2), I(3), I(4), (double)(uintptr_t)c.args[5].p});
        break;
    case kGLESCall_Uniform1i:
        Set(c, Key(kKeyUniform, (uint64_t)m_Program, (uint64_t)c.args[0].i), {I(1)});
        break;
    case kGLESCall_Uniform1fv: case kGLESCall_Uniform2fv: case kGLESCall_Uniform3fv: case kGLESCall_Uniform4fv:
    case kGLESCall_Uniform1iv: case kGLESCall_Uniform2iv: case kGLESCall_Uniform3iv: case kGLESCall_Uniform4iv:
    case kGLESCall_UniformMatrix3fv: case kGLESCall_UniformMatrix4fv:
    {
        const bool matrix = id == kGLESCall_UniformMatrix3fv || id == kGLESCall_UniformMatrix4fv;
        const int valueArg = matrix ? 3 : 2;
        int components = 0;
        bool ints = false;
        switch (id)
        {
        case kGLESCall_Uniform1fv: components = 1; break;
        case kGLESCall_Uniform2fv: components = 2; break;
        case kGLESCall_Uniform3fv: components = 3; break;
        case kGLESCall_Uniform4fv: components = 4; break;
        case kGLESCall_Uniform1iv: components = 1; ints = true; break;
        case kGLESCall_Uniform2iv: components = 2; ints = true; break;
        case kGLESCall_Uniform3iv: components = 3; ints = true; break;
        case kGLESCall_Uniform4iv: components = 4; ints = true; break;
        case kGLESCall_UniformMatrix3fv: components = 9; break;
        default: components = 16; break;
        }
        const uint64_t key = Key(kKeyUniform, (uint64_t)m_Program, (uint64_t)c.args[0].i);
        if (c.args[1].i != 1 || m_Program < 0)
        {
            m_Known.erase(key);
            break;
        }
        std::vector<double> values((size_t)components);
        for (int i = 0; i < components; ++i)
            values[(size_t)i] = ints ? (double)static_cast<const GLint*>(c.args[valueArg].p)[i]
                                     : (double)static_cast<const GLfloat*>(c.args[valueArg].p)[i];
        Set(c, key, values);
        break;
    }
    default:
        if (id == kGLESExtensionCallFirst + 13) // BindBufferBase
        {
            Set(c, Key(kKeyBufferBase, (uint64_t)c.args[0].i, (uint64_t)c.args[1].i), {I(2)});
            Store(Key(kKeyBuffer, (uint64_t)c.args[0].i), {I(2)});
        }
        break;
    }
}
