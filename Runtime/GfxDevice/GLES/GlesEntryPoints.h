#pragma once

// Filling the optional GL entry points. Extension functions come from eglGetProcAddress, and only
// when the context's extension string lists an extension that defines the name: Mesa's
// eglGetProcAddress answers non-null for any name. The ES 3.0 instance takes the core functions.

struct GlesExtensionFunctions;

// The context's extension string, read once per capability detection (through the GL table).
// Answers false for every name when GL gave no string.
void RefreshGlesExtensionString();
bool GlesHasExtension(const char* name);
bool HasGlesExtensionString();
const char* GetGlesExtensionString(); // "" when GL gave none

// The address source behind LoadGlesEntryPoint (default eglGetProcAddress); tests install a
// recording one. Null restores the default.
typedef void* (*GlesProcAddressLoader)(const char* name);
void SetGlesProcAddressLoader(GlesProcAddressLoader loader);

// The extensions that define an optional entry point's name; null-terminated list, or null for a
// name this code never takes from an extension (unsuffixed core names among them).
const char* const* GetGlesEntryPointExtensions(const char* name);

// The address of name when one of its defining extensions is present, else null.
void* LoadGlesEntryPoint(const char* name);
// name, then name + "KHR", "OES", "EXT", "NV": the first that resolves.
void* LoadGlesEntryPointWithSuffixes(const char* name);

// Entries 0, 1 and 18-22 (markers, alpha test, timer queries, debug output).
void LoadGlesMarkerAndQueryEntryPoints(GlesExtensionFunctions& functions);
// The ES 2.0 instance, made current.
void LoadGles2EntryPoints();
void DetectGles2Multisampling(bool& resolve, bool& renderToTexture, int& maxSamplesEnum);
// The ES 3.0 instance: cleared, markers and queries, then the core functions; made current.
void FillGLES30EntryPoints();
