// The GUI's drawing costs on the recording device (log off): a behaviour with 100 labels and 100
// buttons through the GUI manager's layout and repaint, one button's GUIStyle::Draw next to one
// nine-slice texture draw, and CalcSize of a 20-character label with its layout cached.

#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Tests/Style/GUIStyleTestWorld.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
int Width() { return 1024; }
int Height() { return 768; }

struct World
{
    World()
    {
        ok = StartGUIStyleWorld();
        GUIStyleTestDevice().SetLogEnabled(false);
        GetPlayerLoopHooks().ScreenManagerGetWidth = &Width;
        GetPlayerLoopHooks().ScreenManagerGetHeight = &Height;
        font = MakeGUITestFontWithTexture(GUIReadFileBytes(GUIDejaVuPath("DejaVuSans")), 16, fontTexture);
        GUIStyle::SetDefaultFont(font);
        background = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        background->Reset();
        background->InitTexture(16, 16, kTexFormatRGBA32, 0);
        background->UpdateImageDataKeepMipmaps();
        button.m_States[0].m_Background = background->GetInstanceID();
        button.m_Offsets[0] = RectOffset{4, 4, 4, 4};
        button.m_Alignment = 4;
        label.m_States[0].m_TextColor = ColorRGBA(1, 1, 1, 1);
        InitGUIManager();
    }
    bool ok = false;
    Font* font = nullptr;
    Texture2D* fontTexture = nullptr;
    Texture2D* background = nullptr;
    GUIStyle button, label;
};

World& GetWorld()
{
    static World world;
    return world;
}

// The native behaviour: 100 labels and 100 buttons with texts that stay the same (cached).
std::vector<GUIContent>* s_Texts = nullptr;
double s_DrawSeconds = 0;
bool s_TimeDraws = false;

bool DrawControls(Behaviour&, int, int)
{
    World& world = GetWorld();
    GUIState& state = GetGUIState();
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    static ObjectGUIState object;
    state.BeginOnGUI(&object);
    const bool repaint = state.m_CurrentEvent->m_Type == InputEvent::kRepaint;
    for (int i = 0; i < 100; ++i)
    {
        const Rectf row(10, 10 + (i % 30) * 24, 200, 22);
        std::chrono::steady_clock::time_point start;
        if (repaint && s_TimeDraws)
            start = std::chrono::steady_clock::now();
        DoLabel(state, row, (*s_Texts)[i], world.label);
        DoButton(state, Rectf(220, row.y, 120, 22), (*s_Texts)[100 + i], world.button);
        if (repaint && s_TimeDraws)
            s_DrawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.EndOnGUI();
    state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
    return false;
}

ObjectGUIState* NoState(Behaviour&) { return nullptr; }

int s_BehaviourID = 0;

bool Describe(Behaviour& behaviour, GUIDispatchEntry& entry, bool& useLayout)
{
    entry.m_InstanceID = behaviour.GetInstanceID();
    entry.m_DoGUI = &DrawControls;
    entry.m_GetObjectGUIState = &NoState;
    useLayout = true;
    return behaviour.GetInstanceID() == s_BehaviourID;
}

void BM_DispatchLayoutAndRepaintOf200Controls(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ok)
    {
        state.SkipWithError("no world");
        return;
    }
    std::vector<GUIContent> texts(200);
    for (int i = 0; i < 200; ++i)
        texts[i].m_Text.InitFromUTF8(((i < 100 ? "Label " : "Button ") + std::to_string(i)).c_str());
    s_Texts = &texts;
    Object* behaviour = Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault);
    s_BehaviourID = behaviour->GetInstanceID();
    BehaviourListNode node(static_cast<Behaviour*>(behaviour));
    GetGUIManager().AddGUIScript(node);
    GUIManager::SetDispatchDescriber(&Describe);
    GetGUIManager().DoRepaint(); // lays every text out once
    s_DrawSeconds = 0;
    s_TimeDraws = true;
    for (auto _ : state)
        GetGUIManager().DoRepaint();
    s_TimeDraws = false;
    node.Unlink();
    GUIManager::SetDispatchDescriber(nullptr);
    DeleteObjectLocked(behaviour);
    s_Texts = nullptr;
}
BENCHMARK(BM_DispatchLayoutAndRepaintOf200Controls)->Unit(benchmark::kMicrosecond);

// The same dispatch with the label and button draws timed apart: their share of the repaint.
void BM_DrawShareOfTheDispatch(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ok)
        return;
    std::vector<GUIContent> texts(200);
    for (int i = 0; i < 200; ++i)
        texts[i].m_Text.InitFromUTF8(((i < 100 ? "Label " : "Button ") + std::to_string(i)).c_str());
    s_Texts = &texts;
    Object* behaviour = Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault);
    s_BehaviourID = behaviour->GetInstanceID();
    BehaviourListNode node(static_cast<Behaviour*>(behaviour));
    GetGUIManager().AddGUIScript(node);
    GUIManager::SetDispatchDescriber(&Describe);
    GetGUIManager().DoRepaint();
    double total = 0;
    s_DrawSeconds = 0;
    s_TimeDraws = true;
    for (auto _ : state)
    {
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        GetGUIManager().DoRepaint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    s_TimeDraws = false;
    state.counters["draw_percent"] = total > 0 ? 100.0 * s_DrawSeconds / total : 0.0;
    node.Unlink();
    GUIManager::SetDispatchDescriber(nullptr);
    DeleteObjectLocked(behaviour);
    s_Texts = nullptr;
}
BENCHMARK(BM_DrawShareOfTheDispatch)->Unit(benchmark::kMicrosecond);

void BM_StyleDrawOfOneButton(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ok)
        return;
    CreateGUIState();
    GUIState& gui = GetGUIState();
    gui.m_CurrentEvent->m_Type = InputEvent::kRepaint;
    gui.m_ClipState.BeginOnGUI(*gui.m_CurrentEvent);
    GUIContent content;
    content.m_Text.InitFromUTF8("Button");
    world.button.Draw(gui, Rectf(10, 10, 120, 24), content, false, false, false, false);
    for (auto _ : state)
        world.button.Draw(gui, Rectf(10, 10, 120, 24), content, false, false, false, false);
    gui.m_ClipState.EndOnGUI(*gui.m_CurrentEvent);
}
BENCHMARK(BM_StyleDrawOfOneButton)->Unit(benchmark::kNanosecond);

void BM_NineSliceTextureDraw(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ok)
        return;
    const ColorRGBA32 white = {255, 255, 255, 255};
    for (auto _ : state)
        DrawGUITextureWithBorders(Rectf(10, 10, 120, 24), world.background, 4, 4, 4, 4, white, GetGUIClipMaterial());
}
BENCHMARK(BM_NineSliceTextureDraw)->Unit(benchmark::kNanosecond);

void BM_CalcSizeOfA20CharacterLabel(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ok)
        return;
    GUIContent content;
    content.m_Text.InitFromUTF8("Twenty characters ok");
    Vector2f size = world.label.CalcSize(content);
    for (auto _ : state)
    {
        size = world.label.CalcSize(content);
        benchmark::DoNotOptimize(size);
    }
    state.counters["width"] = size.x;
}
BENCHMARK(BM_CalcSizeOfA20CharacterLabel)->Unit(benchmark::kNanosecond);
}
