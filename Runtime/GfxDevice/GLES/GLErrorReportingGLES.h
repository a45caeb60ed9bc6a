#pragma once

// GL errors through the driver's debug output (GL_KHR_debug): every error message becomes a
// logged engine error ("GL error: ...") and is counted. The devices install the callback where the
// extension is present, in builds with checks (no NDEBUG, or the sanitizer builds) and wherever
// reporting was requested (the GL tests ask for it in every build). Without the extension a
// checking table goes under GLES() instead: every core call is followed by glGetError, and an
// error is logged with the call's name and its argument count ("GL error: 0x0500 after glEnable
// (1 arguments)"). Release builds that ask for nothing keep no per-call check. Main thread only.

#include <cstdint>

void RequestGLErrorReportingGLES(bool on);
// Enables synchronous debug output with only error messages and installs the callback on the
// current context, when the build or a request asks for it and the capabilities have debug output.
void InstallGLErrorReportingGLES();
// The checking table (installed by InstallGLErrorReportingGLES without debug output); the remove
// puts the functions it wrapped back (tests).
void InstallGLErrorCheckingTableGLES();
void RemoveGLErrorCheckingTableGLES();
bool IsGLErrorCheckingTableInstalledGLES();
// Code that reads GL's error flag as its own answer (the renderable-format probe) pauses the
// table's checks while it runs, so the flag stays for it to read.
struct ScopedGLErrorChecksPauseGLES
{
    ScopedGLErrorChecksPauseGLES();
    ~ScopedGLErrorChecksPauseGLES();
    ScopedGLErrorChecksPauseGLES(const ScopedGLErrorChecksPauseGLES&) = delete;
    ScopedGLErrorChecksPauseGLES& operator=(const ScopedGLErrorChecksPauseGLES&) = delete;
};
// Error messages reported since process start, and the last one.
int64_t GetReportedGLErrorCountGLES();
const char* GetLastReportedGLErrorGLES();
