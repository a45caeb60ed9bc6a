#pragma once

// Base of asynchronous operations that scripts wait on: reference-counted (1 at construction; the
// count may change on any thread, the last release deletes the operation) with an optional
// completion callback that runs once on the main thread.

#include "Runtime/Core/Threads/ThreadSharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject
{
public:
    typedef void (*CompletionCallback)(Object* object, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    AsyncOperation() : m_Completion(nullptr), m_Cleanup(nullptr), m_UserData(nullptr), m_ObjectInstanceID(0) {}
    virtual ~AsyncOperation() {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;

    // The callback receives the object named by the instance ID (null when it does not resolve).
    void SetCompletionCallback(CompletionCallback completion, int objectInstanceID, void* userData,
                               CleanupCallback cleanup);
    // Calls a set completion callback once, then the clean-up when set, and clears the callback.
    void InvokeCompletion();

private:
    CompletionCallback m_Completion;
    CleanupCallback m_Cleanup;
    void* m_UserData;
    int m_ObjectInstanceID;
};
