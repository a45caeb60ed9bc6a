// The renderer base: lightmap index, property-block hash and application, materials and subset
// indices, sorting, scene membership through the pending-update list, transform information.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Rendering/RendererScene.h"

#include <tuple>

using RendererTestClasses::ClothRenderer;

namespace
{
struct LightmapCase
{
    int set;
    int read;
    bool lightmapped;
    bool hasIndex;
    size_t errors;
};

void CountEvent(void* userData, Object*, int eventCode)
{
    std::vector<int>& codes = *static_cast<std::vector<int>*>(userData);
    codes.push_back(eventCode);
}

int CountCode(const std::vector<int>& codes, int code)
{
    return int(std::count(codes.begin(), codes.end(), code));
}

const char kColorShader[] = "Shader \"Test/Colored\" {\n"
                            "Properties { _Color (\"Main\", Color) = (0.25, 0.5, 0.75, 1) _Other (\"Other\", Float) = 3 }\n"
                            "SubShader { Pass { Color [_Color] } }\n"
                            "}\n";
} // namespace

TEST_F(RenderersTest, LightmapIndexEdgeCases)
{
    const LightmapCase cases[] = {
        {-1, -1, false, false, 0}, {300, -1, false, false, 1}, {254, 254, false, true, 0},
        {253, 253, true, true, 0},  {0, 0, true, true, 0},      {255, -1, false, false, 0},
    };
    ClothRenderer* r = MakeTestRenderer();
    for (const LightmapCase& c : cases)
    {
        TakeErrors();
        r->SetLightmapIndex(c.set);
        const std::vector<std::string> errors = TakeErrors();
        EXPECT_EQ(r->GetLightmapIndex(), c.read) << c.set;
        EXPECT_EQ(r->IsLightmapped(), c.lightmapped) << c.set;
        EXPECT_EQ(r->HasLightmapIndex(), c.hasIndex) << c.set;
        ASSERT_EQ(errors.size(), c.errors) << c.set;
        if (c.errors)
        {
            EXPECT_NE(errors[0].find("Lightmap index must be less than 256"), std::string::npos);
        }
    }
}

TEST_F(RenderersTest, PropertyHashCoversNamesShapesAndValues)
{
    ClothRenderer* a = MakeTestRenderer("A");
    ClothRenderer* b = MakeTestRenderer("B");
    EXPECT_EQ(a->GetPropertiesHash(), 0u);
    EXPECT_EQ(a->ComputePropertiesHash(), 0u);

    const float v[4] = {1, 2, 3, 4};
    MaterialPropertyBlock blockA, blockB, blockC;
    blockA.AddVector(FastPropertyName("_ColorA").index, v);
    blockB.AddVector(FastPropertyName("_ColorB").index, v);
    a->SetPropertyBlock(blockA);
    b->SetPropertyBlock(blockB);
    EXPECT_NE(a->GetPropertiesHash(), 0u);
    EXPECT_NE(a->GetPropertiesHash(), b->GetPropertiesHash()) << "same values under different names";

    // The same four floats as four single floats under the same name hash differently too.
    for (int i = 0; i < 4; ++i)
        blockC.AddFloat(FastPropertyName("_ColorA").index, v[i]);
    b->SetPropertyBlock(blockC);
    EXPECT_NE(a->GetPropertiesHash(), b->GetPropertiesHash());

    b->SetPropertyBlock(blockA);
    EXPECT_EQ(a->GetPropertiesHash(), b->GetPropertiesHash());

    MaterialPropertyBlock out;
    a->GetPropertyBlock(out);
    EXPECT_EQ(out.values, blockA.values);
    a->ClearPropertyBlock();
    EXPECT_EQ(a->GetPropertiesHash(), 0u);
    a->GetPropertyBlock(out);
    EXPECT_TRUE(out.properties.empty());
}

