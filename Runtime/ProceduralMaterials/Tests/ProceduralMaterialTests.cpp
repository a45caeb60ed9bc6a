// The procedural material asset: its stored form, the script-facing inputs and their rules, the
// cache-size levels, automatic "$time", copies, the fixed-input relink and the reloads.

#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"

#include <cmath>

namespace
{
// Material part (name, shader, keywords, render queue, saved properties: three empty lists),
// then the procedural fields with one texture and one integer input.
StoredBytes ProceduralMaterialFixture(uint32_t flags, uint32_t inputFlags, const std::string& prototype)
{
    StoredBytes b;
    b.Str("Rock");
    b.Ref(0);
    b.I32(0);
    b.I32(-1);
    b.I32(0).I32(0).I32(0);
    b.I32(9).I32(8);             // m_Width, m_Height
    b.U8(1).Align();             // m_GenerateMipmaps
    b.I32(1).Ref(77);            // m_Textures
    b.U32(flags).I32(2);         // m_Flags, m_LoadingBehavior
    b.Ref(78);                   // m_SubstancePackage
    b.I32(1);                    // m_Inputs
    b.Str("tiles").Str("Tiles").Str("Look");
    b.I32(1);                                                   // type
    b.F32(4).F32(0).F32(0).F32(0).Ref(0);                       // value
    b.I32(4).U32(1).U32(8);                                     // internalType, index, identifier
    b.I32(1).Str("n");                                          // componentLabels
    b.F32(0).F32(10).F32(1);                                    // minimum, maximum, step
    b.U32(inputFlags);                                          // flags
    b.I32(2).U32(200).U32(201);                                 // alteredTexturesUID
    b.I32(1).I32(3).Str("three");                               // enumValues
    b.Str(prototype);
    b.I32(42);
    for (int i = 0; i < 16; ++i)
        b.U8(uint8_t(i));
    return b;
}
} // namespace

class ProceduralMaterialTest : public ProceduralTest
{
};

TEST_F(ProceduralMaterialTest, StoredFormReadsBackWithTheReadRulesAndTheTypeTreeNamesTheFields)
{
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
        Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(material->GetInstanceID());
    const StoredBytes fixture = ProceduralMaterialFixture(0x1005, 0x1C, "");
    ASSERT_TRUE(ReadObjectBytes(*material, fixture.data));
    EXPECT_EQ(material->GetFlags(), 0x1004u) << "the legacy bit is cleared at read";
    ASSERT_EQ(material->GetInputs().size(), 1u);
    EXPECT_EQ(material->GetInputs()[0].flags, 0x18u) << "Cached cleared, MustPush set";
    EXPECT_EQ(material->GetPrototypeName(), "Rock") << "an empty prototype name becomes the object's name";
    EXPECT_EQ(material->GetLoadingBehavior(), 2);
    EXPECT_EQ(material->GetHash().bytes[15], 15);
    EXPECT_EQ(material->GetInputs()[0].alteredTexturesUID.count(201), 1u);

    // Written back: the read rules applied, the prototype name filled in, everything else as read.
    const StoredBytes expected = ProceduralMaterialFixture(0x1004, 0x18, "Rock");
    EXPECT_EQ(WriteObjectBytes(*material), expected.data);

    material->SetPrototypeName("");
    TypeTree tree;
    GenerateTypeTree(*material, tree, 0);
    EXPECT_EQ(material->GetPrototypeName(), "Rock") << "building the type tree fills the name too";
    EXPECT_EQ(std::string(tree.type.c_str()), "ProceduralMaterial");
    const struct
    {
        const char* path;
        const char* type;
    } fields[] = {{"m_GenerateMipmaps", "bool"},
                  {"m_Textures", "vector"},
                  {"m_Flags", "unsigned int"},
                  {"m_SubstancePackage", "PPtr<SubstanceArchive>"},
                  {"m_Inputs.Array.data.value", "SubstanceValue"},
                  {"m_Inputs.Array.data.alteredTexturesUID", "set"},
                  {"m_Inputs.Array.data.enumValues.Array.data", "SubstanceEnumItem"},
                  {"m_PrototypeName", "string"},
                  {"m_AnimationUpdateRate", "int"},
                  {"m_Hash", "Hash128"},
                  {"m_Hash.bytes[15]", "UInt8"}};
    for (const auto& field : fields)
    {
        const TypeTree* node = Node(tree, field.path);
        ASSERT_NE(node, nullptr) << field.path;
        EXPECT_EQ(std::string(node->type.c_str()), field.type) << field.path;
    }
}

