// Canvases and the canvas manager: root order, which hook draws which render mode, the GUI depth
// test value, the overlay root's layout, alpha and settings down nested canvases, placeholders,
// mask element order, queuing for the cameras, the module's registration and the stored forms.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/ModuleHooks.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/CanvasModule.h"

#include <algorithm>
#include <cmath>

namespace
{
float GUIZTestMode()
{
    const Tintscript::PropertySheet::Floats& floats = Tintscript::GetGlobalProperties()->GetFloats();
    auto it = floats.find(FastPropertyName("vorel_GUIZTestMode"));
    return it == floats.end() ? -1.0f : it->second;
}
} // namespace

class CanvasTest : public UITest
{
protected:
    void TearDown() override
    {
        GetRendererScene().GetIntermediateRenderers().Clear();
        UITest::TearDown();
    }
    // A root object at world z with a canvas of the mode.
    UI::Canvas* MakeRootCanvas(const char* name, float z, int mode, GameObject** outObject = nullptr)
    {
        GameObject* go = MakeUIObject(name);
        go->GetTransformPtr()->SetPosition(Vector3f(0, 0, z));
        UI::Canvas* canvas = AddCanvas(go, mode);
        if (outObject)
            *outObject = go;
        return canvas;
    }
    bool Built(UI::Canvas* canvas) { return canvas->GetBatchedMesh().mesh != nullptr; }
    static int ModeOf(const CanvasElementList& list, size_t i) { return list.elements[i].stencilMode; }
};

TEST_F(CanvasTest, RootsAreKeptInDescendingDepth)
{
    const float depths[] = {0.0f, 10.0f, 5.0f};
    for (float z : depths)
        MakeRootCanvas("Root", z, UI::Canvas::kScreenOverlay);
    ASSERT_NE(GetCanvasManager(), nullptr);
    std::vector<float> order;
    for (UI::Canvas* c : *GetCanvasManager())
        order.push_back(c->GetDepth());
    EXPECT_EQ(order, (std::vector<float>{10.0f, 5.0f, 0.0f}));
}

TEST_F(CanvasTest, EachHookDrawsOnlyItsRenderModes)
{
    Material* material = MakeUIMaterial();
    struct Case
    {
        const char* name;
        int mode;
        bool nested;  // under a root of the other drawing mode
        bool byCameras, byOverlay;
    };
    const Case cases[] = {
        {"render mode 1", UI::Canvas::kCameras, false, true, false},
        {"render mode 0", UI::Canvas::kScreenOverlay, false, false, true},
        {"render mode 2", 2, false, false, false},
        {"nested mode 1 under an overlay root", UI::Canvas::kCameras, true, false, true},
        {"nested mode 0 under a camera root", UI::Canvas::kScreenOverlay, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::Canvas* root = nullptr;
        GameObject* parent = nullptr;
        if (c.nested)
        {
            root = MakeRootCanvas("Root", 0, c.mode == UI::Canvas::kCameras ? UI::Canvas::kScreenOverlay : UI::Canvas::kCameras,
                                  &parent);
            AddQuadRenderer(parent, 0, 0, 10, 10, material);
        }
        GameObject* go = MakeUIObject("Canvas", parent);
        UI::Canvas* canvas = AddCanvas(go, c.mode);
        AddQuadRenderer(go, 0, 0, 10, 10, material);
        if (c.nested)
        {
            ASSERT_EQ(canvas->GetParentCanvas(), root);
        }

        const size_t queuedBefore = GetRendererScene().GetIntermediateRenderers().GetCount();
        CanvasWorldRenderHook();
        EXPECT_EQ(Built(canvas), c.byCameras);
        EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().GetCount() > queuedBefore, c.byCameras);
        ReleaseBatchedMesh(const_cast<CanvasBatchedMesh&>(canvas->GetBatchedMesh()));
        canvas->SetDirty();
        CanvasOverlayRenderHook();
        EXPECT_EQ(Built(canvas), c.byOverlay);
        for (GameObject* g : {go, parent})
            if (g)
                DestroyGameObjectHierarchy(*g);
        gameObjects.clear();
        GetRendererScene().GetIntermediateRenderers().Clear();
    }
}

