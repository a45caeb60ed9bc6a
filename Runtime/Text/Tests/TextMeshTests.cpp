// The text mesh component with the fixed-metrics font: its stored form, rebuilds only on changes,
// the anchor and alignment placement, the scale, loading on inactive objects, and the renderer
// hand-over.

#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"

#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <gtest/gtest.h>

namespace
{
class TextMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = MakeFixedMetricsFont(false);
        font->SetPixelScale(1.0f);
        TextMeshGenerator::SetDefaultFont(font);
    }
    void TearDown() override
    {
        for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(*it))
                DestroyGameObjectHierarchy(*go);
        for (Object* o : loose)
            DeleteObjectLocked(o);
        TextMeshGenerator::Flush();
        TextMeshGenerator::SetDefaultFont(nullptr);
        DestroyFont(font);
    }
    Component* Add(GameObject& go, int classID)
    {
        Component* c = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        c->Reset();
        c->ResetAfterCreate();
        go.AddComponentInternal(*c);
        return c;
    }
    TextMesh* MakeTextMesh(bool active = true, bool withRenderer = true)
    {
        GameObject* go = GameObject::Internal_CreateGameObject("Text");
        gameObjects.push_back(go->GetInstanceID());
        if (!active)
            go->Activate(false);
        if (withRenderer)
            Add(*go, ClassID::MeshRenderer);
        return static_cast<TextMesh*>(Add(*go, ClassID::TextMesh));
    }
    TextMesh* MakeLoose()
    {
        TextMesh* t = static_cast<TextMesh*>(Object::Produce(ClassID::TextMesh, 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        loose.push_back(t);
        return t;
    }
    Font* font = nullptr;
    std::vector<int> gameObjects;
    std::vector<Object*> loose;
};

StoredBytes TextMeshFixture(const std::string& text)
{
    StoredBytes b;
    b.Ref(0); // m_GameObject
    b.Str(text);
    b.F32(0.5f).F32(2.0f).F32(1.25f); // offset z, character size, line spacing
    b.U8(4).U8(0).U8(1).U8(0);              // anchor 4, alignment 1 (int16 each)
    b.F32(8.0f).I32(14).I32(1);             // tab size, font size, font style
    b.U8(0).Align();                        // rich text off
    b.Ref(0);                               // m_Font
    b.U32(0x80302010u);                     // colour r 0x10, g 0x20, b 0x30, a 0x80
    return b;
}

TEST_F(TextMeshTest, StoredFormRoundTripsWithTheAnchorBeforeTheAlignment)
{
    TextMesh* t = MakeLoose();
    const StoredBytes fixture = TextMeshFixture("Hello");
    ASSERT_TRUE(ReadObjectBytes(*t, fixture.data));
    EXPECT_EQ(t->GetText(), "Hello");
    EXPECT_EQ(t->GetOffsetZ(), 0.5f);
    EXPECT_EQ(t->GetCharacterSize(), 2.0f);
    EXPECT_EQ(t->GetLineSpacing(), 1.25f);
    EXPECT_EQ(t->GetAnchor(), 4);
    EXPECT_EQ(t->GetAlignment(), 1);
    EXPECT_EQ(t->GetTabSize(), 8.0f);
    EXPECT_EQ(t->GetFontSize(), 14);
    EXPECT_EQ(t->GetFontStyle(), 1);
    EXPECT_FALSE(t->GetRichText());
    EXPECT_EQ(t->GetColor().r, 0x10);
    EXPECT_EQ(t->GetColor().a, 0x80);
    EXPECT_EQ(WriteObjectBytes(*t), fixture.data);
    // A truncated form is refused by the reader.
    std::vector<uint8_t> cut(fixture.data.begin(), fixture.data.end() - 3);
    EXPECT_FALSE(ReadObjectBytes(*MakeLoose(), cut));

    TypeTree tree;
    GenerateTypeTree(*t, tree, 0);
    EXPECT_EQ(tree.version, 3);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
        names.push_back(std::string(child.name.c_str()) + ":" + child.type.c_str());
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "m_Text:string",        "m_OffsetZ:float",     "m_CharacterSize:float",
        "m_LineSpacing:float",           "m_Anchor:SInt16",      "m_Alignment:SInt16",  "m_TabSize:float",
        "m_FontSize:int",                "m_FontStyle:int",      "m_RichText:bool",     "m_Font:PPtr<Font>",
        "m_Color:ColorRGBA"};
    EXPECT_EQ(names, expected);

    // Construction values.
    TextMesh* fresh = MakeLoose();
    EXPECT_EQ(fresh->GetCharacterSize(), 1.0f);
    EXPECT_EQ(fresh->GetTabSize(), 4.0f);
    EXPECT_TRUE(fresh->GetRichText());
    EXPECT_EQ(fresh->GetColor().a, 255);
}

