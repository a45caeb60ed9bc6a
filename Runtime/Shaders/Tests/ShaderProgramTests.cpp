#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using Tintscript::Program;
using Tintscript::SubProgram;

namespace
{
// The test's ES program class. The text after the "!!GLES3" prefix is a list of words:
//   refuse          the program exists but answers false to its support query
//   none            no program is made
//   fog             one parameter table per fog mode
//   tex:NAME        a texture parameter named NAME
//   bind:S:T        the channel assignment source S to input T
//   error:TEXT      the device reports TEXT for the program
int g_LivePrograms = 0;

class VariantTestProgram : public GpuProgramGL
{
public:
    explicit VariantTestProgram(const std::string& text)
    {
        m_GpuProgramType = kShaderProgramGLSLES;
        m_Source = text;
        ++g_LivePrograms;
    }
    ~VariantTestProgram() override { --g_LivePrograms; }
    void ApplyGpuProgram() override {}
};

GpuProgram* MakeVariantTestProgram(const std::string& text, CreateGpuProgramOutput& output)
{
    std::istringstream words(text);
    bool refuse = false, none = false;
    for (std::string w; words >> w;)
    {
        if (w == "refuse")
            refuse = true;
        else if (w == "none")
            none = true;
        else if (w == "fog")
            output.perFogModeParameters = 1;
        else if (w.compare(0, 4, "tex:") == 0)
        {
            GpuProgramParameters& p = output.parameters ? *output.parameters : output.CreateParameters();
            const int index = (int)p.GetTextureParams().size();
            p.AddTextureParam(index, index, w.substr(4).c_str(), 2, nullptr);
        }
        else if (w.compare(0, 5, "bind:") == 0)
        {
            ChannelAssigns& c = output.channelAssigns ? *output.channelAssigns : output.CreateChannelAssigns();
            int source = 0, target = 0;
            sscanf(w.c_str() + 5, "%d:%d", &source, &target);
            c.Bind(source, target);
        }
        else if (w.compare(0, 6, "error:") == 0)
            output.AddError(w.substr(6));
    }
    if (none)
        return nullptr;
    GpuProgram* program = new VariantTestProgram(text);
    program->SetNotSupported(refuse);
    return program;
}

uint64_t KeywordBits(const std::vector<const char*>& names)
{
    uint64_t bits = 0;
    for (const char* name : names)
        bits |= uint64_t(1) << ShaderKeywordMap::Create(name);
    return bits;
}

ShaderKeywordSet MakeSet(uint64_t bits)
{
    ShaderKeywordSet set;
    for (int i = 0; i < 64; ++i)
        if (bits & (uint64_t(1) << i))
            set.Enable(i);
    return set;
}

class ShaderProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        device.SetRenderer(kGfxRendererGLES30);
        SetGLESProgramFactory(MakeVariantTestProgram);
        Tintscript::CreateGlobalProperties();
        g_LivePrograms = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(0, g_LivePrograms) << "every GPU program goes back to the device";
        // The keyword names these tests registered would shift the indices later tests expect.
        ShaderKeywordMap::Initialize();
        Tintscript::DestroyGlobalProperties();
        SetGLESProgramFactory(nullptr);
        SetGfxDevice(nullptr);
    }
    SubProgram* Make(const std::string& words) { return new SubProgram("!!GLES3 " + words, errors, nullptr); }

    GfxDeviceRecording device;
    ShaderErrors errors;
};

struct VariantCase
{
    const char* name;
    int renderer;
    // Per variant: its keywords and the words of its program text.
    std::vector<std::pair<std::vector<const char*>, const char*>> variants;
    std::vector<const char*> request;
    int expected;       // index among the kept variants, -1 for null
    int keptCount;
    bool supported;
    int programID;
    size_t cachedAfter; // keyword sets in the cache after two requests
};

void PrintTo(const VariantCase& c, std::ostream* os)
{
    *os << c.name;
}

class VariantChoice : public ShaderProgramTest, public ::testing::WithParamInterface<VariantCase>
{
};

