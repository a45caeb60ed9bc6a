#pragma once

// The tests' recorder of the engine's log: while it exists it owns one of the log's three hooks
// and keeps what that hook is given.
//  - kScriptLog: the script log listener, on every thread (kScriptLogMainThread: the main thread's
//    entries only). It hears message and type of what reaches the listeners, exception reports
//    included, but not an entry logged from inside another entry's routing.
//  - kPreprocess: the pre-processing hook, called first for every WriteLogEntry on the logging
//    thread, with the mode, the context object, file and line.
//  - kConsole: every console line, formatted, with its level. The line does not reach standard
//    output (nor the callback installed before) unless the recorder passes it on.
// Recorders of one hook nest: a new one takes the hook and gives it back to what was installed
// before when it ends, in any order. With kPassOn an entry first goes on to what was installed
// before (a preprocess hook may change file and line there), then is recorded.
// The script log listener has no getter: what a recorder of it gives back is the recorder below or
// nothing. The hooks are called on any thread: recording and reading take a lock, and the readers
// answer copies, so a test may read while other threads still log.

#include "Runtime/Core/Log/LogAssert.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class LogRecorder
{
public:
    enum Source
    {
        kScriptLog,
        kScriptLogMainThread,
        kPreprocess,
        kConsole
    };
    enum Chain
    {
        kKeep,   // the entry ends here (a console line stays off standard output)
        kPassOn  // the entry also goes to what was installed before
    };

    // What a hook gave; the fields a source does not give stay 0 or empty.
    struct Entry
    {
        std::string message;         // kConsole: the formatted line
        LogType type = kLogTypeLog;  // kScriptLog; kPreprocess: LogTypeForMode(mode)
        uint32_t mode = 0;           // kPreprocess
        int instanceID = 0;          // kPreprocess
        std::string file;            // kPreprocess
        int line = 0;                // kPreprocess
        int level = 0;               // kConsole
    };

    explicit LogRecorder(Source source = kPreprocess, Chain chain = kKeep) : m_Source(source), m_Chain(chain)
    {
        std::lock_guard<std::recursive_mutex> lock(HookMutex());
        LogRecorder*& top = Top(source);
        m_Below = top;
        top = this;
        switch (source)
        {
            case kScriptLog:
            case kScriptLogMainThread:
                SetScriptLogCallback(&OnScriptLog, source == kScriptLog);
                break;
            case kPreprocess:
                m_PreviousPreprocess = GetLogPreprocessHook();
                SetLogPreprocessHook(&OnPreprocess);
                break;
            case kConsole:
                m_PreviousConsole = GetLogOutputCallback();
                SetLogOutputCallback(&OnConsole);
                break;
        }
        m_Installed = true;
    }
    ~LogRecorder() { Stop(); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // Gives the hook back now; what was recorded stays readable.
    void Stop()
    {
        std::lock_guard<std::recursive_mutex> lock(HookMutex());
        if (!m_Installed)
            return;
        m_Installed = false;
        LogRecorder*& top = Top(m_Source);
        if (top != this)
        {
            // A recorder installed later still holds the hook: it inherits what this one replaced.
            for (LogRecorder* above = top; above; above = above->m_Below)
                if (above->m_Below == this)
                {
                    above->m_Below = m_Below;
                    above->m_PreviousPreprocess = m_PreviousPreprocess;
                    above->m_PreviousConsole = m_PreviousConsole;
                    break;
                }
            return;
        }
        top = m_Below;
        switch (m_Source)
        {
            case kScriptLog:
            case kScriptLogMainThread:
                // The listener has no getter: what it held before is a recorder or nothing.
                if (m_Below)
                    SetScriptLogCallback(&OnScriptLog, m_Below->m_Source == kScriptLog);
                else
                    SetScriptLogCallback(nullptr, false);
                break;
            case kPreprocess:
                SetLogPreprocessHook(m_PreviousPreprocess);
                break;
            case kConsole:
                SetLogOutputCallback(m_PreviousConsole);
                break;
        }
    }

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> messages;
        messages.reserve(m_Entries.size());
        for (const Entry& entry : m_Entries)
            messages.push_back(entry.message);
        return messages;
    }
    // The messages one after another: for kConsole, the output as it would have been printed.
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::string text;
        for (const Entry& entry : m_Entries)
            text += entry.message;
        return text;
    }
    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }
    bool Empty() const { return Size() == 0; }
    // Messages containing the text, messages equal to it, messages starting with it.
    size_t Count(const std::string& text) const
    {
        return CountIf([&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
    bool Contains(const std::string& text) const { return Count(text) != 0; }
    size_t CountExact(const std::string& message) const
    {
        return CountIf([&](const std::string& m) { return m == message; });
    }
    size_t CountPrefix(const std::string& prefix) const
    {
        return CountIf([&](const std::string& m) { return m.compare(0, prefix.size(), prefix) == 0; });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.clear();
    }
    // The entries so far, cleared.
    std::vector<Entry> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<Entry> taken;
        taken.swap(m_Entries);
        return taken;
    }
    // The text so far (as Text() answers it), cleared.
    std::string TakeText()
    {
        std::string text;
        for (const Entry& entry : Take())
            text += entry.message;
        return text;
    }

private:
    template <typename Match>
    size_t CountIf(Match match) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (const Entry& entry : m_Entries)
            count += match(entry.message) ? 1 : 0;
        return count;
    }

    void Record(Entry entry)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(std::move(entry));
    }

    // The recorder holding a hook, per hook; both script sources share the listener. Guarded,
    // with every recorder's links, by HookMutex, which the hooks hold while they dispatch (it is
    // recursive: a hook passed on to may log again).
    static LogRecorder*& Top(Source source)
    {
        static LogRecorder* tops[3] = {nullptr, nullptr, nullptr};
        return tops[source <= kScriptLogMainThread ? 0 : source - 1];
    }
    // Never destroyed: a recorder held by a static object may end after the function statics.
    static std::recursive_mutex& HookMutex()
    {
        static std::recursive_mutex* mutex = new std::recursive_mutex;
        return *mutex;
    }

    static void OnScriptLog(const char* message, const char* stackTrace, LogType type)
    {
        std::lock_guard<std::recursive_mutex> lock(HookMutex());
        if (LogRecorder* top = Top(kScriptLog))
            top->HearScriptLog(message, stackTrace, type);
    }
    void HearScriptLog(const char* message, const char* stackTrace, LogType type)
    {
        if (m_Chain == kPassOn && m_Below)
            m_Below->HearScriptLog(message, stackTrace, type);
        Entry entry;
        entry.message = message;
        entry.type = type;
        Record(std::move(entry));
    }

    static void OnPreprocess(const char* message, std::string& scriptStackTrace, std::string& consoleStackTrace,
                             int errorNum, std::string& file, int& line, uint32_t mode, int instanceID)
    {
        std::lock_guard<std::recursive_mutex> lock(HookMutex());
        if (LogRecorder* top = Top(kPreprocess))
            top->HearPreprocess(message, scriptStackTrace, consoleStackTrace, errorNum, file, line, mode, instanceID);
    }
    void HearPreprocess(const char* message, std::string& scriptStackTrace, std::string& consoleStackTrace,
                        int errorNum, std::string& file, int& line, uint32_t mode, int instanceID)
    {
        if (m_Chain == kPassOn)
        {
            if (m_PreviousPreprocess == &OnPreprocess && m_Below)
                m_Below->HearPreprocess(message, scriptStackTrace, consoleStackTrace, errorNum, file, line, mode,
                                        instanceID);
            else if (m_PreviousPreprocess && m_PreviousPreprocess != &OnPreprocess)
                m_PreviousPreprocess(message, scriptStackTrace, consoleStackTrace, errorNum, file, line, mode,
                                     instanceID);
        }
        Entry entry;
        entry.message = message;
        entry.type = LogTypeForMode(mode);
        entry.mode = mode;
        entry.instanceID = instanceID;
        entry.file = file;
        entry.line = line;
        Record(std::move(entry));
    }

    static int OnConsole(int level, const char* format, va_list args)
    {
        std::lock_guard<std::recursive_mutex> lock(HookMutex());
        LogRecorder* top = Top(kConsole);
        return top ? top->HearConsole(level, format, args) : 1;
    }
    // Answers 1 when the line is to reach standard output as well.
    int HearConsole(int level, const char* format, va_list args)
    {
        int result = 0;
        if (m_Chain == kPassOn)
        {
            va_list copy;
            va_copy(copy, args);
            if (m_PreviousConsole == &OnConsole && m_Below)
                result = m_Below->HearConsole(level, format, copy);
            else if (m_PreviousConsole && m_PreviousConsole != &OnConsole)
                result = m_PreviousConsole(level, format, copy);
            else
                result = 1;
            va_end(copy);
        }
        Entry entry;
        va_list copy;
        va_copy(copy, args);
        entry.message = FormatStringV(format, copy);
        va_end(copy);
        entry.level = level;
        Record(std::move(entry));
        return result;
    }

    const Source m_Source;
    const Chain m_Chain;
    bool m_Installed = false;
    LogRecorder* m_Below = nullptr;
    LogPreprocessHook m_PreviousPreprocess = nullptr;
    LogOutputCallback m_PreviousConsole = nullptr;
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

// Occurrences of what in text, overlapping ones included.
inline size_t CountOccurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}
