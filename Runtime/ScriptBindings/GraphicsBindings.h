#pragma once

// Hooks of the Graphics script calls.

struct ScriptingDrawTextureArguments;

// Called with every screen-texture record the DrawTexture script call receives, before it draws,
// when set (tests read what the managed overloads filled in). Main thread only.
extern void (*g_ScriptDrawTextureObserver)(const ScriptingDrawTextureArguments& arguments);
