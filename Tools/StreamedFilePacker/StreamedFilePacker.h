#pragma once

// Writes streamed asset files for tools and tests: "VorelWeb" (data section LZMA-compressed in the
// 13-byte framing: properties, 8 MiB dictionary, the real decoded size) or "VorelRaw" (stored).
// Contained files are laid out after the directory at offsets that are multiples of 8; the level
// table gives one level per contained file by default. A "VorelRaw" header is padded to a multiple
// of 8, so the contained files also lie at such absolute positions in the file.

#include <cstdint>
#include <string>
#include <vector>

struct PackedContainedFile
{
    std::string name;
    std::vector<unsigned char> bytes;
};

struct StreamedFileLayout
{
    uint32_t headerSize = 0;
    uint32_t directorySize = 0;
    // Offsets of the contained files from the start of the decoded data.
    std::vector<uint32_t> offsets;
    std::vector<unsigned char> decoded; // the decoded data section
};

struct StreamedFilePackOptions
{
    bool compressed = true;
    uint32_t streamVersion = 3;
    // Levels before usable; the level count is the number of contained files.
    uint32_t levelsBeforeUsable = 1;
    // Empty: one level per contained file, ending with it.
    std::vector<uint32_t> levelEnds;
};

// The decoded data section: directory, padding to 8 and the contained files.
std::vector<unsigned char> BuildStreamedFileData(const std::vector<PackedContainedFile>& files,
                                                 StreamedFileLayout* layout = nullptr);
// The 13-byte framing plus raw LZMA1 data of the bytes (8 MiB dictionary).
std::vector<unsigned char> CompressLzmaFramed(const std::vector<unsigned char>& decoded);
// The whole file; layout (when given) receives the header size and the data section.
std::vector<unsigned char> PackStreamedFile(const std::vector<PackedContainedFile>& files,
                                            const StreamedFilePackOptions& options,
                                            StreamedFileLayout* layout = nullptr);
// Builds a file around an already encoded data section (another encoder's output).
std::vector<unsigned char> PackStreamedFileWithData(const std::vector<unsigned char>& dataSection,
                                                    uint32_t decodedSize, const StreamedFilePackOptions& options,
                                                    const std::vector<uint32_t>& levelUncompressedEnds,
                                                    size_t* directorySizeAt = nullptr);
