#include <gtest/gtest.h>

#include <set>

#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Platform/ProceduralKit/Tests/ProcKitTestSupport.h"

namespace
{
struct DescriptionCase
{
    const char* name;
    const char* text;
    size_t prototypes;
    std::vector<std::vector<std::string>> inputNames; // per prototype, built-ins included
    std::vector<std::vector<uint32_t>> outputUids;
    std::vector<std::vector<uint32_t>> generators;
};

class ProcKitCompilerRoundTrip : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ProcKitCompilerRoundTrip, ReaderGivesTheDescribedPrototypes)
{
    const DescriptionCase& c = GetParam();
    std::vector<uint8_t> bytes = CompileOrFail(c.text);
    ProcKitPackage package;
    ASSERT_EQ(0, ProcKitReadPackage(bytes.data(), bytes.size(), package));
    ASSERT_EQ(c.prototypes, package.prototypes.size());
    for (size_t p = 0; p < c.prototypes; ++p)
    {
        const ProcKitPrototype& proto = package.prototypes[p];
        std::vector<std::string> names;
        for (const ProcKitInputInfo& in : proto.inputs)
            names.push_back(in.name);
        EXPECT_EQ(c.inputNames[p], names);
        std::vector<uint32_t> uids, generators;
        for (const ProcKitOutputInfo& out : proto.outputs)
        {
            uids.push_back(out.uid);
            generators.push_back(out.generator);
        }
        EXPECT_EQ(c.outputUids[p], uids);
        EXPECT_EQ(c.generators[p], generators);
    }
    // Prototypes linked together find their inputs by identifier: no two inputs of the package,
    // built-ins included, share one.
    std::set<uint32_t> identifiers;
    size_t inputs = 0;
    for (const ProcKitPrototype& proto : package.prototypes)
        for (const ProcKitInputInfo& in : proto.inputs)
        {
            identifiers.insert(in.identifier);
            ++inputs;
        }
    EXPECT_EQ(inputs, identifiers.size());
}