TEST_F(ProceduralMaterialTest, DamagedStoredFormsAreRefusedWithoutACrash)
{
    const StoredBytes fixture = ProceduralMaterialFixture(0, 0x8, "Rock");
    // Every truncation, and the input and enumeration counts raised to 0xFFFFFFFF and 2^31.
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t n = 0; n < fixture.data.size(); ++n)
        damaged.emplace_back(fixture.data.begin(), fixture.data.begin() + ptrdiff_t(n));
    const size_t kInputCountAt = 76, kEnumCountAt = 192;
    for (size_t at : {kInputCountAt, kEnumCountAt})
        for (uint32_t count : {0xFFFFFFFFu, 0x80000000u})
        {
            std::vector<uint8_t> bytes = fixture.data;
            PutU32(bytes, at, count);
            damaged.push_back(bytes);
        }
    for (const std::vector<uint8_t>& bytes : damaged)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
            Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_FALSE(ReadObjectBytes(*material, bytes)) << bytes.size() << " bytes";
        DeleteObjectLocked(material);
    }
}

// The Removed and clear-cache bits describe a material in memory: a file holding them (with the
// Animated bit) once left a destroyed material in the system's animated list, and the next
// update called into freed memory. An Animated bit cleared after registration did the same.
TEST_F(ProceduralMaterialTest, DestroyedMaterialsLeaveTheAnimatedListWhateverTheirFlags)
{
    const size_t animatedBefore = System().GetAnimatedCount();
    const struct
    {
        uint32_t storedFlags, readFlags;
        bool clearAnimatedAfterLoad;
    } cases[] = {{0x6005, 0x0004, false}, {0x4004, 0x0004, false}, {0x0004, 0x0004, true}};
    for (const auto& c : cases)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
            Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
        created.push_back(material->GetInstanceID());
        ASSERT_TRUE(ReadObjectBytes(*material, ProceduralMaterialFixture(c.storedFlags, 0x8, "Rock").data));
        EXPECT_EQ(material->GetFlags(), c.readFlags) << std::hex << c.storedFlags;
        material->AfterLoad(kAwakeDefault);
        EXPECT_EQ(System().GetAnimatedCount(), animatedBefore + 1) << std::hex << c.storedFlags;
        if (c.clearAnimatedAfterLoad)
            material->SetFlags(material->GetFlags() & ~uint32_t(kProceduralAnimated));
        Destroy(material);
        EXPECT_EQ(System().GetAnimatedCount(), animatedBefore) << std::hex << c.storedFlags;
        System().Update(0);
    }
}

