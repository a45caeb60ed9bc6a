// GUI texts over a font of fixed metrics: the screen rectangle in both placements, the alignment
// shift that moves the drawing but not the rectangle, empty texts, the default font and material
// fallbacks with their messages, and the stored form (version 3) with oversized lengths refused.

#include "Runtime/GUI/Tests/GUITestSupport.h"

#include "Runtime/GUI/GUIText.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cmath>
#include <cstring>

namespace
{
const char kTextShader[] = "Shader \"Test/GUIText\" { SubShader { Pass { } } }\n";
const ColorRGBA32 kWhiteText = {255, 255, 255, 255};
} // namespace

class GUITextTest : public GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        font = MakeFixedMetricsFont();
        font->SetMaterial(PPtr<Material>(MakeMaterial(MakeShader(kTextShader))));
        font->SetPixelScale(1.0f);
        TextMeshGenerator::SetDefaultFont(font);
    }
    void TearDown() override
    {
        GUITest::TearDown();
        TextMeshGenerator::Flush();
        TextMeshGenerator::SetDefaultFont(nullptr);
        DeleteObjectLocked(font);
    }
    GUIText* MakeText(const std::string& text, const Vector3f& position)
    {
        GUIText* element = MakeElement<GUIText>(ClassID::GUIText, position, Vector3f(1, 1, 1));
        element->SetText(text);
        return element;
    }
    Rectf Layout(const std::string& text, int anchor, int alignment, bool pixelCorrect)
    {
        return TextMeshGenerator::Get(Utf16(text), font, anchor, alignment, 0, 4, 1, true, pixelCorrect, kWhiteText)
            ->GetTextRect();
    }
    // The view translation of the text's draw.
    Vector2f DrawnOrigin(GUIText& element)
    {
        device.recorder.chunks.clear();
        element.RenderGUIElement(Rectf(0, 0, 200, 100));
        EXPECT_EQ(device.recorder.chunks.size(), 1u);
        if (device.recorder.chunks.empty())
            return Vector2f(0, 0);
        EXPECT_EQ(device.recorder.chunks[0].draws, 1);
        return Vector2f(device.recorder.chunks[0].view[12], device.recorder.chunks[0].view[13]);
    }
    Font* font = nullptr;
};

TEST_F(GUITextTest, PixelCorrectScreenRectAndAlignmentShift)
{
    GUIText* text = MakeText("AB", Vector3f(0.5f, 0.5f, 0));
    text->SetPixelOffset(Vector2f(3.4f, 4.6f));
    const Rectf layout = Layout("AB", 0, 0, true);
    ASSERT_GT(layout.width, 0.0f);
    ASSERT_GT(layout.height, 0.0f);
    // Upper-left anchor: the origin on whole pixels, the rectangle hangs below it.
    const float gx = std::floor(100 + 3.4f + 0.5f), gy = std::floor(50 + 4.6f + 0.5f);
    const Rectf r = text->GetScreenRect(Rectf(0, 0, 200, 100));
    EXPECT_FLOAT_EQ(r.x, gx);
    EXPECT_FLOAT_EQ(r.y, gy - layout.height);
    EXPECT_FLOAT_EQ(r.width, layout.width);
    EXPECT_FLOAT_EQ(r.height, layout.height);

    const Vector2f left = DrawnOrigin(*text);
    EXPECT_EQ(left.x, gx);
    EXPECT_EQ(left.y, gy);
    // Centred: the drawing moves by half the width rounded to a pixel, the rectangle does not.
    text->SetAlignment(1);
    const float w = Layout("AB", 0, 1, true).width;
    const Vector2f centred = DrawnOrigin(*text);
    EXPECT_EQ(centred.x - left.x, std::floor(w * 0.5f + 0.5f));
    EXPECT_EQ(centred.y, left.y);
    const Rectf same = text->GetScreenRect(Rectf(0, 0, 200, 100));
    EXPECT_FLOAT_EQ(same.x, r.x);
    EXPECT_FLOAT_EQ(same.width, r.width);
    // Right: the whole width.
    text->SetAlignment(2);
    EXPECT_EQ(DrawnOrigin(*text).x - left.x, Layout("AB", 0, 2, true).width);
}

