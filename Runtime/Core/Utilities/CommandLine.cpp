#include "Runtime/Core/Utilities/CommandLine.h"

#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
int gArgumentCount = 0;
const char* const* gArguments = nullptr;
bool gBatchMode = false;
bool gAutomated = false;

bool IsFlag(const char* argument, const char* name)
{
    return argument[0] == '-' && StrICmp(argument + 1, name) == 0;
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
    for (int i = flag + 1; i < gArgumentCount && gArguments[i][0] != '-'; ++i)
        values.push_back(gArguments[i]);
    return values;
}

std::string GetFirstCommandLineValueForArgument(const char* name)
{
    int flag = FindFlag(name);
    if (flag < 0 || flag + 1 >= gArgumentCount || gArguments[flag + 1][0] == '-')
        return std::string();
    return gArguments[flag + 1];
}
