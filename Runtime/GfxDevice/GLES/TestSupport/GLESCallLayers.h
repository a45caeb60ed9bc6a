#pragma once

// Test layers under the GLES call table. Installing a layer replaces every core entry and every
// non-null entry of the current GlesExtensionFunctions instance with a hook that reports the call
// to the layer and then (except for the no-op layer) forwards to the function it replaced.
// Uninstalling (or destroying the layer) restores the table. One layer at a time; main thread.
//
//   GLESCountingLayer   calls per entry point
//   GLESRecordingLayer  calls with their arguments
//   GLESCheckingLayer   keeps its own record of the GL state the code sets and reports every
//                       call that repeats a value GL already holds (a value becomes known when
//                       the code sets it; NotifyGLESMirrorInvalidated forgets everything)
//   GLESNoOpLayer       swallows every call (answers 0), for overhead benchmarks

#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum GLESCallID
{
#define VOREL_GLES_CALL_ID(name, symbol) kGLESCall_##name,
    VOREL_GLES_CORE_CALLS(VOREL_GLES_CALL_ID)
#undef VOREL_GLES_CALL_ID
    kGLESCoreCallCount,
    kGLESExtensionCallFirst = kGLESCoreCallCount, // + the extension entry's table index
    kGLESCallCount = kGLESCoreCallCount + kGlesExtensionEntryCount
};

// "glEnable", ..., and "ext:AlphaFunc" for extension entries.
const char* GetGLESCallName(int id);

struct GLESCallArg
{
    int64_t i;      // integers and enums
    double f;       // floating-point arguments
    const void* p;  // pointers
};

enum { kGLESMaxCallArgs = 10 };

struct GLESCall
{
    int id;
    int argc;
    GLESCallArg args[kGLESMaxCallArgs];
};

class GLESCallLayer
{
public:
    explicit GLESCallLayer(bool forwards) : m_Forwards(forwards) {}
    virtual ~GLESCallLayer();
    GLESCallLayer(const GLESCallLayer&) = delete;
    GLESCallLayer& operator=(const GLESCallLayer&) = delete;

    void Install();
    void Uninstall();
    bool IsInstalled() const { return m_Installed; }
    bool Forwards() const { return m_Forwards; }

    virtual void OnCall(const GLESCall& call) = 0;
    virtual void OnMirrorInvalidated() {}

    // Every call that went through the layer since installation.
    int64_t CallCount() const { return m_CallCount; }
    void CountCall() { ++m_CallCount; }

private:
    bool m_Forwards;
    bool m_Installed = false;
    int64_t m_CallCount = 0;
    GLESCoreFunctions m_SavedCore;
    GlesExtensionFunctions m_SavedExtensions;
    GlesExtensionFunctions* m_HookedExtensions = nullptr;
};

class GLESCountingLayer : public GLESCallLayer
{
public:
    GLESCountingLayer() : GLESCallLayer(true) { Reset(); }
    void OnCall(const GLESCall& call) override { ++m_Counts[call.id]; }
    int Count(int id) const { return m_Counts[id]; }
    int Total() const;
    void Reset();

private:
    int m_Counts[kGLESCallCount];
};

class GLESRecordingLayer : public GLESCallLayer
{
public:
    explicit GLESRecordingLayer(bool forwards = true) : GLESCallLayer(forwards) { m_Calls.reserve(1024); }
    void OnCall(const GLESCall& call) override { m_Calls.push_back(call); }
    const std::vector<GLESCall>& Calls() const { return m_Calls; }
    int Count(int id) const;
    void Clear() { m_Calls.clear(); }
    // One line per call: "glBlendFuncSeparate(770, 771, 1, 0)".
    std::string Describe() const;

private:
    std::vector<GLESCall> m_Calls;
};

class GLESCheckingLayer : public GLESCallLayer
{
public:
    GLESCheckingLayer() : GLESCallLayer(true) {}
    void OnCall(const GLESCall& call) override;
    void OnMirrorInvalidated() override { m_Known.clear(); }
    const std::vector<std::string>& Reports() const { return m_Reports; }
    void ClearReports() { m_Reports.clear(); }

private:
    // Records key := values; reports the call when the key already held them.
    void Set(const GLESCall& call, uint64_t key, const std::vector<double>& values);
    bool Holds(uint64_t key, const std::vector<double>& values) const;
    void Store(uint64_t key, const std::vector<double>& values) { m_Known[key] = values; }
    void Report(const GLESCall& call);

    std::map<uint64_t, std::vector<double>> m_Known;
    std::vector<std::string> m_Reports;
    int64_t m_ActiveUnit = -1;
    int64_t m_Program = -1;
    int64_t m_ArrayBuffer = -1;
};

class GLESNoOpLayer : public GLESCallLayer
{
public:
    GLESNoOpLayer() : GLESCallLayer(false) {}
    void OnCall(const GLESCall&) override {}
};
