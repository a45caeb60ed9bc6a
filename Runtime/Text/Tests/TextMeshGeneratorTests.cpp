// The cache of laid-out text with the fixed-metrics font and the recording device: hits, ageing,
// matching rules, the cursor queries, drawing through the dynamic buffer and the player hook rows.

#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/PeakHeapRise.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/HookOwners/TextPlayerHooks.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
int s_MeshFrame = 0;
int MeshTestFrame()
{
    return s_MeshFrame;
}

const ColorRGBA32 kWhite = {255, 255, 255, 255};

class TextMeshGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFontFrameCounterFunction(&MeshTestFrame);
        s_MeshFrame = 1;
        font = MakeFixedMetricsFont(false);
        TextMeshGenerator::SetDefaultFont(font);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        TextMeshGenerator::Flush();
        TextMeshGenerator::SetDefaultFont(nullptr);
        SetGfxDevice(nullptr);
        DestroyFont(font);
        SetFontFrameCounterFunction(nullptr);
    }
    TextMeshGenerator* Get(const std::string& text, int anchor = 0, int alignment = 0, ColorRGBA32 color = kWhite,
                           int size = 0, float wrap = 0.0f, bool pixel = false)
    {
        return TextMeshGenerator::Get(Utf16(text), font, anchor, alignment, wrap, 4.0f, 1.0f, true, pixel, color, size, 0);
    }
    Font* font = nullptr;
    GfxDeviceRecording device;
};

TEST_F(TextMeshGeneratorTest, EntriesAreSharedAgedAndMatchedOnEveryInput)
{
    // Drawn every frame: laid out once.
    const size_t made = TextMeshGenerator::GetGenerateCount();
    TextMeshGenerator* first = Get("hello");
    for (s_MeshFrame = 2; s_MeshFrame < 30; ++s_MeshFrame)
    {
        EXPECT_EQ(Get("hello"), first);
        TextMeshGenerator::CollectUnused(5);
    }
    EXPECT_EQ(TextMeshGenerator::GetGenerateCount(), made + 1);
    EXPECT_EQ(first->GetLastUsedFrame(), 29);

    // Unused for 5 frames it stays, at 6 it is gone.
    s_MeshFrame = 29 + 5;
    TextMeshGenerator::CollectUnused(5);
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 1u);
    s_MeshFrame = 29 + 6;
    TextMeshGenerator::CollectUnused(5);
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 0u);

    // Alpha alone makes a second entry; anchor 9 matches any anchor and alignment.
    TextMeshGenerator* opaque = Get("x", 4, 1);
    TextMeshGenerator* faint = Get("x", 4, 1, ColorRGBA32{255, 255, 255, 254});
    EXPECT_NE(opaque, faint);
    EXPECT_EQ(Get("x", 9, 0), opaque);
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 2u);
    // A new anchor-9 entry is stored with anchor 0; alignment 3 follows the anchor.
    TextMeshGenerator* any = Get("y", 9, 0);
    EXPECT_EQ(any->GetAnchor(), 0);
    EXPECT_EQ(Get("z", 5, 3)->GetAlignment(), 2);
    EXPECT_EQ(Get("z", 7, 3)->GetAlignment(), 1);
    EXPECT_EQ(Get("w", 9, 3)->GetAlignment(), 0);
    // Every other input counts.
    EXPECT_NE(Get("x", 4, 2), opaque);
    EXPECT_NE(Get("x", 4, 1, kWhite, 0, 10.0f), opaque);
    EXPECT_NE(Get("x", 4, 1, kWhite, 0, 0.0f, true), opaque);
    EXPECT_NE(Get("xx", 4, 1), opaque);

    // A bitmap font asked for a size: one warning when built, shared with size 0; a hit is quiet.
    LogRecorder log;
    TextMeshGenerator* sized = Get("size", 0, 0, kWhite, 20);
    EXPECT_EQ(log.CountExact("Font size and style overrides are only supported for dynamic fonts."), 1u);
    EXPECT_EQ(sized->GetFontSize(), 0);
    EXPECT_EQ(Get("size", 0, 0, kWhite, 0), sized);
    EXPECT_EQ(Get("size", 0, 0, kWhite, 20), sized);
    EXPECT_EQ(log.CountExact("Font size and style overrides are only supported for dynamic fonts."), 1u);

    // A new entry never hit nor drawn keeps frame 0.
    s_MeshFrame = 100;
    TextMeshGenerator* fresh = Get("fresh");
    EXPECT_EQ(fresh->GetLastUsedFrame(), 0);
    TextMeshGenerator::Flush();
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 0u);
}

