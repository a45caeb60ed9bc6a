// The dynamic font's hot paths on the ES 2.0 device, each beside a reference in the same run: a
// request whose glyphs are all present against reading the same codes from a 256-entry table; the
// first request of the printable ASCII codes against FreeType loading and rendering them directly
// (also timed alternately with it in the same iterations); the rebuild of a full 256 x 256
// texture. Text layout: 1,000 characters of prose against summing their widths; the cache's hit,
// miss and draw, the draw beside a copy of the same bytes.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

namespace
{
struct Bench
{
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;
    std::vector<uint8_t> sans;

    static Bench& Get()
    {
        static Bench* instance = new Bench();
        return *instance;
    }
    Bench()
    {
        RegisterTextureClasses();
        RegisterFontClass();
        RegisterMeshClass();
        RegisterObjectModelStartupCallbacks();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
        device.reset(CreateBenchmarkDeviceGLES(context, 2));
        SetGfxDevice(device.get());
        SetSystemFontFoldersForTest({});
        sans = ReadFileBytes(DejaVuPath("DejaVuSans"));
    }
    Font* NewFont()
    {
        Font* font = MakeDynamicFont(sans, {"DejaVu Sans"}, 16);
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        font->SetTexture(PPtr<Texture>(texture));
        font->ResetCachedTexture();
        return font;
    }
    static void Delete(Font* font)
    {
        Object* texture = font->GetTexture2D();
        DestroyFont(font);
        DeleteObjectLocked(texture);
    }
};

std::vector<uint16_t> PresentText()
{
    std::vector<uint16_t> text(1000);
    std::mt19937 random(7);
    for (uint16_t& c : text)
        c = uint16_t(32 + random() % 95);
    return text;
}

void BM_RequestOfPresentGlyphs(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Font* font = bench.NewFont();
    const std::vector<uint16_t> text = PresentText();
    font->RequestCharactersInTexture(text.data(), int(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(font->RequestCharactersInTexture(text.data(), int(text.size())));
    Bench::Delete(font);
}
BENCHMARK(BM_RequestOfPresentGlyphs)->Unit(benchmark::kMicrosecond);

// The reference: the same 1,000 codes read from a 256-entry table.
void BM_TableReadOfTheSameCodes(benchmark::State& state)
{
    const std::vector<uint16_t> text = PresentText();
    std::vector<CharacterInfo> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)].index = i;
    for (auto _ : state)
    {
        int present = 0;
        for (uint16_t c : text)
            present += table[c & 255].index != -1;
        benchmark::DoNotOptimize(present);
    }
}
BENCHMARK(BM_TableReadOfTheSameCodes)->Unit(benchmark::kMicrosecond);

// FreeType loading and rendering the printable ASCII codes directly, with the flags the engine
// renders with (unhinted, 8-bit coverage), on a face opened once.
class FreeTypeReference
{
public:
    explicit FreeTypeReference(const std::vector<uint8_t>& bytes)
    {
        FT_Init_FreeType(&m_Library);
        FT_New_Memory_Face(m_Library, bytes.data(), FT_Long(bytes.size()), 0, &m_Face);
        FT_Set_Char_Size(m_Face, 0, 16 * 64, 72, 72);
    }
    ~FreeTypeReference()
    {
        FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }
    void LoadAndRenderPrintableAscii()
    {
        for (FT_ULong c = 32; c < 127; ++c)
        {
            FT_Load_Glyph(m_Face, FT_Get_Char_Index(m_Face, c), FT_LOAD_NO_HINTING);
            FT_Render_Glyph(m_Face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(m_Face->glyph->bitmap.buffer);
        }
    }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument 1: glyphs through the texture's pixels (one upload at the end) instead of one device
// upload per glyph. The counter "overFreeType" is the request's time over FreeType's loop, the two
// timed alternately in each iteration, so that load on the machine weighs on both alike.
void BM_FirstRequestOfPrintableAscii(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    GetGraphicsCaps().dynamicFontsThroughPixels = state.range(0) != 0;
    std::vector<uint16_t> ascii;
    for (uint16_t c = 32; c < 127; ++c)
        ascii.push_back(c);
    FreeTypeReference reference(bench.sans);
    double requestSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Font* font = bench.NewFont();
        const auto referenceStart = std::chrono::steady_clock::now();
        reference.LoadAndRenderPrintableAscii();
        referenceSeconds += SecondsSince(referenceStart);
        state.ResumeTiming();
        const auto requestStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(font->RequestCharactersInTexture(ascii.data(), int(ascii.size()), 16));
        requestSeconds += SecondsSince(requestStart);
        state.PauseTiming();
        Bench::Delete(font);
        state.ResumeTiming();
    }
    state.counters["overFreeType"] = referenceSeconds > 0.0 ? requestSeconds / referenceSeconds : 0.0;
    GetGraphicsCaps().dynamicFontsThroughPixels = false;
}
BENCHMARK(BM_FirstRequestOfPrintableAscii)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference on its own.
void BM_FreeTypeLoadsAndRendersPrintableAscii(benchmark::State& state)
{
    FreeTypeReference reference(Bench::Get().sans);
    for (auto _ : state)
        reference.LoadAndRenderPrintableAscii();
}
BENCHMARK(BM_FreeTypeLoadsAndRendersPrintableAscii)->Unit(benchmark::kMillisecond);

// A rebuild of a full 256 x 256 texture: the characters of this frame packed again.
void BM_RebuildOfAFullTexture(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Font* font = bench.NewFont();
    std::vector<uint16_t> text;
    for (uint16_t c = 33; c < 127; ++c)
        text.push_back(c);
    int size = 16;
    while (font->GetTexWidth() == 256 && font->GetTexHeight() == 256 && size < 40)
        font->RequestCharactersInTexture(text.data(), int(text.size()), size++);
    // Every size requested so far, at a fresh 256 x 256 texture, packed again per iteration.
    Bench::Delete(font);
    font = bench.NewFont();
    const int lastFitting = size - 2;
    for (int s = 16; s <= lastFitting; ++s)
        font->RequestCharactersInTexture(text.data(), int(text.size()), s);
    for (auto _ : state)
    {
        font->ResetCachedTexture();
        for (int s = 16; s <= lastFitting; ++s)
            font->RequestCharactersInTexture(text.data(), int(text.size()), s);
    }
    state.counters["glyphs"] = double(font->GetCharacterRects().size());
    Bench::Delete(font);
}
BENCHMARK(BM_RebuildOfAFullTexture)->Unit(benchmark::kMillisecond);

// 1,000 characters of prose: words of 2 to 9 letters and spaces; with markup, every tenth word
// bold or coloured.
std::string Prose(bool markup)
{
    std::mt19937 random(3);
    std::string text;
    int word = 0;
    while (text.size() < 1000)
    {
        const int letters = 2 + int(random() % 8);
        std::string w;
        for (int k = 0; k < letters; ++k)
            w.push_back(char('a' + random() % 26));
        if (markup && word % 10 == 3)
            w = "<b>" + w + "</b>";
        else if (markup && word % 10 == 7)
            w = "<color=#ff8000>" + w + "</color>";
        text += w + " ";
        ++word;
    }
    text.resize(1000);
    return text;
}

UTF16String Units(const std::string& text)
{
    return UTF16String(text.c_str());
}

// Argument: markup off (0) or on (1); the font's glyphs are present.
void BM_LayoutOf1000CharactersWrappedAt300(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Font* font = bench.NewFont();
    const UTF16String text = Units(Prose(state.range(0) != 0));
    TextLayoutSettings settings;
    settings.wrapWidth = 300.0f;
    settings.richText = state.range(0) != 0;
    settings.pixelCorrect = true;
    DynamicArray<UIVertex> vertices;
    vertices.resize_uninitialized(4 * (size_t(text.m_Length) + 1));
    for (auto _ : state)
    {
        TextLayoutBuilder builder(text, font, settings, vertices);
        benchmark::DoNotOptimize(builder.Layout(false));
        benchmark::DoNotOptimize(vertices.data());
    }
    Bench::Delete(font);
}
BENCHMARK(BM_LayoutOf1000CharactersWrappedAt300)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 32,768 code units through the request and the layout a text mesh runs, twelve times. Argument 0:
// printable ASCII (the reference); 1: random UTF-16 units, most of which no face has a glyph for.
// Second argument 0: on a font that has seen the text (each code a lookup); 1: on a font that
// starts empty each iteration (its first request also rasterises every distinct glyph: about
// 1,600 for the random units against 95).
std::vector<uint16_t> Units32768(bool random16)
{
    std::mt19937 random(13);
    std::vector<uint16_t> units(32768);
    for (uint16_t& c : units)
        c = random16 ? uint16_t(random()) : uint16_t(32 + random() % 95);
    return units;
}

void BM_RequestAndLayoutOf32768Units(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    std::vector<uint16_t> units = Units32768(state.range(0) != 0);
    const bool fresh = state.range(1) != 0;
    UTF16String text;
    text.m_Data = units.data(); // borrowed: the vector outlives the string
    text.m_Length = int(units.size());
    TextLayoutSettings settings;
    settings.wrapWidth = 600.0f;
    DynamicArray<UIVertex> vertices;
    vertices.resize_uninitialized(4 * (size_t(ClampLayoutCharacterCount(text.m_Length)) + 1));
    Font* font = bench.NewFont();
    font->RequestCharactersInTexture(text.m_Data, text.m_Length);
    for (auto _ : state)
    {
        if (fresh)
        {
            state.PauseTiming();
            Bench::Delete(font);
            font = bench.NewFont();
            state.ResumeTiming();
        }
        for (int layout = 0; layout < 12; ++layout)
        {
            font->RequestCharactersInTexture(text.m_Data, text.m_Length);
            TextLayoutBuilder builder(text, font, settings, vertices);
            benchmark::DoNotOptimize(builder.Layout(false));
        }
    }
    Bench::Delete(font);
}
BENCHMARK(BM_RequestAndLayoutOf32768Units)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The reference of the layout: the same characters' widths summed.
void BM_SumOfTheSameCharacterWidths(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Font* font = bench.NewFont();
    const UTF16String text = Units(Prose(false));
    font->RequestCharactersInTexture(text.m_Data, text.m_Length);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < text.m_Length; ++i)
            sum += font->GetCharacterWidth(text.m_Data[i]);
        benchmark::DoNotOptimize(sum);
    }
    Bench::Delete(font);
}
BENCHMARK(BM_SumOfTheSameCharacterWidths)->Unit(benchmark::kMicrosecond);

