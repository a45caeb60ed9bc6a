#include "Runtime/Shaders/Tests/Build/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/ShaderBuilder.h"

#include <algorithm>
#include <cstdarg>
#include <optional>

namespace RuntimeShaderTestDetail
{
RuntimeShaderTest* g_Fixture = nullptr;
std::map<std::string, std::unique_ptr<TestShaderEntry>>* g_Table = nullptr;
std::optional<LogRecorder> g_Console;  // console lines, kept off standard output
std::string* g_ErrorShaderName = nullptr;

Shader* FindShader(const std::string& name)
{
    auto it = g_Table->find(name);
    return it == g_Table->end() ? nullptr : AsShader(it->second.get());
}

size_t GetReferenceCount(const ShaderReferenceList* list)
{
    return reinterpret_cast<const std::vector<TestShaderEntry*>*>(list)->size();
}

Shader* GetReference(const ShaderReferenceList* list, size_t i)
{
    return AsShader((*reinterpret_cast<const std::vector<TestShaderEntry*>*>(list))[i]);
}

void AddReference(ShaderReferenceList* list, Shader* shader)
{
    std::vector<TestShaderEntry*>& v = *reinterpret_cast<std::vector<TestShaderEntry*>*>(list);
    if (std::find(v.begin(), v.end(), AsEntry(shader)) == v.end())
        v.push_back(AsEntry(shader));
}

// As the shader asset does it: the parsed form is dropped before the build, so a shader met again
// while it builds looks unparsed.
void ParseIfNeeded(Shader* shader)
{
    TestShaderEntry& e = *AsEntry(shader);
    if (e.runtime != nullptr || e.failed)
        return;
    ++e.parseCount;
    Tintscript::ParserShader* tree = nullptr;
    e.runtime = Tintscript::CreateShaderFromText(e.text.data(), e.text.size(),
                                                 reinterpret_cast<ShaderReferenceList*>(&e.references), false, tree,
                                                 e.errors, (int)GetGfxDevice().GetRenderer(), shader);
    delete tree;
    e.failed = e.runtime == nullptr;
}

const char* GetName(Shader* shader)
{
    return AsEntry(shader)->name.c_str();
}

Tintscript::RuntimeShader* GetRuntimeShader(Shader* shader)
{
    return AsEntry(shader)->runtime;
}

const char* LegacyName(const std::string& name)
{
    return name == "Old/Diffuse" ? "Diffuse" : nullptr;
}

Tintscript::RuntimeShader* DefaultRuntimeShader()
{
    if (g_ErrorShaderName->empty())
        return nullptr;
    Shader* s = FindShader(*g_ErrorShaderName);
    if (s == nullptr)
        return nullptr;
    EnsureShaderParsed(s);
    return AsEntry(s)->runtime;
}

void QueueForReplacement(Shader* shader)
{
    if (shader)
        ++AsEntry(shader)->replacementQueued;
}
} // namespace RuntimeShaderTestDetail

using namespace RuntimeShaderTestDetail;

void RuntimeShaderTest::SetUp()
{
    savedCaps = GetGraphicsCaps();
    savedMaximumLOD = g_GlobalMaximumLOD;
    SetGfxDevice(&device);
    Tintscript::InitShaderRuntime();
    g_Fixture = this;
    g_Table = &m_Entries;
    g_ErrorShaderName = &errorShaderName;
    g_Console.emplace(LogRecorder::kConsole);
    ShaderLookupHooks hooks = {};
    hooks.findShader = &FindShader;
    hooks.getReferenceCount = &GetReferenceCount;
    hooks.getReference = &GetReference;
    hooks.addReference = &AddReference;
    hooks.parseIfNeeded = &ParseIfNeeded;
    hooks.getName = &GetName;
    hooks.getRuntimeShader = &GetRuntimeShader;
    hooks.getCurrentNameOfLegacyName = &LegacyName;
    hooks.getDefaultRuntimeShader = &DefaultRuntimeShader;
    hooks.queueForDefaultReplacement = &QueueForReplacement;
    SetShaderLookupHooks(&hooks);
}

void RuntimeShaderTest::TearDown()
{
    for (auto& e : m_Entries)
        delete e.second->runtime;
    m_Entries.clear();
    EXPECT_EQ(0, Tintscript::Pass::GetLiveCount()) << "every pass is released";
    EXPECT_EQ(0, Tintscript::Program::GetLiveCount()) << "every program is released";
    EXPECT_EQ(0, Tintscript::SubProgram::GetLiveCount()) << "every sub-program is destroyed";
    SetShaderLookupHooks(nullptr);
    g_Console.reset();
    g_Table = nullptr;
    g_Fixture = nullptr;
    g_GlobalMaximumLOD = savedMaximumLOD;
    GetGraphicsCaps() = savedCaps;
    SetGfxDevice(nullptr);
}

TestShaderEntry& RuntimeShaderTest::Add(const std::string& name, const std::string& text)
{
    std::unique_ptr<TestShaderEntry>& e = m_Entries[name];
    e.reset(new TestShaderEntry());
    e->name = name;
    e->text = text;
    return *e;
}

Tintscript::RuntimeShader* RuntimeShaderTest::Get(const std::string& name)
{
    TestShaderEntry& e = Entry(name);
    EnsureShaderParsed(AsShader(&e));
    return e.runtime;
}

Tintscript::RuntimeShader* RuntimeShaderTest::Build(const std::string& text, const std::string& name)
{
    Add(name, text);
    return Get(name);
}

std::string RuntimeShaderTest::TakeConsole()
{
    return g_Console->TakeText();
}

int RuntimeShaderTest::ConsoleCount(const std::string& line) const
{
    return int(CountOccurrences(g_Console->Text(), line));
}
