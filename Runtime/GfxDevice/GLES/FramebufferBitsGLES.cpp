#include "Runtime/GfxDevice/GLES/FramebufferBitsGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

FramebufferBitsGLES ReadBoundFramebufferColorBitsGLES()
{
    FramebufferBitsGLES bits;
    GLES().GetIntegerv(GL_RED_BITS, &bits.red);
    GLES().GetIntegerv(GL_GREEN_BITS, &bits.green);
    GLES().GetIntegerv(GL_BLUE_BITS, &bits.blue);
    GLES().GetIntegerv(GL_ALPHA_BITS, &bits.alpha);
    return bits;
}

FramebufferBitsGLES ReadBoundFramebufferDepthBitsGLES()
{
    FramebufferBitsGLES bits;
    GLES().GetIntegerv(GL_DEPTH_BITS, &bits.depth);
    GLES().GetIntegerv(GL_STENCIL_BITS, &bits.stencil);
    return bits;
}