TEST_F(RenderersTest, ApplyPropertyBlockWritesUsedNamesAndRestoresSharedMaterial)
{
    Shader* shader = MakeShader(kColorShader);
    Material* material = MakeMaterial(shader);
    const FastPropertyName color("_Color"), other("_Other");
    const ColorRGBA own = material->GetColor(color);
    ASSERT_FLOAT_EQ(own.g, 0.5f);

    ClothRenderer* a = MakeTestRenderer("A");
    ClothRenderer* b = MakeTestRenderer("B");
    const float red[4] = {1, 0, 0, 1};
    MaterialPropertyBlock block;
    block.AddVector(color.index, red);
    block.AddFloat(other.index, 9.0f); // the subshader does not use it
    a->SetPropertyBlock(block);

    a->ApplyPropertyBlock(*material, shader, 0);
    EXPECT_EQ(material->GetColor(color).r, 1.0f);
    EXPECT_EQ(material->GetColor(color).g, 0.0f);
    EXPECT_EQ(material->GetFloat(other), 3.0f) << "a value the subshader does not use is ignored";

    // B has no block: it draws the material's own colour.
    b->ApplyPropertyBlock(*material, shader, 0);
    EXPECT_EQ(material->GetColor(color).r, own.r);
    EXPECT_EQ(material->GetColor(color).g, own.g);

    a->ApplyPropertyBlock(*material, shader, 0);
    EXPECT_EQ(material->GetColor(color).r, 1.0f);
    // The loop's end puts the material back.
    BaseRenderer::RestoreAppliedPropertyBlock();
    EXPECT_EQ(material->GetColor(color).b, own.b);
}

TEST_F(RenderersTest, MaterialSlotsAndSubsetIndices)
{
    ClothRenderer* r = MakeTestRenderer();
    EXPECT_EQ(r->GetMaterialCount(), 1) << "reset after create gives one slot";
    Material* m = MakeMaterial(MakeShader(kColorShader));

    TakeErrors();
    r->SetMaterial(PPtr<Material>(m), 1);
    EXPECT_EQ(TakeErrors().size(), 1u) << "an index past the count is refused";
    r->SetMaterial(PPtr<Material>(m), -1);
    EXPECT_EQ(TakeErrors().size(), 1u);
    r->SetMaterial(PPtr<Material>(m), 0);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(r->GetMaterial(0).Get(), m);

    r->SetMaterialCount(65536);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(r->GetMaterialCount(), 1);
    r->ScriptSetSubsetIndex(70000, 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(r->GetMaterialCount(), 1);
    r->SetSubsetIndex(0, 70000);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_TRUE(r->GetSubsetIndices().empty());

    // Statically batched: the subset indices follow the material count.
    r->SetMaterialCount(2);
    r->SetSubsetIndex(1, 7);
    ASSERT_EQ(r->GetSubsetIndices().size(), 2u);
    EXPECT_EQ(r->GetSubsetIndex(0), 0);
    EXPECT_EQ(r->GetSubsetIndex(1), 7);
    r->SetMaterialCount(4);
    ASSERT_EQ(r->GetSubsetIndices().size(), 4u);
    EXPECT_EQ(r->GetSubsetIndex(1), 7);
    EXPECT_EQ(r->GetSubsetIndex(2), 2);
    EXPECT_EQ(r->GetSubsetIndex(3), 3);
    r->SetMaterialCount(1);
    EXPECT_EQ(r->GetSubsetIndices().size(), 1u);
    EXPECT_EQ(r->GetMaterialCount(), 1);

    // The script form grows the count to index + 1.
    r->ScriptSetSubsetIndex(2, 5);
    EXPECT_EQ(r->GetMaterialCount(), 3);
    EXPECT_EQ(r->GetSubsetIndex(2), 5);
}

TEST_F(RenderersTest, MaterialInstanceIsStoredInItsSlot)
{
    ClothRenderer* r = MakeTestRenderer();
    Material* shared = MakeMaterial(MakeShader(kColorShader));
    r->SetMaterial(PPtr<Material>(shared), 0);
    Material* instance = Track(r->GetMaterialInstance(0, true));
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, shared);
    EXPECT_EQ(r->GetMaterial(0).Get(), instance);
    EXPECT_EQ(r->GetMaterialInstance(0, true), instance) << "the instance is made once";
    // Past the count: grows the slots.
    Material* extra = Track(r->GetMaterialInstance(2, true));
    EXPECT_NE(extra, nullptr);
    EXPECT_EQ(r->GetMaterialCount(), 3);
}