std::string Label(int n)
{
    std::string text = "Label number " + std::to_string(n) + " of the menu";
    return text;
}

// A hit on one of 300 entries (argument: the entry's place, 0 first, 299 last).
void BM_CacheHitOneOf300(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Font* font = bench.NewFont();
    const ColorRGBA32 white = {255, 255, 255, 255};
    std::vector<UTF16String> labels(300);
    for (int n = 0; n < 300; ++n)
    {
        labels[size_t(n)] = Units(Label(n));
        TextMeshGenerator::Get(labels[size_t(n)], font, 0, 0, 0.0f, 16.0f, 1.0f, true, true, white);
    }
    const UTF16String& wanted = labels[size_t(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMeshGenerator::Get(wanted, font, 0, 0, 0.0f, 16.0f, 1.0f, true, true, white));
    TextMeshGenerator::Flush();
    Bench::Delete(font);
}
BENCHMARK(BM_CacheHitOneOf300)->Arg(0)->Arg(150)->Arg(299)->Unit(benchmark::kMicrosecond);

std::string HundredCharacters(int n)
{
    std::string text = std::to_string(n) + " ";
    while (text.size() < 100)
        text += "a label of the menu ";
    text.resize(100);
    return text;
}

// A miss of a 100-character label: layout and mesh fill (the cache emptied now and then).
void BM_CacheMissOf100Characters(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Font* font = bench.NewFont();
    const ColorRGBA32 white = {255, 255, 255, 255};
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const UTF16String text = Units(HundredCharacters(n++));
        if (TextMeshGenerator::GetEntryCount() > 64)
            TextMeshGenerator::Flush();
        state.ResumeTiming();
        benchmark::DoNotOptimize(TextMeshGenerator::Get(text, font, 0, 0, 0.0f, 16.0f, 1.0f, true, true, white));
    }
    TextMeshGenerator::Flush();
    Bench::Delete(font);
}
BENCHMARK(BM_CacheMissOf100Characters)->Unit(benchmark::kMicrosecond);

