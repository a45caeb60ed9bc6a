#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cstring>

namespace GpuProgramDetail
{
GLESProgramFactory g_GLESFactory = nullptr;

enum TextKind
{
    kTextDesktopGL,
    kTextGLES3,
    kTextGLES,
    kTextError,
    kTextUnrecognised,
    kTextEmpty
};

bool HasPrefix(const std::string& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

TextKind ClassifyProgramText(const std::string& s)
{
    if (s.empty())
        return kTextEmpty;
    static const char* const kDesktop[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
    for (const char* p : kDesktop)
        if (HasPrefix(s, p))
            return kTextDesktopGL;
    if (HasPrefix(s, "!!GLES3"))
        return kTextGLES3;
    if (HasPrefix(s, "!!GLES"))
        return kTextGLES;
    if (s == "!!error")
        return kTextError;
    return kTextUnrecognised;
}

bool IsES2Renderer(int r) { return r == kGfxRendererGLES20 || r == kGfxRendererGLES20Alt; }
} // namespace GpuProgramDetail

using namespace GpuProgramDetail;

GpuProgram::GpuProgram()
    : m_GpuProgramType(kShaderProgramUnknown), m_NotSupported(false), m_SecondFlag(false), m_Value(0),
      m_Words{0, 0, 0, 0}
{
}

GpuProgram::~GpuProgram() {}

CreateGpuProgramOutput::CreateGpuProgramOutput()
    : perFogModeParameters(0), parameters(nullptr), errors(nullptr), channelAssigns(nullptr)
{
}

void CreateGpuProgramOutput::AddError(const std::string& message)
{
    if (errors == nullptr)
        errors = new std::vector<GpuProgramError>();
    errors->push_back(GpuProgramError{message, -1, false});
}

ChannelAssigns& CreateGpuProgramOutput::CreateChannelAssigns()
{
    delete channelAssigns;
    channelAssigns = new ChannelAssigns();
    return *channelAssigns;
}

void SetGLESProgramFactory(GLESProgramFactory factory)
{
    g_GLESFactory = factory;
}

GLESProgramFactory GetGLESProgramFactory() { return g_GLESFactory; }

int DetectGpuProgramType(const std::string& source)
{
    const int renderer = GetCurrentGfxDevice().GetRenderer();
    if (renderer == kGfxRendererNull)
        return 1;
    switch (ClassifyProgramText(source))
    {
    case kTextDesktopGL: return 0;
    case kTextGLES3: return renderer == kGfxRendererGLES30 ? 1 : 0;
    case kTextGLES: return IsES2Renderer(renderer) ? 1 : 0;
    default: return 1; // errors, unrecognised and empty texts are reported by creation
    }
}

GpuProgram* GfxDevice::CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    const int renderer = GetCurrentGfxDevice().GetRenderer();
    switch (ClassifyProgramText(source))
    {
    case kTextDesktopGL:
        return nullptr;
    case kTextGLES3:
        if (renderer == kGfxRendererGLES30 && g_GLESFactory != nullptr)
            return g_GLESFactory(source.substr(7), output);
        return nullptr;
    case kTextGLES:
        if (IsES2Renderer(renderer) && g_GLESFactory != nullptr)
            return g_GLESFactory(source.substr(6), output);
        return nullptr;
    case kTextError:
        PrintConsole("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    case kTextUnrecognised:
        output.AddError(FormatString("Unrecognized program string: %s ...", source.substr(0, 10).c_str()));
        return nullptr;
    case kTextEmpty:
        output.AddError("Empty program string");
        return nullptr;
    }
    return nullptr;
}
