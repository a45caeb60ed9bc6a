// Physic materials over the real kit: the stored form and its old field name, the setters'
// corrections and messages, combine codes, anisotropy, the copy into scene material 0, damaged
// data, private copies and the release of the kit material.

#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cmath>
#include <limits>

namespace
{
const float kBadValue = std::numeric_limits<float>::quiet_NaN();

StoredBytes GoldenIce()
{
    StoredBytes bytes;
    bytes.Str("Ice");
    bytes.F32(0.05f).F32(0.1f).F32(0.25f); // dynamic and static friction, bounciness
    bytes.I32(1).I32(3);                   // friction combine minimum, bounce combine maximum
    bytes.F32(0).F32(0).F32(2);            // friction direction 2
    bytes.F32(0.5f).F32(0.75f);            // second frictions
    return bytes;
}

class PhysicMaterialTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        m_Material = MakeMaterial("Ice");
    }
    void TearDown() override
    {
        m_Manager->SetDefaultMaterial(nullptr);
        DestroyMaterial(m_Material);
        PhysicsTest::TearDown();
    }
    NxMaterialDesc KitDesc() const
    {
        NxMaterialDesc desc;
        m_Material->GetKitMaterial()->saveToDesc(desc);
        return desc;
    }
    PhysicMaterial* m_Material = nullptr;
};
}

TEST_F(PhysicMaterialTest, GoldenBytesReadIntoTheKitMaterialAndWriteBackByteEqual)
{
    const StoredBytes golden = GoldenIce();
    ASSERT_TRUE(ReadObjectBytes(*m_Material, golden.data));
    m_Material->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_STREQ(m_Material->GetName(), "Ice");
    EXPECT_EQ(m_Material->GetFrictionCombineCode(), 1);
    EXPECT_EQ(m_Material->GetFrictionCombine(), 2); // minimum, as scripts number it
    const NxMaterialDesc desc = KitDesc();
    EXPECT_EQ(desc.dynamicFriction, 0.05f);
    EXPECT_EQ(desc.staticFriction, 0.1f);
    EXPECT_EQ(desc.restitution, 0.25f);
    EXPECT_EQ(desc.dynamicFrictionV, 0.5f);
    EXPECT_EQ(desc.staticFrictionV, 0.75f);
    EXPECT_EQ(desc.frictionCombineMode, NX_CM_MIN);
    EXPECT_EQ(desc.restitutionCombineMode, NX_CM_MAX);
    EXPECT_EQ(desc.dirOfAnisotropy, NxVec3(0, 0, 1));
    EXPECT_EQ(desc.flags, NxU32(NX_MF_ANISOTROPIC));
    EXPECT_EQ(WriteObjectBytes(*m_Material), golden.data);

    TypeTree tree;
    GenerateTypeTree(*m_Material, tree, 0);
    EXPECT_EQ(tree.type, "PhysicMaterial");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
        names.push_back(std::string(child.name.c_str()) + " " + child.type.c_str());
    const std::vector<std::string> expected = {"m_Name string", "dynamicFriction float", "staticFriction float",
                                               "bounciness float", "frictionCombine int", "bounceCombine int",
                                               "frictionDirection2 Vector3f", "dynamicFriction2 float", "staticFriction2 float"};
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(GetSerializedFieldRename("PhysicMaterial", "bouncyness"), "bounciness");
}

TEST_F(PhysicMaterialTest, DamagedBytesAreClampedAndNothingNonFiniteReachesTheKit)
{
    const StoredBytes golden = GoldenIce();
    for (size_t length = 0; length < golden.data.size(); ++length)
    {
        const std::vector<uint8_t> cut(golden.data.begin(), golden.data.begin() + long(length));
        ReadObjectBytes(*m_Material, cut);
        m_Material->AfterLoad(kAwakeDidLoadFromDisk);
        ASSERT_NE(m_Material->GetKitMaterial(), nullptr) << length;
        ASSERT_TRUE(KitDesc().isValid()) << length;
    }
    const uint32_t words[] = {0xFFFFFFFFu, 0x7F800000u, 0x7FC00000u, 0x80000000u, 0xFF800000u};
    for (size_t at = 0; at + 4 <= golden.data.size(); at += 4)
        for (uint32_t word : words)
        {
            std::vector<uint8_t> damaged = golden.data;
            PutU32(damaged, at, word);
            ReadObjectBytes(*m_Material, damaged);
            m_Material->AfterLoad(kAwakeDidLoadFromDisk);
            ASSERT_TRUE(KitDesc().isValid()) << at;
        }
    StoredBytes bad;
    bad.Str("Bad").F32(kBadValue).F32(-3).F32(7).I32(9).I32(-2).F32(kBadValue).F32(0).F32(0).F32(-1).F32(kBadValue);
    ASSERT_TRUE(ReadObjectBytes(*m_Material, bad.data));
    m_Material->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(m_Material->GetDynamicFriction(), 0.4f);
    EXPECT_EQ(m_Material->GetStaticFriction(), 0.0f);
    EXPECT_EQ(m_Material->GetBounciness(), 1.0f);
    EXPECT_EQ(m_Material->GetFrictionCombineCode(), 0);
    EXPECT_EQ(m_Material->GetBounceCombineCode(), 0);
    EXPECT_EQ(m_Material->GetFrictionDirection2(), Vector3f(0, 0, 0));
    EXPECT_EQ(m_Material->GetDynamicFriction2(), 0.0f);
    EXPECT_EQ(m_Material->GetStaticFriction2(), 0.0f);
    EXPECT_TRUE(KitDesc().isValid());
}