TEST_F(ProceduralMaterialTest, EnumerationsAndIntegerInputsFollowTheirRules)
{
    ProceduralMaterial* material = MakeMaterial("Stone");
    SubstanceInput* tiles = material->FindInput("tiles");
    ASSERT_NE(tiles, nullptr);
    tiles->type = kSubstanceInputTypeEnum;
    tiles->enumValues = {{1, "one"}, {2, "two"}, {6, "six"}};

    // Unlinked material: a queued value applies at once.
    material->SetProceduralEnum("tiles", 2);
    EXPECT_FLOAT_EQ(tiles->value.scalar[0], 6.0f) << "index 2 queues the third item's value";
    EXPECT_EQ(material->GetProceduralEnum("tiles"), 2);
    for (int outside : {3, -1})
    {
        material->SetProceduralEnum("tiles", outside);
        EXPECT_FLOAT_EQ(tiles->value.scalar[0], 6.0f) << outside;
    }
    struct Case
    {
        uint32_t clamp;
        float in;
        float out;
    } cases[] = {
        {0, 1.7f, 1.7f}, // an enumeration value that truncates to an item stays
        {0, 5.0f, 1.0f}, // one that matches no item becomes the first item's value
    };
    for (const Case& c : cases)
    {
        material->SetProceduralFloat("tiles", c.in);
        EXPECT_FLOAT_EQ(tiles->value.scalar[0], c.out) << c.in;
    }

    tiles->type = 1;
    tiles->enumValues.clear();
    const Case integers[] = {
        {kSubstanceInputClamp, 10.6f, 10.0f}, {kSubstanceInputClamp, -3.0f, 0.0f},
        {0, 2.5f, 3.0f},                      {0, -1.7f, -1.0f},
        {0, 3.0e38f, 2147483648.0f},          {0, NAN, 0.0f},
    };
    for (const Case& c : integers)
    {
        tiles->flags = (tiles->flags & ~uint32_t(kSubstanceInputClamp)) | c.clamp;
        material->SetProceduralFloat("tiles", c.in);
        EXPECT_FLOAT_EQ(tiles->value.scalar[0], c.out) << c.in << " clamp " << c.clamp;
        EXPECT_TRUE(tiles->flags & kSubstanceInputModified);
    }

    SubstanceInput* tint = material->FindInput("tint");
    tint->flags |= kSubstanceInputClamp;
    const float nan4[4] = {NAN, 2.0f, -1.0f, 0.5f};
    material->SetProceduralVector("tint", nan4);
    EXPECT_TRUE(std::isnan(tint->value.scalar[0])) << "a clamped float keeps NaN";
    EXPECT_FLOAT_EQ(tint->value.scalar[1], 1.0f);
    EXPECT_FLOAT_EQ(tint->value.scalar[2], 0.0f);

    // The colour pair reads back what it wrote (clamped like the vector).
    const float colour[4] = {0.25f, 1.5f, 0.75f, 1.0f};
    material->SetProceduralColor("tint", colour);
    float read[4] = {};
    material->GetProceduralColor("tint", read);
    EXPECT_FLOAT_EQ(read[0], 0.25f);
    EXPECT_FLOAT_EQ(read[1], 1.0f);
    EXPECT_FLOAT_EQ(read[2], 0.75f);
    EXPECT_FLOAT_EQ(read[3], 1.0f);

    // Getters for a name no input has.
    float v[4] = {9, 9, 9, 9};
    material->GetProceduralVector("nothing", v);
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0.0f);
    float c[4] = {9, 9, 9, 9};
    material->GetProceduralColor("nothing", c);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 0.0f);
    EXPECT_EQ(material->GetProceduralEnum("nothing"), -1);
    EXPECT_FALSE(material->HasProceduralProperty("nothing"));
    EXPECT_TRUE(material->HasProceduralProperty("tint"));
}

TEST_F(ProceduralMaterialTest, CacheSizeLevelsAndBudgets)
{
    ProceduralMaterial* material = MakeMaterial("Wood");
    const struct
    {
        int size;
        int level;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        material->SetCacheSize(c.size);
        EXPECT_EQ(material->GetCacheSize(), c.level) << c.size;
    }
    const uint32_t budgets[] = {0x4000000u, 0x8000000u, 0x10000000u, 0u, 1u, 1u};
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ(GetSubstanceMemoryBudget(level), budgets[level]) << level;
}

TEST_F(ProceduralMaterialTest, AutomaticTimeUpdatesAtTheRate)
{
    ProceduralMaterial* material = MakeMaterial("Stone");
    SubstanceInput* time = material->FindInput("$time");
    ASSERT_NE(time, nullptr);
    const struct
    {
        float time;
        bool updates;
    } steps[] = {{0.04f, false}, {0.05f, true}, {0.09f, false}, {0.1f, true}, {0.02f, true}};
    for (const auto& step : steps)
    {
        const float before = time->value.scalar[0];
        material->UpdateAnimation(step.time);
        EXPECT_EQ(time->value.scalar[0] != before, step.updates) << step.time;
        if (step.updates)
        {
            EXPECT_FLOAT_EQ(material->GetLastAnimationTime(), step.time);
        }
    }
    material->SetAnimationUpdateRate(0);
    material->UpdateAnimation(100.0f);
    EXPECT_FLOAT_EQ(time->value.scalar[0], 0.02f) << "rate 0 never updates";
}

