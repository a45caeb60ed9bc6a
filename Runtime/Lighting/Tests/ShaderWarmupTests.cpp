// Shader warm-up: what it counts and prints, shared variant lists counted once, and the keywords,
// matrices and the full dynamic buffer it leaves as they were.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Lighting/ShaderWarmup.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <cstring>
#include <regex>

namespace
{
// One pass whose vertex program has two keyword variants (and one fragment variant).
std::string VariantPass()
{
    return "  Pass {\n"
           "    Program \"vp\" {\n"
           "      SubProgram \"gles \" { Keywords { \"WARM_A\" } Bind \"vertex\" Vertex \"!!GLES\n"
           "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main () { gl_Position = _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nvoid main () { gl_FragColor = vec4(1.0); }\n#endif\n\" }\n"
           "      SubProgram \"gles \" { Keywords { \"WARM_B\" } Bind \"vertex\" Vertex \"!!GLES\n"
           "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main () { gl_Position = _glesVertex * 2.0; }\n#endif\n"
           "#ifdef FRAGMENT\nvoid main () { gl_FragColor = vec4(0.5); }\n#endif\n\" }\n"
           "    }\n"
           "    Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"
           "  }\n";
}

int DrawCount(GfxDeviceRecording& device)
{
    int n = 0;
    for (const std::string& line : device.Log())
        if (line.rfind("DynamicVBO::DrawChunk", 0) == 0)
            ++n;
    return n;
}

// Draws of a chunk that was already drawn: the dynamic buffer draws each released chunk once.
int RepeatedChunkDraws(GfxDeviceRecording& device)
{
    int repeated = 0;
    bool released = false;
    for (const std::string& line : device.Log())
        if (line.rfind("DynamicVBO::ReleaseChunk", 0) == 0)
            released = true;
        else if (line.rfind("DynamicVBO::DrawChunk", 0) == 0)
        {
            repeated += released ? 0 : 1;
            released = false;
        }
    return repeated;
}
} // namespace

TEST_F(LightingTest, WarmupCountsShadersAndCombinationsAndPrintsThem)
{
    TakeConsole();
    const ShaderWarmupResult before = WarmupAllShaders();
    ASSERT_TRUE(before.ran);
    TakeConsole();
    MakeShader(ShaderText("Test/Warm One", "SubShader { Pass { Color (1,1,1,1) } }"));
    GfxDeviceRecording& device = MaterialsTestDevice();
    device.ClearLog();
    const ShaderWarmupResult after = WarmupAllShaders();
    EXPECT_EQ(before.shaders + 1, after.shaders);
    EXPECT_EQ(before.combinations + 1, after.combinations);
    EXPECT_EQ(after.combinations, DrawCount(device));
    EXPECT_EQ(0, RepeatedChunkDraws(device));
    const std::string console = TakeConsole();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(console, m, std::regex("Shader warmup: (\\d+) shaders (\\d+) combinations \\d+\\.\\d{3}s\n")))
        << console;
    EXPECT_EQ(std::to_string(after.shaders), m[1].str());
    EXPECT_EQ(std::to_string(after.combinations), m[2].str());
    if (before.shaders == 0)
    {
        EXPECT_NE(std::string::npos, console.find("Shader warmup: 1 shaders 1 combinations"));
    }

    // A full dynamic buffer: nothing drawn, nothing printed.
    device.GetRecordingDynamicVBO().refuseChunks = true;
    const ShaderWarmupResult refused = WarmupAllShaders();
    device.GetRecordingDynamicVBO().refuseChunks = false;
    EXPECT_FALSE(refused.ran);
    EXPECT_EQ(0, refused.combinations);
    EXPECT_TRUE(TakeConsole().empty());
}

TEST_F(LightingTest, WarmupCountsASharedVariantListOnceAndRestoresState)
{
    const ShaderWarmupResult base = WarmupAllShaders();
    Shader* shader = MakeShader(ShaderText("Test/Warm Variants", "SubShader {\n" + VariantPass() + VariantPass() + "}"));
    Tintscript::RuntimeShader* parsed = shader->GetRuntimeShader();
    ASSERT_NE(nullptr, parsed);
    Tintscript::SubShader& sub = parsed->GetSubShader(0);
    ASSERT_EQ(2, sub.GetPassCount());
    Tintscript::Program* list = sub.GetPass(0)->m_State.GetProgram(kShaderVertex);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2u, list->GetSubProgramCount());
    GfxDeviceRecording& recording = MaterialsTestDevice();
    recording.ClearLog();
    const ShaderWarmupResult separate = WarmupAllShaders();
    EXPECT_EQ(base.combinations + 4, separate.combinations) << "two passes of two variants";
    EXPECT_EQ(separate.combinations, DrawCount(recording));
    EXPECT_EQ(0, RepeatedChunkDraws(recording));

    // The second pass now uses the first pass's vertex list: its variants count once.
    sub.GetPass(1)->m_State.SetProgram(kShaderVertex, list, shader);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    keywords.Reset();
    keywords.Enable(ShaderKeywordMap::Create("WARM_KEEP"));
    const ShaderKeywordSet savedKeywords = keywords;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetPerspective(50, 1.5f, 0.5f, 40);
    device.SetViewMatrix(view.m_Data);
    device.SetProjectionMatrix(projection.m_Data);
    device.SetWorldMatrix(world.m_Data);
    const ShaderWarmupResult shared = WarmupAllShaders();
    EXPECT_EQ(base.combinations + 2, shared.combinations);
    EXPECT_EQ(base.shaders + 1, shared.shaders);
    EXPECT_TRUE(keywords == savedKeywords);
    EXPECT_EQ(0, std::memcmp(world.m_Data, device.GetWorldMatrix(), 64));
    EXPECT_EQ(0, std::memcmp(view.m_Data, device.GetViewMatrix(), 64));
    EXPECT_EQ(0, std::memcmp(projection.m_Data, device.GetProjectionMatrix(), 64));
}
