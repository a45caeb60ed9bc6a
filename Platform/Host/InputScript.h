#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input script that drives a headless run: text lines "@<tick> <event> <arguments>", blanks
// between the parts (a word in double quotes may hold blanks), delivered by the run loop before the display-link tick of that number (tick
// 0 is the launch); "#" starts a comment line, blank lines are skipped. Events are known by name:
// each kind is registered with a check of its arguments, so that a malformed line is refused with
// file and line before anything runs. The host registers the life-cycle and device events
// (RegisterHostInputScriptEvents); other layers add theirs the same way. Main thread, start-up.

struct InputScriptEvent
{
    int64_t tick;
    std::string name;
    std::vector<std::string> arguments;
    int line;
};

// Checks an event's arguments; false with the reason in reason.
typedef bool (*InputScriptArgumentCheck)(const std::vector<std::string>& arguments, std::string& reason);
// Carries out a delivered event on the main thread.
typedef void (*InputScriptEventHandler)(const InputScriptEvent& event);

// A second registration of a name replaces the first.
void RegisterInputScriptEvent(const char* name, InputScriptArgumentCheck check, InputScriptEventHandler handler);
bool IsInputScriptEventRegistered(const std::string& name);
InputScriptEventHandler GetInputScriptEventHandler(const std::string& name);

// Ticks run from 0 to 2^31 - 1. Events come out ordered by tick, in file order within a tick.
bool ParseInputScript(const char* data, size_t size, const std::string& sourceName,
                      std::vector<InputScriptEvent>& events, std::string& error);
bool LoadInputScript(const std::string& path, std::vector<InputScriptEvent>& events, std::string& error);