TEST_F(ProceduralMaterialTest, CopiesGetTheirFlagsAndTheirOwnTexturesOnTheFirstRebuild)
{
    ProceduralMaterial* source = MakeMaterial("Wood", 0x1024);
    source->FindInput("grain")->value.scalar[0] = 0.25f;
    ProceduralMaterial* copy = ProceduralMaterial::Clone(*source);
    ASSERT_NE(copy, nullptr);
    created.push_back(copy->GetInstanceID());
    EXPECT_EQ(copy->GetFlags(), 0x108Cu);
    EXPECT_EQ(copy->GetTextures()[0].GetInstanceID(), source->GetTextures()[0].GetInstanceID());
    EXPECT_FLOAT_EQ(copy->FindInput("grain")->value.scalar[0], 0.25f);

    copy->RebuildTextures();
    ASSERT_EQ(copy->GetTextures().size(), 1u);
    const int own = copy->GetTextures()[0].GetInstanceID();
    created.push_back(own);
    EXPECT_NE(own, source->GetTextures()[0].GetInstanceID()) << "the first rebuild gives the copy its own textures";
    EXPECT_FALSE(copy->HasFlag(kProceduralNeedsTextureInstances));
    ProceduralTexture* texture = copy->GetResolvedTextures()[0];
    EXPECT_EQ(texture->GetPackageUID(), 300u);
    EXPECT_EQ(texture->GetSourceTextureID(), source->GetResolvedTextures()[0]->GetTextureID());
    System().WaitUntilIdle(nullptr);
    EXPECT_NE(copy->GetSubstanceHandle(), nullptr);
    EXPECT_EQ(texture->GetUploadState(), kProceduralUploadGenerated);
}

TEST_F(ProceduralMaterialTest, FixedSeedValueRelinksTheMaterialAloneOnTheWorker)
{
    ProceduralMaterial* a = MakeMaterial("Stone", kSubstanceFixedOutputSizeAndSeed);
    ProceduralMaterial* b = MakeMaterial("Wood");
    System().QueueForLinking(a);
    System().QueueForLinking(b);
    System().WaitUntilIdle(nullptr);
    ASSERT_NE(a->GetLinkedData(), nullptr);
    ASSERT_EQ(a->GetLinkedData(), b->GetLinkedData());
    ASSERT_EQ(a->GetLinkedData()->count, 2);
    const uint32_t links = ProcKitTestControlsCallCount("LinkerLink");

    a->SetProceduralFloat("$randomseed", 7.0f);
    a->RebuildTextures();
    System().WaitUntilIdle(nullptr);
    EXPECT_FALSE(a->HasFlag(kSubstanceFixedOutputSizeAndSeed));
    EXPECT_EQ(ProcKitTestControlsCallCount("LinkerLink"), links + 1);
    ASSERT_NE(a->GetLinkedData(), nullptr);
    EXPECT_NE(a->GetLinkedData(), b->GetLinkedData()) << "linked alone";
    EXPECT_EQ(a->GetLinkedData()->count, 1);
    EXPECT_EQ(b->GetLinkedData()->count, 1);
    EXPECT_FALSE(a->IsRelinkRequested());

    a->SetProceduralFloat("$randomseed", 9.0f);
    a->RebuildTextures();
    System().WaitUntilIdle(nullptr);
    EXPECT_EQ(ProcKitTestControlsCallCount("LinkerLink"), links + 1) << "a later value is only a modified input";
    EXPECT_FLOAT_EQ(a->FindInput("$randomseed")->value.scalar[0], 9.0f);
}

