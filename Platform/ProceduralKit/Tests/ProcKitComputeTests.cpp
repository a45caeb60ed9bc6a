#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "Platform/ProceduralKit/ProcKitGenerators.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Platform/ProceduralKit/Tests/ProcKitTestSupport.h"

ProcKitRecorder* ProcKitRecorder::current = nullptr;

namespace
{
uint8_t Byte(float v) { return v <= 0 ? 0 : v >= 1 ? 255 : uint8_t(std::lround(v * 255.0f)); }

const uint8_t* Pixel(const ProcKitImage& image, uint32_t x, uint32_t y)
{
    return static_cast<const uint8_t*>(image.data) + 4 * (size_t(y) * image.width + x);
}

TEST_F(ProcKitFixture, CheckerGivesExactPixels)
{
    std::vector<uint32_t> uids = Build(CompileOrFail("prototype C\ninput 1 $outputsize int2 4 3 0 0\noutput 9 0 checker 1,0,0,1 0,0,1,0.5 4\n"), {9});
    int32_t size[4] = {4, 3, 0, 0};
    ASSERT_EQ(0, ProcKitHandlePushInput(handle, 0, uint32_t(InputIndex("$outputsize")), kProcKitInt2, size, nullptr));
    Compute(uids);
    ASSERT_EQ(1u, recorder.images.size());
    const ProcKitImage& image = recorder.images[0];
    ASSERT_EQ(16, image.width);
    ASSERT_EQ(8, image.height);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
        {
            bool odd = ((x / 4) + (y / 2)) & 1;
            const uint8_t expected[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 128}};
            EXPECT_EQ(0, std::memcmp(expected[odd], Pixel(image, x, y), 4)) << x << "," << y;
        }
}

TEST_F(ProcKitFixture, GradientMatchesTheReference)
{
    std::vector<uint32_t> uids = Build(CompileOrFail("prototype G\ninput 2 left float4 0.1 0.2 0.3 1\ninput 1 $outputsize int2 5 2 0 0\noutput 9 0 gradient @2 0.9,0.6,0.2,0\n"), {9});
    const float left[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(0, ProcKitHandlePushInput(handle, 0, uint32_t(InputIndex("left")), kProcKitFloat4, left, nullptr));
    Compute(uids);
    ASSERT_EQ(1u, recorder.images.size());
    const float right[4] = {0.9f, 0.6f, 0.2f, 0};
    for (uint32_t y = 0; y < 4; y += 3)
        for (uint32_t x = 0; x < 32; ++x)
            for (int c = 0; c < 4; ++c)
            {
                float t = (x + 0.5f) / 32.0f;
                EXPECT_EQ(Byte(left[c] + (right[c] - left[c]) * t), Pixel(recorder.images[0], x, y)[c]) << x << " " << c;
            }
}

// The lattice hash written out again from its documented formula.
float Lattice(uint32_t i, uint32_t j, uint32_t seed, uint32_t k)
{
    uint32_t h = i * 0x8DA6B343u ^ j * 0xD8163841u ^ seed * 0xCB1AB31Fu ^ k * 0x165667B1u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFFFF) / 16777215.0f;
}

float ReferenceNoise(uint32_t x, uint32_t y, uint32_t size, uint32_t cells, uint32_t seed, float time)
{
    auto at = [&](uint32_t k) {
        float fx = (x + 0.5f) * cells / size, fy = (y + 0.5f) * cells / size;
        uint32_t x0 = uint32_t(fx) % cells, y0 = uint32_t(fy) % cells;
        float tx = fx - std::floor(fx), ty = fy - std::floor(fy);
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        float a = Lattice(x0, y0, seed, k), b = Lattice((x0 + 1) % cells, y0, seed, k);
        float c = Lattice(x0, (y0 + 1) % cells, seed, k), d = Lattice((x0 + 1) % cells, (y0 + 1) % cells, seed, k);
        float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
        return top + (bottom - top) * ty;
    };
    uint32_t k = uint32_t(std::floor(time));
    float t = time - std::floor(time);
    return at(k) + (at(k + 1) - at(k)) * t;
}

