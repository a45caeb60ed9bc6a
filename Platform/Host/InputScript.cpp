#include "Platform/Host/InputScript.h"

#include "Platform/Host/KeyValueText.h"

#include <algorithm>
#include <cstring>

namespace
{
struct InputScriptEventKind
{
    std::string name;
    InputScriptArgumentCheck check;
    InputScriptEventHandler handler;
};

std::vector<InputScriptEventKind>& EventKinds()
{
    static std::vector<InputScriptEventKind> kinds;
    return kinds;
}

const InputScriptEventKind* FindEventKind(const std::string& name)
{
    for (const InputScriptEventKind& kind : EventKinds())
    {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

std::string ScriptLineError(const std::string& sourceName, int line, const std::string& reason)
{
    return sourceName + ":" + std::to_string(line) + ": " + reason;
}
}

void RegisterInputScriptEvent(const char* name, InputScriptArgumentCheck check, InputScriptEventHandler handler)
{
    for (InputScriptEventKind& kind : EventKinds())
    {
        if (kind.name == name)
        {
            kind.check = check;
            kind.handler = handler;
            return;
        }
    }
    EventKinds().push_back(InputScriptEventKind{name, check, handler});
}

bool IsInputScriptEventRegistered(const std::string& name)
{
    return FindEventKind(name) != nullptr;
}

InputScriptEventHandler GetInputScriptEventHandler(const std::string& name)
{
    const InputScriptEventKind* kind = FindEventKind(name);
    return kind ? kind->handler : nullptr;
}

bool ParseInputScript(const char* data, size_t size, const std::string& sourceName,
                      std::vector<InputScriptEvent>& events, std::string& error)
{
    std::vector<InputScriptEvent> parsed;
    const char* p = data;
    const char* end = data + size;
    int lineNumber = 0;
    TextLine text;
    while (NextTextLine(p, end, text))
    {
        ++lineNumber;
        const char* contentEnd = text.end;
        // Split into blank-separated words. A word that starts with a quote runs to the closing
        // quote (\" and \\ escape inside it) and keeps its quotes; an unclosed one runs to the end
        // of the line, for the event's check to refuse.
        std::vector<std::string> words;
        const char* q = text.begin;
        while (q < contentEnd)
        {
            while (q < contentEnd && (*q == ' ' || *q == '\t'))
                ++q;
            const char* w = q;
            if (q < contentEnd && *q == '"')
            {
                for (++q; q < contentEnd && *q != '"'; ++q)
                    if (*q == '\\' && q + 1 < contentEnd)
                        ++q;
                if (q < contentEnd)
                    ++q;
            }
            while (q < contentEnd && *q != ' ' && *q != '\t')
                ++q;
            if (q > w)
                words.emplace_back(w, q);
        }
        if (words.empty() || words[0][0] == '#')
            continue;
        for (const std::string& w : words)
        {
            if (memchr(w.data(), '\0', w.size()))
            {
                error = ScriptLineError(sourceName, lineNumber, "the line holds a NUL byte");
                return false;
            }
        }
        const std::string& tickWord = words[0];
        if (tickWord.size() < 2 || tickWord[0] != '@' || tickWord.size() > 11)
        {
            error = ScriptLineError(sourceName, lineNumber, "expected \"@<tick> <event> <arguments>\"");
            return false;
        }
        int64_t tick = 0;
        for (size_t i = 1; i < tickWord.size(); ++i)
        {
            if (tickWord[i] < '0' || tickWord[i] > '9')
            {
                error = ScriptLineError(sourceName, lineNumber, "the tick \"" + tickWord + "\" is not a number");
                return false;
            }
            tick = tick * 10 + (tickWord[i] - '0');
        }
        if (tick > INT32_MAX)
        {
            error = ScriptLineError(sourceName, lineNumber, "the tick is above 2147483647");
            return false;
        }
        if (words.size() < 2)
        {
            error = ScriptLineError(sourceName, lineNumber, "the event name is missing");
            return false;
        }
        const InputScriptEventKind* kind = FindEventKind(words[1]);
        if (!kind)
        {
            error = ScriptLineError(sourceName, lineNumber, "unknown event \"" + words[1].substr(0, 64) + "\"");
            return false;
        }
        InputScriptEvent event;
        event.tick = tick;
        event.name = words[1];
        event.arguments.assign(words.begin() + 2, words.end());
        event.line = lineNumber;
        std::string reason;
        if (kind->check && !kind->check(event.arguments, reason))
        {
            error = ScriptLineError(sourceName, lineNumber, event.name + ": " + reason);
            return false;
        }
        parsed.push_back(std::move(event));
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.tick < b.tick; });
    events.swap(parsed);
    return true;
}

bool LoadInputScript(const std::string& path, std::vector<InputScriptEvent>& events, std::string& error)
{
    std::string contents;
    bool missing = false;
    if (!ReadSettingsFile(path, contents, missing, error))
    {
        if (missing)
            error = path + ": no such input script";
        return false;
    }
    return ParseInputScript(contents.data(), contents.size(), path, events, error);
}
