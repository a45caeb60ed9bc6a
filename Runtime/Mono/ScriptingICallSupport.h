#pragma once

// What the generated internal-call thunks stand on: the C++ exception a Raise* function throws,
// its conversion into a pending managed exception, the raw-call marker and the registration.

#include "Runtime/Core/Threads/RawCallGuard.h"

#include <string>

// Thrown by the Raise* family; the thunk of the internal call catches it after the body's frames
// have unwound and sets the managed exception pending.
class ScriptingRaise
{
public:
    ScriptingRaise(const char* namespaze, const char* className, int image, std::string message)
        : m_Namespace(namespaze), m_ClassName(className), m_Image(image), m_Message(std::move(message))
    {
    }

    enum { kCoreLibraryImage = 0, kEngineImage = 1 };

    const char* GetNamespace() const { return m_Namespace; }
    const char* GetClassName() const { return m_ClassName; }
    int GetImage() const { return m_Image; }
    const std::string& GetMessage() const { return m_Message; }

private:
    const char* m_Namespace;
    const char* m_ClassName;
    int m_Image;
    std::string m_Message;
};

// Creates the managed exception of the raise and sets it pending on the calling thread.
void SetPendingScriptingRaise(const ScriptingRaise& raise) noexcept;
// Any other C++ exception of a body: a pending VorelEngine.VorelException naming the call.
void SetPendingICallFailure(const char* callName, const char* what) noexcept;

// The registration the generated table makes.
void RegisterInternalCall(const char* name, const void* function);
void RegisterRawInternalCall(const char* name, const void* function);

// Marks the calling thread as inside a raw internal call while it lives (where the raw-call guard
// of RawCallGuard.h is on).
class ICallScope
{
public:
#if VOREL_RAW_CALL_GUARD
    ICallScope(const char* name, bool raw);
    ~ICallScope();

private:
    const char* m_Previous;
    bool m_Raw;
#else
    ICallScope(const char*, bool) {}
#endif
};

// Aborts with the call's name when reached inside a raw internal call (guard on); raw bodies
// must not block, lock or call managed code.
inline void CheckNotInsideRawInternalCall(const char* what) { CheckNotInsideRawCall(what); }
