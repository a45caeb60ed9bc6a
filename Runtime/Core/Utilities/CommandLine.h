#pragma once

#include <string>
#include <vector>

// The process command line, stored once by the player start-up (SetupCommandLine, main thread,
// before anything queries it) and read-only afterwards. A flag is an argument "-name", matched
// ignoring ASCII case; its values are the arguments after it up to the next flag. An argument
// that starts with "-" and a digit or "." is a value (a negative number), not a flag.

// Keeps the argument vector itself (not a copy): it must outlive every query.
void SetupCommandLine(int argumentCount, const char* const* arguments);

bool HasCommandLineArgument(const char* name);

// Neither "-batchmode" nor "-automated" was given.
bool IsInteractiveRun();

std::vector<std::string> GetCommandLineValuesForArgument(const char* name);
// The values after every occurrence of the flag, one list per occurrence in command-line order.
std::vector<std::vector<std::string>> GetCommandLineValuesForEachArgument(const char* name);

// The first value after the flag, empty when the flag is missing or has no value.
std::string GetFirstCommandLineValueForArgument(const char* name);

// An option a layer reads, for its help text and for the check of the given flags.
struct CommandLineOption
{
    const char* name;      // without the "-"
    const char* arguments; // as the help shows them ("<file>", "<n> <file>"); "" for a switch
    int valueCount;        // the values it takes
    const char* help;
};

// The help text: the title line, then one line per option.
std::string FormatCommandLineOptionsHelp(const char* title, const std::vector<CommandLineOption>& options);

// Checks every flag of the command line against the layers' option tables. False, with one line
// in error, for a flag no table names ("Unknown option -x; the known options are -a, -b, ...") or
// one followed by fewer values than it takes ("-frames needs <n>").
bool CheckCommandLineOptions(const std::vector<const std::vector<CommandLineOption>*>& tables, std::string& error);
