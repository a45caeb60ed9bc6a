// The tree component: the wind handed to its mesh renderer as "_Wind", the class's registration and
// stored form, and the message reaching it from a camera's culling.

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/HookOwners/RendererPlayerHooks.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Terrain/Tests/WindTestSupport.h"
#include "Runtime/Terrain/Tree.h"

#include <cmath>

void RegisterCameraClasses();

namespace TreeTestDetail
{
// The component (another test source of the executable has a helper named Tree).
using TreeComponent = ::Tree;
const bool s_Registered = (RegisterCameraClasses(), true);

const float* WindOf(MeshRenderer& renderer)
{
    return renderer.EnsurePropertyBlock().GetVector(TreeComponent::GetWindPropertyName());
}
} // namespace TreeTestDetail

using namespace TreeTestDetail;

class TreeTest : public WindTest
{
protected:
    void TearDown() override
    {
        for (int id : meshes)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(o);
        WindTest::TearDown();
    }

    // A unit quad in the x-y plane around the local origin.
    Mesh* MakeQuad()
    {
        Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
        meshes.push_back(mesh->GetInstanceID());
        const Vector3f positions[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
        return mesh;
    }
    // A game object with a mesh filter, a mesh renderer of the quad and a tree, at the position.
    TreeComponent* MakeTree(const Vector3f& position, MeshRenderer** rendererOut)
    {
        GameObject* go = MakeGameObject("Tree");
        go->GetTransformPtr()->SetPosition(position);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponentOfClass(*go, ClassID::MeshFilter));
        filter->SetSharedMesh(PPtr<Mesh>(MakeQuad()));
        *rendererOut = static_cast<MeshRenderer*>(AddComponentOfClass(*go, ClassID::MeshRenderer));
        return static_cast<TreeComponent*>(AddComponentOfClass(*go, ClassID::Tree));
    }
    static void Send(Component& component)
    {
        MessageData data;
        component.SendMessage(Messages::OnWillRenderObject, data);
    }

    std::vector<int> meshes;
};

