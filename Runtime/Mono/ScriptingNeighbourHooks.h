#pragma once

// The calls script behaviours and coroutines make into subsystems that are built later than the
// scripting runtime (the immediate-mode GUI, the render manager and cameras, 2D physics,
// downloads): one record of function pointers, generated from one list.
//
// Filling: each owning subsystem stores its functions into GetScriptingNeighbourHooks() from its
// registration function during start-up (never from a static initialiser). Tests may replace rows
// and clear the record. Rows are read on the main thread only, without a lock.
//
// Calling: always through the wrappers of namespace ScriptingHook. An empty row is skipped and
// answers the value in its last column: a behaviour is then not entered into that list, nothing
// is drawn around OnGUI, and a yielded download resumes nothing.
//
// Row: X(group, name, result, (parameters), (arguments), answer when empty).

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/BehaviourManager.h"

class Component;
class Object;
class WWW;
struct ObjectGUIState;

// The image-effect callback a camera calls for a behaviour with OnRenderImage, with the source and
// destination render textures.
typedef void (*ImageFilterCallback)(Object* behaviour, Object* source, Object* destination);

// One image-effect entry of a camera; a camera removes the entry whose behaviour and callback match.
struct ImageFilter
{
    Object* behaviour;
    ImageFilterCallback callback;
    bool transformsToLDR;
    bool opaque;
};

typedef void (*ScriptingDoneCallback)(Object* behaviour, void* userData);
typedef void (*ScriptingDoneCleanup)(void* userData);

// clang-format off
#define VOREL_SCRIPTING_HOOK_LIST(X)                                                                  \
    /* gui: the immediate-mode GUI. Filled by the GUI manager's registration. */                      \
    /* GUIManager::AddGUIScript: appends the behaviour's GUI node to the GUI manager's list. */        \
    /* Caller: MonoBehaviour::AddToManager, for a script with OnGUI. */                               \
    X(gui, GUIManagerAddGUIScript, void, (BehaviourListNode& node), (node), void())                   \
    /* A new per-behaviour GUI state. Caller: MonoBehaviour::GetObjectGUIState, on first use. */      \
    X(gui, CreateObjectGUIState, ObjectGUIState*, (), (), nullptr)                                    \
    /* Frees a state made by the row above. Caller: the behaviour's destructor. */                    \
    X(gui, DestroyObjectGUIState, void, (ObjectGUIState* state), (state), void())                     \
    /* GUIClipState::BeginOnGUI for the current event. Caller: MonoBehaviour::DoGUI. */               \
    X(gui, GUIClipStateBeginOnGUI, void, (), (), void())                                              \
    /* GUIClipState::EndOnGUI. Caller: MonoBehaviour::DoGUI after OnGUI returned. */                  \
    X(gui, GUIClipStateEndOnGUI, void, (), (), void())                                                \
    /* GUIClipState::ResetStack. Caller: MonoBehaviour::DoGUI after OnGUI raised. */                  \
    X(gui, GUIClipStateResetStack, void, (), (), void())                                              \
    /* GUIState::BeginOnGUI with the behaviour's GUI state. Caller: MonoBehaviour::DoGUI. */          \
    X(gui, GUIStateBeginOnGUI, void, (ObjectGUIState* state), (state), void())                        \
    /* GUIState::EndOnGUI. Caller: MonoBehaviour::DoGUI. */                                           \
    X(gui, GUIStateEndOnGUI, void, (), (), void())                                                    \
    /* The current GUI event's type (12: used). Caller: MonoBehaviour::DoGUI, after the pass. */      \
    X(gui, GUIStateGetCurrentEventType, int, (), (), -1)                                              \
    /* render: the render manager and cameras. Filled by the rendering subsystem. */                  \
    /* Appends the node to the render manager's OnRenderObject list (unlinking it first); the */     \
    /* render manager calls MonoBehaviour::CallOnRenderObject for each node. */                       \
    /* Caller: MonoBehaviour::AddToManager, for a script with OnRenderObject. */                      \
    X(render, RenderManagerAddOnRenderObject, void, (BehaviourListNode& node), (node), void())        \
    /* Camera::AddImageFilter on the camera component. Caller: MonoBehaviour::AddToManager. */        \
    X(render, CameraAddImageFilter, void, (Component& camera, const ImageFilter& filter),             \
      (camera, filter), void())                                                                       \
    /* Camera::RemoveImageFilter. Caller: MonoBehaviour::RemoveFromManager. */                        \
    X(render, CameraRemoveImageFilter, void, (Component& camera, const ImageFilter& filter),          \
      (camera, filter), void())                                                                       \
    /* physics2d: a new managed Collision2D made from a native 2D contact. */                         \
    /* Caller: MonoBehaviour::HandleScriptMessage for a 2D collision message. */                      \
    X(physics2d, CreateCollision2D, ScriptingObjectPtr, (const void* contact), (contact), nullptr)   \
    /* downloads: WWW. Filled by the download subsystem. */                                           \
    /* The native download behind a managed WWW, or null. Caller: Coroutine::ProcessCurrent. */       \
    X(downloads, GetNativeWWW, WWW*, (ScriptingObjectPtr www), (www), nullptr)                       \
    /* WWW::CallWhenDone: calls the callback with the behaviour and user data when the download */   \
    /* completes, then the clean-up, and retains the download meanwhile; true when it took the */     \
    /* callback (its clean-up then runs exactly once). Caller: Coroutine::ProcessCurrent. */          \
    X(downloads, WWWCallWhenDone, bool,                                                               \
      (WWW* download, ScriptingDoneCallback callback, Object* behaviour, void* userData,               \
       ScriptingDoneCleanup cleanup),                                                                 \
      (download, callback, behaviour, userData, cleanup), false)
// clang-format on

struct ScriptingNeighbourHooks
{
#define VOREL_SCRIPTING_HOOK_FIELD(group, name, result, parameters, arguments, whenEmpty) result(*name) parameters;
    VOREL_SCRIPTING_HOOK_LIST(VOREL_SCRIPTING_HOOK_FIELD)
#undef VOREL_SCRIPTING_HOOK_FIELD
};

// The one record; every row starts empty.
ScriptingNeighbourHooks& GetScriptingNeighbourHooks();
// Empties every row (tests).
void ClearScriptingNeighbourHooks();

enum
{
#define VOREL_SCRIPTING_HOOK_COUNT(group, name, result, parameters, arguments, whenEmpty) +1
    kScriptingNeighbourHookCount = 0 VOREL_SCRIPTING_HOOK_LIST(VOREL_SCRIPTING_HOOK_COUNT)
#undef VOREL_SCRIPTING_HOOK_COUNT
};
// Each row's name, in list order; null out of range.
const char* GetScriptingNeighbourHookName(int row);

namespace ScriptingHook
{
#define VOREL_SCRIPTING_HOOK_WRAPPER(group, name, result, parameters, arguments, whenEmpty) \
    inline result name parameters                                                         \
    {                                                                                     \
        const ScriptingNeighbourHooks& hooks = GetScriptingNeighbourHooks();              \
        return hooks.name != nullptr ? hooks.name arguments : whenEmpty;                  \
    }
VOREL_SCRIPTING_HOOK_LIST(VOREL_SCRIPTING_HOOK_WRAPPER)
#undef VOREL_SCRIPTING_HOOK_WRAPPER
}