TEST_F(RenderersTest, StaticBatchWithoutRootDrawsWithIdentity)
{
    ClothRenderer* r = MakeTestRenderer();
    r->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(5, 6, 7));
    AABB bounds;
    r->GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.GetCenter().x, 5.0f);

    r->SetSubsetIndex(0, 0);
    r->SetTransformDirty();
    r->GetWorldAABB(bounds);
    ASSERT_NE(Renderer::GetIdentityTransform(), nullptr);
    EXPECT_EQ(&r->GetTransformForRendering(), Renderer::GetIdentityTransform());
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r->GetWorldMatrix().m_Data[i], identity.m_Data[i]) << i;
    EXPECT_FLOAT_EQ(bounds.GetCenter().x, 0.0f);

    // A root that resolves is used.
    GameObject* root = MakeGameObject("Root");
    root->QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, 0));
    r->SetStaticBatchRoot(PPtr<Transform>(root->QueryComponent<Transform>()));
    EXPECT_EQ(&r->GetTransformForRendering(), root->QueryComponent<Transform>());
}

TEST_F(RenderersTest, LayeringValuePacksOrderAndLayerIndex)
{
    // Sorting layers: Back (index -1), Default, Front (1), Top (2).
    TagManager* tags = static_cast<TagManager*>(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    StoredBytes bytes;
    bytes.U32(0);
    for (int i = 0; i < 32; ++i)
        bytes.Str("");
    bytes.U32(4).Str("Back").U32(5).U32(50).Str("Default").U32(0).U32(0).Str("Front").U32(6).U32(60).Str("Top").U32(7).U32(70);
    BinaryReadTransfer reader(bytes.data.data(), bytes.data.size());
    tags->TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    SetManagerPtrInContext(ManagerSlot::TagManager, tags);

    struct Case
    {
        const char* layer;
        int order;
        uint32_t layering;
    };
    const Case cases[] = {{"Top", -1, 0xFFFF0002u}, {"Back", 0, 0x0000FFFFu}, {"Front", 3, 0x00030001u}, {"Default", 0, 0u}};
    ClothRenderer* r = MakeTestRenderer();
    for (const Case& c : cases)
    {
        r->SetSortingLayerName(c.layer);
        r->SetSortingOrder(c.order);
        EXPECT_EQ(r->GetLayeringValue(), c.layering) << c.layer;
        EXPECT_EQ(r->GetSortingLayerName(), std::string(c.layer) == "Default" ? "" : c.layer);
    }
    r->SetSortingLayerID(7);
    EXPECT_EQ(r->GetSortingLayerIndex(), 2);
    EXPECT_EQ(r->GetSortingLayerID(), 7u);
    EXPECT_EQ(r->GetSortingLayerUniqueID(), 70u);

    SetManagerPtrInContext(ManagerSlot::TagManager, nullptr);
    DeleteObjectLocked(tags);
    ClearTagAndLayerTables();
}

// Scene membership -------------------------------------------------------------------------

class ShouldBeInSceneTest : public RenderersTest, public ::testing::WithParamInterface<std::tuple<bool, bool, bool>>
{
};

TEST_P(ShouldBeInSceneTest, EnabledSceneVisibleAndActive)
{
    const bool enabled = std::get<0>(GetParam()), visible = std::get<1>(GetParam()), active = std::get<2>(GetParam());
    ClothRenderer* r = MakeTestRenderer();
    r->SetEnabled(enabled);
    r->SetSceneVisibility(visible);
    r->GetGameObject().Activate(active);
    UpdateAllPendingRenderers();
    const bool expected = enabled && visible && active;
    EXPECT_EQ(r->ShouldBeInScene(), expected);
    EXPECT_EQ(r->IsInScene(), expected);
}

INSTANTIATE_TEST_SUITE_P(AllCombinations, ShouldBeInSceneTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()));

TEST_F(RenderersTest, EnablingQueuesDisablingRemovesAtOnce)
{
    ClothRenderer* r = MakeTestRenderer();
    r->SetEnabled(false);
    UpdateAllPendingRenderers();
    ASSERT_FALSE(r->IsInScene());

    r->SetEnabled(true);
    EXPECT_FALSE(r->IsInScene()) << "enabling does not add";
    EXPECT_TRUE(r->IsInUpdateList());
    UpdateAllPendingRenderers();
    ASSERT_TRUE(r->IsInScene());
    EXPECT_EQ(GetRendererScene().GetRendererNodes()[r->GetSceneHandle()].renderer, static_cast<BaseRenderer*>(r));

    std::vector<int> codes;
    EventList::AddEventCallback(*r, &CountEvent, &codes);
    GetRendererScene().GetRendererNodes()[r->GetSceneHandle()].renderer->RendererBecameVisible();
    EXPECT_TRUE(r->IsVisibleInScene());
    EXPECT_EQ(CountCode(codes, kEventBecameVisible), 1);
    r->SetEnabled(false);
    EXPECT_FALSE(r->IsInScene()) << "disabling removes at once";
    EXPECT_FALSE(r->IsVisibleInScene());
    EXPECT_EQ(CountCode(codes, kEventBecameInvisible), 2);
    EventList::RemoveEventCallback(*r, &CountEvent, &codes);
}