TEST_F(TreeTest, TheClassRegistersAsAPlainComponentThatWantsTheWillRenderMessage)
{
    ASSERT_TRUE(HasClassImplementation(ClassID::Tree));
    Object* made = Object::Produce(ClassID::Tree, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    ScopedObjectForTest guard(made);
    EXPECT_TRUE(made->IsDerivedFromClassID(ClassID::Component));
    EXPECT_FALSE(made->IsDerivedFromClassID(ClassID::Behaviour));
    EXPECT_EQ(static_cast<TreeComponent*>(made)->GetMessageMask(), 16u);
    EXPECT_TRUE(GetMessageHandlerRegistry().HasMessageCallback(ClassID::Tree, Messages::OnWillRenderObject.messageID));
    // Only the Component part is stored.
    const std::vector<uint8_t> bytes = StoredBytes().Ref(0, 0).data;
    EXPECT_EQ(WriteObjectBytes(*made), bytes);
    EXPECT_TRUE(ReadObjectBytes(*made, bytes));
    TypeTree tree;
    GenerateTypeTree(*made, tree, 0);
    EXPECT_STREQ(tree.name.c_str(), "Base");
    EXPECT_STREQ(tree.type.c_str(), "Tree");
    ASSERT_EQ(tree.children.size(), 1u);
    EXPECT_STREQ(tree.children.front().name.c_str(), "m_GameObject");
    // On a game object its mask joins the game object's.
    GameObject* go = MakeGameObject("Masked");
    EXPECT_EQ(go->GetMessageMask() & kWillRenderObjectMask, 0u);
    AddComponentOfClass(*go, ClassID::Tree);
    EXPECT_NE(go->GetMessageMask() & kWillRenderObjectMask, 0u);
}

TEST_F(TreeTest, WithoutAMeshRendererTheMessageDoesNothing)
{
    for (int other : {-1, int(ClassID::SkinnedMeshRenderer)})
    {
        GameObject* go = MakeGameObject("Bare Tree");
        Renderer* renderer = nullptr;
        if (other != -1)
            renderer = static_cast<Renderer*>(AddComponentOfClass(*go, other));
        TreeComponent* tree = static_cast<TreeComponent*>(AddComponentOfClass(*go, ClassID::Tree));
        MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
        Send(*tree);
        if (renderer)
        {
            MaterialPropertyBlock& block = renderer->EnsurePropertyBlock();
            EXPECT_TRUE(block.properties.empty()) << "a skinned renderer gets no wind";
        }
    }
}

TEST_F(TreeTest, TheBlockHoldsOnlyTheWindAfterTheMessageEveryTime)
{
    MeshRenderer* renderer = nullptr;
    TreeComponent* tree = MakeTree(Vector3f(0, 0, 0), &renderer);
    const float other[4] = {9, 9, 9, 9};
    renderer->EnsurePropertyBlock().AddVector(FastPropertyName("_Color").index, other);
    renderer->EnsurePropertyBlock().AddFloat(FastPropertyName("_Shininess").index, 2.0f);
    renderer->ComputePropertiesHash();
    const uint32_t hashBefore = renderer->GetPropertiesHash();
    // No zone: (0, 0, 0, 0), set all the same.
    Send(*tree);
    MaterialPropertyBlock& block = renderer->EnsurePropertyBlock();
    ASSERT_EQ(block.properties.size(), 1u);
    EXPECT_EQ(block.properties[0].nameIndex, TreeComponent::GetWindPropertyName());
    EXPECT_EQ(block.values, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_NE(renderer->GetPropertiesHash(), hashBefore) << "the hash follows the new block";
    // A zone now: the next message replaces the value, still one property.
    WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    zone->SetWindPulseMagnitude(0);
    zone->SetWindMain(3);
    Send(*tree);
    Send(*tree);
    ASSERT_EQ(block.properties.size(), 1u);
    EXPECT_EQ(block.values, (std::vector<float>{0, 0, 3, 1}));
    // A NaN zone never reaches the shader.
    zone->SetWindMain(std::nanf(""));
    Send(*tree);
    EXPECT_EQ(block.values, (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(TreeTest, ARotatedTreeSeesTheWindInItsOwnSpace)
{
    MeshRenderer* renderer = nullptr;
    TreeComponent* tree = MakeTree(Vector3f(0, 0, 0), &renderer);
    WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), Vector3f(0, float(M_PI / 2), 0));
    zone->SetWindPulseMagnitude(0);
    zone->SetWindMain(2);
    zone->SetWindTurbulence(0.5f);
    Send(*tree);
    const float* unturned = WindOf(*renderer);
    ASSERT_NE(unturned, nullptr);
    EXPECT_NEAR(unturned[0], 2, 1e-5f) << "an x wind";
    EXPECT_NEAR(unturned[2], 0, 1e-5f);
    tree->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0, float(M_PI / 2), 0)));
    Send(*tree);
    const float* turned = WindOf(*renderer);
    EXPECT_NEAR(turned[0], 0, 1e-5f);
    EXPECT_NEAR(turned[1], 0, 1e-5f);
    EXPECT_NEAR(std::fabs(turned[2]), 2, 1e-5f) << "seen as a z wind";
    EXPECT_EQ(turned[3], 0.5f) << "the turbulence is not turned";
}

TEST_F(TreeTest, TheWindIsTakenAtTheRenderersWorldBounds)
{
    MeshRenderer* renderer = nullptr;
    TreeComponent* tree = MakeTree(Vector3f(30, 0, 0), &renderer);
    // A spherical zone 10 from the quad's nearest point (x 29) of radius 20: falloff 0.75.
    WindZone* zone = MakeZone(WindZone::kSpherical, Vector3f(19, 0, 0));
    zone->SetWindPulseMagnitude(0);
    Send(*tree);
    const float* wind = WindOf(*renderer);
    ASSERT_NE(wind, nullptr);
    EXPECT_NEAR(wind[3], 0.75f, 1e-5f);
    EXPECT_GT(wind[0], 0.0f) << "outward from the zone";
}

TEST_F(TreeTest, TheCamerasCullSendsTheMessageToAVisibleTree)
{
    const PlayerLoopHooks saved = GetPlayerLoopHooks();
    RegisterRendererPlayerHooks();
    GameObject* cameraObject = MakeGameObject("Camera");
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(*cameraObject, ClassID::Camera));
    camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    cameraObject->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    MeshRenderer* seen = nullptr;
    MeshRenderer* behind = nullptr;
    MakeTree(Vector3f(0, 0, 0), &seen);
    MakeTree(Vector3f(0, 0, -50), &behind);
    WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    zone->SetWindPulseMagnitude(0);
    const Rectf savedWindow = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 160, 120));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 160, 120)));
    UpdateAllPendingRenderers();
    {
        CullResults results;
        camera->Cull(results);
    }
    const float* wind = WindOf(*seen);
    ASSERT_NE(wind, nullptr) << "the visible tree was told";
    EXPECT_EQ(std::vector<float>(wind, wind + 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(WindOf(*behind), nullptr) << "the tree behind the camera was not";
    SetSendWillRenderObjectHook(nullptr);
    GetPlayerLoopHooks() = saved;
    GetRenderManager().SetWindowRect(savedWindow);
}
