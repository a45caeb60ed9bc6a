// The present of an 854 x 480 frame into the desktop window, by each of its two paths, against the
// headless present (the flush alone) on the surfaceless display, in the same run. Each iteration clears the frame to a new colour, presents it and waits for GL. The
// window row needs an X server (xvfb-run); without one it reports an error.

#include "Platform/DesktopWindow/DesktopWindow.h"
#include "Platform/EAGL/EAGL.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
const int kWidth = 854, kHeight = 480;

// One context with the layer's drawable behind a framebuffer.
struct Frame
{
    std::unique_ptr<EAGLContext> context;
    CAEAGLLayer layer;
    GLuint framebuffer = 0, renderbuffer = 0;

    bool Make(int api)
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        layer.boundsWidth = (float)kWidth;
        layer.boundsHeight = (float)kHeight;
        layer.contentsScale = 1.0f;
        context.reset(EAGLContext::InitWithAPI(api));
        if (!context || !EAGLContext::SetCurrentContext(context.get()))
            return false;
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (!context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
            return false;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void PresentOne(int64_t i)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearColor((float)(i % 7) / 7.0f, 0.5f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        context->PresentRenderbuffer(GL_RENDERBUFFER);
        glFinish();
    }
    ~Frame()
    {
        if (context && EAGLContext::SetCurrentContext(context.get()))
        {
            glDeleteRenderbuffers(1, &renderbuffer);
            glDeleteFramebuffers(1, &framebuffer);
        }
        EAGLContext::SetCurrentContext(nullptr);
    }
};

void BM_PresentHeadless(benchmark::State& state)
{
    Frame frame;
    if (!frame.Make((int)state.range(0)))
    {
        state.SkipWithError("no GL ES context of that level on the surfaceless display");
        return;
    }
    int64_t i = 0;
    for (auto _ : state)
        frame.PresentOne(i++);
    state.SetItemsProcessed(state.iterations());
}
// The argument is the GL ES level of the context (2 or 3), as the player's two devices make them.
BENCHMARK(BM_PresentHeadless)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

// path: "surface" (the blit into the window's EGL surface and its swap) or "readback" (one
// read-back per present put into the window by its own connection).
void PresentToWindow(benchmark::State& state, const char* path, EAGLWindowPresentMode mode)
{
    setenv("VOREL_WINDOW_PRESENT", path, 1);
    std::string error;
    if (!DesktopWindow::Open(kWidth, kHeight, "present benchmark", error))
    {
        state.SkipWithError(("cannot open a window: " + error).c_str());
        return;
    }
    const int64_t shownBefore = GetEAGLWindowPresentCount();
    {
        Frame frame;
        SetEAGLWindowLayer(&frame.layer);
        if (!frame.Make((int)state.range(0)))
        {
            state.SkipWithError("no GL ES context of that level on the window's display");
            DesktopWindow::Close();
            return;
        }
        int64_t i = 0;
        for (auto _ : state)
            frame.PresentOne(i++);
        SetEAGLWindowLayer(nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    // Every present reached the window, by the path asked for.
    state.counters["shown_per_present"] =
        (double)(GetEAGLWindowPresentCount() - shownBefore) / (double)std::max<int64_t>(1, state.iterations());
    state.counters["path_taken"] = GetEAGLWindowPresentMode() == mode ? 1.0 : 0.0;
    DesktopWindow::Close();
    unsetenv("VOREL_WINDOW_PRESENT");
}

void BM_PresentToWindowSurface(benchmark::State& state)
{
    PresentToWindow(state, "surface", kEAGLWindowPresentSurfaceBlit);
}
BENCHMARK(BM_PresentToWindowSurface)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PresentToWindowReadBack(benchmark::State& state)
{
    PresentToWindow(state, "readback", kEAGLWindowPresentReadBack);
}
BENCHMARK(BM_PresentToWindowReadBack)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace
