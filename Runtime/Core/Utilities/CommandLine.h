#pragma once

#include <string>
#include <vector>

// The process command line, stored once by the player start-up (SetupCommandLine, main thread,
// before anything queries it) and read-only afterwards. A flag is an argument "-name", matched
// ignoring ASCII case; its values are the arguments after it up to the next one starting with "-".

// Keeps the argument vector itself (not a copy): it must outlive every query.
void SetupCommandLine(int argumentCount, const char* const* arguments);

bool HasCommandLineArgument(const char* name);

// Neither "-batchmode" nor "-automated" was given.
bool IsInteractiveRun();

std::vector<std::string> GetCommandLineValuesForArgument(const char* name);

// The first value after the flag, empty when the flag is missing or has no value.
std::string GetFirstCommandLineValueForArgument(const char* name);
