#pragma once

// Shared tools of the GLES tests: a fake driver that answers glGetString and glGetIntegerv from
// injected values (other calls reach Mesa), a recording entry-point loader, the log recorder (for
// console capture), and a dump of the capability record.

#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlesEntryPoints.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <cstdarg>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// While alive, GL_RENDERER / GL_VENDOR / GL_VERSION / GL_EXTENSIONS come from the fields (null
// answers null) and the integers in `ints` override Mesa's answers.
class FakeGLESDriver
{
public:
    FakeGLESDriver()
    {
        Current() = this;
        m_SavedGetString = GLES().GetString;
        m_SavedGetIntegerv = GLES().GetIntegerv;
        GLES().GetString = &GetStringHook;
        GLES().GetIntegerv = &GetIntegervHook;
    }
    ~FakeGLESDriver()
    {
        GLES().GetString = m_SavedGetString;
        GLES().GetIntegerv = m_SavedGetIntegerv;
        Current() = nullptr;
    }

    const char* renderer = "PowerVR SGX 543";
    const char* vendor = "Imagination Technologies";
    const char* version = "OpenGL ES 2.0 IMGSGX543-97.3";
    const char* extensions = "";
    std::map<GLenum, GLint> ints;

private:
    static FakeGLESDriver*& Current()
    {
        static FakeGLESDriver* current = nullptr;
        return current;
    }
    static const GLubyte* GetStringHook(GLenum name)
    {
        FakeGLESDriver* d = Current();
        const char* s = name == GL_RENDERER ? d->renderer
                        : name == GL_VENDOR ? d->vendor
                        : name == GL_VERSION ? d->version
                        : name == GL_EXTENSIONS ? d->extensions : nullptr;
        return reinterpret_cast<const GLubyte*>(s);
    }
    static void GetIntegervHook(GLenum name, GLint* out)
    {
        FakeGLESDriver* d = Current();
        auto it = d->ints.find(name);
        if (it != d->ints.end())
            *out = it->second;
        else
            d->m_SavedGetIntegerv(name, out);
    }

    decltype(GLESCoreFunctions::GetString) m_SavedGetString;
    decltype(GLESCoreFunctions::GetIntegerv) m_SavedGetIntegerv;
};

// A loader that records every name it is asked for and answers a distinct fake address for the
// names in `available` (all names when `available` is empty and answerAll is set).
class RecordingEntryPointLoader
{
public:
    explicit RecordingEntryPointLoader(bool answerAll = true) : m_AnswerAll(answerAll)
    {
        Current() = this;
        SetGlesProcAddressLoader(&Load);
    }
    ~RecordingEntryPointLoader()
    {
        SetGlesProcAddressLoader(nullptr);
        Current() = nullptr;
    }
    std::vector<std::string> asked;
    std::set<std::string> missing;  // names answered null

    // The fake address answered for a name.
    static void* AddressOf(const std::string& name)
    {
        static std::map<std::string, int> slots;
        static char storage[4096];
        auto it = slots.find(name);
        if (it == slots.end())
            it = slots.emplace(name, (int)slots.size()).first;
        return storage + it->second;
    }

private:
    static RecordingEntryPointLoader*& Current()
    {
        static RecordingEntryPointLoader* current = nullptr;
        return current;
    }
    static void* Load(const char* name)
    {
        RecordingEntryPointLoader* l = Current();
        l->asked.push_back(name);
        if (!l->m_AnswerAll || l->missing.count(name))
            return nullptr;
        return AddressOf(name);
    }
    bool m_AnswerAll;
};

// Platform answers for the capability tests.
struct FakePlatformAnswers
{
    static int& Memory() { static int v = 1024; return v; }
    static int& Generation() { static int v = 0; return v; }
    static std::string& Version() { static std::string v = "7.0"; return v; }
    static int MemoryFn() { return Memory(); }
    static int GenerationFn() { return Generation(); }
    static bool InRange(const char* minimum, const char* maximum);
    FakePlatformAnswers()
    {
        static const GlesPlatformAnswers answers = {&MemoryFn, &GenerationFn, &InRange};
        SetGlesPlatformAnswers(&answers);
    }
    ~FakePlatformAnswers() { SetGlesPlatformAnswers(nullptr); }
};

// One line per field of the capability record: "name=value".
std::string DumpGraphicsCaps(const GraphicsCaps& caps);