TEST_F(ProcKitFixture, NoiseMatchesTheReferenceAndFollowsSeedAndTime)
{
    std::vector<uint32_t> uids = Build(CompileOrFail("prototype N\ninput 1 $outputsize int2 5 5 0 0\noutput 9 0 noise 0,0,0,1 1,0.5,0.25,1 6\n"), {9});
    int32_t seed[4] = {1234, 0, 0, 0};
    float time[4] = {2.25f, 0, 0, 0};
    ASSERT_EQ(0, ProcKitHandlePushInput(handle, 0, uint32_t(InputIndex("$randomseed")), kProcKitInt1, seed, nullptr));
    ASSERT_EQ(0, ProcKitHandlePushInput(handle, 0, uint32_t(InputIndex("$time")), kProcKitFloat1, time, nullptr));
    Compute(uids);
    ASSERT_EQ(1u, recorder.images.size());
    int distinct = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
        {
            float v = ReferenceNoise(x, y, 32, 6, 1234, 2.25f);
            const uint8_t* p = Pixel(recorder.images[0], x, y);
            EXPECT_NEAR(Byte(v), p[0], 1) << x << "," << y;
            EXPECT_NEAR(Byte(0.5f * v), p[1], 1);
            EXPECT_EQ(255, p[3]);
            distinct += p[0] != Pixel(recorder.images[0], 0, 0)[0];
        }
    EXPECT_GT(distinct, 500);
    // Another seed gives another image.
    seed[0] = 99;
    ASSERT_EQ(0, ProcKitHandlePushInput(handle, 0, uint32_t(InputIndex("$randomseed")), kProcKitInt1, seed, nullptr));
    Compute(uids);
    ASSERT_EQ(2u, recorder.images.size());
    EXPECT_NE(0, std::memcmp(recorder.images[0].data, recorder.images[1].data, 32 * 32 * 4));
}

// A damaged file's "$time" can hold any float: those that are not a time give the image of time 0
// (NaN once reached an undefined integer conversion).
TEST(ProcKitGenerators, NoiseTimesThatAreNotTimesCountAsZero)
{
    ProcKitGeneratorInput input;
    input.generator = kProcKitNoise;
    input.params[1][0] = input.params[1][3] = 1;
    input.params[2][0] = 4;
    input.seed = 7;
    std::vector<uint8_t> atZero(8 * 8 * 4), other(8 * 8 * 4);
    ProcKitGenerate(input, 8, 8, atZero.data());
    for (float time : {std::nanf(""), -std::nanf(""), HUGE_VALF, -HUGE_VALF, -3.5f})
    {
        input.time = time;
        ProcKitGenerate(input, 8, 8, other.data());
        EXPECT_EQ(other, atZero) << time;
    }
    input.time = 1.5f;
    ProcKitGenerate(input, 8, 8, other.data());
    EXPECT_NE(other, atZero) << "a real time moves the noise";
}

TEST_F(ProcKitFixture, CallbacksOfOneStartArriveBeforeItReturnsInOrder)
{
    Build(CompileOrFail("prototype P\ninput 3 photo image\ninput 1 $outputsize int2 2 2 0 0\n"
                        "output 10 0 image @3\noutput 11 0 uniform 0,1,0,1\n"),
          {10, 11});
    std::vector<uint8_t> photo(4 * 4, 0);
    for (size_t i = 0; i < 4; ++i)
        photo[4 * i] = uint8_t(60 * i), photo[4 * i + 3] = 255;
    recorder.supplied = {photo.data(), 2, 2, kProcKitRGBA8, 0, 1, 0};
    ProcKitHardResources resources = {};
    resources.memoryBudget = 16; // far below what two outputs need
    ASSERT_EQ(0, ProcKitHandleSetHardResources(handle, &resources, 0));
    ProcKitOutputDesc second;
    ASSERT_EQ(0, ProcKitHandleGetOutputDesc(handle, 1, &second));
    ProcKitOutputDesc first;
    ASSERT_EQ(0, ProcKitHandleGetOutputDesc(handle, 0, &first));
    Compute({second.uid, first.uid}); // selection order decides the output order
    int photoIndex = InputIndex("photo");
    EXPECT_EQ((std::vector<std::string>{"image " + std::to_string(photoIndex), "budget", "output 1", "output 0", "done"}), recorder.events);
    ASSERT_EQ(1u, recorder.requests.size());
    EXPECT_EQ(4u, recorder.requests[0].requestedWidth);
    ASSERT_EQ(2u, recorder.images.size());
    // The photo was read through the answered record: nearest samples of the 2 x 2 image.
    EXPECT_EQ(60, Pixel(recorder.images[1], 2, 0)[0]);
    EXPECT_EQ(180, Pixel(recorder.images[1], 3, 3)[0]);

    // Without a budget, no budget callback.
    recorder.events.clear();
    resources.memoryBudget = 0;
    ASSERT_EQ(0, ProcKitHandleSetHardResources(handle, &resources, 0));
    Compute({first.uid});
    EXPECT_EQ((std::vector<std::string>{"image " + std::to_string(photoIndex), "output 0", "done"}), recorder.events);
}

