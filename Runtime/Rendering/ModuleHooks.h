#pragma once

// Optional engine modules (navigation, animation, 3D physics, terrain, 2D physics, audio, canvas
// UI) join start-up without the core knowing their classes: each appends one pair of hooks, the
// class-registration run calls every first hook and the internal-call registration every second.
// Main thread, during start-up.

// The registration function of every module that is built, in this order: navigation, animation,
// 3D physics, terrain, 2D physics, audio, canvas UI. Each module's own change adds its row,
// X(RegisterNavigationModule) and so on; a module that is not built has no row.
#if defined(VOREL_WITH_NAVIGATION_MODULE)
#define VOREL_NAVIGATION_MODULE_ROW(X) X(RegisterNavigationModule)
#else
#define VOREL_NAVIGATION_MODULE_ROW(X)
#endif
#if defined(VOREL_WITH_ANIMATION_MODULE)
#define VOREL_ANIMATION_MODULE_ROW(X) X(RegisterAnimationModule)
#else
#define VOREL_ANIMATION_MODULE_ROW(X)
#endif
#if defined(VOREL_WITH_PHYSICS_MODULE)
#define VOREL_PHYSICS_MODULE_ROW(X) X(RegisterPhysicsModule)
#else
#define VOREL_PHYSICS_MODULE_ROW(X)
#endif
#if defined(VOREL_WITH_PHYSICS2D_MODULE)
#define VOREL_PHYSICS2D_MODULE_ROW(X) X(RegisterPhysics2DModule)
#else
#define VOREL_PHYSICS2D_MODULE_ROW(X)
#endif
#if defined(VOREL_WITH_TERRAIN_MODULE)
#define VOREL_TERRAIN_MODULE_ROW(X) X(RegisterTerrainModule)
#else
#define VOREL_TERRAIN_MODULE_ROW(X)
#endif
#if defined(VOREL_WITH_AUDIO_MODULE)
#define VOREL_AUDIO_MODULE_ROW(X) X(RegisterAudioModule)
#else
#define VOREL_AUDIO_MODULE_ROW(X)
#endif
#if defined(VOREL_WITH_CANVAS_MODULE)
#define VOREL_CANVAS_MODULE_ROW(X) X(RegisterCanvasModule)
#else
#define VOREL_CANVAS_MODULE_ROW(X)
#endif
#define VOREL_ENGINE_MODULE_LIST(X)                                                                    \
    VOREL_NAVIGATION_MODULE_ROW(X) VOREL_ANIMATION_MODULE_ROW(X) VOREL_PHYSICS_MODULE_ROW(X) VOREL_PHYSICS2D_MODULE_ROW(X) VOREL_TERRAIN_MODULE_ROW(X) VOREL_AUDIO_MODULE_ROW(X) VOREL_CANVAS_MODULE_ROW(X)

namespace ModuleHooks
{
typedef void (*Hook)();
typedef void (*ModuleRegistration)();

struct HookPair
{
    Hook classRegistration;   // may be null
    Hook internalCalls;       // may be null
};

enum
{
    kMaxModules = 10
};

// Stores the pair; an eleventh is refused with an error (false).
bool Append(const HookPair& pair);
// Calls each module's registration function in list order.
void RegisterAllModules();
// Both runs fill the table first when it is empty, then call their hooks in table order. The
// class run is installed as a class-registration hook; the internal-call run follows the engine's
// own internal-call table.
void RunClassRegistrations();
void RunInternalCallRegistrations();

int GetCount();
// The number of rows of the built module list (the modules this build has).
int GetBuiltModuleCount();
// Tests: a module list of their own instead of the built one (null restores it), and an empty table.
void SetModuleListForTests(const ModuleRegistration* list, int count);
void ResetForTests();
} // namespace ModuleHooks
