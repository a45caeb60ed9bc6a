#pragma once

// The program-binary cache's set-up: whether linked programs can be kept as files, and the
// folder they go to ("<temporary cache>/VorelShaderCache/"). Loading, storing and clearing belong
// to the GLSL program code.

#include <string>

// Answers whether the cache is usable and prepares its folder. False for the renderers
// "Immersion" and "GC1000", without the two binary entry points, without a binary format, and
// when the temporary-cache folder is missing or the cache folder cannot be created.
bool InitProgramBinaryCache();
// The folder, ending in '/'; empty while the cache is disabled.
const std::string& GetProgramBinaryCachePath();

// Files of the cache, one per program variant, named by MakeProgramBinaryKey. A file is our own
// header (kProgramBinaryMagic, header version, payload length, 64-bit payload hash, the key)
// followed by the payload: the driver's binary-format word and the binary. Only regular files
// up to kProgramBinaryFileCap bytes are read, and every field is checked before the driver sees
// a byte. Nothing here logs: every cache problem (a damaged or foreign file, a binary the driver
// refuses after an update) ends in a normal compile, which stores a sound file again.
#include <cstdint>
#include <vector>

enum : uint32_t
{
    kProgramBinaryMagic = 0x43425056u,  // "VPBC"
    kProgramBinaryHeaderVersion = 1u,
    kProgramBinaryHeaderSize = 52u,
    kProgramBinaryFileCap = 16u * 1024u * 1024u
};

// Whether the cache is on (the capability flag and a folder).
bool IsProgramBinaryCacheEnabled();
// 32 hexadecimal characters: a 128-bit digest of the cache format, GL_RENDERER, GL_VERSION, the fog
// mode and both source texts.
std::string MakeProgramBinaryKey(int fogMode, const std::string& vertexSource, const std::string& fragmentSource);
std::string GetProgramBinaryFilePath(const std::string& key);
// Reads and checks the file of the key; true with the format word and binary in payload. A
// missing file leaves *rejected null; a file that is there but unusable sets it to the reason.
bool ReadProgramBinaryFile(const std::string& key, std::vector<uint8_t>& payload, const char** rejected = nullptr);
// Hands a checked payload to the driver; true when the program linked, false when it refused.
bool LoadProgramBinary(unsigned program, const std::vector<uint8_t>& payload);
// Writes the linked program's binary to a temporary file in the folder and renames it into place;
// on any failure neither a partial file nor a damaged earlier one remains.
bool StoreProgramBinary(unsigned program, const std::string& key);
// Deletes the cache folder with its files and creates it again empty (nothing while disabled).
void ClearShaderBinaryCache();