TEST_F(TextMeshTest, SettersRebuildOnlyOnChange)
{
    TextMesh* t = MakeTextMesh();
    t->SetText("ab");
    const size_t before = TextMesh::GetRebuildCount();
    t->SetText("ab");
    t->SetAnchor(0);
    t->SetAlignment(0);
    t->SetCharacterSize(1.0f);
    t->SetLineSpacing(1.0f);
    t->SetTabSize(4.0f);
    t->SetOffsetZ(0.0f);
    t->SetFontSize(0);
    t->SetFontStyle(0);
    t->SetRichText(true);
    t->SetColor(ColorRGBA32{255, 255, 255, 255});
    t->SetFont(nullptr);
    EXPECT_EQ(TextMesh::GetRebuildCount(), before);
    t->SetColor(ColorRGBA32{255, 255, 255, 254});
    t->SetText("abc");
    t->SetFont(font);
    t->SetOffsetZ(1.0f);
    EXPECT_EQ(TextMesh::GetRebuildCount(), before + 4);
    EXPECT_EQ(t->GetMesh()->GetVertexCount(), 16u);
    // The renderer shows the text mesh's own mesh, hidden and not saved.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(t->GetGameObject().QueryComponentExactClass(ClassID::MeshRenderer));
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), t->GetMesh()->GetInstanceID());
    EXPECT_EQ(t->GetMesh()->GetHideFlags(), 13);
}

TEST_F(TextMeshTest, AnchorAlignmentAndScalePlaceTheLayout)
{
    // "ab" over "cd": W 20, H 32.
    struct Case
    {
        int anchor, alignment;
        float x, y; // the layout point that lands on the local origin
    } cases[] = {
        {0, 0, 0, 0},     {4, 0, 10, 16},   {8, 0, 20, 32},
        {0, 1, -10, 0},   {4, 1, 0, 16},    {8, 1, 10, 32},
        {0, 2, -20, 0},   {4, 2, -10, 16},  {8, 2, 0, 32},
    };
    TextMesh* t = MakeTextMesh();
    t->SetText("ab\ncd");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.anchor << " " << c.alignment);
        t->SetAnchor(c.anchor);
        t->SetAlignment(c.alignment);
        const Vector3f origin = t->GetLayoutMatrix().MultiplyPoint3(Vector3f(c.x, c.y, 0));
        EXPECT_NEAR(origin.x, 0.0f, 1e-5);
        EXPECT_NEAR(origin.y, 0.0f, 1e-5);
    }
    // Layout y grows down, local y up; character size 2 with pixel scale 0.1: 0.2 units a pixel.
    t->SetAnchor(0);
    t->SetAlignment(0);
    font->SetPixelScale(0.1f);
    t->SetCharacterSize(2.0f);
    t->SetOffsetZ(3.0f);
    std::vector<Vector3f> positions(t->GetMesh()->GetVertexCount());
    t->GetMesh()->CopyVertexPositions(positions.data());
    // Glyph a: layout (0, -12) to (10, 0).
    EXPECT_NEAR(positions[0].x, 0.0f, 1e-5);
    EXPECT_NEAR(positions[0].y, 12 * 0.2f, 1e-5);
    EXPECT_NEAR(positions[2].x, 10 * 0.2f, 1e-5);
    EXPECT_NEAR(positions[2].y, 0.0f, 1e-5);
    EXPECT_EQ(positions[0].z, 3.0f);
    // Glyph c on the second line: layout y 16 - 12 = 4.
    EXPECT_NEAR(positions[4 * 3].y, -4 * 0.2f, 1e-5);
    const AABB bounds = t->GetMesh()->GetBounds();
    EXPECT_NEAR(bounds.GetMax().x, 20 * 0.2f, 1e-5);
    EXPECT_NEAR(bounds.GetMin().y, -32 * 0.2f, 1e-5);
    EXPECT_NEAR(bounds.GetMax().y, 0.0f, 1e-5);
}

TEST_F(TextMeshTest, InactiveObjectsKeepTheirMeshAfterLoading)
{
    TextMesh* t = MakeTextMesh(false);
    t->SetText("ab");
    Mesh* mesh = t->GetMesh();
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
    // A load of other text does not rebuild while inactive.
    StoredBytes fixture = TextMeshFixture("abcdef");
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size(), 0);
    const int go = t->GetGameObject().GetInstanceID();
    t->TransferRead(reader);
    t->GetGameObjectReference() = ImmediatePtr<GameObject>(InstanceIDToObjectOfClass<GameObject>(go));
    t->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(t->GetMesh(), mesh);
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
    // A font rebuild rebuilds it regardless.
    RebuildAllTextMeshes();
    EXPECT_EQ(mesh->GetVertexCount(), 28u);
    // An active one rebuilds at load.
    TextMesh* active = MakeTextMesh(true);
    active->SetText("ab");
    BinaryReadTransfer again(fixture.data.data(), fixture.data.size(), 0);
    const int activeGo = active->GetGameObject().GetInstanceID();
    active->TransferRead(again);
    active->GetGameObjectReference() = ImmediatePtr<GameObject>(InstanceIDToObjectOfClass<GameObject>(activeGo));
    active->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(active->GetMesh()->GetVertexCount(), 28u);
}

TEST_F(TextMeshTest, RendererAddedLaterGetsTheMesh)
{
    TextMesh* t = MakeTextMesh(true, false);
    t->SetText("late");
    MeshRenderer* renderer = static_cast<MeshRenderer*>(Add(t->GetGameObject(), ClassID::MeshRenderer));
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), t->GetMesh()->GetInstanceID());
}

TEST_F(TextMeshTest, WithoutAnyFontTheMeshHoldsNoVisibleQuad)
{
    TextMeshGenerator::SetDefaultFont(nullptr);
    TextMesh* t = MakeTextMesh();
    EXPECT_EQ(t->GetFont(), nullptr);
    t->SetText("no font");
    EXPECT_EQ(t->GetMesh()->GetVertexCount(), 32u);
    EXPECT_EQ(t->GetMesh()->GetIndexCount16(), 0u);
}
} // namespace
