#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/Textures/ETC2Decoder.h"
#include "Runtime/Textures/TextureFormat.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
typedef void (*DecodeFunction)(uint8_t*, const uint8_t*, int, int, int, int);

struct Rgba
{
    int r, g, b, a;
};

void StoreBigEndian(uint8_t* out, uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        out[i] = uint8_t(value);
}

std::vector<uint8_t> DecodeOne(DecodeFunction decode, const std::vector<uint8_t>& block)
{
    std::vector<uint8_t> pixels(64, 0xCD);
    decode(pixels.data(), block.data(), 4, 4, 4, 4);
    return pixels;
}

Rgba PixelAt(const std::vector<uint8_t>& pixels, int x, int y, int width = 4)
{
    const uint8_t* p = &pixels[size_t(y * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

// One worked block: its 64-bit value, the colour of every pixel not listed, and the listed pixels.
struct PixelExpectation
{
    int x, y;
    Rgba color;
};

struct ColorBlockCase
{
    const char* name;
    uint64_t block;
    // Sub-block 0 and 1 fill colours (equal for single-colour modes); flipped puts sub-block 1
    // in rows 2-3 instead of columns 2-3.
    Rgba fill0, fill1;
    bool flipped;
    std::vector<PixelExpectation> pixels;
};

// Blocks worked out by hand from the format description.
const ColorBlockCase kColorBlocks[] = {
    // Individual: 4-bit bases (A,3,0) and (5,C,F), tables 0 and 7, side by side; pixel (0,0) uses
    // +8, pixel (3,1) uses -183.
    {"Individual", 0xA53C0F1C20002001ull, {172, 53, 2, 255}, {132, 251, 255, 255}, false,
     {{0, 0, {178, 59, 8, 255}}, {3, 1, {0, 21, 72, 255}}}},
    // Differential: (20,10,31) + (3,-4,0), tables 1 and 2, stacked; (2,0) uses -17, (1,2) uses -9.
    {"Differential", 0xA354F82B01400100ull, {170, 87, 255, 255}, {198, 58, 255, 255}, true,
     {{2, 0, {148, 65, 238, 255}}, {1, 2, {180, 40, 246, 255}}}},
    // T: red overflows; colours (B,4,8) and (6,F,1), distance 32; row 0 shows paint colours 0-3.
    {"T", 0xF3486F1B11001010ull, {187, 68, 136, 255}, {187, 68, 136, 255}, false,
     {{1, 0, {134, 255, 49, 255}}, {2, 0, {102, 255, 17, 255}}, {3, 0, {70, 223, 0, 255}}}},
    // H: green overflows; colours (3,5,6) >= (2,A,7) sets the low distance bit: distance 32.
    {"H", 0x1AF3153E22002020ull, {83, 117, 134, 255}, {83, 117, 134, 255}, false,
     {{1, 1, {19, 53, 70, 255}}, {2, 1, {66, 202, 151, 255}}, {3, 1, {2, 138, 87, 255}}}},
};

class ETC2ColorBlocks : public ::testing::TestWithParam<ColorBlockCase>
{
};

TEST_P(ETC2ColorBlocks, DecodeToTheWorkedValues)
{
    const ColorBlockCase& c = GetParam();
    std::vector<uint8_t> block(8);
    StoreBigEndian(block.data(), c.block);
    const std::vector<uint8_t> rgb = DecodeOne(DecompressETC2RGB, block);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            Rgba expected = (c.flipped ? y >= 2 : x >= 2) ? c.fill1 : c.fill0;
            for (const PixelExpectation& p : c.pixels)
                if (p.x == x && p.y == y)
                    expected = p.color;
            const Rgba got = PixelAt(rgb, x, y);
            EXPECT_EQ(expected.r, got.r) << x << "," << y;
            EXPECT_EQ(expected.g, got.g) << x << "," << y;
            EXPECT_EQ(expected.b, got.b) << x << "," << y;
            EXPECT_EQ(255, got.a) << x << "," << y;
        }
    // The opaque flag set, punch-through decodes differential, T and H blocks the same way.
    if (std::string(c.name) != "Individual")
    {
        EXPECT_EQ(rgb, DecodeOne(DecompressETC2RGBA1, block));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ETC2ColorBlocks, ::testing::ValuesIn(kColorBlocks),
                         [](const ::testing::TestParamInfo<ColorBlockCase>& info) { return std::string(info.param.name); });

TEST(ETC2Decoder, PlanarBlockInterpolatesTheThreeColours)
{
    // Origin (32,64,26), horizontal (63,0,26), vertical (0,127,63); blue overflows.
    std::vector<uint8_t> block(8);
    StoreBigEndian(block.data(), 0x4100F97F00D01FFFull);
    struct
    {
        int x, y;
        Rgba color;
    } const expected[] = {{0, 0, {130, 129, 105, 255}}, {3, 0, {224, 32, 105, 255}}, {0, 3, {33, 224, 218, 255}},
                          {3, 3, {126, 127, 218, 255}}, {1, 2, {96, 160, 180, 255}}};
    for (DecodeFunction decode : {DecompressETC2RGB, DecompressETC2RGBA1})
    {
        const std::vector<uint8_t> pixels = DecodeOne(decode, block);
        for (const auto& e : expected)
        {
            const Rgba got = PixelAt(pixels, e.x, e.y);
            EXPECT_EQ(e.color.r, got.r) << e.x << "," << e.y;
            EXPECT_EQ(e.color.g, got.g) << e.x << "," << e.y;
            EXPECT_EQ(e.color.b, got.b) << e.x << "," << e.y;
            EXPECT_EQ(255, got.a);
        }
    }
    // Planar ignores the opaque flag: clearing it changes nothing.
    std::vector<uint8_t> cleared = block;
    cleared[3] &= ~0x02;
    EXPECT_EQ(DecodeOne(DecompressETC2RGBA1, cleared), DecodeOne(DecompressETC2RGBA1, block));
}

TEST(ETC2Decoder, PunchThroughWithoutTheOpaqueFlag)
{
    struct
    {
        uint64_t block;
        Rgba fill0, fill1;
        bool flipped;
        int transparentX, transparentY;
        int otherX, otherY;
        Rgba other;
    } const cases[] = {
        // Differential: index 0 takes no modifier, index 2 is transparent, index 3 keeps -17.
        {0xA354F82901400100ull, {165, 82, 255, 255}, {189, 49, 255, 255}, true, 1, 2, 2, 0, {148, 65, 238, 255}},
        // T: paint colour 2 becomes transparent.
        {0xF3486F1911001010ull, {187, 68, 136, 255}, {187, 68, 136, 255}, false, 2, 0, 3, 0, {70, 223, 0, 255}},
        // H: the same.
        {0x1AF3153C22002020ull, {83, 117, 134, 255}, {83, 117, 134, 255}, false, 2, 1, 3, 1, {2, 138, 87, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.block);
        std::vector<uint8_t> block(8);
        StoreBigEndian(block.data(), c.block);
        const std::vector<uint8_t> pixels = DecodeOne(DecompressETC2RGBA1, block);
        const Rgba transparent = PixelAt(pixels, c.transparentX, c.transparentY);
        EXPECT_EQ(0, transparent.r + transparent.g + transparent.b + transparent.a);
        const Rgba other = PixelAt(pixels, c.otherX, c.otherY);
        EXPECT_EQ(c.other.r, other.r);
        EXPECT_EQ(c.other.g, other.g);
        EXPECT_EQ(c.other.b, other.b);
        EXPECT_EQ(255, other.a);
        const Rgba fill = PixelAt(pixels, 0, 3);
        const Rgba& expectedFill = c.flipped ? c.fill1 : c.fill0;
        EXPECT_EQ(expectedFill.r, fill.r);
        EXPECT_EQ(expectedFill.g, fill.g);
        EXPECT_EQ(expectedFill.b, fill.b);
        EXPECT_EQ(255, fill.a);
    }
}

TEST(ETC2Decoder, EACAlphaUsesBaseMultiplierAndTable)
{
    // Base 100, multiplier 3, table 13; pixel j (column order) has index j % 8.
    // Base 10, multiplier 15, table 0: indices 3 and 7 clamp at 0 and give 220.
    struct
    {
        uint8_t header[8];
        int expected[8];
    } const cases[] = {{{0x64, 0x3D, 0x05, 0x39, 0x77, 0x05, 0x39, 0x77}, {97, 94, 91, 70, 100, 103, 106, 127}},
                       {{0x0A, 0xF0, 0x05, 0x39, 0x77, 0x05, 0x39, 0x77}, {0, 0, 0, 0, 40, 85, 130, 220}}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> block(16);
        std::memcpy(block.data(), c.header, 8);
        StoreBigEndian(block.data() + 8, 0xA53C0F1C20002001ull);
        std::vector<uint8_t> colour(block.begin() + 8, block.end());
        const std::vector<uint8_t> rgba = DecodeOne(DecompressETC2RGBA8, block);
        const std::vector<uint8_t> rgb = DecodeOne(DecompressETC2RGB, colour);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
            {
                const int j = x * 4 + y;
                EXPECT_EQ(c.expected[j % 8], PixelAt(rgba, x, y).a) << "pixel " << j;
                EXPECT_EQ(0, std::memcmp(&rgba[size_t(y * 4 + x) * 4], &rgb[size_t(y * 4 + x) * 4], 3));
            }
    }
}

TEST(ETC2Decoder, PartialBlocksWriteOnlyTheCoveredPixels)
{
    // A 6 x 6 image is 2 x 2 blocks; a 6 x 6 destination receives exactly 36 pixels.
    std::mt19937 rng(6);
    for (DecodeFunction decode : {DecompressETC2RGB, DecompressETC2RGBA1, DecompressETC2RGBA8})
    {
        const int format = decode == DecompressETC2RGB ? kTexFormatETC2_RGB : decode == DecompressETC2RGBA1 ? kTexFormatETC2_RGBA1 : kTexFormatETC2_RGBA8;
        std::vector<uint8_t> source(size_t(CalculateImageSize(6, 6, format)));
        ASSERT_EQ(decode == DecompressETC2RGBA8 ? 64u : 32u, source.size());
        for (uint8_t& b : source)
            b = uint8_t(rng());
        const size_t canary = 64;
        std::vector<uint8_t> destination(36 * 4 + canary, 0xAB);
        decode(destination.data(), source.data(), 6, 6, 6, 6);
        for (size_t i = 36 * 4; i < destination.size(); ++i)
            ASSERT_EQ(0xAB, destination[i]);
        // The same pixels as the top-left 6 x 6 of an 8 x 8 decode.
        std::vector<uint8_t> full(8 * 8 * 4);
        decode(full.data(), source.data(), 6, 6, 8, 8);
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(0, std::memcmp(&destination[size_t(y) * 24], &full[size_t(y) * 32], 24)) << "row " << y;
    }
}

// Source buffers end at a protected page, so a read one byte past CalculateImageSize faults.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(size_t size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_Span = ((size + page - 1) / page + 1) * page;
        m_Base = static_cast<uint8_t*>(mmap(nullptr, m_Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Base + m_Span - page, page, PROT_NONE);
        m_Data = m_Base + m_Span - page - size;
    }
    ~GuardedBuffer() { munmap(m_Base, m_Span); }
    uint8_t* Data() { return m_Data; }

private:
    uint8_t* m_Base;
    uint8_t* m_Data;
    size_t m_Span;
};

TEST(ETC2Decoder, HostileSourcesAreReadOnlyToTheirImageSize)
{
    std::mt19937 rng(1234);
    const int sizes[][2] = {{1, 1}, {3, 5}, {4, 4}, {5, 3}, {13, 7}, {64, 1}, {1, 64}, {33, 33}};
    for (DecodeFunction decode : {DecompressETC2RGB, DecompressETC2RGBA1, DecompressETC2RGBA8})
        for (const auto& s : sizes)
        {
            const int format = decode == DecompressETC2RGB ? kTexFormatETC2_RGB : decode == DecompressETC2RGBA1 ? kTexFormatETC2_RGBA1 : kTexFormatETC2_RGBA8;
            const size_t bytes = size_t(CalculateImageSize(s[0], s[1], format));
            GuardedBuffer source(bytes);
            for (size_t i = 0; i < bytes; ++i)
                source.Data()[i] = uint8_t(rng());
            std::vector<uint8_t> destination(size_t(s[0]) * size_t(s[1]) * 4);
            decode(destination.data(), source.Data(), s[0], s[1], s[0], s[1]);
            // Whatever the blocks hold, the opaque format decodes opaque and the punch-through
            // format fully transparent or fully opaque.
            for (size_t i = 3; i < destination.size(); i += 4)
            {
                if (decode == DecompressETC2RGB)
                    ASSERT_EQ(255, destination[i]) << s[0] << "x" << s[1];
                else if (decode == DecompressETC2RGBA1)
                    ASSERT_TRUE(destination[i] == 0 || destination[i] == 255) << s[0] << "x" << s[1];
            }
            // Degenerate sizes write nothing.
            const std::vector<uint8_t> decoded = destination;
            decode(destination.data(), source.Data(), 0, s[1], s[0], s[1]);
            decode(destination.data(), source.Data(), s[0], -4, s[0], s[1]);
            EXPECT_EQ(decoded, destination) << s[0] << "x" << s[1];
        }
}

// Mesa's own decoding on the ES 3 test context: blocks are uploaded as a 64 x 64 texture and
// read back texel by texel into the RGBA8 target.
class MesaETC2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        if (!m_Context.Create(3, error))
            GTEST_SKIP() << "no ES 3 context: " << error;
        const char* vs = "#version 300 es\nvoid main() { vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), "
                         "float((gl_VertexID & 2) * 2 - 1)); gl_Position = vec4(p, 0.0, 1.0); }\n";
        const char* fs = "#version 300 es\nprecision highp float; uniform highp sampler2D tex; out highp vec4 color;\n"
                         "void main() { color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n";
        m_Program = glCreateProgram();
        for (int i = 0; i < 2; ++i)
        {
            GLuint shader = glCreateShader(i ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
            const char* text = i ? fs : vs;
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_Program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(m_Program);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
        glGenTextures(1, &m_Texture);
        glGenVertexArrays(1, &m_VertexArray);
    }
    void TearDown() override
    {
        if (!m_Context.IsCreated())
            return;
        glDeleteTextures(1, &m_Texture);
        glDeleteVertexArrays(1, &m_VertexArray);
        glDeleteProgram(m_Program);
    }

    std::vector<uint8_t> MesaDecode(GLenum internalFormat, const std::vector<uint8_t>& blocks)
    {
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 64, 64, 0, GLsizei(blocks.size()), blocks.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        m_Context.BindFramebuffer();
        glViewport(0, 0, 64, 64);
        glDisable(GL_BLEND);
        glUseProgram(m_Program);
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        glBindVertexArray(m_VertexArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
        return m_Context.ReadPixels(0, 0, 64, 64);
    }

    // Compares count blocks made by next() against Mesa, 256 blocks per upload.
    template <class MakeBlock>
    void Compare(GLenum internalFormat, DecodeFunction decode, size_t blockBytes, int count, MakeBlock next)
    {
        int failures = 0;
        for (int done = 0; done < count && failures < 5; done += 256)
        {
            std::vector<uint8_t> blocks(256 * blockBytes);
            for (int i = 0; i < 256; ++i)
                next(&blocks[size_t(i) * blockBytes], done + i);
            const std::vector<uint8_t> mesa = MesaDecode(internalFormat, blocks);
            std::vector<uint8_t> ours(64 * 64 * 4);
            decode(ours.data(), blocks.data(), 64, 64, 64, 64);
            for (int i = 0; i < 256 && failures < 5; ++i)
            {
                const int bx = i % 16, by = i / 16;
                for (int y = 0; y < 4; ++y)
                    if (std::memcmp(&mesa[size_t((by * 4 + y) * 64 + bx * 4) * 4], &ours[size_t((by * 4 + y) * 64 + bx * 4) * 4], 16) != 0)
                    {
                        ADD_FAILURE() << "block " << done + i << " row " << y << " differs; block bytes "
                                      << ::testing::PrintToString(std::vector<uint8_t>(&blocks[size_t(i) * blockBytes], &blocks[size_t(i) * blockBytes] + blockBytes));
                        ++failures;
                        break;
                    }
            }
        }
    }

    GLTestContext m_Context;
    GLuint m_Program = 0, m_Texture = 0, m_VertexArray = 0;
};

// Colour blocks that force each mode and each overflow rule: individual, differential without
// overflow, red, green and blue overflowing upwards and downwards, with random remaining bits.
void MakeModeBlock(uint8_t* out, int index, std::mt19937_64& rng)
{
    uint64_t v = rng();
    const int mode = index % 8;
    if (mode == 0)
    {
        StoreBigEndian(out, v & ~(1ull << 33));
        return;
    }
    v |= 1ull << 33;
    auto setField = [&v](int high, int base, int delta) {
        v &= ~(0xFFull << (high - 7));
        v |= uint64_t((unsigned(base) << 3) | (unsigned(delta) & 7u)) << (high - 7);
    };
    std::uniform_int_distribution<int> base(0, 31), delta(-4, 3);
    auto inRange = [&](int& b, int& d) {
        do
        {
            b = base(rng);
            d = delta(rng);
        } while (b + d < 0 || b + d > 31);
    };
    auto overflow = [&](int& b, int& d, bool up) {
        do
        {
            b = base(rng);
            d = delta(rng);
        } while (up ? b + d <= 31 : b + d >= 0);
    };
    int rb, rd, gb, gd, bb, bd;
    inRange(rb, rd);
    inRange(gb, gd);
    inRange(bb, bd);
    if (mode == 2 || mode == 3)
        overflow(rb, rd, mode == 2);
    if (mode == 4 || mode == 5)
        overflow(gb, gd, mode == 4);
    if (mode == 6 || mode == 7)
        overflow(bb, bd, mode == 6);
    setField(63, rb, rd);
    setField(55, gb, gd);
    setField(47, bb, bd);
    StoreBigEndian(out, v);
}

TEST_F(MesaETC2, RandomAndModeBlocksMatchBitForBit)
{
    std::mt19937_64 rng(20261217);
    auto randomBlock = [&rng](uint8_t* out, int) { StoreBigEndian(out, rng()); };
    auto modeBlock = [&rng](uint8_t* out, int i) { MakeModeBlock(out, i, rng); };
    auto randomPair = [&rng](uint8_t* out, int) {
        StoreBigEndian(out, rng());
        StoreBigEndian(out + 8, rng());
    };
    // Every multiplier and table of the alpha block, over mode blocks.
    auto alphaBlock = [&rng](uint8_t* out, int i) {
        StoreBigEndian(out, rng());
        out[1] = uint8_t(((i / 16) % 16) << 4 | (i % 16));
        MakeModeBlock(out + 8, i / 256, rng);
    };
    Compare(GL_COMPRESSED_RGB8_ETC2, DecompressETC2RGB, 8, 100000, randomBlock);
    Compare(GL_COMPRESSED_RGB8_ETC2, DecompressETC2RGB, 8, 4096, modeBlock);
    Compare(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, DecompressETC2RGBA1, 8, 100000, randomBlock);
    Compare(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, DecompressETC2RGBA1, 8, 4096, modeBlock);
    Compare(GL_COMPRESSED_RGBA8_ETC2_EAC, DecompressETC2RGBA8, 16, 100000, randomPair);
    Compare(GL_COMPRESSED_RGBA8_ETC2_EAC, DecompressETC2RGBA8, 16, 4096, alphaBlock);
}
} // namespace