TEST_F(TextMeshGeneratorTest, MeshHoldsTheLayoutAndItsBounds)
{
    TextMeshGenerator* entry = Get("ab\nc", 0, 2, ColorRGBA32{1, 2, 3, 4});
    Mesh* mesh = entry->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    EXPECT_EQ(mesh->GetVertexCount(), 20u);
    EXPECT_EQ(mesh->GetAvailableChannels(), uint32_t(kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord0));
    std::vector<Vector3f> positions(20);
    mesh->CopyVertexPositions(positions.data());
    // Right aligned: "ab" from -20, "c" from -10 on the second line.
    EXPECT_EQ(positions[0].x, -20.0f);
    EXPECT_EQ(positions[12].x, -10.0f);
    EXPECT_EQ(positions[12].y, 16.0f - 12.0f);
    std::vector<ColorRGBA32> colors(20);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[0].r, 1);
    EXPECT_EQ(colors[0].a, 4);
    EXPECT_EQ(mesh->GetIndexCount16(), 18u);
    EXPECT_EQ(entry->GetTextRect(), Rectf(-20, 0, 20, 32));
    // Bounds: the origin and the rectangle's corners.
    EXPECT_EQ(mesh->GetBounds().GetMin().x, -20.0f);
    EXPECT_EQ(mesh->GetBounds().GetMax().x, 0.0f);
    EXPECT_EQ(mesh->GetBounds().GetMax().y, 32.0f);
    EXPECT_EQ(entry->GetCursorPositions().size(), 5u);

    // Rich text with a material puts its quads in its submesh.
    TextMeshGenerator* materials = Get("a<material=2>b</material>");
    EXPECT_EQ(materials->GetMesh()->GetSubMeshCount(), 3u);
    EXPECT_EQ(materials->GetMesh()->GetSubMesh(2).indexCount, 6u);
}

// Layout stops at kMaxLayoutCharacters: a text of a million characters costs the vertices of the
// characters kept, not of the whole text.
TEST_F(TextMeshGeneratorTest, AVeryLongTextKeepsVerticesOnlyForTheCharactersLaidOut)
{
    const std::string text(1000000, 'a');
    const UTF16String units = Utf16(text);
    PeakHeapRise peak;
    TextMeshGenerator* entry =
        TextMeshGenerator::Get(units, font, 0, 0, 0.0f, 4.0f, 1.0f, false, false, kWhite, 0, 0);
    EXPECT_LT(peak.Bytes(), size_t(64u << 20));
    EXPECT_EQ(entry->GetMesh()->GetVertexCount(), 4u * (kMaxLayoutCharacters + 1));
    EXPECT_EQ(entry->GetMesh()->GetIndexCount16(), 6u * kMaxLayoutCharacters);
}

TEST_F(TextMeshGeneratorTest, OffsetsAndCursorQueries)
{
    // Two lines 20 wide, 32 high, in a 100 x 60 rectangle at (10, 20).
    const Rectf rect(10, 20, 100, 60);
    const Vector2f expected[9] = {{10, 20}, {60, 20}, {110, 20}, {10, 34}, {60, 34}, {110, 34}, {10, 48}, {60, 48}, {110, 48}};
    for (int anchor = 0; anchor < 9; ++anchor)
    {
        const Vector2f o = Get("ab\ncd", anchor)->GetTextOffset(rect);
        EXPECT_EQ(o.x, expected[anchor].x) << anchor;
        EXPECT_EQ(o.y, expected[anchor].y) << anchor;
    }
    // Pixel correction rounds the offset.
    EXPECT_EQ(Get("ab\ncd", 4, 0, kWhite, 0, 0.0f, true)->GetTextOffset(Rectf(0, 0, 11, 33)).y, 1.0f);

    TextMeshGenerator* entry = Get("ab\ncd");
    EXPECT_EQ(entry->GetCursorPosition(rect, -5).x, 10.0f);
    EXPECT_EQ(entry->GetCursorPosition(rect, 1).x, 20.0f);
    EXPECT_EQ(entry->GetCursorPosition(rect, 99).x, 30.0f);
    EXPECT_EQ(entry->GetCursorPosition(rect, 99).y, 36.0f);
    // Left of a line's first character: that character; right of its last: the line end.
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(-50, 20 + 16 + 5)), 3);
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(500, 20 + 5)), 2);
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(500, 20 + 16 + 5)), 5);
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(16, 20 + 5)), 1);
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(14, 20 + 5)), 0);
    // Above the text: index 0.
    EXPECT_EQ(entry->GetCursorIndex(rect, Vector2f(14, -100)), 0);
}

