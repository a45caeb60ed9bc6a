#include "Tools/StreamedFilePacker/StreamedFilePacker.h"

#include <lzma.h>

#include <stdexcept>

namespace
{
void PutBigEndian32(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void PutString(std::vector<unsigned char>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PatchBigEndian32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<unsigned char>(v >> 24);
    out[at + 1] = static_cast<unsigned char>(v >> 16);
    out[at + 2] = static_cast<unsigned char>(v >> 8);
    out[at + 3] = static_cast<unsigned char>(v);
}
}

std::vector<unsigned char> BuildStreamedFileData(const std::vector<PackedContainedFile>& files,
                                                 StreamedFileLayout* layout)
{
    std::vector<unsigned char> out;
    PutBigEndian32(out, uint32_t(files.size()));
    std::vector<size_t> patch;
    for (const PackedContainedFile& file : files)
    {
        PutString(out, file.name);
        patch.push_back(out.size());
        PutBigEndian32(out, 0);
        PutBigEndian32(out, uint32_t(file.bytes.size()));
    }
    uint32_t directorySize = uint32_t(out.size());
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < files.size(); ++i)
    {
        while (out.size() % 8)
            out.push_back(0);
        offsets.push_back(uint32_t(out.size()));
        PatchBigEndian32(out, patch[i], uint32_t(out.size()));
        out.insert(out.end(), files[i].bytes.begin(), files[i].bytes.end());
    }
    if (layout)
    {
        layout->directorySize = directorySize;
        layout->offsets = offsets;
        layout->decoded = out;
    }
    return out;
}

std::vector<unsigned char> CompressLzmaFramed(const std::vector<unsigned char>& decoded)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset");
    options.dict_size = 8u << 20;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    std::vector<unsigned char> out(13);
    out[0] = static_cast<unsigned char>((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; ++i)
        out[1 + i] = static_cast<unsigned char>(options.dict_size >> (8 * i));
    uint64_t size = decoded.size();
    for (int i = 0; i < 8; ++i)
        out[5 + i] = static_cast<unsigned char>(size >> (8 * i));
    stream.next_in = decoded.data();
    stream.avail_in = decoded.size();
    unsigned char buffer[65536];
    lzma_ret ret;
    do
    {
        stream.next_out = buffer;
        stream.avail_out = sizeof(buffer);
        ret = lzma_code(&stream, LZMA_FINISH);
        out.insert(out.end(), buffer, buffer + (sizeof(buffer) - stream.avail_out));
    } while (ret == LZMA_OK);
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma encode");
    return out;
}

std::vector<unsigned char> PackStreamedFileWithData(const std::vector<unsigned char>& dataSection,
                                                    uint32_t decodedSize, const StreamedFilePackOptions& options,
                                                    const std::vector<uint32_t>& levelUncompressedEnds,
                                                    size_t* directorySizeAtOut)
{
    std::vector<unsigned char> out;
    PutString(out, options.compressed ? "VorelWeb" : "VorelRaw");
    PutBigEndian32(out, options.streamVersion);
    PutString(out, "3.x");
    PutString(out, "vorel-packer");
    PutBigEndian32(out, 0);
    size_t headerSizeAt = out.size();
    PutBigEndian32(out, 0);
    PutBigEndian32(out, options.levelsBeforeUsable);
    PutBigEndian32(out, uint32_t(levelUncompressedEnds.size()));
    size_t dataSize = dataSection.size();
    for (size_t i = 0; i < levelUncompressedEnds.size(); ++i)
    {
        bool last = i + 1 == levelUncompressedEnds.size();
        // Progress only: the compressed end of a level is the data section scaled like its decoded end.
        uint32_t compressedEnd =
            last || decodedSize == 0 ? uint32_t(dataSize)
                                     : uint32_t(uint64_t(dataSize) * levelUncompressedEnds[i] / decodedSize);
        PutBigEndian32(out, compressedEnd);
        PutBigEndian32(out, levelUncompressedEnds[i]);
    }
    size_t completeSizeAt = out.size();
    if (options.streamVersion >= 2)
        PutBigEndian32(out, 0);
    size_t directorySizeAt = out.size();
    if (options.streamVersion >= 3)
        PutBigEndian32(out, 0);
    // A stored data section is read in place from the file: padding the header to a multiple of 8
    // puts every contained file at an absolute position that is one too, so the files read the
    // same from the file as from memory.
    if (!options.compressed)
        while (out.size() % 8)
            out.push_back(0);
    uint32_t headerSize = uint32_t(out.size());
    PatchBigEndian32(out, headerSizeAt, headerSize);
    if (options.streamVersion >= 2)
        PatchBigEndian32(out, completeSizeAt, uint32_t(headerSize + dataSize));
    if (directorySizeAtOut)
        *directorySizeAtOut = options.streamVersion >= 3 ? directorySizeAt : 0;
    out.insert(out.end(), dataSection.begin(), dataSection.end());
    return out;
}

std::vector<unsigned char> PackStreamedFile(const std::vector<PackedContainedFile>& files,
                                            const StreamedFilePackOptions& options, StreamedFileLayout* layout)
{
    StreamedFileLayout local;
    StreamedFileLayout& l = layout ? *layout : local;
    std::vector<unsigned char> decoded = BuildStreamedFileData(files, &l);
    std::vector<uint32_t> ends = options.levelEnds;
    if (ends.empty())
    {
        for (size_t i = 0; i < files.size(); ++i)
            ends.push_back(uint32_t(l.offsets[i] + files[i].bytes.size()));
        if (ends.empty())
            ends.push_back(uint32_t(decoded.size()));
    }
    std::vector<unsigned char> data = options.compressed ? CompressLzmaFramed(decoded) : decoded;
    size_t directorySizeAt = 0;
    std::vector<unsigned char> out =
        PackStreamedFileWithData(data, uint32_t(decoded.size()), options, ends, &directorySizeAt);
    l.headerSize = uint32_t(out.size() - data.size());
    if (options.streamVersion >= 3)
        PatchBigEndian32(out, directorySizeAt, l.directorySize);
    return out;
}