INSTANTIATE_TEST_SUITE_P(Descriptions, ProcKitCompilerRoundTrip, ::testing::Values(
    DescriptionCase{"Uniform", "prototype Flat\noutput 100 0 uniform 1,0,0,1\n", 1,
                    {{"$outputsize", "$randomseed", "$time"}}, {{100}}, {{kProcKitUniform}}},
    DescriptionCase{"CheckerAndNoise",
                    "# two outputs driven by inputs\nprototype Tiles\ninput 7 tint float4 1 1 1 1 0 1\ninput 8 tiles int 4 0 0 0 1 64\n"
                    "output 200 1 checker @7 0,0,0,1 @8\noutput 201 2 noise 0,0,0,1 1,1,1,1 8\n", 1,
                    {{"tint", "tiles", "$outputsize", "$randomseed", "$time"}}, {{200, 201}}, {{kProcKitChecker, kProcKitNoise}}},
    DescriptionCase{"TwoPrototypes",
                    "prototype A\ninput 1 $outputsize int2 5 6 0 0\noutput 10 0 gradient 0 1\n"
                    "prototype B\ninput 3 photo image\noutput 11 0 image @3\n", 2,
                    {{"$outputsize", "$randomseed", "$time"}, {"photo", "$outputsize", "$randomseed", "$time"}},
                    {{10}, {11}}, {{kProcKitGradient}, {kProcKitImagePass}}}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

TEST(ProcKitCompiler, RefusesBadDescriptionsNamingTheLine)
{
    const char* const bad[] = {
        "output 1 0 uniform 1\n",                          // before a prototype
        "prototype A\noutput 1 0 sparkle 1\n",             // unknown generator
        "prototype A\ninput 1 x vector\n",                 // unknown type
        "prototype A\noutput 1 0 uniform @9\n",            // parameter names a missing input
        "prototype A\noutput 1 0 image 1,1,1,1\n",         // image output without image input
        "prototype A\noutput 1 0 uniform 1\noutput 1 0 uniform 0\n", // duplicate uid
        "prototype A\ninput 1 x float 1 2\n",              // wrong default count
        "",                                                // no prototype
    };
    for (const char* text : bad)
    {
        ProcKitPackage package;
        std::string error;
        EXPECT_FALSE(ProcKitCompileDescription(text, package, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    ProcKitPackage package;
    std::string error;
    EXPECT_FALSE(ProcKitCompileDescription("prototype A\n\nbogus 1\n", package, error));
    EXPECT_NE(std::string::npos, error.find("line 3")) << error;
}

// The prototypes of a package share its identifiers: one used by two prototypes is refused by the
// compiler (naming it and both prototypes), by the reader and by a push. Inputs and outputs are
// told apart by the linker's renames, so an input and an output may share a number.
TEST(ProcKitCompiler, IdentifiersSharedByTwoPrototypesAreRefused)
{
    const struct
    {
        const char* text;
        const char* message; // empty: accepted
    } cases[] = {
        {"prototype A\ninput 7 x float\noutput 1 0 uniform @7\nprototype B\ninput 7 y float\noutput 2 0 uniform @7\n",
         "input identifier 7 is used by prototypes A and B"},
        {"prototype A\noutput 5 0 uniform 1\nprototype B\noutput 6 0 uniform 1\nprototype C\noutput 5 0 uniform 0\n",
         "output UID 5 is used by prototypes A and C"},
        {"prototype A\ninput 5 x float\noutput 9 0 uniform @5\nprototype B\noutput 5 0 uniform 1\n", ""},
    };
    ProcKitLinkerContext* lc = nullptr;
    ASSERT_EQ(0, ProcKitLinkerContextInit(&lc, kProcKitLinkerVersion, kProcKitLinkerPlatform));
    for (const auto& c : cases)
    {
        ProcKitPackage package;
        std::string error;
        const bool accepted = *c.message == 0;
        EXPECT_EQ(ProcKitCompileDescription(c.text, package, error), accepted) << c.text;
        if (!accepted)
        {
            EXPECT_NE(std::string::npos, error.find(c.message)) << error;
            // The same package written by other means: the reader and a push refuse its bytes.
            ProcKitPackage written;
            for (std::string text = c.text; !text.empty();)
            {
                const size_t next = text.find("prototype ", 1);
                std::string part = text.substr(0, next);
                text = next == std::string::npos ? std::string() : text.substr(next);
                ProcKitPackage single;
                ASSERT_TRUE(ProcKitCompileDescription(part, single, error)) << error;
                written.prototypes.push_back(single.prototypes[0]);
            }
            const std::vector<uint8_t> bytes = ProcKitWritePackage(written);
            ProcKitPackage read;
            EXPECT_NE(0, ProcKitReadPackage(bytes.data(), bytes.size(), read));
            ProcKitLinkerHandle* lh = nullptr;
            ASSERT_EQ(0, ProcKitLinkerHandleInit(&lh, lc));
            EXPECT_NE(0, ProcKitLinkerPushPackage(lh, bytes.data(), bytes.size()));
            ProcKitLinkerHandleRelease(lh);
        }
    }
    ProcKitLinkerContextRelease(lc);
}

const char* const kRichDescription =
    "prototype Rich\ninput 4 tint float4 1 0.5 0.25 1 0 1\ninput 5 photo image\n"
    "output 40 0 checker @4 0,0,0,1 3\noutput 41 1 noise 0 1 4\noutput 42 2 image @5\n"
    "prototype Second\noutput 50 0 gradient 0,0,0,1 1,1,1,1\n";

// Every damaged form is refused by the reader, by a push and by handle creation, without a crash
// or an allocation the bytes cannot justify (run under the sanitizers).
TEST(ProcKitDamagedPackage, TruncatedAtEveryByteIsRefused)
{
    std::vector<uint8_t> bytes = CompileOrFail(kRichDescription);
    ProcKitLinkerContext* lc = nullptr;
    ASSERT_EQ(0, ProcKitLinkerContextInit(&lc, kProcKitLinkerVersion, kProcKitLinkerPlatform));
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        ProcKitPackage package;
        EXPECT_NE(0, ProcKitReadPackage(bytes.data(), n, package)) << n;
        ProcKitLinkerHandle* lh = nullptr;
        ASSERT_EQ(0, ProcKitLinkerHandleInit(&lh, lc));
        EXPECT_NE(0, ProcKitLinkerPushPackage(lh, bytes.data(), n)) << n;
        ProcKitLinkerHandleRelease(lh);
    }
    ProcKitLinkerContextRelease(lc);
}

TEST(ProcKitDamagedPackage, FlippedBytesNeverCrash)
{
    std::vector<uint8_t> bytes = CompileOrFail(kRichDescription);
    for (size_t i = 0; i < bytes.size(); ++i)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= mask;
            ProcKitPackage package;
            // A flip inside a name or a float may still be a valid package: it must then be whole.
            if (ProcKitReadPackage(damaged.data(), damaged.size(), package) == 0)
            {
                EXPECT_EQ(0, ProcKitValidatePrototype(package.prototypes[0]));
            }
        }
}

TEST(ProcKitDamagedPackage, HugeCountsAreRefused)
{
    std::vector<uint8_t> bytes = CompileOrFail(kRichDescription);
    // Offsets of the prototype count, the first name length and the first input count.
    const size_t nameLength = 4;
    for (size_t offset : {size_t(8), size_t(12), size_t(12 + 4 + nameLength)})
        for (uint32_t count : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu})
        {
            std::vector<uint8_t> damaged = bytes;
            for (int b = 0; b < 4; ++b)
                damaged[offset + b] = uint8_t(count >> (8 * b));
            ProcKitPackage package;
            EXPECT_NE(0, ProcKitReadPackage(damaged.data(), damaged.size(), package)) << offset;
        }
}

TEST_F(ProcKitFixture, DamagedLinkedBinaryIsRefusedByHandleInit)
{
    std::vector<uint8_t> package = CompileOrFail(kRichDescription);
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    ASSERT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, 40));
    const void* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, ProcKitLinkerLink(linker, &bytes, &size));
    std::vector<uint8_t> linked(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    for (size_t n = 0; n < linked.size(); ++n)
    {
        ProcKitHandle* h = nullptr;
        EXPECT_NE(0, ProcKitHandleInit(&h, context, linked.data(), n, 0)) << n;
    }
    for (size_t i = 0; i < linked.size(); ++i)
    {
        std::vector<uint8_t> damaged = linked;
        damaged[i] ^= 0xFF;
        ProcKitHandle* h = nullptr;
        if (ProcKitHandleInit(&h, context, damaged.data(), damaged.size(), 0) == 0)
            ProcKitHandleRelease(h);
    }
}
} // namespace
