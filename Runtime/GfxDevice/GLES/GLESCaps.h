#pragma once

// Filling the process-wide GraphicsCaps from the current GL ES context, before a GLES device
// object exists. The ES 2.0 set-up reads extensions; the ES 3.0 set-up overrides what ES 3.0
// guarantees. All GL queries go through the GLES() table; the platform answers through
// GlesPlatformAnswers, so tests can inject both. Main thread only.

#include <string>

struct GraphicsCaps;

// Platform answers the detection needs (defaults: the platform layer's functions).
struct GlesPlatformAnswers
{
    int (*physicalMemoryMB)();
    int (*deviceGeneration)();
    bool (*systemVersionInRange)(const char* minimum, const char* maximum);
};
// Null restores the defaults.
void SetGlesPlatformAnswers(const GlesPlatformAnswers* answers);

// Position of text in string[start..], or -1. An empty text is found at start when start lies
// within the string.
int FindSubstring(const char* string, const char* text, int start, int textLength);
// The text after the third word when the words start "OpenGL", "ES" and a digit; else "n/a".
std::string ParseGlesDriverVersion(const char* version);
// Physical memory rounded up to a power of two, divided by 4.
float GraphicsMemoryFromPhysicalMB(int physicalMB);

// Shared by both devices: strings, memory, limits, GPU classes, markers and debug output,
// console report.
void DetectGlesCaps(GraphicsCaps& caps);
// The ES 2.0 common sequence (entry points, multisampling, DetectGlesCaps, half floats, the
// program-binary cache, uniform blocks off, default precision).
void InitGles2ExtensionCaps(GraphicsCaps& caps);
void DetectGles20Caps(GraphicsCaps& caps);
// The ES 3.0 common sequence and the ES 3.0 capability routine.
void InitGLES30Caps(GraphicsCaps& caps);
void DetectGles30Caps(GraphicsCaps& caps);

// The capability query behind the player's active colour space: the device's sRGB support.
bool GlesSRGBCapabilityQuery();
