#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Tests/ComponentTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Records what the primitive asked of the mesh, physics, shader and renderer hooks.
struct HookCalls
{
    std::vector<std::string> calls;
    std::map<std::string, int> meshes;  // the built-in meshes that exist
};
HookCalls* s_Calls = nullptr;

std::string Describe(Component& component) { return std::string(component.GetClassName()); }

const PrimitiveHooks kRecordingHooks = {
    [](const char* name) {
        s_Calls->calls.push_back(std::string("find ") + name);
        auto found = s_Calls->meshes.find(name);
        return found == s_Calls->meshes.end() ? 0 : found->second;
    },
    [](Component& meshFilter, int mesh) {
        RecordComponentTestEvent(meshFilter, "mesh");
        s_Calls->calls.push_back(Describe(meshFilter) + " mesh " + std::to_string(mesh));
    },
    [](Component& collider, float height) {
        s_Calls->calls.push_back(Describe(collider) + " height " + std::to_string(height));
    },
    []() { return 700; },
    [](Component& renderer, int index, int material) {
        s_Calls->calls.push_back(Describe(renderer) + " material " + std::to_string(index) + " " +
                                 std::to_string(material));
    },
};

struct PrimitiveCase
{
    int type;
    const char* name;
    std::vector<std::string> components;
    std::vector<std::string> calls;
    bool colliderResetAfterMesh;
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase>
{
protected:
    void SetUp() override
    {
        m_Calls.meshes = {{"New-Sphere.fbx", 100}, {"New-Capsule.fbx", 102}, {"New-Cylinder.fbx", 104},
                          {"Cube.fbx", 106}, {"New-Plane.fbx", 108}, {"Quad.fbx", 110}};
        s_Calls = &m_Calls;
        GetPrimitiveHooks() = kRecordingHooks;
        ComponentTestEvents().clear();
    }
    void TearDown() override
    {
        GetPrimitiveHooks() = PrimitiveHooks{nullptr, nullptr, nullptr, nullptr, nullptr};
        RefusedStandInClasses().clear();
        s_Calls = nullptr;
    }
    static std::vector<std::string> ClassNames(GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(gameObject.GetComponentAtIndex(i).GetClassName());
        return names;
    }
    HookCalls m_Calls;
};

TEST_P(Primitives, CarryTheirMeshColliderAndMaterial)
{
    const PrimitiveCase& c = GetParam();
    GameObject* primitive = CreatePrimitive(c.type);
    ASSERT_NE(primitive, nullptr);
    EXPECT_STREQ(primitive->GetName(), c.name);
    EXPECT_TRUE(primitive->IsActiveInHierarchy());
    EXPECT_EQ(ClassNames(*primitive), c.components);
    EXPECT_EQ(m_Calls.calls, c.calls);

    // Colliders fitted to the mesh are reset and awakened again once the mesh is set.
    const std::vector<std::string>& events = ComponentTestEvents();
    auto meshSet = std::find(events.begin(), events.end(), std::string(c.name) + ":MeshFilter mesh");
    ASSERT_NE(meshSet, events.end());
    const std::string colliderName = std::string(c.name) + ":" + c.components[2];
    const bool resetAfter = std::find(meshSet, events.end(), colliderName + " Reset") != events.end() &&
                            std::find(meshSet, events.end(), colliderName + " AfterLoad 0") != events.end();
    EXPECT_EQ(resetAfter, c.colliderResetAfterMesh);
    DestroyObjectImmediateWithRules(primitive, false);
}

const std::vector<std::string> Components(const char* collider)
{
    return {"Transform", "MeshFilter", collider, "MeshRenderer"};
}

const PrimitiveCase kPrimitiveCases[] = {
    {kPrimitiveSphere, "Sphere", Components("SphereCollider"),
     {"find New-Sphere.fbx", "MeshFilter mesh 100", "MeshRenderer material 0 700"}, false},
    {kPrimitiveCapsule, "Capsule", Components("CapsuleCollider"),
     {"find New-Capsule.fbx", "MeshFilter mesh 102", "CapsuleCollider height 2.000000", "MeshRenderer material 0 700"},
     false},
    {kPrimitiveCylinder, "Cylinder", Components("CapsuleCollider"),
     {"find New-Cylinder.fbx", "MeshFilter mesh 104", "CapsuleCollider height 2.000000", "MeshRenderer material 0 700"},
     false},
    {kPrimitiveCube, "Cube", Components("BoxCollider"),
     {"find Cube.fbx", "MeshFilter mesh 106", "MeshRenderer material 0 700"}, true},
    {kPrimitivePlane, "Plane", Components("MeshCollider"),
     {"find New-Plane.fbx", "MeshFilter mesh 108", "MeshRenderer material 0 700"}, true},
    {kPrimitiveQuad, "Quad", Components("MeshCollider"),
     {"find Quad.fbx", "MeshFilter mesh 110", "MeshRenderer material 0 700"}, true},
};

INSTANTIATE_TEST_SUITE_P(Types, Primitives, ::testing::ValuesIn(kPrimitiveCases),
                         [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return std::string(info.param.name); });

TEST_F(Primitives, UnknownTypesCreateNothing)
{
    const size_t before = FindObjectsOfClassID(ClassID::GameObject, nullptr, false);
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(FindObjectsOfClassID(ClassID::GameObject, nullptr, false), before);
    EXPECT_TRUE(m_Calls.calls.empty());
}

TEST_F(Primitives, AMissingMeshGivesAnEmptyReference)
{
    m_Calls.meshes.clear();
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(m_Calls.calls[1], "MeshFilter mesh 0");
    DestroyObjectImmediateWithRules(cube, false);
}

// Until meshes, physics and materials exist their hooks are absent and their classes cannot be
// produced: the primitive is still made, with what can be made, and the refusals are logged.
TEST_F(Primitives, AreCreatedWithoutTheModulesThatAreNotBuilt)
{
    GetPrimitiveHooks() = PrimitiveHooks{nullptr, nullptr, nullptr, nullptr, nullptr};
    RefusedStandInClasses() = {ClassID::MeshFilter, ClassID::CapsuleCollider, ClassID::MeshRenderer};
    LogRecorder log;
    GameObject* capsule = CreatePrimitive(kPrimitiveCapsule);
    ASSERT_NE(capsule, nullptr);
    EXPECT_STREQ(capsule->GetName(), "Capsule");
    EXPECT_EQ(ClassNames(*capsule), (std::vector<std::string>{"Transform"}));
    for (const char* missing : {"MeshFilter", "CapsuleCollider", "MeshRenderer"})
        EXPECT_TRUE(log.Contains(std::string("Can't add component because the component '") + missing +
                                 "' can't be produced."))
            << missing;
    DestroyObjectImmediateWithRules(capsule, false);

    RefusedStandInClasses().clear();
    GameObject* sphere = CreatePrimitive(kPrimitiveSphere);
    EXPECT_EQ(ClassNames(*sphere), Components("SphereCollider"));
    EXPECT_TRUE(m_Calls.calls.empty());
    DestroyObjectImmediateWithRules(sphere, false);
}
}
