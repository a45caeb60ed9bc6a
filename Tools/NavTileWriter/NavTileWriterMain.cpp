// Command-line front end of the tile writer: reads the text form (NavTileWriter.h) and writes the
// tile set, through a temporary file renamed over the output so a failed run leaves no half file.
//
//   NavTileWriter <input text> <output tile set>
//
// Exit status 0 on success, 1 when the input is refused or the output cannot be written, 2 on a
// usage error.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

namespace
{
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot create " + temporary;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int Run(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: NavTileWriter <input text> <output tile set>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "NavTileWriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    NavTileWriterInput input;
    std::string error;
    std::vector<uint8_t> bytes;
    if (!ParseNavTileWriterText(text.str(), input, error) || !WriteNavTileSet(input, bytes, error) ||
        !WriteAll(argv[2], bytes, error))
    {
        std::fprintf(stderr, "NavTileWriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("NavTileWriter: %zu tiles, %zu bytes written to %s\n", input.tiles.size(), bytes.size(), argv[2]);
    return 0;
}
}

int main(int argc, char** argv)
{
    Thread::SetMainThread();
    ThreadInitializeMemory();
    const int status = Run(argc, argv);
    ThreadCleanupMemory();
    return status;
}