namespace
{
struct MaterialSetter
{
    const char* field;
    void (PhysicMaterial::*set)(float);
    float (PhysicMaterial::*get)() const;
    float value;
    float stored;
    NxReal NxMaterialDesc::*kit;
};

void PrintTo(const MaterialSetter& s, std::ostream* os) { *os << s.field << "=" << s.value; }

class MaterialSetterTest : public PhysicMaterialTest, public ::testing::WithParamInterface<MaterialSetter>
{
};

const MaterialSetter kSetters[] = {
    {"dynamicFriction", &PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, -1, 0, &NxMaterialDesc::dynamicFriction},
    {"staticFriction", &PhysicMaterial::SetStaticFriction, &PhysicMaterial::GetStaticFriction, -0.5f, 0, &NxMaterialDesc::staticFriction},
    {"dynamicFriction2", &PhysicMaterial::SetDynamicFriction2, &PhysicMaterial::GetDynamicFriction2, -2, 0, &NxMaterialDesc::dynamicFrictionV},
    {"staticFriction2", &PhysicMaterial::SetStaticFriction2, &PhysicMaterial::GetStaticFriction2, -0.25f, 0, &NxMaterialDesc::staticFrictionV},
    {"bounciness", &PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 1.5f, 1, &NxMaterialDesc::restitution},
    {"bounciness", &PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, -0.2f, 0, &NxMaterialDesc::restitution},
    {"dynamicFriction", &PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, 0.7f, 0.7f, &NxMaterialDesc::dynamicFriction},
    {"bounciness", &PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 0.3f, 0.3f, &NxMaterialDesc::restitution},
    {"staticFriction2", &PhysicMaterial::SetStaticFriction2, &PhysicMaterial::GetStaticFriction2, 3, 3, &NxMaterialDesc::staticFrictionV},
};
}

TEST_P(MaterialSetterTest, OutOfRangeValuesLogAndAreCorrectedAndReachTheKitMaterial)
{
    const MaterialSetter& s = GetParam();
    LogRecorder log;
    (m_Material->*s.set)(s.value);
    EXPECT_EQ((m_Material->*s.get)(), s.stored);
    EXPECT_EQ(KitDesc().*s.kit, s.stored);
    const bool corrected = s.value != s.stored;
    ASSERT_EQ(log.Size(), corrected ? 1u : 0u);
    if (corrected)
    {
        EXPECT_EQ(log.Messages()[0], FormatString("Physics material Ice cannot have %s = %f", s.field, double(s.value)));
    }
    // Non-finite values are refused and change nothing.
    log.Clear();
    (m_Material->*s.set)(kBadValue);
    EXPECT_EQ(log.CountExact("Invalid parameter because it was infinity or nan."), 1u);
    EXPECT_EQ((m_Material->*s.get)(), s.stored);
}

INSTANTIATE_TEST_SUITE_P(Values, MaterialSetterTest, ::testing::ValuesIn(kSetters));

TEST_F(PhysicMaterialTest, CombineModesConvertBetweenScriptValuesAndKitCodes)
{
    // script value, kit code, script value read back
    const int cases[][3] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {4, 0, 0}, {-1, 0, 0}, {100, 0, 0}};
    for (const auto& c : cases)
    {
        m_Material->SetFrictionCombine(c[0]);
        m_Material->SetBounceCombine(c[0]);
        EXPECT_EQ(m_Material->GetFrictionCombineCode(), c[1]) << c[0];
        EXPECT_EQ(m_Material->GetBounceCombineCode(), c[1]) << c[0];
        EXPECT_EQ(KitDesc().frictionCombineMode, NxCombineMode(c[1])) << c[0];
        EXPECT_EQ(KitDesc().restitutionCombineMode, NxCombineMode(c[1])) << c[0];
        EXPECT_EQ(m_Material->GetFrictionCombine(), c[2]) << c[0];
        EXPECT_EQ(m_Material->GetBounceCombine(), c[2]) << c[0];
    }
}

