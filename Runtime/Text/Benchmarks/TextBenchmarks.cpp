// The dynamic font's hot paths on the ES 2.0 device, each beside a reference in the same run: a
// request whose glyphs are all present against reading the same codes from a 256-entry table; the
// first request of the printable ASCII codes against FreeType loading and rendering them directly;
// and the rebuild of a full 256 x 256 texture.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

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

// Argument 1: glyphs through the texture's pixels (one upload at the end) instead of one device
// upload per glyph.
void BM_FirstRequestOfPrintableAscii(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    GetGraphicsCaps().dynamicFontsThroughPixels = state.range(0) != 0;
    std::vector<uint16_t> ascii;
    for (uint16_t c = 32; c < 127; ++c)
        ascii.push_back(c);
    for (auto _ : state)
    {
        state.PauseTiming();
        Font* font = bench.NewFont();
        state.ResumeTiming();
        benchmark::DoNotOptimize(font->RequestCharactersInTexture(ascii.data(), int(ascii.size()), 16));
        state.PauseTiming();
        Bench::Delete(font);
        state.ResumeTiming();
    }
    GetGraphicsCaps().dynamicFontsThroughPixels = false;
}
BENCHMARK(BM_FirstRequestOfPrintableAscii)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: the same 95 glyphs loaded and rendered by FreeType directly.
void BM_FreeTypeLoadsAndRendersPrintableAscii(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Memory_Face(library, bench.sans.data(), FT_Long(bench.sans.size()), 0, &face);
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    for (auto _ : state)
        for (FT_ULong c = 32; c < 127; ++c)
        {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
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
} // namespace
