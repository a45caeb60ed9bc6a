// The GUI layer and the element registry: draw order by local z, hit tests (greatest z, layer 2
// never hit, points outside the viewport, the culling mask), pending changes applied only by a
// render and cancelling in order, a layer without a camera, and the camera's row.

#include "Runtime/GUI/Tests/GUITestSupport.h"

#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/GUI/GUILayer.h"

namespace
{
const Rectf kInset(-20, -20, 40, 40);
} // namespace

class GUILayerTest : public GUITest
{
protected:
    // The left edges of the chunks the last render released, in order.
    std::vector<float> RenderAndCollectLeftEdges()
    {
        device.recorder.chunks.clear();
        layer->Render();
        std::vector<float> edges;
        for (const GUIChunk& chunk : device.recorder.chunks)
            edges.push_back(chunk.minX());
        return edges;
    }
};

TEST_F(GUILayerTest, NoElementDrawsNothing)
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->GetElementCount(), 0u);
    EXPECT_TRUE(RenderAndCollectLeftEdges().empty());
    EXPECT_EQ(layer->HitTest(100, 50), nullptr);
}

TEST_F(GUILayerTest, HigherLocalZIsDrawnLastAndHitWhereBothOverlap)
{
    // The front one gets the lower instance ID: instance-ID order is not the draw order.
    GUITexture* back = MakeTextureElement(Vector3f(0.45f, 0.5f, 1), kInset, texture);
    GUITexture* front = MakeTextureElement(Vector3f(0.5f, 0.5f, 2), kInset, texture);
    ASSERT_LT(front->GetInstanceID(), back->GetInstanceID());
    const std::vector<float> edges = RenderAndCollectLeftEdges();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0], 70.0f) << "z 1 first (200 x 0.45 - 20)";
    EXPECT_EQ(edges[1], 80.0f) << "z 2 last";
    EXPECT_EQ(layer->HitTest(85, 50), front);
    EXPECT_EQ(layer->HitTest(72, 50), back);
    EXPECT_EQ(layer->HitTest(5, 5), nullptr);
}

TEST_F(GUILayerTest, EqualZHitsTheLowestInstanceID)
{
    GUITexture* a = MakeTextureElement(Vector3f(0.5f, 0.5f, 1), kInset, texture);
    GUITexture* b = MakeTextureElement(Vector3f(0.5f, 0.5f, 1), kInset, texture);
    layer->Render();
    EXPECT_EQ(layer->HitTest(100, 50), a->GetInstanceID() < b->GetInstanceID() ? a : b);
}

TEST_F(GUILayerTest, LayersAndTheCullingMask)
{
    struct LayerCase
    {
        uint32_t layer;
        uint32_t cullingMask;
        bool drawn;
        bool hit;
    };
    const LayerCase cases[] = {
        {0, 0xFFFFFFFFu, true, true},
        {2, 0xFFFFFFFFu, true, false}, // layer 2 is drawn but never hit
        {5, ~(1u << 5), false, false},
        {5, 1u << 5, true, true},
        {2, 1u << 2, true, false},
    };
    for (const LayerCase& c : cases)
    {
        GUITexture* element = MakeTextureElement(Vector3f(0.5f, 0.5f, 1), kInset, texture);
        element->GetGameObject().SetLayer(int(c.layer));
        camera->SetCullingMask(c.cullingMask);
        EXPECT_EQ(RenderAndCollectLeftEdges().size(), c.drawn ? 1u : 0u) << c.layer << " " << c.cullingMask;
        EXPECT_EQ(layer->HitTest(100, 50) == element, c.hit) << c.layer << " " << c.cullingMask;
        element->SetEnabled(false);
    }
}

TEST_F(GUILayerTest, PointsOutsideTheViewportAnswerNull)
{
    // A wide element over a camera that covers the left half of the window.
    GUITexture* element = MakeTextureElement(Vector3f(0.5f, 0.5f, 1), Rectf(-200, -50, 400, 100), texture);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    layer->Render();
    EXPECT_EQ(layer->HitTest(50, 50), element);
    EXPECT_EQ(layer->HitTest(150, 50), nullptr) << "the element extends there, the viewport does not";
    EXPECT_EQ(layer->HitTest(-1, 50), nullptr);
    EXPECT_EQ(layer->HitTest(50, 100), nullptr) << "y 1 is outside [0, 1)";
}