TEST_F(ProcKitFixture, SecondPushRenamesCollidingIdentifiersThroughTheCallback)
{
    static std::vector<std::vector<uint32_t>> renames;
    renames.clear();
    ProcKitLinkerCollisionFn onCollision = [](ProcKitLinkerHandle*, uint32_t kind, uint32_t from, uint32_t to) { renames.push_back({kind, from, to}); };
    ASSERT_EQ(0, ProcKitLinkerContextSetCallback(linkerContext, 4, reinterpret_cast<ProcKitCallback>(onCollision)));
    std::vector<uint8_t> package = CompileOrFail("prototype R\ninput 2 tint float4 1 0 0 1\noutput 20 0 uniform @2\n");
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    EXPECT_TRUE(renames.empty());
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    // Inputs tint, $outputsize, $randomseed, $time and the output are renamed, each once.
    ASSERT_EQ(5u, renames.size());
    uint32_t newOutput = 0, newTint = 0;
    for (const std::vector<uint32_t>& r : renames)
    {
        EXPECT_NE(r[1], r[2]);
        if (r[0] == kProcKitCollisionOutput && r[1] == 20)
            newOutput = r[2];
        if (r[0] == kProcKitCollisionInput && r[1] == 2)
            newTint = r[2];
    }
    ASSERT_NE(0u, newOutput);
    ASSERT_NE(0u, newTint);
    // The renamed copy computes from its own renamed input.
    ASSERT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, 20));
    ASSERT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, newOutput));
    const void* bytes;
    size_t size;
    ASSERT_EQ(0, ProcKitLinkerLink(linker, &bytes, &size));
    ASSERT_EQ(0, ProcKitHandleInit(&handle, context, bytes, size, 0));
    ProcKitInputDesc desc;
    uint32_t tintIndex = 0;
    for (uint32_t i = 0; ProcKitHandleGetInputDesc(handle, i, &desc) == 0; ++i)
        if (desc.identifier == newTint)
            tintIndex = i;
    const float blue[4] = {0, 0, 1, 1};
    ASSERT_EQ(0, ProcKitHandlePushInput(handle, 0, tintIndex, kProcKitFloat4, blue, nullptr));
    ProcKitOutputDesc a, b;
    ASSERT_EQ(0, ProcKitHandleGetOutputDesc(handle, 0, &a));
    ASSERT_EQ(0, ProcKitHandleGetOutputDesc(handle, 1, &b));
    EXPECT_EQ(20u, a.uid); // selected outputs no shuffle uses appear as themselves
    EXPECT_EQ(newOutput, b.uid);
    Compute({20, newOutput});
    ASSERT_EQ(2u, recorder.images.size());
    EXPECT_EQ(255, Pixel(recorder.images[0], 0, 0)[0]);
    EXPECT_EQ(255, Pixel(recorder.images[1], 0, 0)[2]);
    EXPECT_EQ(0, Pixel(recorder.images[1], 0, 0)[0]);
}

