// Linking procedural materials through the procedural-texture kit: pushes, shared records, saved
// linked binaries, identifier recovery and renames, channel layouts, and every failure path.

#include <gtest/gtest.h>

#include "Platform/ProceduralKit/ProcKit.h"
#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Platform/ProceduralKit/ProcKitTestControls.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
const char* const kPackageText =
    "prototype Stone\n"
    "input 7 tint float4 1 1 1 1 0 1\n"
    "input 8 tiles int 4 0 0 0 1 64\n"
    "output 200 1 checker @7 0,0,0,1 @8\n"
    "output 201 2 noise 0,0,0,1 1,1,1,1 8\n"
    "prototype Wood\n"
    "input 3 grain float 0.5 0 0 0 0 1\n"
    "output 300 0 gradient 0,0,0,1 1,1,1,1\n";

class SubstanceLinkingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProcKitTestControlsReset();
        std::string error;
        ASSERT_TRUE(ProcKitCompileDescription(kPackageText, package, error)) << error;
        const std::vector<uint8_t> bytes = ProcKitWritePackage(package);
        archive = static_cast<SubstanceArchive*>(Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(archive, nullptr);
        archive->SetPackageData(bytes.data(), bytes.size());
        ASSERT_EQ(ProcKitContextInit(&kit, nullptr, kProcKitContextVersion, 0), 0);
        log.emplace(LogRecorder::kPreprocess);
        quiet.emplace(LogRecorder::kConsole);
    }

    void TearDown() override
    {
        quiet.reset();
        log.reset();
        for (auto& m : materials)
            ReleaseSubstanceLinkedData(*m);
        ProcKitContextRelease(kit);
        DeleteObjectLocked(archive);
        ProcKitTestControlsReset();
    }

    // A material of the named prototype with every input and output of it, as the package reader
    // fills them.
    SubstanceMaterialLink* Make(const char* prototype, uint32_t flags = 0)
    {
        return MakeOf(package, archive, prototype, flags);
    }
    // The same, of another package and its archive.
    SubstanceMaterialLink* MakeOf(const ProcKitPackage& from, SubstanceArchive* in, const char* prototype,
                                  uint32_t flags = 0)
    {
        materials.emplace_back(new SubstanceMaterialLink);
        SubstanceMaterialLink* m = materials.back().get();
        m->name = std::string(prototype) + std::to_string(materials.size());
        m->instanceID = (int32_t)materials.size() * 2;
        m->flags = flags;
        m->archive = in;
        m->prototypeName = prototype;
        for (const ProcKitPrototype& proto : from.prototypes)
        {
            if (proto.name != prototype)
                continue;
            for (size_t i = 0; i < proto.inputs.size(); ++i)
            {
                SubstanceInput input;
                input.name = proto.inputs[i].name;
                input.internalType = (int32_t)proto.inputs[i].type;
                input.internalIdentifier = proto.inputs[i].identifier;
                input.internalIndex = (uint32_t)i;
                for (int c = 0; c < 4; ++c)
                    input.value.scalar[c] = proto.inputs[i].defaultValue[c];
                m->inputs.push_back(input);
            }
            for (const ProcKitOutputInfo& out : proto.outputs)
            {
                textures.emplace_back(new SubstanceTextureLink);
                textures.back()->packageUID = out.uid;
                textures.back()->textureFormat = 4;
                m->textures.push_back(textures.back().get());
            }
        }
        return m;
    }

    void Pack(std::vector<SubstanceMaterialLink*> list) { PackSubstances(list, kit); }

    bool Logged(const std::string& prefix) const { return log->CountPrefix(prefix) != 0; }

    // Every linker context and handle made was released (the failed inits made nothing).
    void ExpectLinkerReleased(const char* failedInit = "")
    {
        const uint32_t contextsMade = ProcKitTestControlsCallCount("LinkerContextInit") - (std::string(failedInit) == "LinkerContextInit");
        const uint32_t handlesMade = ProcKitTestControlsCallCount("LinkerHandleInit") - (std::string(failedInit) == "LinkerHandleInit");
        EXPECT_EQ(ProcKitTestControlsCallCount("LinkerContextRelease"), contextsMade);
        EXPECT_EQ(ProcKitTestControlsCallCount("LinkerHandleRelease"), handlesMade);
    }

    ProcKitPackage package;
    SubstanceArchive* archive = nullptr;
    ProcKitContext* kit = nullptr;
    std::vector<std::unique_ptr<SubstanceMaterialLink>> materials;
    std::vector<std::unique_ptr<SubstanceTextureLink>> textures;
    // Log entries, their console lines kept off standard output.
    std::optional<LogRecorder> log;
    std::optional<LogRecorder> quiet;
};

