// DataBuilder <description> <output folder> [--managed <file>...] [--mono-config <file>]
//             [--type-trees <file>] [--account <file>]
// builds the Data folder a description names, with the engine's classes registered as the player
// registers them; the managed files go to its "Managed", the runtime configuration to
// "Managed/mono/config", the description's "info" section to "Info" beside the folder, the written
// classes' type trees to the dump file, the account of the written files to the account file. Exit code 0 on success, 1 when the
// description is refused (the reason, with file and line, on standard error), 2 for bad arguments.
// The engine's log (its loading lines) is kept back and shown on standard error only when the
// build fails, so a build step prints nothing when it succeeds.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Startup/PlayerStartup.h"
#include "Tools/DataBuilder/DataDescription.h"

#if VOREL_DATA_BUILDER_SCRIPTS
#include "Runtime/Mono/ScriptingRuntime.h"
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    DataBuildInputs inputs;
    bool usable = argc >= 3;
    bool managedFiles = false;
    for (int i = 3; usable && i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Relative paths are the working folder's, as for every command-line tool: the engine's
        // own file functions would take them from its base folder.
        if (argument == "--managed")
            managedFiles = true;
        else if (argument == "--mono-config" && i + 1 < argc && inputs.monoConfig.empty())
        {
            inputs.monoConfig = MakeAbsolutePathFromWorkingFolder(argv[++i]);
            managedFiles = false;
        }
        else if (argument == "--type-trees" && i + 1 < argc && inputs.typeTreeDump.empty())
        {
            inputs.typeTreeDump = MakeAbsolutePathFromWorkingFolder(argv[++i]);
            managedFiles = false;
        }
        else if (argument == "--account" && i + 1 < argc && inputs.account.empty())
        {
            inputs.account = MakeAbsolutePathFromWorkingFolder(argv[++i]);
            managedFiles = false;
        }
        else if (managedFiles && argument.compare(0, 2, "--") != 0)
            inputs.managedFiles.push_back(MakeAbsolutePathFromWorkingFolder(argument));
        else
            usable = false;
    }
    if (!usable)
    {
        fprintf(stderr, "usage: DataBuilder <description> <output folder> [--managed <file>...] [--mono-config <file>] [--type-trees <file>] [--account <file>]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fflush(stdout);
    const int standardOutput = dup(1);
    FILE* engineLog = tmpfile();
    if (engineLog && standardOutput >= 0)
        dup2(fileno(engineLog), 1);
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    InitializeEngine();
    std::string error;
#if VOREL_DATA_BUILDER_SCRIPTS
    // With assemblies the managed runtime runs as in the player, so that script components get
    // their fields from the engine's own script serialization. It is searched in the inputs'
    // folders; its configuration is the one copied for the player ("<folder>/mono/config").
    if (!inputs.managedFiles.empty())
    {
        std::vector<std::string> folders;
        for (const std::string& file : inputs.managedFiles)
        {
            const std::string folder = GetPathNameParent(file);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
        const std::string config =
            inputs.monoConfig.empty() ? std::string("/etc") : GetPathNameParent(GetPathNameParent(inputs.monoConfig));
        if (!InitializeScriptingRuntime(folders, config))
            error = "the managed runtime cannot be started";
    }
#endif
    bool built = false;
    if (error.empty())
    {
        DataDescription description;
        built = ParseDataDescription(text, argv[1], description, error) &&
                BuildDataFolder(description, MakeAbsolutePathFromWorkingFolder(argv[2]), error, inputs);
    }
    CleanupEngine();
#if VOREL_DATA_BUILDER_SCRIPTS
    if (IsScriptingRuntimeStarted())
        CleanupScriptingRuntime();
#endif
    if (GetPersistentManagerPtr())
        CleanupPersistentManager();
    RuntimeCleanup();
    fflush(stdout);
    if (engineLog && standardOutput >= 0)
    {
        dup2(standardOutput, 1);
        if (!built)
        {
            rewind(engineLog);
            char buffer[4096];
            for (size_t got; (got = fread(buffer, 1, sizeof(buffer), engineLog)) > 0;)
                fwrite(buffer, 1, got, stderr);
        }
    }
    if (engineLog)
        fclose(engineLog);
    if (standardOutput >= 0)
        close(standardOutput);
    if (!built)
    {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
