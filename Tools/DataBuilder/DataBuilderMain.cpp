// DataBuilder <description> <output folder>: builds the Data folder a description names, with the
// engine's classes registered as the player registers them. Exit code 0 on success, 1 when the
// description is refused (the reason, with file and line, on standard error), 2 for bad arguments.

#include "Runtime/Player/PlayerStartup.h"
#include "Tools/DataBuilder/DataDescription.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: DataBuilder <description> <output folder>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RuntimeInitialize();
    InitializeEngine();
    std::string error;
    bool built = false;
    {
        DataDescription description;
        built = ParseDataDescription(text, argv[1], description, error) && BuildDataFolder(description, argv[2], error);
    }
    CleanupEngine();
    RuntimeCleanup();
    if (!built)
    {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
