#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

TEST(GfxDeviceStats, ScreenMemory)
{
    GfxDeviceStats stats;
    EXPECT_EQ(49152, stats.screenMemory);
    stats.SetScreenParams(1024, 768, -1, -1, -1, 4);
    EXPECT_EQ(28311552, stats.screenMemory);
    EXPECT_EQ(4, stats.backBytesPerPixel);
    stats.SetScreenParams(10, 10, 2, 3, 0, 0);
    EXPECT_EQ(10 * 10 * (3 + 1 * 2), stats.screenMemory);
}

struct PrimitiveCase
{
    int count;
    int type;
    int primitives;
};

class PrimitiveCount : public ::testing::TestWithParam<PrimitiveCase>
{
};

TEST_P(PrimitiveCount, Rule)
{
    EXPECT_EQ(GetParam().primitives, GetPrimitiveCount(GetParam().count, GetParam().type));
}

INSTANTIATE_TEST_SUITE_P(Types, PrimitiveCount,
                         ::testing::Values(PrimitiveCase{7, kPrimitiveTriangles, 2},
                                           PrimitiveCase{7, kPrimitiveTriangleStrip, 5},
                                           PrimitiveCase{7, kPrimitiveQuads, 2}, PrimitiveCase{8, kPrimitiveQuads, 4},
                                           PrimitiveCase{7, kPrimitiveLines, 3},
                                           PrimitiveCase{7, kPrimitiveLineStrip, 6},
                                           PrimitiveCase{7, kPrimitivePoints, 7}, PrimitiveCase{7, 6, 0},
                                           PrimitiveCase{7, -1, 0}));

TEST(GfxDeviceStats, ResetSaveRestore)
{
    GfxDeviceRecording device;
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.AddDrawCall(10, 30);
    stats.frameTime = 2.0f;
    device.SaveFrameStats();
    stats.AddDrawCall(5, 5);
    stats.SetScreenParams(32, 32, 4, 4, 4, 0);
    device.RestoreFrameStats();
    EXPECT_EQ(1, stats.counters.drawCalls);
    EXPECT_EQ(10, stats.counters.triangles);
    EXPECT_EQ(32, stats.screenWidth); // screen parameters are not part of the saved copy

    device.ResetFrameStats();
    EXPECT_EQ(0, stats.counters.drawCalls);
    EXPECT_EQ(0, stats.counters.vertices);
    EXPECT_FLOAT_EQ(2.0f, stats.frameTime);
    EXPECT_EQ(32, stats.screenWidth);

    stats.BeginFrame(10.0);
    EXPECT_TRUE(stats.insideStatsFrame);
    stats.EndFrame(10.5);
    EXPECT_FALSE(stats.insideStatsFrame);
    EXPECT_FLOAT_EQ(2.5f, stats.frameTime);
}

namespace
{
struct Vertex3
{
    float x, y, z;
};

std::vector<Vertex3> VerticesOf(const std::vector<std::string>& log)
{
    std::vector<Vertex3> out;
    for (const std::string& e : log)
    {
        Vertex3 v;
        if (sscanf(e.c_str(), "ImmediateVertex(%f, %f, %f)", &v.x, &v.y, &v.z) == 3)
            out.push_back(v);
    }
    return out;
}
} // namespace

TEST(ImmediateShape, CubeAndSphere)
{
    GfxDeviceRecording device;
    device.ImmediateShape(1, 2, 3, 0.5f, 0);
    ASSERT_FALSE(device.Log().empty());
    EXPECT_EQ("ImmediateBegin(2)", device.Log().front());
    EXPECT_EQ("ImmediateNormal(0, 0, 0)", device.Log()[1]);
    EXPECT_EQ("ImmediateEnd()", device.Log().back());
    std::vector<Vertex3> cube = VerticesOf(device.Log());
    ASSERT_EQ(24u, cube.size());
    EXPECT_FLOAT_EQ(1.5f, cube[0].x);
    EXPECT_FLOAT_EQ(1.5f, cube[0].y);
    EXPECT_FLOAT_EQ(2.5f, cube[0].z);
    for (const Vertex3& v : cube)
    {
        EXPECT_FLOAT_EQ(0.5f, fabsf(v.x - 1));
        EXPECT_FLOAT_EQ(0.5f, fabsf(v.y - 2));
        EXPECT_FLOAT_EQ(0.5f, fabsf(v.z - 3));
    }

    device.ClearLog();
    device.ImmediateShape(0, 0, 0, 2.0f, 1);
    EXPECT_EQ("ImmediateBegin(0)", device.Log().front());
    std::vector<Vertex3> sphere = VerticesOf(device.Log());
    ASSERT_EQ(108u, sphere.size());
    for (const Vertex3& v : sphere)
        EXPECT_NEAR(2.0 * 1.258408, sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0 * 1.258408 * 2e-3);

    Thread::SetMainThread();
    LogRecorder log(LogRecorder::kScriptLog);
    device.ClearLog();
    device.ImmediateShape(0, 0, 0, 1, 2);
    EXPECT_TRUE(device.Log().empty());
    EXPECT_EQ(1, log.CountExact("Unknown ImmediateShape"));
}
