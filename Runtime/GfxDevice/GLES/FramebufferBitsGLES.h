#pragma once

// The bit counts of the bound framebuffer's buffers, which both GLES devices read to describe the
// display's buffers (the ES 2.0 device as render-texture formats, the ES 3.0 device as sized GL
// formats for scratch renderbuffers like them).

struct FramebufferBitsGLES
{
    int red = 0, green = 0, blue = 0, alpha = 0;
    int depth = 0, stencil = 0;

    bool IsColor(int r, int g, int b, int a) const { return red == r && green == g && blue == b && alpha == a; }
};

// GL_RED_BITS ... GL_ALPHA_BITS, or GL_DEPTH_BITS and GL_STENCIL_BITS, of the bound framebuffer.
FramebufferBitsGLES ReadBoundFramebufferColorBitsGLES();
FramebufferBitsGLES ReadBoundFramebufferDepthBitsGLES(); // depth and stencil only
