#pragma once

// GPU programs: the kind of a program text, the program object and what creating one reports.

#include <string>
#include <vector>

class GpuProgramParameters;
class ChannelAssigns;

enum GpuProgramType
{
    kShaderProgramUnknown = -1,
    kShaderProgramGLSLES = 6
};

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    virtual void ApplyGpuProgram() = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }

    GpuProgramType GetType() const { return m_GpuProgramType; }
    void SetNotSupported(bool v) { m_NotSupported = v; }
    const std::string& GetSource() const { return m_Source; }

protected:
    GpuProgramType m_GpuProgramType;
    bool m_NotSupported;
    bool m_SecondFlag;
    int m_Value;
    std::string m_Source;
    int m_Words[4];
};

// Base of the GL programs; the GLSL ES program derives from it.
class GpuProgramGL : public GpuProgram
{
};

// One error a program creation reports (line -1 when it has none).
struct GpuProgramError
{
    std::string message;
    int line;
    bool warning;
};

class CreateGpuProgramOutput
{
public:
    CreateGpuProgramOutput();
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParameters();
    ChannelAssigns& CreateChannelAssigns();
    void AddError(const std::string& message);

    int perFogModeParameters;
    GpuProgramParameters* parameters;
    std::vector<GpuProgramError>* errors;
    ChannelAssigns* channelAssigns;
};

// Answers whether a text can run on the current device: 1 usable (or the null device), 0 not.
int DetectGpuProgramType(const std::string& source);

// The ES program constructor registered by the GLES code: the text without its prefix, the
// output; it answers the new program. Null until registered (no ES program is made then).
typedef GpuProgram* (*GLESProgramFactory)(const std::string& text, CreateGpuProgramOutput& output);
void SetGLESProgramFactory(GLESProgramFactory factory);
GLESProgramFactory GetGLESProgramFactory();
