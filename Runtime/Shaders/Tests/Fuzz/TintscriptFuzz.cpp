// Fuzz entry point of the Tintscript text loaders: the scanner alone, then the whole parse under
// API types 8 and 11, and the runtime-shader build of every text that parsed. Built into the shader tests, which drive it over the corpus with a seeded
// mutator; with clang it also links as a libFuzzer target for long runs (Docs/Shaders.md has the
// command). Every problem found is an abort: a crash, a leaked token string, a null tree without
// an error entry, memory beyond the bound.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/TintscriptScanner.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/ShaderBuilder.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void FuzzCheck(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "Tintscript fuzz check failed: %s\n", what);
        std::abort();
    }
}

void ScanOnce(const uint8_t* data, size_t size, int startContext)
{
    ShaderErrors errors;
    StackAllocator strings(64 * 1024, "ALLOC_TEMP_STRINGS");
    Tintscript::Scanner scanner(errors, strings);
    const size_t before = GetTotalAllocatedMemory();
    FuzzCheck(scanner.Begin(reinterpret_cast<const char*>(data), size), "scanner set-up");
    scanner.SetContext(startContext);
    const size_t bound = 1024 * size + (1u << 20);
    size_t tokens = 0;
    Tintscript::TokenValue value;
    for (int kind; (kind = scanner.Next(value)) != Tintscript::kTokenEnd;)
    {
        ++tokens;
        FuzzCheck(tokens <= size, "more tokens than bytes");
        FuzzCheck(kind > 0 && kind < Tintscript::kTokenNamedEnd, "token kind in range");
        if (Tintscript::TokenHasText(kind))
        {
            FuzzCheck(value.text != nullptr, "text token without text");
            FuzzCheck(GetTotalAllocatedMemory() - before + strings.GetAllocatedBytes() <= bound, "memory bound");
            scanner.FreeText(value.text);
        }
        FuzzCheck(scanner.GetLine() >= 0, "line number");
    }
    FuzzCheck(strings.GetAllocatedBytes() == 0, "token strings released");
}

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// Builds the runtime shader of a text that parsed (on the recording device when no device is
// installed) and destroys it: nothing may leak and every pass, program and variant must go.
void BuildOnce(const uint8_t* data, size_t size, int apiType)
{
    static GfxDeviceRecording* s_Device = nullptr;
    const bool install = !IsGfxDeviceCreated();
    if (install)
    {
        if (s_Device == nullptr)
            s_Device = new GfxDeviceRecording();
        SetGfxDevice(s_Device);
    }
    const int passes = Tintscript::Pass::GetLiveCount();
    const int programs = Tintscript::Program::GetLiveCount();
    const int variants = Tintscript::SubProgram::GetLiveCount();
    // Missing fallbacks and unsupported passes print a line each; a mutated corpus prints thousands.
    SetLogOutputCallback(&QuietConsole);
    ShaderErrors errors;
    Tintscript::ParserShader* tree = nullptr;
    Tintscript::RuntimeShader* shader = Tintscript::CreateShaderFromText(reinterpret_cast<const char*>(data), size,
                                                                         nullptr, false, tree, errors, apiType, nullptr);
    SetLogOutputCallback(nullptr);
    FuzzCheck(tree != nullptr, "a text that parsed once parses again");
    delete shader;
    delete tree;
    FuzzCheck(Tintscript::Pass::GetLiveCount() == passes, "passes released with their shader");
    FuzzCheck(Tintscript::Program::GetLiveCount() == programs, "programs released with their passes");
    FuzzCheck(Tintscript::SubProgram::GetLiveCount() == variants, "variants destroyed with their programs");
    if (install)
        SetGfxDevice(nullptr);
}

// A parse keeps about a kilobyte of tree per few bytes of text; anything beyond 1,024 bytes per
// input byte (plus 1 MB) is growth without bound.
bool ParseOnce(const uint8_t* data, size_t size, int apiType)
{
    ShaderErrors errors;
    const size_t before = GetTotalAllocatedMemory();
    Tintscript::ParserShader* shader = Tintscript::ParseShader(reinterpret_cast<const char*>(data), size, apiType, errors);
    const size_t after = GetTotalAllocatedMemory();
    FuzzCheck(after < before || after - before <= 1024 * size + (1u << 20), "memory per parse");
    FuzzCheck(shader != nullptr || errors.HasErrors(), "a null tree comes with an error entry");
    FuzzCheck(Tintscript::GetParserStateStackDepth() == 0, "state stack empty after the parse");
    FuzzCheck(Tintscript::GetLastParseUnreleasedTokenBytes() == 0, "token strings released by the parse");
    const bool parsed = shader != nullptr;
    delete shader;
    return parsed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int apiType : {8, 11})
        if (ParseOnce(data, size, apiType))
            BuildOnce(data, size, apiType);
    // The first byte also chooses a start context, so every context sees every input.
    ScanOnce(data, size, 0);
    if (size > 0)
        ScanOnce(data + 1, size - 1, data[0] % 9);
    return 0;
}
