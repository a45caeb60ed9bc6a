#pragma once

// The native record of a coroutine: a script enumerator that a script behaviour steps across
// frames. Each step runs MoveNext; the yielded Current says when the next step runs (next frame,
// after some seconds, in the fixed step, at the end of the frame, when another coroutine ends).
// Continuations are delayed calls; the reference count holds one reference per pending reason to
// keep the record. Main thread only.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>

class MonoBehaviour;
struct ScriptingMethod;
class AsyncOperation;
class Object;
struct CoroutineList;

struct Coroutine
{
    Coroutine* previous = nullptr;
    Coroutine* next = nullptr;
    CoroutineList* list = nullptr;
    ScriptingObjectPtr enumerator = nullptr;
    uint32_t handle = 0;
    ScriptingMethod* method = nullptr;
    MonoMethod* moveNext = nullptr;
    MonoMethod* current = nullptr;
    // Direct entry points of the two methods (null for value-type enumerators, which use the invoke).
    void* moveNextThunk = nullptr;
    void* currentThunk = nullptr;
    MonoBehaviour* behaviour = nullptr;
    int refCount = 1;
    bool referencedByManaged = false;
    uint8_t done = 0;
    Coroutine* waiting = nullptr;
    Coroutine* waitedFor = nullptr;
    // Retained while waited for.
    AsyncOperation* waitedForOperation = nullptr;

    bool IsInList() const { return list != nullptr; }
    void RemoveFromList();

    static void Run(Coroutine* coroutine);
    static void Release(Coroutine* coroutine);
    // Release from within a step that has checked its thread already.
    static void ReleaseInStep(Coroutine* coroutine);
    static void CleanupCoroutine(void* coroutine);
    static void ContinueCoroutine(Object* object, void* coroutine);
    static void ProcessCurrent(Coroutine* coroutine);
    // Run without the thread check, for the steps that a checked step starts.
    static void RunInStep(Coroutine* coroutine);
    // The managed handle was collected: frees a cleaned-up record or lets it free itself.
    static void ReleaseCoroutine(Coroutine* coroutine);
    // Detaches this record from the operation it waits for; true when the operation's callback
    // still held a reference on the record.
    bool DetachOperation();
};

// A behaviour's coroutines, in start order.
struct CoroutineList
{
    Coroutine* first = nullptr;
    Coroutine* last = nullptr;

    void Append(Coroutine* coroutine);
    bool IsEmpty() const { return first == nullptr; }
};

// Records alive (made and not yet freed), for leak checks.
int GetLiveCoroutineRecordCount();
// Times a record was run, released or freed off the main thread (a debug count; always 0 when sound).
int GetCoroutineTouchesOffMainThread();
