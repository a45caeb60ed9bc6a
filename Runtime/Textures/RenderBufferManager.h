#pragma once

// The temporary render-texture pool. Image effects, shadow maps, grab passes and scripts ask for
// a render texture by description for a frame or two and give it back; returned textures wait
// in a free list (oldest first) and serve a later request with the same description, keeping
// their device surfaces. The player loop ages the list once per frame (GarbageCollect(15)), the
// low-memory handler empties it (GarbageCollect(0)), and unloading a scene destroys every pooled
// texture (ReleaseAll). One manager, created by StaticInitialize; main thread only.

#include <cstddef>
#include <cstdint>

class RenderTexture;

// Request flags of GetTempBuffer.
enum TempBufferFlags
{
    kTempBufferCube = 1,                // a cube map
    kTempBufferContentsNeedNotSurvive = 2, // reuse discards the contents; surface flag hint set
    kTempBufferDepthSurfaceHint = 4     // recorded in the texture's depth-surface hint
};

// Colour-space request of GetTempBuffer.
enum TempBufferReadWrite
{
    kTempBufferReadWriteDefault = 0, // sRGB when the active colour space is linear
    kTempBufferReadWriteLinear = 1,
    kTempBufferReadWriteSRGB = 2
};

class RenderBufferManager
{
public:
    static void StaticInitialize();
    // Frees the manager and its list and set nodes; the textures themselves are not destroyed.
    static void StaticCleanup();

    // A texture matching the description, or null. Width or height 0 or negative take both sides
    // from the current camera's viewport (a negative side divides it); null without a camera, for
    // a cube of such size, a cube that is not square and power-of-two sized, or an anti-aliasing
    // value other than 1, 2, 4 or 8. A new texture has no surfaces yet.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                 int readWrite, int antiAliasing);
    // Null does nothing; a texture not handed out by the pool logs an error and is left alone.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame; destroys every free texture that has waited more than framesDelay frames.
    void GarbageCollect(int framesDelay);
    // Destroys every pooled texture, handed out or free.
    void ReleaseAll();

    int GetCurrentFrame() const { return m_CurrentFrame; }
    int GetCreatedCount() const { return m_CreatedCount; }
    size_t GetFreeCount() const;
    size_t GetTakenCount() const;

    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

private:
    struct Containers;
    Containers* m_Containers;
    int m_CreatedCount;
    int m_CurrentFrame;
};

// The manager (created on first use when StaticInitialize has not run).
RenderBufferManager& GetRenderBufferManager();
bool IsRenderBufferManagerCreated();

// The pool's player-loop entry points as plain functions.
void RenderBufferManagerStaticInitialize();
void RenderBufferManagerStaticCleanup();
void RenderBufferManagerGarbageCollect(int framesDelay);
// The per-frame collection with the player loop's delay of 15 frames.
void RenderBufferManagerGarbageCollectFrame();
void RenderBufferManagerReleaseAll();