TEST_F(RenderersTest, RelinkDuringWalkIsUpdatedAtTheNextWalk)
{
    ClothRenderer* r = MakeTestRenderer();
    UpdateAllPendingRenderers();
    r->updateCalls = 0;
    r->relinkOnce = true;
    r->SetInUpdateList(true);
    UpdateAllPendingRenderers();
    EXPECT_EQ(r->updateCalls, 1);
    EXPECT_TRUE(r->IsInUpdateList());
    UpdateAllPendingRenderers();
    EXPECT_EQ(r->updateCalls, 2);
    EXPECT_FALSE(r->IsInUpdateList());
}

TEST_F(RenderersTest, AdditionRefusedWhileLockedJoinsAtTheNextUpdate)
{
    ClothRenderer* r = MakeTestRenderer();
    RendererScene& scene = GetRendererScene();
    scene.SetPreventAddRemoveRenderer(true);
    UpdateAllPendingRenderers();
    EXPECT_FALSE(r->IsInScene());
    EXPECT_TRUE(r->IsInUpdateList()) << "a refused addition stays pending";
    scene.SetPreventAddRemoveRenderer(false);
    UpdateAllPendingRenderers();
    EXPECT_TRUE(r->IsInScene());
}

TEST_F(RenderersTest, TransformChangeQueuesTheNodeOnce)
{
    ClothRenderer* r = MakeTestRenderer();
    UpdateAllPendingRenderers();
    ASSERT_TRUE(r->IsInScene());
    RendererScene& scene = GetRendererScene();
    scene.ApplyPendingBoundsUpdates();
    const size_t before = scene.GetDirtyAABBList().size();
    Transform* t = r->GetGameObject().QueryComponent<Transform>();
    t->SetPosition(Vector3f(3, 0, 0));
    t->SetPosition(Vector3f(4, 0, 0));
    EXPECT_EQ(scene.GetDirtyAABBList().size(), before + 1);
    const int calls = r->localAABBCalls;
    scene.ApplyPendingBoundsUpdates();
    EXPECT_EQ(r->localAABBCalls, calls + 1) << "refreshed once";
    EXPECT_FLOAT_EQ(scene.GetBoundingBoxes()[r->GetSceneHandle()].GetCenter().x, 4.0f);
    EXPECT_TRUE(scene.GetDirtyAABBList().empty());
}

TEST_F(RenderersTest, ScaleGoesIntoBoundsAndInverseScale)
{
    ClothRenderer* r = MakeTestRenderer();
    Transform* t = r->GetGameObject().QueryComponent<Transform>();
    t->SetLocalScale(Vector3f(2, 2, 2));
    AABB bounds;
    r->GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(r->GetInverseScale(), 0.5f);
    EXPECT_FLOAT_EQ(bounds.GetExtent().x, 1.0f);

    t->SetLocalScale(Vector3f(2, 1, 1));
    r->GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.GetExtent().x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.GetExtent().y, 0.5f);
    // The residual scale went into the local bounds; the render matrix keeps no x stretch.
    EXPECT_FLOAT_EQ(r->GetLocalAABB().GetExtent().x, 1.0f);
    EXPECT_FLOAT_EQ(r->GetLocalAABB().GetExtent().y, 0.5f);
}

TEST_F(RenderersTest, PipelineKeepsOnlyTheComponentPart)
{
    GameObject* go = MakeGameObject();
    Component* pipeline = AddComponentOfClass(*go, ClassID::Pipeline);
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->GetClassID(), 17);
    BinaryWriteTransfer writer;
    pipeline->TransferWrite(writer);
    EXPECT_EQ(writer.GetBuffer().size(), 8u) << "the game-object reference only";
}