TEST_F(SubstanceLinkingTest, MaterialsOfOnePushShareOneRecord)
{
    struct Case
    {
        const char* first;
        const char* second;
        uint32_t pushes;
    };
    const Case cases[] = {{"Stone", "Wood", 1}, {"Stone", "Stone", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + "+" + c.second);
        ProcKitTestControlsReset();
        SubstanceMaterialLink* a = Make(c.first);
        SubstanceMaterialLink* b = Make(c.second);
        Pack({a, b});
        EXPECT_EQ(ProcKitTestControlsCallCount("LinkerPushPackage"), c.pushes);
        EXPECT_EQ(ProcKitTestControlsCallCount("LinkerLink"), 1u);
        ASSERT_NE(a->linkedData, nullptr);
        EXPECT_EQ(a->linkedData, b->linkedData);
        EXPECT_EQ(a->linkedData->count, 2);
        EXPECT_NE(a->linkedData->handle, nullptr);
        EXPECT_TRUE(a->linkedData->privateBytes);
        EXPECT_EQ(a->flags & kSubstanceDisabled, 0u);
        EXPECT_EQ(b->flags & kSubstanceDisabled, 0u);
        for (SubstanceMaterialLink* m : {a, b})
            for (const SubstanceInput& in : m->inputs)
                EXPECT_NE(in.internalIndex, (uint32_t)-1) << in.name;
        EXPECT_FALSE(archive->m_Pushed);
        EXPECT_TRUE(archive->m_LinkedPrototypes.empty());
        ExpectLinkerReleased();
        EXPECT_TRUE(log->Empty());
    }
}

// The second push of a prototype renames every identifier; the renames reach the textures' link
// halves, the alpha-source halves and the inputs' run-time copies, and the link still resolves them.
TEST_F(SubstanceLinkingTest, RenamesOfASecondPushReachTexturesAndInputs)
{
    SubstanceMaterialLink* a = Make("Stone");
    SubstanceMaterialLink* b = Make("Stone");
    b->textures[0]->alphaSource = 1;
    b->textures[0]->alphaSourcePackageUID = 201;
    b->inputs[0].alteredTexturesUID = {201};
    Pack({a, b});
    ASSERT_NE(b->linkedData, nullptr);
    EXPECT_EQ(a->textures[0]->preShuffleUID, 200u);
    EXPECT_NE(b->textures[0]->preShuffleUID, 200u);
    EXPECT_NE(b->textures[0]->alphaSourceLinkUID, 201u);
    EXPECT_NE(b->textures[0]->alphaSourceLinkUID, 0u);
    EXPECT_EQ(b->textures[0]->alphaSourceLinkUID, b->textures[1]->preShuffleUID);
    EXPECT_EQ(b->inputs[0].alteredTexturesUID, (std::set<uint32_t>{200, 201}));
    for (size_t i = 0; i < b->inputs.size(); ++i)
    {
        EXPECT_EQ(a->inputs[i].runtimeIdentifier, a->inputs[i].internalIdentifier);
        EXPECT_NE(b->inputs[i].runtimeIdentifier, b->inputs[i].internalIdentifier) << b->inputs[i].name;
        EXPECT_NE(b->inputs[i].internalIndex, a->inputs[i].internalIndex);
    }
    // The shuffled outputs of both materials are distinct outputs of the one handle.
    EXPECT_NE(a->textures[0]->linkUID, b->textures[0]->linkUID);
}

