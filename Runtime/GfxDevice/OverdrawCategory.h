#pragma once

// What the frame is drawing, for the overdraw counting pass of the frame report: the render loops
// name the part of the frame their draws belong to; the counting pass (when one is running) files
// each draw's fragments under the current part. Setting it costs one store.
enum OverdrawCategory
{
    kOverdrawOpaque = 0,       // opaque queues of a perspective camera
    kOverdrawSky,              // the camera's skybox
    kOverdrawAfterGeometry,    // the queue right after the opaque geometry ("Geometry+1": the border planes)
    kOverdrawTransparent,      // transparent queues of a perspective camera
    kOverdrawHUD,              // orthographic cameras and the immediate-mode GUI
    kOverdrawCategoryCount
};

void SetOverdrawCategory(OverdrawCategory category);
OverdrawCategory GetOverdrawCategory();
// The category of a draw of the given render queue under a perspective camera.
OverdrawCategory OverdrawCategoryOfQueue(int renderQueue);
// "opaque", "sky", "planes", "transparent", "hud".
const char* GetOverdrawCategoryName(int category);

// Sets a category for a scope and puts the previous one back.
class ScopedOverdrawCategory
{
public:
    explicit ScopedOverdrawCategory(OverdrawCategory category) : m_Previous(GetOverdrawCategory())
    {
        SetOverdrawCategory(category);
    }
    ~ScopedOverdrawCategory() { SetOverdrawCategory(m_Previous); }
    ScopedOverdrawCategory(const ScopedOverdrawCategory&) = delete;
    ScopedOverdrawCategory& operator=(const ScopedOverdrawCategory&) = delete;

private:
    OverdrawCategory m_Previous;
};