TEST_F(GUITextTest, ScaledScreenRectUsesTheFontsPixelScale)
{
    GUIText* text = MakeText("AB", Vector3f(0.25f, 0.5f, 0));
    text->SetPixelCorrect(false);
    text->GetTransformPtr()->SetLocalScale(Vector3f(0.1f, 0.2f, 1));
    font->SetPixelScale(0.5f);
    const Rectf layout = Layout("AB", 0, 0, false);
    const float sx = 0.1f * 0.5f * 0.05f, sy = 0.2f * 0.5f * -0.05f;
    const Rectf r = text->GetScreenRect(Rectf(0, 0, 200, 100));
    EXPECT_FLOAT_EQ(r.x, 200 * 0.25f);
    EXPECT_FLOAT_EQ(r.width, layout.width * sx * 200);
    EXPECT_FLOAT_EQ(r.height, std::fabs(layout.height * sy * 100));
    EXPECT_FLOAT_EQ(r.y, 0.5f * 100 + layout.height * sy * 100);
    // Drawn in the 0..1 projection, scaled by (sx, sy).
    device.recorder.chunks.clear();
    text->RenderGUIElement(Rectf(0, 0, 200, 100));
    ASSERT_EQ(device.recorder.chunks.size(), 1u);
    EXPECT_FLOAT_EQ(device.recorder.chunks[0].view[0], sx);
    EXPECT_FLOAT_EQ(device.recorder.chunks[0].view[5], sy);
    EXPECT_FLOAT_EQ(device.recorder.chunks[0].view[12], 0.25f);
}

TEST_F(GUITextTest, EmptyTextsAndMissingFonts)
{
    GUIText* text = MakeText("", Vector3f(0.5f, 0.5f, 0));
    const Rectf empty = text->GetScreenRect(Rectf(0, 0, 200, 100));
    EXPECT_EQ(empty.x, 0.0f);
    EXPECT_EQ(empty.y, 0.0f);
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);
    device.recorder.chunks.clear();
    text->RenderGUIElement(Rectf(0, 0, 200, 100));
    EXPECT_TRUE(device.recorder.chunks.empty());

    // Own font without a material: the default font's material is used.
    text->SetText("AB");
    Font* other = MakeFixedMetricsFont();
    text->SetFont(other);
    Font* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    ASSERT_TRUE(text->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(usedFont, other);
    EXPECT_EQ(usedMaterial, font->GetMaterial().Get());

    // No default font: logged, nothing drawn, an empty rectangle.
    text->SetFont(nullptr);
    TextMeshGenerator::SetDefaultFont(nullptr);
    TakeErrors();
    EXPECT_FALSE(text->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(usedFont, nullptr);
    // The built-in lookup reports the missing resource first.
    std::vector<std::string> messages = TakeErrors();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Couldn't load default font!"), std::string::npos);
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 200, 100)).width, 0.0f);

    // A default font without a material.
    TextMeshGenerator::SetDefaultFont(other);
    TakeErrors();
    EXPECT_FALSE(text->GetFontAndMaterial(usedFont, usedMaterial));
    messages = TakeErrors();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Couldn't load default font material!"), std::string::npos);
    TextMeshGenerator::SetDefaultFont(font);
    DeleteObjectLocked(other);
}

namespace
{
StoredBytes GUITextFixture(uint32_t textLength, const std::string& text)
{
    StoredBytes b;
    b.Ref(0, 0).U8(1).Align(); // m_GameObject, m_Enabled
    b.U32(textLength);
    b.data.insert(b.data.end(), text.begin(), text.end());
    b.Align();
    b.U16(4).U16(1);           // anchor, alignment
    b.F32(1.5f).F32(-2.0f);    // pixel offset
    b.F32(1.25f).F32(8.0f);    // line spacing, tab size
    b.Ref(5555, 0).Ref(6666, 0);
    b.I32(18).I32(2);          // font size and style
    b.U32(0x80402010u);        // colour
    b.U8(0).U8(1);             // pixel correct, rich text
    return b;
}
} // namespace

