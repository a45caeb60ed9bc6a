#pragma once

// GLSL ES programs of both GLES devices. One program text holds the vertex and the fragment stage
// in "#ifdef VERTEX" / "#ifdef FRAGMENT" blocks; the object splits it, compiles and links the base
// program with fixed attribute locations, and builds up to three fog variants on demand. The
// compile, link and info-log routines here are shared with the generated fixed-function programs.
// Main thread only; the GL context must be current.

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"

#include <cstdint>
#include <string>

class ChannelAssigns;
class CreateGpuProgramOutput;
class GpuProgramParameters;
class BuiltinShaderParamValues;
struct GfxFogParams;
struct DeviceStateGLES20;

// What the device gives the program code: its state mirror (program and texture binding), its
// built-in values and fog record, and where constant buffers found in a program are reported
// (nameIndex of the block name, its size in bytes). A test fixture supplies these without a device.
struct GlslDeviceValuesGLES
{
    DeviceStateGLES20* state = nullptr;
    const BuiltinShaderParamValues* builtins = nullptr;
    const GfxFogParams* fog = nullptr;
    void (*setConstantBufferInfo)(void* user, int nameIndex, int size) = nullptr;
    void* user = nullptr;
};
// Null detaches; the values must outlive every program call.
void SetGlslDeviceValuesGLES(const GlslDeviceValuesGLES* values);
const GlslDeviceValuesGLES* GetGlslDeviceValuesGLES();

enum { kGlslFogVariantCount = 4 };

class GlslGpuProgramGLES : public GpuProgramGL
{
public:
    GlslGpuProgramGLES(const std::string& text, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;
    GlslGpuProgramGLES(const GlslGpuProgramGLES&) = delete;
    GlslGpuProgramGLES& operator=(const GlslGpuProgramGLES&) = delete;

    void ApplyGpuProgram() override {}

    const std::string& GetVertexSource() const { return m_VertexSource; }
    const std::string& GetFragmentSource() const { return m_Source; }

    unsigned programs[kGlslFogVariantCount];
    UniformCacheGLES uniformCaches[kGlslFogVariantCount];
    unsigned vertexShaders[kGlslFogVariantCount];
    unsigned fragmentShaders[kGlslFogVariantCount];
    int fogColorLocations[kGlslFogVariantCount];
    int fogParamsLocations[kGlslFogVariantCount];
    uint8_t fogPatchFailed[kGlslFogVariantCount];

private:
    friend bool BuildGlslProgram(GlslGpuProgramGLES&, int, const std::string&, const std::string&, ChannelAssigns&);
    friend int PrepareFogVariant(GlslGpuProgramGLES&, int, GpuProgramParameters&, ChannelAssigns&);
    std::string m_VertexSource;
};

// The block that starts with "#ifdef <word>", without its directive and matching "#endif"; the
// block is cut out of remainder (which may be the same string as text). Empty when absent or
// unterminated; the remainder is then left alone.
std::string SplitGlslSection(const char* word, const std::string& text, std::string& remainder);
// The fragment text with the default float precision line inserted after the leading white space
// and preprocessor lines.
std::string InsertDefaultPrecision(const std::string& fragmentText);

bool BuildGlslProgram(GlslGpuProgramGLES& program, int fogIndex, const std::string& vertexText,
                      const std::string& fragmentText, ChannelAssigns& channels);
// stage 0 vertex, 1 fragment.
bool CompileGlslShader(unsigned shader, int stage, const char* text);
// kind 0 vertex, 1 fragment, 2 program; source may be null.
void LogGlslInfoLog(unsigned object, int kind, const char* source);
bool BindGlslAttributes(const std::string& vertexText, ChannelAssigns& channels, unsigned program);
void CopyAttributeBindings(unsigned target, unsigned source);
int PrepareFogVariant(GlslGpuProgramGLES& program, int fogMode, GpuProgramParameters& params,
                      ChannelAssigns& channels);
// Makes the variant of the device's fog mode current (the base one when that variant does not
// exist) and uploads the packed values: 16 bytes per vector, a count word and its floats per
// matrix or array, then one 80-byte texture record per texture parameter. Answers the fog mode
// used. Allocates nothing.
int ApplyGlslProgram(GlslGpuProgramGLES& program, const GpuProgramParameters& params, const uint8_t* values);

// The factory the device-independent program creation calls for "!!GLES" and "!!GLES3" texts.
GpuProgram* CreateGlslGpuProgramGLES(const std::string& text, CreateGpuProgramOutput& output);
// Registers CreateGlslGpuProgramGLES with the program creation (called at GLES device set-up).
void RegisterGlslProgramFactoryGLES();
// Each GLES device counts itself; when the last one goes, the factory installed before the GLES
// one is back (GLES programs cannot be made without a GLES device).
void NoteGLESDeviceMadeForProgramFactory();
void NoteGLESDeviceGoneForProgramFactory();

// The attribute table: name, vertex channel word (null for none), channel-assignment target, GL
// location (-1 never bound).
struct GlslAttributeRowGLES
{
    const char* name;
    const char* channel;
    int target;
    int location;
};
enum { kGlslAttributeRowCount = 12 };
extern const GlslAttributeRowGLES kGlslAttributeTable[kGlslAttributeRowCount];
