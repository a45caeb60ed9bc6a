#pragma once

// A resource image: a companion file of a serialized file that holds large payloads (texture
// pixels, audio data) outside the object data. Images 0 ("resG") and 1 ("res") are loaded whole;
// image 2 ("resS") is streamed: only its path is kept, readers stream the payload themselves.
// The persistent manager owns the images of an open file; they stay alive while it is open.

#include "Runtime/Objects/Serialize/CacheReader.h"

#include <cstdint>
#include <string>

class ResourceImage
{
public:
    // Streamed: keeps the path only. Otherwise reads the whole file; a short read logs
    // "Resource image couldn't be loaded completely" and keeps the partly filled buffer.
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null for a streamed image.
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }
    bool IsStreamed() const { return m_Streamed; }
    // Whether [offset, offset + size) lies inside the image's bytes.
    bool ContainsRange(uint64_t offset, uint64_t size) const { return offset <= m_Size && size <= m_Size - offset; }

private:
    uint8_t* m_Data;
    size_t m_Size;
    std::string m_Path;
    bool m_Streamed;
};

// The file names of a serialized file's images: its path + "." + "resG", "res" or "resS".
std::string GetResourceImagePath(const std::string& serializedFilePath, int imageIndex);
// Opens the images that exist beside a serialized file (streamed for index 2); absent ones stay
// null. The caller owns the images (DestroyResourceImageGroup).
ResourceImageGroup CreateResourceImageGroup(const std::string& serializedFilePath);
void DestroyResourceImageGroup(ResourceImageGroup& group);
