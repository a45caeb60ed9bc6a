#pragma once

// Collects the messages of log entries while alive (through the script log listener).

#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <string>
#include <vector>

class GfxTestLog
{
public:
    GfxTestLog()
    {
        Messages().clear();
        SetScriptLogCallback(&Listener, true);
    }
    ~GfxTestLog() { SetScriptLogCallback(nullptr, false); }

    const std::vector<std::string>& Entries() const { return Messages(); }
    int Count(const std::string& message) const
    {
        return (int)std::count(Messages().begin(), Messages().end(), message);
    }

private:
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static void Listener(const char* message, const char*, LogType) { Messages().push_back(message); }
};