const VariantCase kVariantCases[] = {
    {"EmptyAndA_RequestA", kGfxRendererGLES30, {{{}, ""}, {{"VARIANT_A"}, ""}}, {"VARIANT_A"}, 1, 2, true, -1, 1},
    {"EmptyAndA_RequestEmpty", kGfxRendererGLES30, {{{}, ""}, {{"VARIANT_A"}, ""}}, {}, 0, 2, true, -1, 1},
    {"ABAgainstA_RequestB", kGfxRendererGLES30, {{{"VARIANT_A", "VARIANT_B"}, ""}, {{"VARIANT_A"}, ""}},
     {"VARIANT_B"}, 0, 2, true, -1, 1},
    {"EqualSetsKeepEarlier", kGfxRendererGLES30, {{{"VARIANT_A"}, ""}, {{"VARIANT_A"}, ""}}, {"VARIANT_A"}, 0, 2,
     true, -1, 1},
    {"EqualSetsKeepEarlierOnMiss", kGfxRendererGLES30, {{{"VARIANT_A"}, ""}, {{"VARIANT_A"}, ""}}, {"VARIANT_B"}, 0,
     2, true, -1, 1},
    {"ExtraKeywordOutweighsMatches", kGfxRendererGLES30,
     {{{"VARIANT_A", "VARIANT_B", "VARIANT_C"}, ""}, {{"VARIANT_D"}, ""}}, {"VARIANT_A", "VARIANT_B"}, 0, 2, true, -1, 1},
    // Sixteen matches weigh exactly as much as one extra keyword: a tie, the earlier variant wins.
    {"SixteenMatchesAgainstOneExtra", kGfxRendererGLES30,
     {{{}, ""},
      {{"KW_01", "KW_02", "KW_03", "KW_04", "KW_05", "KW_06", "KW_07", "KW_08", "KW_09", "KW_10", "KW_11", "KW_12",
        "KW_13", "KW_14", "KW_15", "KW_16", "KW_EXTRA"},
       ""}},
     {"KW_01", "KW_02", "KW_03", "KW_04", "KW_05", "KW_06", "KW_07", "KW_08", "KW_09", "KW_10", "KW_11", "KW_12",
      "KW_13", "KW_14", "KW_15", "KW_16"},
     0, 2, true, -1, 1},
    {"NoVariantsWithIDCachesNull", kGfxRendererGLES30, {}, {"VARIANT_A"}, -1, 0, true, 7, 1},
    {"NoVariantsNoIDAnswersAtOnce", kGfxRendererGLES30, {}, {"VARIANT_A"}, -1, 0, false, -1, 0},
    {"OnlyVariantRefused", kGfxRendererGLES30, {{{"VARIANT_A"}, "refuse"}}, {"VARIANT_A"}, -1, 0, false, -1, 0},
    {"OnlyVariantWithoutProgram", kGfxRendererGLES30, {{{}, "none"}}, {}, -1, 0, false, -1, 0},
    {"RefusedVariantDroppedOthersStay", kGfxRendererGLES30, {{{"VARIANT_A"}, "refuse"}, {{}, ""}}, {"VARIANT_A"}, 0,
     1, false, -1, 1},
    {"NullDeviceKeepsEveryVariant", kGfxRendererNull, {{{"VARIANT_A"}, "refuse"}, {{}, "none"}}, {"VARIANT_A"}, 0,
     2, true, -1, 1},
};

TEST_P(VariantChoice, BestMatchCacheAndSupport)
{
    const VariantCase& c = GetParam();
    device.SetRenderer((GfxDeviceRenderer)c.renderer);
    Program* program = new Program((int)c.variants.size(), 1);
    program->SetProgramID(c.programID);
    for (const auto& v : c.variants)
        program->AddSubProgram(Make(v.second), MakeSet(KeywordBits(v.first)));
    ASSERT_EQ((size_t)c.keptCount, program->GetSubProgramCount());
    EXPECT_EQ(c.supported, program->IsSupported());
    int keptWithProgram = 0;
    for (size_t i = 0; i < program->GetSubProgramCount(); ++i)
        keptWithProgram += program->GetSubProgramAt(i)->GetGpuProgram() != nullptr;
    EXPECT_EQ(keptWithProgram, g_LivePrograms) << "a refused variant's program is destroyed at once";

    const ShaderKeywordSet request = MakeSet(KeywordBits(c.request));
    SubProgram* expected = c.expected < 0 ? nullptr : program->GetSubProgramAt(c.expected);
    for (int round = 0; round < 2; ++round)
    {
        int flag = 5;
        EXPECT_EQ(expected, program->GetSubProgram(request, flag)) << "round " << round;
        EXPECT_EQ(0, flag);
    }
    EXPECT_EQ(c.cachedAfter, program->GetCachedKeywordSetCount());

    // Only kept variants reach the device's destruction; refused ones were freed at once.
    device.ClearLog();
    ThreadSharedObjectRelease(program);
    EXPECT_EQ(c.keptCount, device.CountCalls("DestroySubProgram"));
}

