#pragma once

// Records every log entry (any thread) while alive, for the networking tests.

#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class NetworkLogRecorder
{
public:
    NetworkLogRecorder()
    {
        Lines().clear();
        SetScriptLogCallback(&Record, true);
    }
    ~NetworkLogRecorder() { SetScriptLogCallback(nullptr, true); }

    std::vector<std::string> Snapshot() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines();
    }
    int Count(const std::string& text) const
    {
        std::vector<std::string> lines = Snapshot();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    bool Has(const std::string& text) const { return Count(text) > 0; }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Record(const char* message, const char*, LogType)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().emplace_back(message ? message : "");
    }
};
