#pragma once

// The EGL config the contexts of this process are made with, the EAGL stand-in's and the test
// contexts' alike.

#include <EGL/egl.h>

// The first pbuffer-capable config with exactly 8-8-8-8 colour, 24 depth and 8 stencil bits that
// renders the given GL ES level (2 or 3): Mesa lists its 10-bit configs first, and a request
// without the pbuffer bit matches nothing on the surfaceless platform.
bool ChooseExactEGLConfig(EGLDisplay display, int esLevel, EGLConfig& out);
// The same with other surface bits (EGL_SURFACE_TYPE), e.g. pbuffer and window on a window's display.
bool ChooseExactEGLConfigForSurfaces(EGLDisplay display, int esLevel, int surfaceBits, EGLConfig& out);