TEST_F(CanvasTest, RenderHooksSetTheGUIDepthTestEveryFrameWithoutCanvases)
{
    ASSERT_TRUE(GetCanvasManager()->empty());
    for (int frame = 0; frame < 2; ++frame)
    {
        GetPlayerLoopCallbacks().CanvasRenderScreenSpaceCamera();
        EXPECT_EQ(GUIZTestMode(), 4.0f);
        GetPlayerLoopCallbacks().CanvasRenderOverlay();
        EXPECT_EQ(GUIZTestMode(), 8.0f);
    }
}

TEST_F(CanvasTest, OverlayRootFillsTheScreen)
{
    struct Case
    {
        int width, height;
        float scale;
        Vector2f sizeDelta, position;
        Rectf rect;
    };
    const Case cases[] = {
        {1024, 768, 1.0f, Vector2f(1024, 768), Vector2f(512, 384), Rectf(-512, -384, 1024, 768)},
        {160, 120, 2.0f, Vector2f(80, 60), Vector2f(80, 60), Rectf(-40, -30, 80, 60)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        SetTestScreenSize(c.width, c.height);
        GameObject* go = nullptr;
        UI::Canvas* canvas = MakeRootCanvas("Overlay", 3.0f, UI::Canvas::kScreenOverlay, &go);
        canvas->SetScaleFactor(c.scale);
        UITestClasses::WorldParticleCollider* listener = AddListener(go);
        CanvasLayoutHook();
        UI::RectTransform* r = RectOf(go);
        EXPECT_EQ(r->GetAnchorMin(), Vector2f(0, 0));
        EXPECT_EQ(r->GetAnchorMax(), Vector2f(0, 0));
        EXPECT_EQ(r->GetPivot(), Vector2f(0.5f, 0.5f));
        EXPECT_EQ(r->GetSizeDelta(), c.sizeDelta);
        EXPECT_EQ(r->GetAnchoredPosition(), c.position);
        EXPECT_EQ(go->GetTransformPtr()->GetLocalPosition(), Vector3f(c.position.x, c.position.y, 3.0f));
        EXPECT_EQ(go->GetTransformPtr()->GetLocalScale(), Vector3f(c.scale, c.scale, c.scale));
        EXPECT_EQ(r->GetRect(), c.rect);
        // Laid out already: the next frame changes nothing.
        const int heard = listener->dimensionChanges;
        CanvasLayoutHook();
        EXPECT_EQ(listener->dimensionChanges, heard);
        DestroyGameObjectHierarchy(*go);
        gameObjects.clear();
    }
}

TEST_F(CanvasTest, NestedCanvasesMultiplyAlphaAndTakeTheRootSettings)
{
    Material* material = MakeUIMaterial();
    GameObject* rootObject = nullptr;
    UI::Canvas* root = MakeRootCanvas("Root", 0, UI::Canvas::kScreenOverlay, &rootObject);
    root->SetAlpha(0.5f);
    root->SetNormals(true);
    AddQuadRenderer(rootObject, 0, 0, 10, 10, material);
    GameObject* nestedObject = MakeUIObject("Nested", rootObject);
    UI::Canvas* nested = AddCanvas(nestedObject, UI::Canvas::kCameras);
    nested->SetAlpha(0.5f);
    nested->SetPositionUVs(true);
    AddQuadRenderer(nestedObject, 20, 0, 10, 10, material);
    ASSERT_EQ(nested->GetParentCanvas(), root);

    CanvasOverlayRenderHook();
    EXPECT_EQ(root->GetBatchedMesh().alpha, 0.5f);
    EXPECT_EQ(nested->GetBatchedMesh().alpha, 0.25f);
    EXPECT_TRUE(nested->GetNormals());
    EXPECT_FALSE(nested->GetPositionUVs());
    EXPECT_EQ(nested->GetBatchedMesh().mesh->GetAvailableChannels(), 13u | 34u);
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    EXPECT_EQ(nested->GetDepth(), 0.0f);

    const Mesh* rootMesh = root->GetBatchedMesh().mesh;
    const Mesh* nestedMesh = nested->GetBatchedMesh().mesh;
    CanvasOverlayRenderHook();
    EXPECT_EQ(root->GetBatchedMesh().mesh, rootMesh) << "nothing changed, nothing rebuilt";
    EXPECT_EQ(nested->GetBatchedMesh().mesh, nestedMesh);
    root->SetAlpha(1.0f);
    CanvasOverlayRenderHook();
    EXPECT_EQ(root->GetBatchedMesh().alpha, 1.0f);
    EXPECT_EQ(nested->GetBatchedMesh().alpha, 0.5f);

    // An alpha that is not a number draws nothing (and never converts a NaN).
    root->SetAlpha(std::nanf(""));
    EXPECT_FALSE(root->Prepare());
    EXPECT_FALSE(nested->Prepare());
}

TEST_F(CanvasTest, CanvasesUnderARemovedCanvasBecomeRoots)
{
    GameObject* rootObject = nullptr;
    UI::Canvas* root = MakeRootCanvas("Root", 0, UI::Canvas::kScreenOverlay, &rootObject);
    UI::Canvas* nested = AddCanvas(MakeUIObject("Nested", rootObject), UI::Canvas::kScreenOverlay);
    ASSERT_EQ(nested->GetParentCanvas(), root);
    const auto inRoots = [](UI::Canvas* c) {
        return std::find(GetCanvasManager()->begin(), GetCanvasManager()->end(), c) != GetCanvasManager()->end();
    };
    EXPECT_FALSE(inRoots(nested));
    // No canvas keeps a link to one that left the managers.
    root->SetEnabled(false);
    EXPECT_FALSE(inRoots(root));
    EXPECT_EQ(nested->GetParentCanvas(), nullptr);
    EXPECT_TRUE(inRoots(nested));
    EXPECT_TRUE(root->GetNestedCanvases().empty());
    // Enabled again, the nested canvas joins it at its next re-parent.
    root->SetEnabled(true);
    nested->GetGameObject().GetTransformPtr()->SetParent(rootObject->GetTransformPtr(), 0);
    EXPECT_EQ(nested->GetParentCanvas(), root);
    EXPECT_FALSE(inRoots(nested));
}

TEST_F(CanvasTest, ConsistencyClampsAlphaAndScale)
{
    struct Case
    {
        float alpha, expected;
    };
    for (const Case& c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{0.25f, 0.25f}})
    {
        SCOPED_TRACE(c.alpha);
        ScopedObjectForTest holder(Object::Produce(ClassID::Canvas, 0, kMemBaseObject, kCreateObjectDefault));
        UI::Canvas& canvas = *static_cast<UI::Canvas*>(holder.Get());
        StoredBytes fixture;
        fixture.Ref(0, 0).U8(1).Align().F32(c.alpha).I32(0).Ref(0, 0).U8(0).U8(0).U8(1);
        BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
        canvas.TransferRead(reader);
        canvas.CheckConsistency();
        EXPECT_EQ(canvas.GetAlpha(), c.expected);
    }
    GameObject* go = nullptr;
    UI::Canvas* canvas = MakeRootCanvas("Root", 0, UI::Canvas::kScreenOverlay, &go);
    UITestClasses::WorldParticleCollider* listener = AddListener(MakeUIObject("Child", go));
    canvas->CheckConsistency();
    EXPECT_EQ(listener->dimensionChanges, 1) << "the subtree hears of new dimensions";
    canvas->SetScaleFactor(0.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 0.001f);
}

