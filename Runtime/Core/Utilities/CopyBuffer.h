#pragma once

#include <string>

// The in-process text copy buffer behind the GUI's copy and paste (not the desktop clipboard).
// Main thread only. Empty at start.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const char* text);