TEST_F(ProcKitFixture, ShuffleTakesChannelsFromNamedOutputsAndConstantsAreFixed)
{
    std::vector<uint8_t> package = CompileOrFail(
        "prototype S\ninput 1 $outputsize int2 2 2 0 0\noutput 30 0 uniform 0.2,0.4,0.6,0.8\noutput 31 0 uniform 1,0.5,0,0.1\n");
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    ProcKitChannelBlock block = {{{31, 1, 0, 0}, {30, 0, 0, 0}, {30, 3, 0, 0}, {31, 0, 0, 0}}, 0};
    uint32_t mixed = 0;
    ASSERT_EQ(0, ProcKitLinkerShuffleOutput(linker, &mixed, kProcKitRGBA8, 0, 2, &block));
    ProcKitChannelBlock scaled = {{{30, 1, 1.0f, 0}, {30, 1, 1.0f, 0}, {30, 1, 1.0f, 0}, {30, 0, 0, 1.0f}}, 1};
    uint32_t grey = 0;
    ASSERT_EQ(0, ProcKitLinkerShuffleOutput(linker, &grey, kProcKitRGBA8, 1, 2, &scaled));
    ProcKitChannelBlock unknown = {{{77, 0, 0, 0}, {30, 0, 0, 0}, {30, 0, 0, 0}, {30, 0, 0, 0}}, 0};
    uint32_t none = 0;
    EXPECT_NE(0, ProcKitLinkerShuffleOutput(linker, &none, kProcKitRGBA8, 0, 2, &unknown));
    EXPECT_NE(0, ProcKitLinkerShuffleOutput(linker, &none, 99, 0, 2, &block));
    // $outputsize fixed to 3 x 1: the input disappears from the handle and the size follows.
    ProcKitPackage read;
    ProcKitReadPackage(package.data(), package.size(), read);
    const int32_t fixed[4] = {3, 1, 0, 0};
    ASSERT_EQ(0, ProcKitLinkerSetConstantInput(linker, read.prototypes[0].FindInputByName("$outputsize")->identifier, fixed));
    EXPECT_NE(0, ProcKitLinkerSetConstantInput(linker, 12345, fixed));
    EXPECT_NE(0, ProcKitLinkerSelectOutputs(linker, 1, 12345));
    ASSERT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, 30));
    const void* bytes;
    size_t size;
    ASSERT_EQ(0, ProcKitLinkerLink(linker, &bytes, &size));
    ASSERT_EQ(0, ProcKitHandleInit(&handle, context, bytes, size, 0));
    EXPECT_EQ(-1, InputIndex("$outputsize"));
    ProcKitOutputDesc desc;
    ASSERT_EQ(0, ProcKitHandleGetOutputDesc(handle, 0, &desc));
    EXPECT_EQ(mixed, desc.uid);
    ASSERT_EQ(0, ProcKitHandleGetOutputDesc(handle, 1, &desc));
    EXPECT_EQ(grey, desc.uid);
    EXPECT_NE(0, ProcKitHandleGetOutputDesc(handle, 2, &desc));
    Compute({mixed, grey});
    ASSERT_EQ(2u, recorder.images.size());
    const ProcKitImage& m = recorder.images[0];
    EXPECT_EQ(8, m.width);
    EXPECT_EQ(2, m.height);
    EXPECT_EQ(0, m.mipCount); // the full chain: 8x2, 4x1, 2x1, 1x1
    const uint8_t expected[4] = {128, 51, 204, 255};
    EXPECT_EQ(0, std::memcmp(expected, m.data, 4));
    const uint8_t* lastLevel = static_cast<const uint8_t*>(m.data) + 4 * (16 + 4 + 2);
    EXPECT_EQ(0, std::memcmp(expected, lastLevel, 4));
    const uint8_t greyExpected[4] = {102, 102, 102, 255};
    EXPECT_EQ(0, std::memcmp(greyExpected, recorder.images[1].data, 4));
    EXPECT_EQ(1, recorder.images[1].mipCount);
}

