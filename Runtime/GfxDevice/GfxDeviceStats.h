#pragma once

// Per-frame counters that every draw, upload and batch adds to.

#include <cstdint>

// Primitives drawn by count indices (or vertices) of a GfxPrimitiveType.
int GetPrimitiveCount(int count, int primitiveType);

class GfxDeviceStats
{
public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() {}

    virtual void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                 int depthBytesPerPixel, int antiAliasing);
    virtual void ReservedHook(int) {}

    // The counter block that ResetFrameStats zeroes.
    struct Counters
    {
        int32_t renderTargetChanges;
        int32_t vertexBufferUploads, vertexBufferUploadBytes;
        int32_t indexBufferUploads, indexBufferUploadBytes;
        int32_t drawCalls, triangles, trianglesSent, vertices;
        int32_t batches, batchedObjects, batchedTriangles, batchedVertices;
        uint64_t drawTime;     // ticks of the monotonic clock
        uint64_t batchingTime;
        int32_t further[5];    // the fourth and fifth go to the present report
        uint64_t clearTime;
        int32_t shadowCasters; // caster parts drawn into shadow maps
    };

    void ResetCounters();
    void BeginFrame(double now);
    void EndFrame(double now);
    void CopyCountersFrom(const GfxDeviceStats& other);

    void AddDrawCall(int primitives, int vertices);
    void AddBatch(int primitives, int vertices, int objects);

    Counters counters;
    int32_t screenWidth, screenHeight;
    int32_t frontBytesPerPixel, backBytesPerPixel, depthBytesPerPixel, antiAliasing;
    int32_t screenMemory;
    int64_t extraMemory;
    double frameStartTime;
    float frameTime;
    int32_t savedValue;   // kept with the counters by save and restore
    bool insideStatsFrame;
};
