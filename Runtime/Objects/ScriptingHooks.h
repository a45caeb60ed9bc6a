#pragma once

// The calls the object model makes into the scripting integration: pinning a managed wrapper,
// releasing the pin and telling a wrapper which native object it stands for. The scripting runtime
// installs its functions at start-up; until then no wrapper exists and every hook is absent.
// Main thread only.

#include <cstdint>

class Object;

struct ScriptingObjectHooks
{
    // (managed object) -> handle that pins it.
    uint32_t (*gcHandleNewPinned)(void* managedObject);
    void (*gcHandleFree)(uint32_t handle);
    // Stores the native pointer in the wrapper; null marks the wrapper as destroyed.
    void (*setCachedPtr)(void* managedObject, Object* nativeObject);
    // The script execution order of a script behaviour (0 when absent).
    int (*getScriptExecutionOrder)(Object* behaviour);
};

// Installs the hooks (a copy is kept); a null argument removes them.
void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks);
const ScriptingObjectHooks& GetScriptingObjectHooks();