TEST_F(CanvasTest, NestedCanvasWithoutOwnRenderersGetsNoPlaceholder)
{
    Material* material = MakeUIMaterial();
    GameObject* rootObject = nullptr;
    UI::Canvas* root = MakeRootCanvas("Root", 0, UI::Canvas::kScreenOverlay, &rootObject);
    AddQuadRenderer(rootObject, 0, 0, 10, 10, material);
    GameObject* middleObject = MakeUIObject("Middle", rootObject);
    UI::Canvas* middle = AddCanvas(middleObject, UI::Canvas::kScreenOverlay);
    GameObject* deepObject = MakeUIObject("Deep", middleObject);
    UI::Canvas* deep = AddCanvas(deepObject, UI::Canvas::kScreenOverlay);
    AddQuadRenderer(deepObject, 0, 0, 10, 10, material);
    ASSERT_EQ(deep->GetParentCanvas(), middle);

    root->Gather();
    EXPECT_EQ(middle->GetDepth(), -1.0f);
    ASSERT_EQ(root->GetElementList().elements.size(), 1u);
    EXPECT_EQ(root->GetElementList().elements[0].nested, 0);
    middle->Gather();
    ASSERT_EQ(middle->GetElementList().elements.size(), 1u);
    EXPECT_EQ(middle->GetElementList().elements[0].nested, 1) << "the deep canvas's placeholder";
    EXPECT_EQ(deep->GetDepth(), 0.0f);
}

