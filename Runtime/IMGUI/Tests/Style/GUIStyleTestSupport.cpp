#include "Runtime/IMGUI/Tests/Style/GUIStyleTestSupport.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace
{
class GUIStyleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartGUIStyleWorld()); }
    void TearDown() override { StopGUIStyleWorld(); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new GUIStyleEnvironment());
std::vector<DrawnMesh>* s_FixtureDraws = nullptr;
}

namespace
{
int FixtureScreenWidth() { return 160; }
int FixtureScreenHeight() { return 120; }
}

void GUIStyleTest::SetUp()
{
    savedHooks = GetPlayerLoopHooks();
    GetPlayerLoopHooks().ScreenManagerGetWidth = &FixtureScreenWidth;
    GetPlayerLoopHooks().ScreenManagerGetHeight = &FixtureScreenHeight;
    SetGfxDevice(&GUIStyleTestDevice());
    InstallGUIStyleTestProgramFactory();
    CreateGUIState();
    state = &GetGUIState();
    GetGUIControlIDState().m_HotControl = 0;
    GetGUIControlIDState().m_HoverAllowed = true;
    Texture2D* fontTexture = nullptr;
    font = MakeGUITestFontWithTexture(GUIReadFileBytes(GUIDejaVuPath("DejaVuSans")), 16, fontTexture);
    Track(fontTexture);
    Track(font);
    GUIStyle::SetDefaultFont(font);
    s_FixtureDraws = new std::vector<DrawnMesh>();
    SetDrawnMeshRecord(s_FixtureDraws);
}

void GUIStyleTest::TearDown()
{
    SetDrawnMeshRecord(nullptr);
    delete s_FixtureDraws;
    s_FixtureDraws = nullptr;
    DestroyGUIState();
    TextMeshGenerator::Flush();
    GUIStyle::SetDefaultFont(nullptr);
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (Object* o = InstanceIDToObjectNoLock(*it))
            DeleteObjectLocked(o);
    GetPlayerLoopHooks() = savedHooks;
}

void GUIStyleTest::Track(Object* object) { created.push_back(object->GetInstanceID()); }

Texture2D* GUIStyleTest::MakeTexture(int w, int h, ColorRGBA32 (*pixel)(int x, int y))
{
    Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    Track(t);
    t->Reset();
    EXPECT_TRUE(t->InitTexture(w, h, kTexFormatRGBA32, 0));
    std::vector<ColorRGBA32> pixels((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[(size_t)y * w + x] = pixel ? pixel(x, y) : ColorRGBA32{255, 255, 255, 255};
    t->SetPixels32(0, pixels.data(), pixels.size());
    t->SetFilterMode(0);
    t->UpdateImageDataKeepMipmaps();
    return t;
}

void GUIStyleTest::BeginRepaint(Vector2f mouse)
{
    state->m_CurrentEvent->m_Type = InputEvent::kRepaint;
    state->m_CurrentEvent->m_MousePosition = mouse;
    state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
    state->BeginOnGUI(nullptr);
    s_FixtureDraws->clear();
}

void GUIStyleTest::EndRepaint()
{
    state->EndOnGUI();
    state->m_ClipState.EndOnGUI(*state->m_CurrentEvent);
}

std::vector<DrawnMesh> GUIStyleTest::TakeDraws()
{
    std::vector<DrawnMesh> draws;
    draws.swap(*s_FixtureDraws);
    return draws;
}

GUIContent GUIStyleTest::Text(const char* utf8, int image)
{
    GUIContent c;
    c.m_Text.InitFromUTF8(utf8);
    c.m_Image = image;
    return c;
}
