#pragma once

// A real Mesa GL ES context for tests: EGL on the surfaceless platform with exactly 8-8-8-8
// colour, 24 depth and 8 stencil, and a 64x64 RGBA8 + D24S8 framebuffer object bound as the draw
// target (framebuffer 0 of a surfaceless context is incomplete).

#include <cstdint>
#include <string>
#include <vector>

class GLTestContext
{
public:
    enum { kWidth = 64, kHeight = 64 };

    GLTestContext() = default;
    ~GLTestContext() { Destroy(); }
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // Makes a context of ES level 2 or 3 current with the framebuffer bound. On failure answers
    // false with the reason in error.
    bool Create(int esLevel, std::string& error);
    void Destroy();
    bool IsCreated() const { return m_Context != nullptr; }
    void MakeCurrent();

    // The framebuffer object's name (bind it again after code that binds another).
    unsigned GetFramebuffer() const { return m_Framebuffer; }
    void BindFramebuffer();
    // RGBA8 rows from the bottom.
    std::vector<uint8_t> ReadPixels(int x, int y, int width, int height);
    void ReadPixel(int x, int y, uint8_t out[4]);

private:
    void* m_Display = nullptr;
    void* m_Context = nullptr;
    unsigned m_Framebuffer = 0;
    unsigned m_ColorBuffer = 0;
    unsigned m_DepthBuffer = 0;
};