TEST_F(CanvasTest, MaskElementsCloseInHierarchyOrder)
{
    Material* material = MakeUIMaterial();
    GameObject* rootObject = nullptr;
    UI::Canvas* canvas = MakeRootCanvas("Root", 0, UI::Canvas::kScreenOverlay, &rootObject);
    // A (mask) { a1 }, B (mask) { b1 }, P.
    GameObject* aObject = MakeUIObject("A", rootObject);
    UI::UIRenderer* a = AddQuadRenderer(aObject, 0, 0, 10, 10, material);
    a->SetMask(true);
    UI::UIRenderer* a1 = AddQuadRenderer(MakeUIObject("a1", aObject), 0, 0, 5, 5, material);
    GameObject* bObject = MakeUIObject("B", rootObject);
    UI::UIRenderer* b = AddQuadRenderer(bObject, 20, 0, 10, 10, material);
    b->SetMask(true);
    UI::UIRenderer* b1 = AddQuadRenderer(MakeUIObject("b1", bObject), 20, 0, 5, 5, material);
    UI::UIRenderer* p = AddQuadRenderer(MakeUIObject("P", rootObject), 40, 0, 5, 5, material);

    canvas->Gather();
    const CanvasElementList& list = canvas->GetElementList();
    struct Expected
    {
        const ElementSlot* slot;
        int mode;
        int material;
    };
    const Expected expected[] = {
        {&a->GetFirstSlot(), 1, a->GetStencilBeginMaterialID()},
        {&a1->GetFirstSlot(), 0, a1->GetMaterialID()},
        {&b->GetFirstSlot(), 1, b->GetStencilBeginMaterialID()},
        {&b1->GetFirstSlot(), 0, b1->GetMaterialID()},
        {&b->GetSecondSlot(), 2, b->GetStencilEndMaterialID()},
        {&a->GetSecondSlot(), 2, a->GetStencilEndMaterialID()},
        {&p->GetFirstSlot(), 0, p->GetMaterialID()},
    };
    ASSERT_EQ(list.elements.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.slots[i], expected[i].slot);
        EXPECT_EQ(ModeOf(list, i), expected[i].mode);
        EXPECT_EQ(list.elements[i].material, expected[i].material);
        EXPECT_NE(expected[i].material, 0);
    }
    EXPECT_EQ(list.elements[5].vertices, a->GetVertices()) << "the closing element draws the same quad";
    // Destroying a renderer detaches its elements.
    DestroyGameObjectHierarchy(*bObject);
    EXPECT_EQ(list.slots[2], nullptr);
    EXPECT_EQ(list.slots[4], nullptr);
    EXPECT_TRUE(list.gather);
}