TEST_F(PhysicMaterialTest, AShortFrictionDirectionTurnsAnisotropyOffAndALongOneOnNormalised)
{
    m_Material->SetFrictionDirection2(Vector3f(0, 2, 0));
    EXPECT_EQ(KitDesc().dirOfAnisotropy, NxVec3(0, 1, 0));
    EXPECT_EQ(KitDesc().flags & NX_MF_ANISOTROPIC, NxU32(NX_MF_ANISOTROPIC));
    m_Material->SetFrictionDirection2(Vector3f(0.03f, 0.04f, 0)); // length 0.05
    EXPECT_EQ(KitDesc().dirOfAnisotropy, NxVec3(0, 0, 0));
    EXPECT_EQ(KitDesc().flags & NX_MF_ANISOTROPIC, 0u);
    EXPECT_EQ(m_Material->GetFrictionDirection2(), Vector3f(0.03f, 0.04f, 0));
}

TEST_F(PhysicMaterialTest, TheDefaultMaterialReachesSceneMaterialZeroExceptThroughTheFrictionSetters)
{
    m_Material->SetDynamicFriction(0.2f);
    m_Manager->SetDefaultMaterial(m_Material);
    EXPECT_EQ(SceneMaterial(0).dynamicFriction, 0.2f);
    m_Material->SetStaticFriction(0.9f);
    m_Material->SetDynamicFriction(0.8f);
    EXPECT_EQ(SceneMaterial(0).staticFriction, 0.4f);
    EXPECT_EQ(SceneMaterial(0).dynamicFriction, 0.2f);
    m_Material->SetBounciness(0.6f);
    EXPECT_EQ(SceneMaterial(0).restitution, 0.6f);
    EXPECT_EQ(SceneMaterial(0).staticFriction, 0.9f);
    m_Material->SetFrictionCombine(3);
    EXPECT_EQ(SceneMaterial(0).frictionCombineMode, NX_CM_MAX);
    // Another material's changes stay its own.
    PhysicMaterial* other = MakeMaterial("Other");
    other->SetBounciness(0.1f);
    EXPECT_EQ(SceneMaterial(0).restitution, 0.6f);
    DestroyMaterial(other);
    // Without a default material, scene material 0 is friction 0.6 without bounce again.
    m_Manager->SetDefaultMaterial(nullptr);
    EXPECT_EQ(SceneMaterial(0).dynamicFriction, 0.6f);
    EXPECT_EQ(SceneMaterial(0).restitution, 0.0f);
}

TEST_F(PhysicMaterialTest, DestroyingAMaterialReleasesItsKitMaterialAndFreesTheIndex)
{
    PhysicMaterial* made = MakeMaterial("Made");
    const NxMaterialIndex index = made->GetMaterialIndex();
    ASSERT_NE(index, 0);
    ASSERT_EQ(GetPhysicsScene()->getMaterialFromIndex(index), made->GetKitMaterial());
    DestroyMaterial(made);
    EXPECT_EQ(GetPhysicsScene()->getMaterialFromIndex(index), nullptr);
    PhysicMaterial* next = MakeMaterial("Next");
    EXPECT_EQ(next->GetMaterialIndex(), index);
    DestroyMaterial(next);
}

TEST_F(PhysicMaterialTest, AnOwnerGetsOnePrivateCopyNamedAfterTheSource)
{
    m_Material->SetBounciness(0.4f);
    m_Material->SetFrictionCombine(2);
    PhysicMaterial* owner = MakeMaterial("Owner"); // any object can own a copy
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(m_Material, owner);
    ASSERT_NE(copy, m_Material);
    EXPECT_STREQ(copy->GetName(), "Ice (Instance)");
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner->GetInstanceID());
    EXPECT_EQ(copy->GetBounciness(), 0.4f);
    EXPECT_EQ(copy->GetFrictionCombine(), 2);
    ASSERT_NE(copy->GetKitMaterial(), nullptr);
    EXPECT_NE(copy->GetMaterialIndex(), m_Material->GetMaterialIndex());
    EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(copy, owner), copy);
    PhysicMaterial* fallback = PhysicMaterial::GetInstantiatedMaterial(nullptr, owner);
    EXPECT_STREQ(fallback->GetName(), "Default (Instance)");
    EXPECT_EQ(fallback->GetDynamicFriction(), 0.4f);
    for (PhysicMaterial* m : {copy, fallback, owner})
        DestroyMaterial(m);
}
