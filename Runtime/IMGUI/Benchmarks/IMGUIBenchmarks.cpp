// The GUI's per-control and per-event costs: control IDs of a stable pass, clip pushes and pops
// with and without the repaint's device state, the event queue, and UTF-8 to UTF-16 conversion
// against a plain decoding loop.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Text/UTF16String.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
int Width() { return 1024; }
int Height() { return 768; }

void BM_GetControlIDStablePass(benchmark::State& state)
{
    CreateGUIState();
    GUIState& gui = GetGUIState();
    gui.m_CurrentEvent->m_Type = InputEvent::kRepaint;
    ObjectGUIState object;
    for (auto _ : state)
    {
        gui.BeginOnGUI(&object);
        int sum = 0;
        for (int i = 0; i < 1000; ++i)
            sum += gui.GetControlID(i % 13, kGUIFocusKeyboard);
        benchmark::DoNotOptimize(sum);
        gui.EndOnGUI();
    }
    state.counters["ids"] = double(object.m_IDList.size());
    DestroyGUIState();
}
BENCHMARK(BM_GetControlIDStablePass)->Unit(benchmark::kMicrosecond);

void BM_ClipPushPop(benchmark::State& state)
{
    const bool repaint = state.range(0) != 0;
    GfxDevice* previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    GfxDeviceRecording device;
    device.SetLogEnabled(false);
    SetGfxDevice(&device);
    const PlayerLoopHooks saved = GetPlayerLoopHooks();
    GetPlayerLoopHooks().ScreenManagerGetWidth = &Width;
    GetPlayerLoopHooks().ScreenManagerGetHeight = &Height;
    GUIClipState clip;
    InputEvent event;
    event.m_Type = repaint ? InputEvent::kRepaint : InputEvent::kMouseMove;
    event.m_MousePosition = Vector2f(300, 200);
    clip.BeginOnGUI(event);
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            clip.Push(event, Rectf(float(i % 50), 20, 400, 300), Vector2f(0, -float(i % 7)), Vector2f(0, 0), false);
            clip.Pop(event);
        }
        benchmark::DoNotOptimize(event.m_MousePosition);
    }
    clip.EndOnGUI(event);
    GetPlayerLoopHooks() = saved;
    SetGfxDevice(previous);
}
BENCHMARK(BM_ClipPushPop)->Arg(0)->Arg(1)->ArgName("repaint")->Unit(benchmark::kMicrosecond);

void BM_QueueAndPopEvents(benchmark::State& state)
{
    InputEventQueue queue;
    InputEvent event;
    event.m_Type = InputEvent::kMouseDrag;
    InputEvent out;
    MemoryManager& memory = GetMemoryManager();
    memory.SetLiveAllocationCounting(true);
    const int64_t start = memory.GetLiveAllocationCount(kMemInput);
    int64_t peak = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
        {
            event.m_Button = i;
            queue.QueueEvent(event);
        }
        peak = memory.GetLiveAllocationCount(kMemInput) - start;
        while (queue.PopEvent(out))
            benchmark::DoNotOptimize(out.m_Button);
    }
    memory.SetLiveAllocationCounting(false);
    state.counters["blocks"] = double(peak);
    state.counters["events_per_block"] = 10000.0 / double(peak);
}
BENCHMARK(BM_QueueAndPopEvents)->Unit(benchmark::kMicrosecond);

// About 1 KiB of mixed text: ASCII, two- and three-byte characters.
std::string KibibyteText()
{
    std::string text;
    const char* pieces[] = {"GUI ", "h\xC3\xA9llo ", "\xE2\x82\xAC" "12 ", "\xD0\x9F\xD1\x80\xD0\xB8 ", "text, "};
    for (int i = 0; text.size() < 1024; ++i)
        text += pieces[i % 5];
    return text;
}

void BM_InitFromUTF8(benchmark::State& state)
{
    const std::string text = KibibyteText();
    for (auto _ : state)
    {
        UTF16String s(text.c_str());
        benchmark::DoNotOptimize(s.m_Data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_InitFromUTF8);

// The plain loop: no validation, into a buffer allocated the same way.
void BM_PlainDecodeLoop(benchmark::State& state)
{
    const std::string text = KibibyteText();
    for (auto _ : state)
    {
        const size_t n = text.size();
        uint16_t* out = static_cast<uint16_t*>(VOREL_MALLOC(kMemUTF16String, n * sizeof(uint16_t)));
        const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
        size_t o = 0;
        for (size_t i = 0; i < n;)
        {
            const unsigned c = s[i];
            if (c < 0x80)
            {
                out[o++] = (uint16_t)c;
                i += 1;
            }
            else if (c < 0xE0)
            {
                out[o++] = (uint16_t)(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
                i += 2;
            }
            else
            {
                out[o++] = (uint16_t)(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
                i += 3;
            }
        }
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(o);
        VOREL_FREE(kMemUTF16String, out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlainDecodeLoop);
}