TEST_F(GUILayerTest, ChangesWaitForTheNextRender)
{
    layer->Render();
    GUITexture* element = MakeTextureElement(Vector3f(0.5f, 0.5f, 1), kInset, texture);
    EXPECT_EQ(layer->HitTest(100, 50), nullptr) << "enabled after the last render";
    EXPECT_EQ(RenderAndCollectLeftEdges().size(), 1u);
    EXPECT_EQ(layer->HitTest(100, 50), element);

    // Disabled: still hit until the next render applies the removal.
    element->SetEnabled(false);
    EXPECT_EQ(layer->HitTest(100, 50), element);
    EXPECT_TRUE(RenderAndCollectLeftEdges().empty());
    EXPECT_EQ(layer->HitTest(100, 50), nullptr);

    // An add and a remove between two renders cancel in order; a remove and an add keep it.
    GUIElementRegistry& registry = *GetGUIElementRegistry();
    element->SetEnabled(true);
    element->SetEnabled(false);
    EXPECT_EQ(registry.GetPendingCount(), 2u);
    EXPECT_TRUE(RenderAndCollectLeftEdges().empty());
    EXPECT_EQ(registry.GetPendingCount(), 0u);
    EXPECT_EQ(registry.GetElementCount(), 0u);
    element->SetEnabled(true);
    layer->Render();
    element->SetEnabled(false);
    element->SetEnabled(true);
    EXPECT_EQ(RenderAndCollectLeftEdges().size(), 1u);
    EXPECT_EQ(registry.GetElementCount(), 1u);

    // Deactivating the game object removes the element too; a destroyed one resolves to nothing.
    element->GetGameObject().Activate(false);
    EXPECT_TRUE(RenderAndCollectLeftEdges().empty());
}

TEST_F(GUILayerTest, RegistryAppliesRecordsInOrder)
{
    GUIElementRegistry registry;
    struct Step
    {
        bool add;
        int id;
    };
    const Step steps[] = {{true, 5}, {true, 3}, {true, 5}, {false, 9}, {false, 3}, {true, 7}};
    for (const Step& s : steps)
        registry.QueueChange(s.add, s.id);
    EXPECT_EQ(registry.GetElementCount(), 0u);
    registry.ApplyPendingChanges();
    ASSERT_EQ(registry.GetElementCount(), 2u);
    int32_t ids[2];
    registry.CopyElements(ids);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 7);
    EXPECT_EQ(registry.GetPendingCount(), 0u);
}

TEST_F(GUILayerTest, ALayerWithoutACameraDrawsAndHitsNothing)
{
    MakeTextureElement(Vector3f(0.5f, 0.5f, 1), kInset, texture);
    GameObject* go = MakeGameObject("No Camera");
    GUILayer* lonely = static_cast<GUILayer*>(AddComponentOfClass(*go, ClassID::GUILayer));
    device.recorder.chunks.clear();
    lonely->Render();
    EXPECT_TRUE(device.recorder.chunks.empty());
    EXPECT_EQ(lonely->HitTest(100, 50), nullptr);
}

TEST_F(GUILayerTest, TheCameraRowDrawsTheEnabledLayer)
{
    ASSERT_EQ(GetCameraRenderHooks().RenderGUILayer, &RenderGUILayerOfCamera);
    MakeTextureElement(Vector3f(0.5f, 0.5f, 1), kInset, texture);
    device.recorder.chunks.clear();
    CameraRenderHook::RenderGUILayer(*camera);
    EXPECT_EQ(device.recorder.chunks.size(), 1u);
    layer->SetEnabled(false);
    device.recorder.chunks.clear();
    CameraRenderHook::RenderGUILayer(*camera);
    EXPECT_TRUE(device.recorder.chunks.empty());
}