TEST_F(CanvasTest, RendererTransformChangesReachTheirElements)
{
    GameObject* aObject = nullptr;
    GameObject* bObject = nullptr;
    UI::Canvas* a = MakeRootCanvas("A", 0, UI::Canvas::kScreenOverlay, &aObject);
    UI::Canvas* b = MakeRootCanvas("B", 0, UI::Canvas::kScreenOverlay, &bObject);
    GameObject* item = MakeUIObject("Item", aObject, false);
    UI::UIRenderer* r = AddQuadRenderer(item, 0, 0, 10, 10);
    a->Gather();
    ASSERT_EQ(r->GetFirstSlot().list, &a->GetElementList());
    const CanvasElement& e = a->GetElementList().elements[0];
    EXPECT_EQ(e.rect[0], 0.0f);
    // A move pushes the matrix and the canvas rectangle.
    item->GetTransformPtr()->SetLocalPosition(Vector3f(30, 5, 0));
    EXPECT_EQ(e.matrix.GetPosition(), Vector3f(30, 5, 0));
    EXPECT_EQ(e.rect[0], 30.0f);
    EXPECT_EQ(e.rect[1], 5.0f);
    EXPECT_EQ(e.rect[2], 10.0f);
    // The canvas's own move changes its cached world-to-local matrix.
    aObject->GetTransformPtr()->SetPosition(Vector3f(100, 0, 0));
    EXPECT_EQ(a->GetElementList().worldToLocal.GetPosition(), Vector3f(-100, 0, 0));
    // A new parent under another canvas: both gather again.
    a->GetElementList().gather = 0;
    b->GetElementList().gather = 0;
    item->GetTransformPtr()->SetParent(bObject->GetTransformPtr(), 0);
    EXPECT_TRUE(a->GetElementList().gather);
    EXPECT_TRUE(b->GetElementList().gather);
    b->Gather();
    a->Gather();
    EXPECT_EQ(r->GetFirstSlot().list, &b->GetElementList());
    EXPECT_TRUE(a->GetElementList().elements.empty());
}

TEST_F(CanvasTest, QueueForCamerasQueuesOneRendererPerBatch)
{
    Material* first = MakeUIMaterial();
    Material* second = MakeUIMaterial(1.0f);
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(texture->GetInstanceID());
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    GameObject* go = nullptr;
    UI::Canvas* canvas = MakeRootCanvas("World", 2.0f, UI::Canvas::kCameras, &go);
    go->SetLayer(5);
    go->GetTransformPtr()->SetLocalScale(Vector3f(0.01f, 0.01f, 0.01f));
    AddQuadRenderer(go, 0, 0, 10, 10, first, texture);
    AddQuadRenderer(go, 20, 0, 10, 10, second);

    struct Case
    {
        const char* name;
        bool ownList;
    };
    for (const Case& c : {Case{"the camera's own list", true}, Case{"every camera", false}})
    {
        SCOPED_TRACE(c.name);
        IntermediateRendererList own;
        IntermediateRendererList& list = c.ownList ? own : GetRendererScene().GetIntermediateRenderers();
        list.Clear();
        canvas->QueueForCameras(c.ownList ? &own : nullptr);
        ASSERT_EQ(list.GetCount(), 2u);
        Matrix4x4f expected;
        go->GetTransformPtr()->CalculateLocalToWorldMatrix(expected);
        for (size_t i = 0; i < 2; ++i)
        {
            auto* r = static_cast<MeshIntermediateRenderer*>(list.GetNodes()[i].renderer);
            EXPECT_EQ(r->GetMesh(), canvas->GetBatchedMesh().mesh);
            EXPECT_EQ(r->GetSubmeshIndex(), int(i));
            EXPECT_EQ(r->GetMaterial(0).GetInstanceID(), canvas->GetBatchedMesh().materials[i]);
            EXPECT_EQ(r->GetLayer(), 5);
            EXPECT_FALSE(r->GetCastShadows());
            EXPECT_FALSE(r->GetReceiveShadows());
            EXPECT_EQ(r->GetLayeringValue(), uint32_t(i) << 16);
            EXPECT_TRUE(CompareApproximately(r->GetWorldMatrix(), expected, 1e-6f));
            const MaterialPropertyBlock* block = r->GetPropertyBlockPtr();
            const bool textured = canvas->GetBatchedMesh().materials[i] == first->GetInstanceID();
            if (textured)
            {
                ASSERT_NE(block, nullptr);
                EXPECT_NE(block, canvas->GetBatchedMesh().propertyBlocks[i]) << "copied";
                EXPECT_EQ(block->GetTexture(FastPropertyName("_MainTex").index), texture->GetTextureID());
            }
            else
                EXPECT_EQ(block, nullptr);
        }
        list.Clear();
    }
}