// The draw of a cached 100-character entry into a recording device's dynamic buffer, and a copy
// of the same vertex and index bytes.
void BM_RenderOfACached100CharacterEntry(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Font* font = bench.NewFont();
    const ColorRGBA32 white = {255, 255, 255, 255};
    TextMeshGenerator* entry =
        TextMeshGenerator::Get(Units(HundredCharacters(0)), font, 0, 0, 0.0f, 16.0f, 1.0f, true, true, white);
    GfxDeviceRecording recording;
    recording.SetLogEnabled(false);
    SetGfxDevice(&recording);
    ChannelAssigns channels;
    for (auto _ : state)
        entry->Render(channels);
    state.counters["bytes"] = double(entry->GetMesh()->GetVertexCount() * 24 + entry->GetMesh()->GetIndexCount16() * 2);
    SetGfxDevice(bench.device.get());
    TextMeshGenerator::Flush();
    Bench::Delete(font);
}
BENCHMARK(BM_RenderOfACached100CharacterEntry)->Unit(benchmark::kMicrosecond);

void BM_CopyOfTheSameVertexAndIndexBytes(benchmark::State& state)
{
    const size_t vertexBytes = 4 * 101 * 24, indexBytes = 6 * 100 * 2;
    std::vector<uint8_t> source(vertexBytes + indexBytes, 7), target(vertexBytes + indexBytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), vertexBytes);
        std::memcpy(target.data() + vertexBytes, source.data() + vertexBytes, indexBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOfTheSameVertexAndIndexBytes)->Unit(benchmark::kMicrosecond);
} // namespace
