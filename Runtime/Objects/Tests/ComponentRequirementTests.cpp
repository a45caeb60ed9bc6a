// The rule tables of every listed class, written out by hand (derived classes expanded), so that
// a rule entered on the wrong class or not inherited by a subclass shows up as one failing row.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/ComponentRequirements.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace ClassID;

struct ExpectedRules
{
    std::vector<int> required;
    std::vector<int> conflicting;
};

// The classes of each physics engine; each conflicts with the other's.
const std::vector<int> k2DPhysics = {Rigidbody2D, Collider2D, Joint2D};
const std::vector<int> k3DPhysics = {Rigidbody, Collider, Joint, ConstantForce};

// Every class with a non-empty list. Classes not named here expect two empty lists.
std::map<int, ExpectedRules> ExpectedTable()
{
    std::map<int, ExpectedRules> table;
    for (int id : {MeshRenderer, ParticleRenderer, TrailRenderer, LineRenderer, SkinnedMeshRenderer,
                   ParticleSystemRenderer, Renderer, ParticleAnimator, EllipsoidParticleEmitter,
                   WorldParticleCollider, ParticleSystem, Camera, Light, Halo, GUIElement, GUITexture, GUIText,
                   AudioSource, AudioListener, AudioReverbZone, Cloth, InteractiveCloth})
        table[id].required = {Transform};
    table[MeshFilter] = {{Transform}, {SpriteRenderer}};
    table[MeshRenderer].conflicting = {SpriteRenderer};
    table[SpriteRenderer] = {{Transform}, {MeshRenderer, MeshFilter}};
    table[ClothRenderer].required = {Transform, InteractiveCloth};
    table[SkinnedCloth].required = {Transform, SkinnedMeshRenderer};
    table[TextMesh].required = {Transform, MeshRenderer};
    table[FlareLayer].required = {Camera};
    table[GUILayer].required = {Camera};
    table[Canvas].required = {RectTransform};
    for (int id : {AudioLowPassFilter, AudioEchoFilter, AudioDistortionFilter, AudioReverbFilter,
                   AudioHighPassFilter, AudioChorusFilter})
        table[id].required = {AudioBehaviour};
    table[Rigidbody] = {{Transform}, k2DPhysics};
    for (int id : {Collider, MeshCollider, BoxCollider, SphereCollider, CapsuleCollider, RaycastCollider,
                   CharacterController, WheelCollider, TerrainCollider})
        table[id] = {{Transform}, k2DPhysics};
    for (int id : {Joint, HingeJoint, FixedJoint, CharacterJoint, SpringJoint, ConfigurableJoint})
        table[id] = {{Rigidbody}, k2DPhysics};
    table[ConstantForce] = {{Rigidbody}, k2DPhysics};
    table[Rigidbody2D] = {{Transform}, k3DPhysics};
    for (int id : {Collider2D, CircleCollider2D, PolygonCollider2D, BoxCollider2D, EdgeCollider2D,
                   PolygonColliderBase2D})
        table[id] = {{Transform}, k3DPhysics};
    for (int id : {Joint2D, AnchoredJoint2D, SpringJoint2D, DistanceJoint2D, HingeJoint2D, SliderJoint2D,
                   WheelJoint2D})
        table[id] = {{Transform, Rigidbody2D}, k3DPhysics};
    for (auto& row : table)
    {
        std::sort(row.second.required.begin(), row.second.required.end());
        std::sort(row.second.conflicting.begin(), row.second.conflicting.end());
    }
    return table;
}

const std::vector<int> kMultipleAllowed = {
    SpringJoint2D, DistanceJoint2D, HingeJoint2D, SliderJoint2D, WheelJoint2D, HingeJoint, FixedJoint,
    CharacterJoint, ConfigurableJoint, SpringJoint, AudioSource, OffMeshLink, Skybox, MonoBehaviour,
    NetworkView, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, CircleCollider2D,
    BoxCollider2D, EdgeCollider2D, PolygonCollider2D};

struct ListedClassRow
{
    int classID;
    const char* name;
};

const ListedClassRow kEveryListedClass[] = {
#define VOREL_TEST_CLASS_ROW(id, name, base, abstract) {id, #name},
    VOREL_CLASS_LIST(VOREL_TEST_CLASS_ROW)
#undef VOREL_TEST_CLASS_ROW
};

class ComponentRulesOfEveryClass : public ::testing::TestWithParam<ListedClassRow>
{
};

TEST_P(ComponentRulesOfEveryClass, MatchTheRuleTable)
{
    static const std::map<int, ExpectedRules> expected = ExpectedTable();
    const int classID = GetParam().classID;
    auto row = expected.find(classID);
    const ExpectedRules none;
    const ExpectedRules& rules = row == expected.end() ? none : row->second;
    EXPECT_EQ(GetRequiredComponentClasses(classID), rules.required);
    EXPECT_EQ(GetConflictingComponentClasses(classID), rules.conflicting);
    const bool multiple =
        std::find(kMultipleAllowed.begin(), kMultipleAllowed.end(), classID) != kMultipleAllowed.end();
    EXPECT_EQ(IsMultipleComponentAllowed(classID), multiple);
}

INSTANTIATE_TEST_SUITE_P(ClassList, ComponentRulesOfEveryClass, ::testing::ValuesIn(kEveryListedClass),
                         [](const ::testing::TestParamInfo<ListedClassRow>& info) { return std::string(info.param.name); });

TEST(ComponentRules, UnknownClassIDsHaveNoRules)
{
    for (int classID : {-1, 7, 236, 100000})
    {
        EXPECT_TRUE(GetRequiredComponentClasses(classID).empty());
        EXPECT_TRUE(GetConflictingComponentClasses(classID).empty());
        EXPECT_FALSE(IsMultipleComponentAllowed(classID));
    }
}

TEST(ComponentRules, BuildingAgainLeavesTheTablesUnchanged)
{
    const std::vector<int> before = GetConflictingComponentClasses(BoxCollider);
    BuildComponentDependencyTables();
    EXPECT_EQ(GetConflictingComponentClasses(BoxCollider), before);
    EXPECT_EQ(ComponentDependencyClassList(BoxCollider), before);
}
}