// A package whose two prototypes both hold input 7 (the compiler refuses such a description; these
// bytes are written directly): linked together, the rename of Wood's 7 would reach Stone's input,
// the one material the linker's report can name, and Wood's input would push into Stone's. The
// push refuses the package instead, and both materials are disabled with the push message.
TEST_F(SubstanceLinkingTest, PackageWhosePrototypesShareAnInputIdentifierIsRefusedAtThePush)
{
    ASSERT_EQ(package.prototypes[1].name, "Wood");
    package.prototypes[1].inputs[0].identifier = 7;
    const std::vector<uint8_t> bytes = ProcKitWritePackage(package);
    archive->SetPackageData(bytes.data(), bytes.size());
    SubstanceMaterialLink* stone = Make("Stone");
    SubstanceMaterialLink* wood = Make("Wood");
    Pack({stone, wood});
    for (SubstanceMaterialLink* m : {stone, wood})
    {
        EXPECT_EQ(m->linkedData, nullptr) << m->name;
        EXPECT_TRUE(m->flags & kSubstanceDisabled) << m->name;
    }
    EXPECT_TRUE(Logged("Failed to pack substance (linker package push)"));
    ExpectLinkerReleased();
}

// Two archives in one link, the second's identifiers all taken by the first: its push renames
// them. Moss makes that push; Sand, of the same archive, relies on it, and the renames of Sand's
// identifiers (reported during Moss's push) must reach Sand too, or its input and output would be
// Stone's in the handle.
TEST_F(SubstanceLinkingTest, RenamesOfAnArchivesPushReachEveryMaterialThatReliesOnIt)
{
    ProcKitPackage second;
    std::string error;
    ASSERT_TRUE(ProcKitCompileDescription("prototype Moss\ninput 3 wet float 0.5 0 0 0 0 1\noutput 300 0 uniform @3\n"
                                          "prototype Sand\ninput 7 dry float 0.5 0 0 0 0 1\noutput 200 0 uniform @7\n",
                                          second, error))
        << error;
    const std::vector<uint8_t> bytes = ProcKitWritePackage(second);
    SubstanceArchive* other =
        static_cast<SubstanceArchive*>(Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    other->SetPackageData(bytes.data(), bytes.size());
    SubstanceMaterialLink* stone = Make("Stone");
    SubstanceMaterialLink* moss = MakeOf(second, other, "Moss");
    SubstanceMaterialLink* sand = MakeOf(second, other, "Sand");
    Pack({stone, moss, sand});
    std::set<uint32_t> indices, outputs;
    size_t inputCount = 0;
    for (SubstanceMaterialLink* m : {stone, moss, sand})
    {
        ASSERT_NE(m->linkedData, nullptr) << m->name;
        for (const SubstanceInput& input : m->inputs)
        {
            indices.insert(input.internalIndex);
            ++inputCount;
            if (m != stone)
            {
                EXPECT_NE(input.runtimeIdentifier, input.internalIdentifier) << m->name << " " << input.name;
            }
        }
        for (SubstanceTextureLink* texture : m->textures)
            outputs.insert(texture->preShuffleUID);
    }
    EXPECT_EQ(indices.size(), inputCount) << "every input of the three is an input of its own in the handle";
    EXPECT_EQ(outputs.size(), 4u) << "and every output one of its own";
    EXPECT_NE(sand->textures[0]->preShuffleUID, 200u);
    for (auto& m : materials)
        ReleaseSubstanceLinkedData(*m);
    DeleteObjectLocked(other);
}

TEST_F(SubstanceLinkingTest, IdentifiersSavedAsZeroAreRecoveredFromAPrivateLink)
{
    SubstanceMaterialLink* m = Make("Stone");
    std::vector<uint32_t> expected;
    for (SubstanceInput& in : m->inputs)
    {
        expected.push_back(in.internalIdentifier);
        in.internalIdentifier = 0;
    }
    Pack({m});
    ASSERT_NE(m->linkedData, nullptr);
    EXPECT_EQ(ProcKitTestControlsCallCount("LinkerLink"), 2u);
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleRelease"), 1u); // the private handle
    for (size_t i = 0; i < m->inputs.size(); ++i)
        EXPECT_EQ(m->inputs[i].internalIdentifier, expected[i]) << m->inputs[i].name;
    ExpectLinkerReleased();
}

TEST_F(SubstanceLinkingTest, ArchiveOwnedLinkIsSavedOnceAndReused)
{
    SubstanceMaterialLink* first = Make("Wood", kSubstanceArchiveOwnsLinkedData);
    Pack({first});
    ASSERT_NE(first->linkedData, nullptr);
    ASSERT_TRUE(archive->IsLinkedBinaryDataSaved("Wood"));
    EXPECT_FALSE(first->linkedData->privateBytes);
    EXPECT_EQ(first->linkedData->bytes, archive->GetLinkedBinaryData("Wood"));
    ReleaseSubstanceLinkedData(*first);
    EXPECT_TRUE(archive->IsLinkedBinaryDataSaved("Wood")); // the archive keeps its buffer

    SubstanceMaterialLink* later = Make("Wood", kSubstanceArchiveOwnsLinkedData);
    Pack({later});
    ASSERT_NE(later->linkedData, nullptr);
    EXPECT_EQ(ProcKitTestControlsCallCount("LinkerLink"), 1u);
    EXPECT_EQ(later->linkedData->bytes, archive->GetLinkedBinaryData("Wood"));
    EXPECT_EQ(later->linkedData->size, archive->GetLinkedBinarySize("Wood"));

    // Two archive-owned materials link together into a private copy.
    SubstanceMaterialLink* x = Make("Wood", kSubstanceArchiveOwnsLinkedData);
    SubstanceMaterialLink* y = Make("Stone", kSubstanceArchiveOwnsLinkedData);
    Pack({x, y});
    ASSERT_NE(x->linkedData, nullptr);
    EXPECT_TRUE(x->linkedData->privateBytes);
    EXPECT_FALSE(archive->IsLinkedBinaryDataSaved("Stone"));

    const uint8_t byte = 1;
    EXPECT_FALSE(archive->SaveLinkedBinaryData("Wood", &byte, 1));
    EXPECT_TRUE(Logged("Trying to save linked substance data to a package that already has it"));
}

TEST_F(SubstanceLinkingTest, ChannelBlocksFollowTheLightmapAndTextureFormats)
{
    struct Channel
    {
        uint32_t uid, channel;
        float scale, bias;
    };
    struct Case
    {
        const char* name;
        int32_t lightmapFormat, textureFormat, alphaSource;
        uint32_t alphaLink;
        bool grayscale;
        Channel expected[4];
        uint32_t flag;
    };
    const uint32_t own = 50, alpha = 60;
    const Case cases[] = {
        {"format 3", 3, 4, 0, 0, false, {{own, 1, 1, 0}, {own, 1, 1, 0}, {own, 1, 1, 0}, {own, 0, 0, 1}}, 1},
        {"format 4", 4, 4, 0, 0, false, {{own, 0, 0, 1}, {own, 1, 1, 0}, {own, 2, 0, 1}, {own, 3, 0, 1}}, 1},
        {"plain", 0, 4, 0, alpha, false, {{own, 0, 0, 0}, {own, 1, 0, 0}, {own, 2, 0, 0}, {own, 3, 0, 0}}, 0},
        {"alpha source", 0, 4, 1, alpha, false, {{own, 0, 0, 0}, {own, 1, 0, 0}, {own, 2, 0, 0}, {alpha, 3, 0, 0}}, 0},
        {"grey alpha", 0, 4, 1, alpha, true, {{own, 0, 0, 0}, {own, 1, 0, 0}, {own, 2, 0, 0}, {alpha, 0, 0, 0}}, 0},
        {"alpha unlinked", 0, 4, 1, 0, false, {{own, 0, 0, 0}, {own, 1, 0, 0}, {own, 2, 0, 0}, {own, 3, 0, 0}}, 0},
        {"format 5 alpha first", 0, 5, 1, alpha, false, {{alpha, 3, 0, 0}, {own, 0, 0, 0}, {own, 1, 0, 0}, {own, 2, 0, 0}}, 0},
        {"format 5 lightmap 4", 4, 5, 0, 0, false, {{own, 3, 0, 1}, {own, 0, 0, 1}, {own, 1, 1, 0}, {own, 2, 0, 1}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubstanceTextureLink t;
        t.linkUID = own;
        t.lightmapFormat = c.lightmapFormat;
        t.textureFormat = c.textureFormat;
        t.alphaSource = c.alphaSource;
        t.alphaSourceLinkUID = c.alphaLink;
        t.alphaSourceIsGrayscale = c.grayscale;
        const ProcKitChannelBlock block = BuildSubstanceChannelBlock(t);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(block.channels[i].uid, c.expected[i].uid) << i;
            EXPECT_EQ(block.channels[i].channel, c.expected[i].channel) << i;
            if (c.flag)
            {
                EXPECT_EQ(block.channels[i].scale, c.expected[i].scale) << i;
                EXPECT_EQ(block.channels[i].bias, c.expected[i].bias) << i;
            }
        }
        EXPECT_EQ(block.useScaleBias, c.flag);
    }

    const int32_t formats[][2] = {{10, 1}, {12, 17}, {32, 7}, {33, 7}, {34, 11}, {4, 0}, {5, 0}, {11, 0}, {-1, 0}};
    for (const auto& f : formats)
        EXPECT_EQ(SubstanceOutputFormatCode(f[0]), (uint32_t)f[1]) << f[0];
}

// The fixed inputs: with flag 0x20 "$outputsize" and "$randomseed" become constants of the link, and
// one missing from the linked binary disables nothing; without the flag a missing input disables.
TEST_F(SubstanceLinkingTest, FixedInputsAndMissingInputs)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        const char* missingInput;
        bool disabled;
    };
    const Case cases[] = {
        {"fixed, all present", kSubstanceFixedOutputSizeAndSeed, nullptr, false},
        {"fixed, $outputsize missing", kSubstanceFixedOutputSizeAndSeed, "$outputsize", false},
        {"fixed, $randomseed missing", kSubstanceFixedOutputSizeAndSeed, "$randomseed", false},
        {"fixed, tint missing", kSubstanceFixedOutputSizeAndSeed, "tint", true},
        {"not fixed, $outputsize missing", 0, "$outputsize", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProcKitTestControlsReset();
        log->Clear();
        SubstanceMaterialLink* m = Make("Stone", c.flags);
        for (SubstanceInput& in : m->inputs)
        {
            if (in.name == "$outputsize")
                in.value.scalar[0] = 8.9f, in.value.scalar[1] = 7.2f;
            if (c.missingInput && in.name == c.missingInput)
                in.internalIdentifier = 9999;
        }
        Pack({m});
        EXPECT_EQ((m->flags & kSubstanceDisabled) != 0, c.disabled);
        EXPECT_EQ(m->linkedData != nullptr, !c.disabled);
        EXPECT_EQ(Logged("Failed to pack substances (SubstanceInputDesc)"), c.disabled);
        const uint32_t constants = ProcKitTestControlsCallCount("LinkerSetConstantInput");
        if (!(c.flags & kSubstanceFixedOutputSizeAndSeed))
        {
            EXPECT_EQ(constants, 0u);
        }
        else if (!c.missingInput || std::string(c.missingInput) == "tint")
        {
            EXPECT_EQ(constants, 2u);
        }
        else if (std::string(c.missingInput) == "$outputsize")
        {
            EXPECT_EQ(constants, 1u); // the first refusal ends the step
        }
        ExpectLinkerReleased();
    }
}

// Each injected kit failure: its message, which materials end disabled, and nothing left held.
TEST_F(SubstanceLinkingTest, EveryFailureDisablesOnlyWhatItMust)
{
    struct Case
    {
        const char* call;
        uint32_t passing; // calls that pass before the failure
        const char* message;
        bool firstDisabled, secondDisabled;
        bool zeroIdentifiers; // the first material's inputs saved without identifiers
    };
    const Case cases[] = {
        {"LinkerContextInit", 0, "Failed to initialize substance linker", true, true, false},
        {"LinkerContextSetCallback", 0, "Failed to initialize substance linker", true, true, false},
        {"LinkerHandleInit", 0, "Failed to initialize substance linker", true, true, false},
        {"LinkerPushPackage", 0, "Failed to pack substance (linker package push)", true, false, false},
        {"LinkerPushPackage", 0, "Failed to initialize substance linker", true, false, true},
        {"LinkerShuffleOutput", 0, "Failed to pack substance (ShuffleOutputs, 5)", true, false, false},
        {"LinkerShuffleOutput", 2, "Failed to pack substance (ShuffleOutputs, 5)", false, true, false},
        {"LinkerSelectOutputs", 0, "Failed to pack substances (linker output selection)", true, true, false},
        {"LinkerSelectOutputs", 1, "Failed to pack substance (linker output select, 5)", false, true, false},
        {"LinkerSelectOutputs", 2, "Failed to pack substance (linker output select, 5)", true, false, false},
        {"LinkerLink", 0, "Failed to pack substances (linker link)", true, true, false},
        {"HandleInit", 0, "Failed to pack substances (kit handle init)", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " after " + std::to_string(c.passing));
        ProcKitTestControlsReset();
        log->Clear();
        SubstanceMaterialLink* a = Make("Stone");
        SubstanceMaterialLink* b = Make("Wood");
        if (c.zeroIdentifiers)
            for (SubstanceInput& in : a->inputs)
                in.internalIdentifier = 0;
        ProcKitTestControlsFailAt(c.call, c.passing);
        Pack({a, b});
        EXPECT_TRUE(Logged(c.message));
        EXPECT_EQ((a->flags & kSubstanceDisabled) != 0, c.firstDisabled);
        EXPECT_EQ((b->flags & kSubstanceDisabled) != 0, c.secondDisabled);
        EXPECT_EQ(a->linkedData != nullptr, !c.firstDisabled);
        EXPECT_EQ(b->linkedData != nullptr, !c.secondDisabled);
        if (a->linkedData && b->linkedData)
        {
            EXPECT_EQ(a->linkedData, b->linkedData);
        }
        if (a->linkedData || b->linkedData)
        {
            EXPECT_EQ((a->linkedData ? a : b)->linkedData->count, 1);
        }
        EXPECT_FALSE(archive->m_Pushed);
        EXPECT_TRUE(archive->m_LinkedPrototypes.empty());
        ExpectLinkerReleased(c.passing == 0 ? c.call : "");
        // A kit handle is held only by a record that a material took.
        const uint32_t handlesMade = ProcKitTestControlsCallCount("HandleInit") - (std::string(c.call) == "HandleInit");
        const uint32_t held = (a->linkedData || b->linkedData) ? 1 : 0;
        EXPECT_EQ(ProcKitTestControlsCallCount("HandleRelease") + held, handlesMade);

        // A disabled material is skipped by a later link.
        ProcKitTestControlsReset();
        if (c.firstDisabled && c.secondDisabled)
        {
            Pack({a, b});
            EXPECT_EQ(ProcKitTestControlsCallCount("LinkerPushPackage"), 0u);
            EXPECT_EQ(a->linkedData, nullptr);
        }
    }
}

TEST_F(SubstanceLinkingTest, AnEmptyListTouchesNoLinker)
{
    Pack({});
    EXPECT_EQ(ProcKitTestControlsCallCount("LinkerContextInit"), 0u);
}
} // namespace
