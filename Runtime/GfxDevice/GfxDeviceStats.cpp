#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>

int GetPrimitiveCount(int count, int primitiveType)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStrip: return count - 2;
    case kPrimitiveQuads: return count / 4 * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count - 1;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}

GfxDeviceStats::GfxDeviceStats()
    : screenWidth(0), screenHeight(0), frontBytesPerPixel(0), backBytesPerPixel(0), depthBytesPerPixel(0),
      antiAliasing(0), screenMemory(0), extraMemory(0), frameStartTime(0.0), frameTime(0.0f),
      savedValue(0), insideStatsFrame(false)
{
    ResetCounters();
    GfxDeviceStats::SetScreenParams(64, 64, 4, 4, 4, 0);
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBpp, int frontBpp, int depthBpp, int aa)
{
    screenWidth = width;
    screenHeight = height;
    if (backBpp >= 0)
        backBytesPerPixel = backBpp;
    if (frontBpp >= 0)
        frontBytesPerPixel = frontBpp;
    if (depthBpp >= 0)
        depthBytesPerPixel = depthBpp;
    if (aa >= 0)
        antiAliasing = aa;
    const int64_t samples = antiAliasing > 1 ? antiAliasing : 1;
    screenMemory = (int32_t)((int64_t)width * height *
                             (frontBytesPerPixel + samples * (backBytesPerPixel + depthBytesPerPixel)));
}

void GfxDeviceStats::ResetCounters()
{
    memset(&counters, 0, sizeof(counters));
}

void GfxDeviceStats::BeginFrame(double now)
{
    insideStatsFrame = true;
    frameStartTime = now;
}

void GfxDeviceStats::EndFrame(double now)
{
    insideStatsFrame = false;
    frameTime = (float)((double)frameTime + (now - frameStartTime));
}

void GfxDeviceStats::CopyCountersFrom(const GfxDeviceStats& other)
{
    counters = other.counters;
    frameTime = other.frameTime;
    savedValue = other.savedValue;
}

void GfxDeviceStats::AddDrawCall(int primitives, int vertices)
{
    ++counters.drawCalls;
    counters.triangles += primitives;
    counters.trianglesSent += primitives;
    counters.vertices += vertices;
}

void GfxDeviceStats::AddBatch(int primitives, int vertices, int objects)
{
    ++counters.batches;
    counters.batchedObjects += objects;
    counters.batchedTriangles += primitives;
    counters.batchedVertices += vertices;
}