TEST_F(TextMeshGeneratorTest, CursorIndexInvertsCursorPositionOverSeededTexts)
{
    const char* const words[] = {"a", "bc", "AV", "xyz", " ", "  ", "\t", "\n", "<b>", "</b>", "long"};
    std::mt19937 random(99);
    LogRecorder log;
    for (int round = 0; round < 1000; ++round)
    {
        std::string text;
        const int count = 1 + int(random() % 30);
        for (int k = 0; k < count; ++k)
            text += words[random() % (sizeof(words) / sizeof(words[0]))];
        const int anchor = int(random() % 9);
        const float wrap = 20.0f + float(random() % 100);
        const Rectf rect(float(random() % 50) - 25.0f, float(random() % 50), float(random() % 300), float(random() % 200));
        TextMeshGenerator* entry = Get(text, anchor, int(random() % 3), kWhite, 0, wrap, random() % 2 == 0);
        SCOPED_TRACE(testing::Message() << round << " \"" << text << "\"");
        // Indices a tag covers, and the character right after a tag, share the tag's position.
        UTF16String units = Utf16(text);
        std::vector<TextFormatRun> runs;
        std::vector<bool> shared(text.size() + 1, false);
        ParseRichTextRuns(units, runs, 1.0f);
        for (const TextFormatRun& run : runs)
            for (int k = run.position; k <= run.position + run.length && k <= int(text.size()); ++k)
                shared[size_t(k)] = true;
        for (int i = 0; i <= int(text.size()); ++i)
        {
            if (shared[size_t(i)])
                continue;
            const Vector2f p = entry->GetCursorPosition(rect, i);
            ASSERT_EQ(entry->GetCursorIndex(rect, p), i);
        }
    }
}

TEST_F(TextMeshGeneratorTest, RenderStreamsTheMeshThroughOneChunk)
{
    TextMeshGenerator* entry = Get("Hi there");
    s_MeshFrame = 7;
    device.ClearLog();
    ChannelAssigns channels;
    entry->Render(channels);
    EXPECT_EQ(device.CountCalls("DynamicVBO::GetChunk"), 1);
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.channelMask, 13u);
    EXPECT_EQ(vbo.vertexCount, 36u);
    EXPECT_EQ(vbo.indexCount, 6u * 7);
    EXPECT_EQ(vbo.stride, 24u);
    EXPECT_EQ(entry->GetLastUsedFrame(), 7);
    // The chunk holds the mesh's vertex bytes and indices.
    std::vector<Vector3f> positions(36);
    entry->GetMesh()->CopyVertexPositions(positions.data());
    const UIVertex* sent = reinterpret_cast<const UIVertex*>(vbo.VertexData());
    EXPECT_EQ(sent[4].position.x, positions[4].x);
    EXPECT_EQ(sent[4].position.y, positions[4].y);
    const std::vector<uint16_t> indices = vbo.ReleasedIndices();
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[2], 0);
    // A refused chunk still marks the entry used, and draws nothing.
    vbo.refuseChunks = true;
    s_MeshFrame = 9;
    device.ClearLog();
    entry->Render(channels);
    EXPECT_EQ(device.CountCalls("DynamicVBO::GetChunk"), 1);
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 0);
    EXPECT_EQ(entry->GetLastUsedFrame(), 9);
    vbo.refuseChunks = false;
}

TEST_F(TextMeshGeneratorTest, ShortTextsKeepTheFirstSubmeshIndicesOffTheHeap)
{
    const size_t before = TextMeshGenerator::GetHeapIndexStorageCount();
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t tempBefore = GetMemoryManager().GetLiveAllocationCount(kMemTempAlloc);
    Get(std::string(165, 'a'));
    EXPECT_EQ(TextMeshGenerator::GetHeapIndexStorageCount(), before);
    Get(std::string(166, 'a'));
    EXPECT_EQ(TextMeshGenerator::GetHeapIndexStorageCount(), before + 1);
    // The temporary block is released again.
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemTempAlloc), tempBefore);
    GetMemoryManager().SetLiveAllocationCounting(false);
    EXPECT_EQ(Get(std::string(166, 'a'))->GetMesh()->GetIndexCount16(), 6u * 166);
}

TEST_F(TextMeshGeneratorTest, PlayerHookRowsHoldTheCacheFunctions)
{
    PlayerLoopHooks saved = GetPlayerLoopHooks();
    RegisterTextPlayerHooks();
    EXPECT_EQ(GetPlayerLoopHooks().TextMeshGeneratorCollectUnused, &TextMeshGenerator::CollectUnused);
    EXPECT_EQ(GetPlayerLoopHooks().TextMeshGeneratorFlush, &TextMeshGenerator::Flush);
    Get("hook");
    PlayerHook::TextMeshGeneratorFlush();
    EXPECT_EQ(TextMeshGenerator::GetEntryCount(), 0u);
    GetPlayerLoopHooks() = saved;
}
} // namespace
