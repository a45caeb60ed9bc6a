#include "Runtime/AssetBundles/Tests/AssetBundleTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Bytes RandomBytes(size_t count, uint32_t seed)
{
    Bytes out(count);
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < count; ++i)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        out[i] = static_cast<unsigned char>(state >> 56);
    }
    return out;
}

Bytes PatternBytes(size_t count, uint32_t seed)
{
    static const char* words[] = {"mesh ", "texture ", "vorel ", "bundle ", "asset ", "level ", "\n", "0123 "};
    Bytes random = RandomBytes(count, seed);
    Bytes out;
    out.reserve(count);
    size_t i = 0;
    while (out.size() < count)
    {
        const char* w = words[random[i++ % random.size()] & 7];
        while (*w && out.size() < count)
            out.push_back(static_cast<unsigned char>(*w++));
    }
    return out;
}

std::vector<PackedContainedFile> SampleFiles(int count, size_t sizeEach, uint32_t seed)
{
    std::vector<PackedContainedFile> files;
    for (int i = 0; i < count; ++i)
        files.push_back(PackedContainedFile{"CAB-sample" + std::to_string(i),
                                            i % 2 ? RandomBytes(sizeEach + i * 13, seed + i)
                                                  : PatternBytes(sizeEach + i * 7, seed + i)});
    return files;
}

namespace
{
std::string WriteTemp(const Bytes& input)
{
    char path[] = "/tmp/vorel-streamed-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    size_t done = 0;
    while (done < input.size())
    {
        ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    return path;
}
}

Bytes RunWithFileBinary(const std::string& command, const Bytes& input)
{
    std::string path = WriteTemp(input);
    std::string full = command;
    size_t at;
    while ((at = full.find("{}")) != std::string::npos)
        full.replace(at, 2, path);
    Bytes out;
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe)
    {
        unsigned char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        pclose(pipe);
    }
    unlink(path.c_str());
    return out;
}

std::string RunWithFile(const std::string& command, const Bytes& input)
{
    Bytes out = RunWithFileBinary(command, input);
    std::string text(out.begin(), out.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::vector<PackedContainedFile> ContainedFiles(FileStream& stream)
{
    std::vector<PackedContainedFile> files;
    for (const FileStreamEntry& entry : stream.GetEntries())
    {
        PackedContainedFile file{entry.name, {}};
        for (uint32_t p = entry.start; p < entry.end; ++p)
            file.bytes.push_back(entry.blocks[p / kFileStreamBlockSize][p % kFileStreamBlockSize]);
        files.push_back(file);
    }
    return files;
}

WebStream* RunWebStream(const Bytes& file, size_t pieceSize, uint32_t expectedCRC, std::vector<int>* levelsSeen)
{
    WebStream* stream = new WebStream(std::string(), 0, expectedCRC);
    stream->Retain();
    size_t piece = pieceSize ? pieceSize : file.size();
    size_t position = 0;
    do
    {
        size_t n = std::min(piece, file.size() - position);
        bool last = position + n == file.size();
        stream->FeedData(file.data() + position, n, last ? 1 : 0);
        position += n;
        stream->Update();
        if (levelsSeen)
            levelsSeen->push_back(stream->GetLevelsComplete());
    } while (position < file.size());
    stream->WaitForWorkerAndUpdate();
    if (levelsSeen)
        levelsSeen->push_back(stream->GetLevelsComplete());
    return stream;
}