TEST_F(ProceduralMaterialTest, ReloadAllUnloadsOrRebuildsByBehaviour)
{
    ProceduralMaterial* computed = MakeMaterial("Stone");
    ProceduralMaterial* baked = MakeMaterial("Wood", 0, kProceduralBakeAndDiscard);
    ProceduralTexture* bakedTexture = baked->GetResolvedTextures()[0];
    TextureParameters p;
    p.width = p.height = 2;
    p.mipLevels = 1;
    p.textureFormat = kTexFormatRGBA32;
    const std::vector<uint8_t> pixels(16, 0x40);
    bakedTexture->SetBakedData(p, pixels.data(), pixels.size());
    LinkAndWait(computed);
    for (ProceduralTexture* t : computed->GetResolvedTextures())
        ASSERT_EQ(t->GetUploadState(), kProceduralUploadGenerated);
    const uint32_t starts = ProcKitTestControlsCallCount("HandleStart");

    ProceduralMaterial::ReloadAll(true, false);
    for (ProceduralTexture* t : computed->GetResolvedTextures())
        EXPECT_EQ(t->GetUploadState(), kProceduralUploadNothing);
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleStart"), starts) << "nothing is rebuilt";

    ProceduralMaterial::ReloadAll(true, true);
    EXPECT_GT(ProcKitTestControlsCallCount("HandleStart"), starts);
    for (ProceduralTexture* t : computed->GetResolvedTextures())
        EXPECT_EQ(t->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_EQ(bakedTexture->GetUploadState(), kProceduralUploadBaked) << "the baked texture is uploaded again";
    EXPECT_TRUE(bakedTexture->GetBakedData().empty());
    EXPECT_EQ(baked->GetSubstanceHandle(), nullptr);
}

TEST_F(ProceduralMaterialTest, BakedMaterialWithoutAPackageIsNeverLinked)
{
    ProceduralMaterial* material = MakeMaterial("Wood", 0, kProceduralBakeAndDiscard);
    material->GetSubstancePackage() = PPtr<SubstanceArchive>();
    material->ResolveTextures(false);
    ASSERT_FALSE(material->IsDisabled()) << "resolution does not need the package for behaviour 3";
    const uint32_t pushes = ProcKitTestControlsCallCount("LinkerPushPackage");
    material->AfterLoad(kAwakeDefault);
    System().WaitUntilIdle(nullptr);
    EXPECT_EQ(ProcKitTestControlsCallCount("LinkerPushPackage"), pushes);
    EXPECT_EQ(material->GetSubstanceHandle(), nullptr);
    EXPECT_FALSE(material->IsDisabled());
    EXPECT_FALSE(System().IsInLinkQueue(material));
}

TEST_F(ProceduralMaterialTest, MissingReferencesDisableTheMaterial)
{
    ProceduralMaterial* noTextures = MakeMaterial("Wood");
    noTextures->GetTextures().clear();
    noTextures->ResolveTextures(false);
    ProceduralMaterial* noPackage = MakeMaterial("Wood");
    noPackage->GetSubstancePackage() = PPtr<SubstanceArchive>(123456);
    noPackage->ResolveTextures(false);
    ProceduralMaterial* lostTexture = MakeMaterial("Wood");
    lostTexture->GetTextures()[0] = PPtr<ProceduralTexture>(654321);
    lostTexture->ResolveTextures(false);
    for (ProceduralMaterial* m : {noTextures, noPackage, lostTexture})
    {
        EXPECT_TRUE(m->IsDisabled()) << m->GetInstanceID();
        m->RebuildTextures();
        EXPECT_FALSE(System().IsProcessing(m)) << "a disabled material is never queued";
    }
    EXPECT_EQ(noPackage->GetSubstancePackage().GetInstanceID(), 0) << "the reference is cleared";
}

TEST_F(ProceduralMaterialTest, RendererInstancingAndTextureReloadsReachTheProceduralOperations)
{
    ProceduralMaterial* shared = MakeMaterial("Wood", 0x1000);
    Material* copy = Material::GetInstantiatedMaterial(shared, archive, true);
    ASSERT_NE(copy, nullptr);
    created.push_back(copy->GetInstanceID());
    ASSERT_EQ(copy->GetClassID(), int(ClassID::ProceduralMaterial));
    EXPECT_EQ(static_cast<ProceduralMaterial*>(copy)->GetFlags(), 0x1088u);
    EXPECT_EQ(std::string(copy->GetName()), "Wood (Instance)");
    Destroy(copy);

    LinkAndWait(shared);
    const uint32_t starts = ProcKitTestControlsCallCount("HandleStart");
    Texture::ReloadAll(false, true, false);
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleStart"), starts + 1) << "the texture reload recomputes the outputs";
    EXPECT_EQ(shared->GetResolvedTextures()[0]->GetUploadState(), kProceduralUploadGenerated);
}
