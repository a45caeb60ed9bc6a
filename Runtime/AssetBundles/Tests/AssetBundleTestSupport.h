#pragma once

// Shared pieces of the streamed-file tests: random bytes, packed files, running a web stream
// over a whole file, and the independent oracles (Python's zlib and lzma, sha1sum, xz).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/WebStream.h"
#include "Tools/StreamedFilePacker/StreamedFilePacker.h"

typedef std::vector<unsigned char> Bytes;

Bytes RandomBytes(size_t count, uint32_t seed);
// Compressible bytes (text-like) of the given size.
Bytes PatternBytes(size_t count, uint32_t seed);
std::vector<PackedContainedFile> SampleFiles(int count, size_t sizeEach, uint32_t seed);

// Output of a shell command, with the given bytes written to a temporary file named by "{}".
std::string RunWithFile(const std::string& command, const Bytes& input);
Bytes RunWithFileBinary(const std::string& command, const Bytes& input);

// The contained files of a finished stream, by name, in directory order.
std::vector<PackedContainedFile> ContainedFiles(FileStream& stream);

// Feeds the file in pieces of pieceSize (0: whole), updating after each piece, then waits for the
// worker. levelsSeen receives the complete-level count after each update.
WebStream* RunWebStream(const Bytes& file, size_t pieceSize, uint32_t expectedCRC,
                        std::vector<int>* levelsSeen = nullptr);
