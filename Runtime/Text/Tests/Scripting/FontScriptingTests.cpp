// The script notification of a font texture rebuild, with the managed runtime started as the
// scripting tests start it: a script's callback runs once per rebuilding request, again for a
// rebuild started from inside it, once for the nested rebuilds of the text refresh, and once for a
// layout whose character request rebuilds the texture (the cache flushed, the new layout kept).

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
MonoManager* s_Manager = nullptr;
int s_Frame = 1;
int TestFrame()
{
    return s_Frame;
}

MonoObject* CallFontCalls(const char* name, MonoObject* font)
{
    MonoClass* calls = s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests", "FontRebuildCalls");
    MonoMethod* method = mono_class_get_method_from_name(calls, name, font ? 1 : 0);
    void* arguments[1] = {font};
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, font ? arguments : nullptr, &thrown);
    EXPECT_EQ(thrown, nullptr) << name;
    return result;
}

int Count()
{
    MonoObject* boxed = CallFontCalls("GetCount", nullptr);
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : -1;
}

// Requests the 94 visible ASCII codes at the size: large sizes overflow the texture and rebuild it.
bool RequestAt(Font* font, int size)
{
    std::vector<uint16_t> codes;
    for (uint16_t c = 33; c < 127; ++c)
        codes.push_back(c);
    return font->RequestCharactersInTexture(codes.data(), int(codes.size()), size);
}

class FontNotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFontFrameCounterFunction(&TestFrame);
        GetGraphicsCaps().dynamicFontsThroughPixels = true; // no device here: glyphs go through pixels
        GetGraphicsCaps().maxTextureSize = 4096;
        std::ifstream in(std::string(VOREL_DEJAVU_FONT_DIR) + "/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_Font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
        m_Font->Reset();
        m_Font->SetConvertCase(Font::kDynamicFont);
        m_Font->GetFontData().assign(bytes.begin(), bytes.end());
        m_Font->SetFontNamesField({"DejaVu Sans"});
        m_Font->SetFontSize(16);
        m_Texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_Font->SetTexture(PPtr<Texture>(m_Texture));
        m_Font->AfterLoad(kAwakeDidLoadFromDisk);
        m_Wrapper = ObjectToManagedWrapper(m_Font);
        ASSERT_NE(m_Wrapper, nullptr);
        CallFontCalls("Attach", m_Wrapper);
    }
    void TearDown() override
    {
        CallFontCalls("Detach", m_Wrapper);
        g_TestFontReentry = nullptr;
        SetFontRebuildRefreshFunction(nullptr);
        SetFontFrameCounterFunction(nullptr);
        DeleteObjectLocked(m_Font);
        DeleteObjectLocked(m_Texture);
        GetGraphicsCaps().dynamicFontsThroughPixels = false;
    }
    Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
    MonoObject* m_Wrapper = nullptr;
};

Font* s_Reentered = nullptr;
int s_ReentryCalls = 0;

void ReenterOnce(Object* font)
{
    if (s_ReentryCalls++ == 0)
    {
        s_Reentered = static_cast<Font*>(font);
        EXPECT_TRUE(RequestAt(s_Reentered, 90));
    }
}

Font* s_Refreshed = nullptr;
int s_RefreshCalls = 0;

// Stands for the text refresh of a rebuild, which lays text out again and so rebuilds once more.
void RefreshThatRebuilds()
{
    ++s_RefreshCalls;
    EXPECT_GT(GetFontRebuildNesting(), 0);
    if (s_RefreshCalls == 1)
    {
        EXPECT_TRUE(RequestAt(s_Refreshed, 120));
    }
}
} // namespace

TEST_F(FontNotificationTest, ARebuildingRequestCallsTheScriptOnce)
{
    EXPECT_TRUE(RequestAt(m_Font, 16));
    EXPECT_EQ(Count(), 0); // everything fitted: no rebuild
    EXPECT_TRUE(RequestAt(m_Font, 64));
    EXPECT_GT(m_Font->GetTexWidth() * m_Font->GetTexHeight(), 256 * 256);
    EXPECT_EQ(Count(), 1);
}

TEST_F(FontNotificationTest, ARebuildFromInsideTheCallbackCallsItAgain)
{
    s_ReentryCalls = 0;
    g_TestFontReentry = &ReenterOnce;
    EXPECT_TRUE(RequestAt(m_Font, 64));
    EXPECT_EQ(s_Reentered, m_Font);
    EXPECT_EQ(Count(), 2);
}

TEST_F(FontNotificationTest, NestedRebuildsOfTheRefreshCallItOnceInAll)
{
    s_RefreshCalls = 0;
    s_Refreshed = m_Font;
    SetFontRebuildRefreshFunction(&RefreshThatRebuilds);
    EXPECT_TRUE(RequestAt(m_Font, 64));
    EXPECT_EQ(s_RefreshCalls, 2); // the outer rebuild's refresh and the inner one's
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(GetFontRebuildNesting(), 0);
}

TEST_F(FontNotificationTest, ALayoutThatRebuildsTheTextureCallsTheScriptOnceAndKeepsItsEntry)
{
    RegisterTextLayoutHooks();
    const ColorRGBA32 white = {255, 255, 255, 255};
    const UTF16String oldText("old");
    TextMeshGenerator::Get(oldText, m_Font, 0, 0, 0, 4, 1, false, false, white, 16);
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 1u);
    EXPECT_EQ(Count(), 0);
    std::string codes;
    for (char c = 33; c < 127; ++c)
        codes.push_back(c);
    const UTF16String bigText(codes.c_str());
    TextMeshGenerator* entry = TextMeshGenerator::Get(bigText, m_Font, 0, 0, 0, 4, 1, false, false, white, 64);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 1u);
    EXPECT_EQ(entry->GetMesh()->GetVertexCount(), 4u * 95);
    EXPECT_EQ(GetFontRebuildNesting(), 0);
    TextMeshGenerator::Flush();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    RegisterTextureClasses();
    RegisterFontClass();
    RegisterMeshClass();
    RegisterTextMeshClass();
    s_Manager = StartScriptingForTests(true);
    const int result = RUN_ALL_TESTS();
    StopScriptingForTests();
    return result;
}
