#pragma once

// A fixture for building runtime shaders from text on the recording device: a table of named
// shader texts behind the shader lookup hooks (a shader is parsed on demand, the first time some
// build or test asks for it), console lines and log entries captured, capabilities and global
// values put back afterwards, and the live pass, program and sub-program counters checked.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tintscript { class ParserShader; }

// One entry of the table: what the shader asset would hold.
struct TestShaderEntry
{
    std::string name;
    std::string text;
    Tintscript::RuntimeShader* runtime = nullptr;
    bool failed = false;
    int parseCount = 0;
    int replacementQueued = 0;
    ShaderErrors errors;
    std::vector<TestShaderEntry*> references; // the reference list
};

class RuntimeShaderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a text under a name (the name the lookup answers to).
    TestShaderEntry& Add(const std::string& name, const std::string& text);
    // Builds (on demand) and answers the runtime shader of a table entry.
    Tintscript::RuntimeShader* Get(const std::string& name);
    // Adds and builds in one step.
    Tintscript::RuntimeShader* Build(const std::string& text, const std::string& name = "Test");
    TestShaderEntry& Entry(const std::string& name) { return *m_Entries[name]; }
    // Console lines printed since the last call.
    std::string TakeConsole();
    int ConsoleCount(const std::string& line) const;
    int Renderer() const { return (int)device.GetRenderer(); }

    GfxDeviceRecording device;
    GraphicsCaps savedCaps;
    int savedMaximumLOD = 0;
    LogRecorder log{LogRecorder::kScriptLog};
    std::map<std::string, std::unique_ptr<TestShaderEntry>> m_Entries;
    std::string errorShaderName; // answered as the default shader when set
};

// Converts the fixture's entries to the opaque types the hooks pass.
inline Shader* AsShader(TestShaderEntry* e) { return reinterpret_cast<Shader*>(e); }
inline TestShaderEntry* AsEntry(Shader* s) { return reinterpret_cast<TestShaderEntry*>(s); }
