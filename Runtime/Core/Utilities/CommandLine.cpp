#include "Runtime/Core/Utilities/CommandLine.h"

#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
int gArgumentCount = 0;
const char* const* gArguments = nullptr;
bool gBatchMode = false;
bool gAutomated = false;

// "-5" and "-.5" are values: negative numbers, not flags.
bool LooksLikeFlag(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9') && argument[1] != '.';
}

bool IsFlag(const char* argument, const char* name)
{
    return LooksLikeFlag(argument) && StrICmp(argument + 1, name) == 0;
}

// Index of the first argument that is the flag, or -1.
int FindFlag(const char* name)
{
    for (int i = 0; i < gArgumentCount; ++i)
    {
        if (IsFlag(gArguments[i], name))
            return i;
    }
    return -1;
}
}

void SetupCommandLine(int argumentCount, const char* const* arguments)
{
    gArgumentCount = arguments ? argumentCount : 0;
    gArguments = arguments;
    gBatchMode = HasCommandLineArgument("batchmode");
    gAutomated = HasCommandLineArgument("automated");
}

bool HasCommandLineArgument(const char* name)
{
    return FindFlag(name) >= 0;
}

bool IsInteractiveRun()
{
    return !gBatchMode && !gAutomated;
}

std::vector<std::string> GetCommandLineValuesForArgument(const char* name)
{
    std::vector<std::string> values;
    int flag = FindFlag(name);
    if (flag < 0)
        return values;
    for (int i = flag + 1; i < gArgumentCount && !LooksLikeFlag(gArguments[i]); ++i)
        values.push_back(gArguments[i]);
    return values;
}

std::vector<std::vector<std::string>> GetCommandLineValuesForEachArgument(const char* name)
{
    std::vector<std::vector<std::string>> occurrences;
    for (int flag = 0; flag < gArgumentCount; ++flag)
    {
        if (!IsFlag(gArguments[flag], name))
            continue;
        std::vector<std::string>& values = occurrences.emplace_back();
        for (int i = flag + 1; i < gArgumentCount && !LooksLikeFlag(gArguments[i]); ++i)
            values.push_back(gArguments[i]);
    }
    return occurrences;
}

std::string GetFirstCommandLineValueForArgument(const char* name)
{
    int flag = FindFlag(name);
    if (flag < 0 || flag + 1 >= gArgumentCount || LooksLikeFlag(gArguments[flag + 1]))
        return std::string();
    return gArguments[flag + 1];
}

std::string FormatCommandLineOptionsHelp(const char* title, const std::vector<CommandLineOption>& options)
{
    std::string text = std::string(title) + "\n";
    for (const CommandLineOption& option : options)
    {
        std::string line = std::string("  -") + option.name;
        if (option.arguments[0])
            line += std::string(" ") + option.arguments;
        line.append(line.size() < 26 ? 26 - line.size() : 2, ' ');
        text += line + option.help + "\n";
    }
    return text;
}

bool CheckCommandLineOptions(const std::vector<const std::vector<CommandLineOption>*>& tables, std::string& error)
{
    for (int i = 1; i < gArgumentCount; ++i)
    {
        const char* argument = gArguments[i];
        if (!LooksLikeFlag(argument))
            continue;
        const CommandLineOption* known = nullptr;
        for (const std::vector<CommandLineOption>* table : tables)
            for (const CommandLineOption& option : *table)
                if (!known && StrICmp(argument + 1, option.name) == 0)
                    known = &option;
        if (!known)
        {
            error = std::string("Unknown option ") + argument + "; the known options are";
            const char* separator = " ";
            for (const std::vector<CommandLineOption>* table : tables)
                for (const CommandLineOption& option : *table)
                {
                    error += std::string(separator) + "-" + option.name;
                    separator = ", ";
                }
            return false;
        }
        int values = 0;
        while (values < known->valueCount && i + 1 + values < gArgumentCount && !LooksLikeFlag(gArguments[i + 1 + values]))
            ++values;
        if (values < known->valueCount)
        {
            error = std::string("-") + known->name + " needs " + known->arguments;
            return false;
        }
        i += values;
    }
    return true;
}