TEST_F(CanvasTest, ModuleRegistersTheClassesAndFillsTheLoopSlots)
{
    for (int classID : {ClassID::UIRenderer, ClassID::RectTransform, ClassID::Canvas})
        EXPECT_TRUE(HasClassImplementation(classID)) << classID;
    EXPECT_EQ(GetPlayerLoopCallbackSlot(16), &CanvasLayoutHook);
    EXPECT_EQ(GetPlayerLoopCallbackSlot(14), &CanvasWorldRenderHook);
    EXPECT_EQ(GetPlayerLoopCallbackSlot(15), &CanvasOverlayRenderHook);
    // The built module list holds the canvas module: one pair per registration of each built row.
    // The table is emptied first: a second registration of six modules would pass its ten rows.
    ModuleHooks::ResetForTests();
    ModuleHooks::RegisterAllModules();
    EXPECT_GE(ModuleHooks::GetBuiltModuleCount(), 1);
    EXPECT_EQ(ModuleHooks::GetCount(), ModuleHooks::GetBuiltModuleCount());
}

TEST_F(CanvasTest, APlayerLoopFrameRunsTheThreeHooks)
{
    Material* material = MakeUIMaterial();
    SetTestScreenSize(200, 100);
    GameObject* overlayObject = nullptr;
    UI::Canvas* overlay = MakeRootCanvas("Overlay", 0, UI::Canvas::kScreenOverlay, &overlayObject);
    AddQuadRenderer(overlayObject, 0, 0, 10, 10, material);
    GameObject* worldObject = nullptr;
    UI::Canvas* world = MakeRootCanvas("World", 0, UI::Canvas::kCameras, &worldObject);
    AddQuadRenderer(worldObject, 0, 0, 10, 10, material);
    GetRendererScene().GetIntermediateRenderers().Clear();
    // The device is ready: the frame renders.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    const PlayerLoopHooks saved = hooks;
    hooks.GfxDeviceIsReadyToBeginFrame = [] { return true; };
    const bool ran = PlayerLoop(false, true);
    hooks = saved;
    ASSERT_TRUE(ran);
    EXPECT_EQ(RectOf(overlayObject)->GetSizeDelta(), Vector2f(200, 100)) << "laid out by the frame";
    EXPECT_TRUE(Built(world)) << "queued before the cameras";
    EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().GetCount(), 1u);
    EXPECT_TRUE(Built(overlay)) << "drawn after the cameras";
    EXPECT_EQ(GUIZTestMode(), 8.0f) << "the overlay's value stays for the rest of the frame";
}

TEST_F(CanvasTest, StoredFormsRoundTrip)
{
    {
        StoredBytes fixture;
        fixture.Ref(0, 0).U8(1).Align();  // component, m_Enabled
        fixture.F32(0.75f).I32(0).Ref(0, 0).U8(1).U8(0).U8(1);
        ASSERT_EQ(fixture.data.size(), 31u) << "no alignment after the three bools";
        ScopedObjectForTest holder(Object::Produce(ClassID::Canvas, 0, kMemBaseObject, kCreateObjectDefault));
        UI::Canvas& canvas = *static_cast<UI::Canvas*>(holder.Get());
        BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
        canvas.TransferRead(reader);
        ASSERT_FALSE(reader.IsCorrupted());
        EXPECT_EQ(reader.GetRemaining(), 0u);
        EXPECT_EQ(canvas.GetAlpha(), 0.75f);
        EXPECT_EQ(canvas.GetRenderMode(), 0);
        EXPECT_TRUE(canvas.GetNormals());
        EXPECT_FALSE(canvas.GetPositionUVs());
        EXPECT_TRUE(canvas.GetPixelPerfect());
        EXPECT_EQ(WriteObjectBytes(canvas), fixture.data);
    }
    {
        StoredBytes fixture;
        fixture.Ref(0, 0);
        ScopedObjectForTest holder(Object::Produce(ClassID::UIRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
        static_cast<Object*>(holder.Get())->TransferRead(reader);
        EXPECT_EQ(reader.GetRemaining(), 0u);
        EXPECT_EQ(WriteObjectBytes(*static_cast<Object*>(holder.Get())), fixture.data);
    }
}
