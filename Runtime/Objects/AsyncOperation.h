#pragma once

// Base of asynchronous operations that scripts wait on: reference-counted (1 at construction; the
// count may change on any thread, the last release deletes the operation) with an optional
// completion callback that runs at most once on the main thread, and a clean-up callback that
// runs once whenever a set completion callback is invoked or cancelled.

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
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // When a completion callback is set: calls it with the target (null for an operation without a
    // target; not at all when the target no longer exists), then the clean-up, and clears it.
    void InvokeCompletionCallback();
    // When a completion callback is set: calls only the clean-up and clears it.
    void CancelCompletionCallback();
    bool HasCompletionCallback() const { return m_Completion != nullptr; }
    void* GetCompletionUserData() const { return m_UserData; }

private:
    friend void CallbackRecordInit(AsyncOperation* operation, CompletionCallback completion, Object* target,
                                   void* userData, CleanupCallback cleanup);

    CompletionCallback m_Completion;
    CleanupCallback m_Cleanup;
    void* m_UserData;
    int m_ObjectInstanceID;
};

// Stores the callbacks, the user data and the target's instance ID (0 without a target). All
// nulls detach a waiter.
void CallbackRecordInit(AsyncOperation* operation, AsyncOperation::CompletionCallback completion, Object* target,
                        void* userData, AsyncOperation::CleanupCallback cleanup);