TEST_F(GUITextTest, StoredFormVersion3RoundTripsAndRefusesOversizedLengths)
{
    const StoredBytes fixture = GUITextFixture(5, "Hello");
    ScopedObjectForTest holder(Object::Produce(ClassID::GUIText, 0, kMemBaseObject, kCreateObjectDefault));
    GUIText& text = *static_cast<GUIText*>(static_cast<Component*>(holder.Get()));
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    text.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(text.GetText(), "Hello");
    EXPECT_EQ(text.GetAnchor(), 4);
    EXPECT_EQ(text.GetAlignment(), 1);
    EXPECT_EQ(text.GetPixelOffset(), Vector2f(1.5f, -2.0f));
    EXPECT_EQ(text.GetLineSpacing(), 1.25f);
    EXPECT_EQ(text.GetTabSize(), 8.0f);
    EXPECT_EQ(text.GetFontSize(), 18);
    EXPECT_EQ(text.GetFontStyle(), 2);
    EXPECT_EQ(text.GetColor().r, 0x10);
    EXPECT_EQ(text.GetColor().a, 0x80);
    EXPECT_FALSE(text.GetPixelCorrect());
    EXPECT_TRUE(text.GetRichText());
    BinaryWriteTransfer writer;
    text.TransferWrite(writer);
    EXPECT_EQ(writer.GetBuffer(), fixture.data);

    // A length of 2^31 (and all ones) with a few bytes behind it: refused, the text not grown.
    for (uint32_t length : {0x80000000u, 0xFFFFFFFFu, 100000u})
    {
        const StoredBytes damaged = GUITextFixture(length, "Hi");
        BinaryReadTransfer bad(damaged.data.data(), damaged.data.size());
        text.TransferRead(bad);
        EXPECT_TRUE(bad.IsCorrupted()) << length;
        EXPECT_LE(text.GetText().capacity(), 64u) << length;
    }

    TypeTree tree;
    GenerateTypeTree(text, tree, 0);
    EXPECT_EQ(tree.type, "GUIText");
    EXPECT_EQ(tree.version, 3);
    const char* names[] = {"m_GameObject", "m_Enabled",  "m_Text",     "m_Anchor",   "m_Alignment",
                           "m_PixelOffset", "m_LineSpacing", "m_TabSize", "m_Font",   "m_Material",
                           "m_FontSize",   "m_FontStyle", "m_Color",    "m_PixelCorrect", "m_RichText"};
    ASSERT_EQ(tree.children.size(), sizeof(names) / sizeof(names[0]));
    size_t i = 0;
    for (const TypeTree& child : tree.children)
    {
        EXPECT_EQ(child.name, names[i]) << i;
        ++i;
    }
}

TEST_F(GUITextTest, DamagedStoredFormsAreRefusedWithoutAllocatingBeyondTheBytesLeft)
{
    // Every word of the fixture replaced by boundary values, and every truncation: the reader
    // either reads the bytes or refuses them, and no text grows past the bytes it was given.
    const uint32_t values[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    const StoredBytes fixture = GUITextFixture(8, "Tarnholm");
    ScopedObjectForTest holder(Object::Produce(ClassID::GUIText, 0, kMemBaseObject, kCreateObjectDefault));
    GUIText& text = *static_cast<GUIText*>(static_cast<Component*>(holder.Get()));
    size_t refused = 0;
    for (size_t word = 0; word + 4 <= fixture.data.size(); word += 4)
        for (uint32_t value : values)
        {
            std::vector<uint8_t> bytes = fixture.data;
            std::memcpy(bytes.data() + word, &value, 4);
            text.SetText(std::string());
            BinaryReadTransfer reader(bytes.data(), bytes.size());
            text.TransferRead(reader);
            refused += reader.IsCorrupted();
            EXPECT_LE(text.GetText().size(), bytes.size()) << word << " " << value;
        }
    EXPECT_GT(refused, 0u);
    for (size_t cut = 0; cut < fixture.data.size(); ++cut)
    {
        BinaryReadTransfer reader(fixture.data.data(), cut);
        text.TransferRead(reader);
        EXPECT_TRUE(reader.IsCorrupted()) << cut;
        EXPECT_LE(text.GetText().size(), fixture.data.size()) << cut;
    }
}