INSTANTIATE_TEST_SUITE_P(Table, VariantChoice, ::testing::ValuesIn(kVariantCases),
                         [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

// The rule written out once more, independently: the cache must always agree with it.
int ModelBestMatch(const std::vector<uint64_t>& compiled, uint64_t request)
{
    int best = -1, bestScore = INT_MIN;
    for (size_t i = 0; i < compiled.size(); ++i)
    {
        int matched = 0, extra = 0;
        for (int bit = 0; bit < 64; ++bit)
        {
            const uint64_t m = uint64_t(1) << bit;
            if ((compiled[i] & m) && (request & m))
                ++matched;
            else if (compiled[i] & m)
                ++extra;
        }
        const int score = matched - 16 * extra;
        if (score > bestScore)
        {
            bestScore = score;
            best = (int)i;
        }
    }
    return best;
}

uint64_t RandomKeywordSet(std::mt19937_64& random, int universe)
{
    // Sparse sets over a small universe give many ties and exact matches; dense sets give
    // match counts around 16, where one extra keyword balances them; now and then a full set.
    switch (random() % 16)
    {
    case 0: return ~uint64_t(0);
    case 1: return random();
    case 2:
    case 3:
    case 4:
    {
        uint64_t bits = 0;
        for (int bit = 0; bit < universe; ++bit)
            if (random() % 8 != 0)
                bits |= uint64_t(1) << bit;
        return bits;
    }
    default:
    {
        uint64_t bits = 0;
        const int count = (int)(random() % 5);
        for (int k = 0; k < count; ++k)
            bits |= uint64_t(1) << (random() % universe);
        return bits;
    }
    }
}

TEST_F(ShaderProgramTest, RandomizedCacheAgreesWithFreshScan)
{
    device.SetRenderer(kGfxRendererNull);
    std::mt19937_64 random(20261217);
    int requests = 0;
    size_t largestCache = 0;
    while (requests < 10000)
    {
        const int universe = 4 + (int)(random() % 60);
        const int variantCount = (int)(random() % 40);
        Program* program = new Program(variantCount, 1 + (int)(random() % 5));
        if (variantCount == 0)
            program->SetProgramID(3);
        std::vector<uint64_t> compiled;
        for (int i = 0; i < variantCount; ++i)
        {
            compiled.push_back(RandomKeywordSet(random, universe));
            program->AddSubProgram(new SubProgram("!!GLES3", errors, nullptr), MakeSet(compiled.back()));
        }
        ASSERT_EQ(compiled.size(), program->GetSubProgramCount());

        // Requests repeat from a small pool so that answers come from the cache as well.
        std::vector<uint64_t> pool;
        const int poolSize = 1 + (int)(random() % 60);
        for (int i = 0; i < poolSize; ++i)
            pool.push_back(RandomKeywordSet(random, universe));
        const int rounds = 20 + (int)(random() % 100);
        for (int r = 0; r < rounds; ++r, ++requests)
        {
            const uint64_t request = pool[random() % pool.size()];
            int flag = 1;
            SubProgram* answer = program->GetSubProgram(MakeSet(request), flag);
            const int expected = ModelBestMatch(compiled, request);
            ASSERT_EQ(expected < 0 ? nullptr : program->GetSubProgramAt(expected), answer)
                << "request " << std::hex << request << " among " << std::dec << variantCount << " variants";
            ASSERT_EQ(0, flag);
        }
        largestCache = std::max(largestCache, program->GetCachedKeywordSetCount());
        ThreadSharedObjectRelease(program);
    }
    EXPECT_GT(largestCache, 16u) << "the cache grew past its first bucket array";
}

TEST_F(ShaderProgramTest, SourceChannelsAndShadowKeywords)
{
    struct Row
    {
        std::vector<std::vector<const char*>> keywords;
        bool shadows;
    };
    const Row rows[] = {
        {{{"LIGHTMAP_ON"}, {"SHADOWS_SOFT", "SHADOWS_OFF"}}, false},
        {{{"LIGHTMAP_ON"}, {"SHADOWS_DEPTH"}}, true},
        {{{"SHADOWS_CUBE"}}, true},
        {{{}, {"SHADOWS_SCREEN", "SHADOWS_NATIVE"}}, true},
        {{}, false},
    };
    const char* const texts[] = {"bind:0:1 bind:1:3", "bind:3:5", "bind:5:7"};
    for (const Row& row : rows)
    {
        Program* program = new Program(0, 1);
        uint32_t sources = 0;
        for (size_t i = 0; i < row.keywords.size(); ++i)
        {
            program->AddSubProgram(Make(texts[i % 3]), MakeSet(KeywordBits(row.keywords[i])));
            sources |= i % 3 == 0 ? 0x3u : i % 3 == 1 ? 0x8u : 0x20u;
        }
        EXPECT_FALSE(program->UsesShadowKeywords()) << "the flag is computed by the query";
        EXPECT_EQ(sources, program->GetSourceChannels());
        EXPECT_EQ(row.shadows, program->UsesShadowKeywords());
        ThreadSharedObjectRelease(program);
    }
}

TEST_F(ShaderProgramTest, SubProgramTakesTheDeviceOutput)
{
    errors.AddShaderError("earlier message", 3, false);
    SubProgram* plain = Make("tex:_MainTex tex:_BumpMap bind:0:1");
    EXPECT_EQ(1u, errors.GetErrors().size()) << "no device messages: the list stays";
    ASSERT_NE(nullptr, plain->GetGpuProgram());
    for (int fog = 1; fog < SubProgram::kFogModeCount; ++fog)
        EXPECT_EQ(plain->GetParameters(0), plain->GetParameters(fog));
    ASSERT_EQ(2u, plain->GetParameters(0)->GetTextureParams().size());
    EXPECT_EQ(FastPropertyName("_BumpMap").index, plain->GetParameters(0)->GetTextureParams()[1].nameIndex);
    EXPECT_EQ(1u << 1, plain->GetChannels().GetTargetMap());

    SubProgram* fogged = Make("fog tex:_MainTex error:first error:second");
    for (int i = 0; i < SubProgram::kFogModeCount; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_NE(fogged->GetParameters(i), fogged->GetParameters(j));
    EXPECT_EQ(1u, fogged->GetParameters(0)->GetTextureParams().size()) << "the output goes to the first table";
    EXPECT_EQ(0u, fogged->GetParameters(3)->GetTextureParams().size());
    ASSERT_EQ(2u, errors.GetErrors().size()) << "device messages replace the list";
    for (const ShaderError& e : errors.GetErrors())
        EXPECT_TRUE(e.message == "first" || e.message == "second") << e.message;

    // Switching the table layout releases the old tables (the sanitizer run sees a leak or a
    // double free of a shared table).
    fogged->AllocateParameters(false);
    EXPECT_EQ(fogged->GetParameters(0), fogged->GetParameters(3));
    plain->AllocateParameters(true);
    EXPECT_NE(plain->GetParameters(0), plain->GetParameters(1));

    SubProgram* failed = Make("none");
    EXPECT_EQ(nullptr, failed->GetGpuProgram());
    ASSERT_NE(nullptr, failed->GetParameters(0));

    device.ClearLog();
    device.DestroySubProgram(plain);
    device.DestroySubProgram(fogged);
    device.DestroySubProgram(failed);
    EXPECT_EQ(3, device.CountCalls("DestroySubProgram"));
}

TEST_F(ShaderProgramTest, TextureChannelsFollowTexGenModes)
{
    Tintscript::PropertySheet sheet;
    const char* const names[] = {"_SphereTex", "_LinearTex", "_PlainTex", "_EyeTex", "_CubeNormalTex"};
    const int modes[] = {1, 2, 0, 3, 5};
    for (int i = 0; i < 5; ++i)
        sheet.GetOrCreateTexEnv(FastPropertyName(names[i])).texEnv->SetTexGen(modes[i]);

    Program* program = new Program(2, 2);
    program->AddSubProgram(Make("tex:_SphereTex tex:_LinearTex tex:_PlainTex"), MakeSet(0));
    program->AddSubProgram(Make("tex:_EyeTex tex:_CubeNormalTex tex:_MissingTex"), MakeSet(1));
    ChannelAssigns channels;
    program->BindTextureChannels(channels, &sheet);
    // First variant: normal (sphere map), nothing (object linear), texcoord on input 5 + 2.
    // Second: texcoord on input 5 + 0 (eye linear), normal, texcoord on 5 + 2 (no environment).
    EXPECT_EQ((1u << 3) | (1u << 7) | (1u << 5), channels.GetTargetMap());
    EXPECT_EQ((1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0), channels.GetSourceMap());
    EXPECT_EQ(kShaderChannelNormal, channels.GetSourceForTarget(3));
    EXPECT_EQ(kShaderChannelTexCoord0, channels.GetSourceForTarget(7));
    EXPECT_EQ(-1, channels.GetSourceForTarget(6));
    ThreadSharedObjectRelease(program);
}

TEST_F(ShaderProgramTest, SharedProgramLivesUntilLastRelease)
{
    Program* program = new Program(1, 1);
    program->AddSubProgram(Make(""), MakeSet(0));
    ThreadSharedObjectRetain(program);
    EXPECT_EQ(2, program->GetRefCount());
    device.ClearLog();
    ThreadSharedObjectRelease(program);
    EXPECT_EQ(0, device.CountCalls("DestroySubProgram"));
    EXPECT_EQ(1, g_LivePrograms);
    ThreadSharedObjectRelease(program);
    EXPECT_EQ(1, device.CountCalls("DestroySubProgram"));
}
} // namespace