TEST_F(ProcKitFixture, RefusedArgumentsAnswerNonZero)
{
    ProcKitContext* other = nullptr;
    EXPECT_NE(0, ProcKitContextInit(&other, nullptr, 65538, 0));
    EXPECT_NE(0, ProcKitContextSetCallback(context, 7, nullptr));
    ProcKitLinkerContext* lc = nullptr;
    EXPECT_NE(0, ProcKitLinkerContextInit(&lc, kProcKitLinkerVersion, 18));
    const void* bytes;
    size_t size;
    EXPECT_NE(0, ProcKitLinkerLink(linker, &bytes, &size)); // nothing selected
    Build(CompileOrFail("prototype A\noutput 5 0 uniform 1\n"), {5});
    const uint32_t unknown = 4242;
    EXPECT_NE(0, ProcKitHandleSelectOutputs(handle, 2, &unknown, 1, 0));
    EXPECT_NE(0, ProcKitHandleSelectOutputs(handle, 3, nullptr, 0, 0));
    const float v[4] = {};
    EXPECT_NE(0, ProcKitHandlePushInput(handle, 0, 99, kProcKitFloat1, v, nullptr));
    EXPECT_NE(0, ProcKitHandlePushInput(handle, 0, uint32_t(InputIndex("$time")), kProcKitInt4, v, nullptr));
    EXPECT_EQ(0, ProcKitHandlePushInput(handle, kProcKitHint, uint32_t(InputIndex("$time")), kProcKitFloat1, nullptr, nullptr));
    ProcKitImage image;
    EXPECT_NE(0, ProcKitHandleGetOutput(handle, 2, 5, 1, &image)); // nothing computed
}

TEST_F(ProcKitFixture, ControlsFailTheNamedCallOnceOrAlways)
{
    std::vector<uint8_t> package = CompileOrFail("prototype A\noutput 5 0 uniform 1\n");
    ProcKitTestControlsFail("LinkerPushPackage", ProcKitFailMode::Once);
    EXPECT_NE(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    EXPECT_EQ(0, ProcKitLinkerSelectOutputs(linker, 2, 0)); // other calls unaffected
    EXPECT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
    ProcKitTestControlsFail("LinkerSelectOutputs", ProcKitFailMode::Always);
    EXPECT_NE(0, ProcKitLinkerSelectOutputs(linker, 1, 5));
    EXPECT_NE(0, ProcKitLinkerSelectOutputs(linker, 1, 5));
    EXPECT_EQ(2u, ProcKitTestControlsCallCount("LinkerPushPackage"));
    EXPECT_EQ(3u, ProcKitTestControlsCallCount("LinkerSelectOutputs"));
    EXPECT_EQ(0u, ProcKitTestControlsCallCount("LinkerLink"));
    ProcKitTestControlsFail("LinkerSelectOutputs", ProcKitFailMode::Never);
    EXPECT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, 5));
}

TEST_F(ProcKitFixture, ControlsRenameAtTheNextPushOnly)
{
    static int renames;
    renames = 0;
    ProcKitLinkerCollisionFn onCollision = [](ProcKitLinkerHandle*, uint32_t, uint32_t, uint32_t) { ++renames; };
    ASSERT_EQ(0, ProcKitLinkerContextSetCallback(linkerContext, 4, reinterpret_cast<ProcKitCallback>(onCollision)));
    std::vector<uint8_t> a = CompileOrFail("prototype A\noutput 5 0 uniform 1\n");
    std::vector<uint8_t> b = CompileOrFail("prototype B\ninput 100 x float\noutput 105 0 uniform @100\n");
    ProcKitTestControlsRenameAtNextPush();
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, a.data(), a.size()));
    EXPECT_EQ(4, renames); // three built-in inputs and the output, though nothing collided
    ASSERT_EQ(0, ProcKitLinkerPushPackage(linker, b.data(), b.size()));
    EXPECT_EQ(4, renames);
}

TEST_F(ProcKitFixture, ControlsHoldAComputationAtTheLatch)
{
    std::vector<uint32_t> uids = Build(CompileOrFail("prototype A\ninput 1 $outputsize int2 1 1 0 0\noutput 5 0 uniform 1\n"), {5});
    ProcKitTestControlsArmLatch("HandleStart");
    ASSERT_EQ(0, ProcKitHandleSelectOutputs(handle, 2, uids.data(), 1, 0));
    std::thread worker([&] { EXPECT_EQ(0, ProcKitHandleStart(handle, 0)); });
    ProcKitTestControlsWaitUntilHeld();
    EXPECT_TRUE(recorder.events.empty()); // held before any callback
    ProcKitTestControlsReleaseLatch();
    worker.join();
    EXPECT_EQ((std::vector<std::string>{"output 0", "done"}), recorder.events);
    ASSERT_EQ(0, ProcKitHandleFinish(handle));
}
} // namespace
