#pragma once

// GL errors through the driver's debug output (GL_KHR_debug): every error message becomes a
// logged engine error ("GL error: ...") and is counted. The devices install the callback where the
// extension is present, in builds with checks (no NDEBUG, or the sanitizer builds) and wherever
// reporting was requested (the GL tests ask for it in every build). Main thread only.

#include <cstdint>

void RequestGLErrorReportingGLES(bool on);
// Enables synchronous debug output with only error messages and installs the callback on the
// current context, when the build or a request asks for it and the capabilities have debug output.
void InstallGLErrorReportingGLES();
// Error messages reported since process start, and the last one.
int64_t GetReportedGLErrorCountGLES();
const char* GetLastReportedGLErrorGLES();
