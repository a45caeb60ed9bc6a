#include "Runtime/Objects/Serialize/ResourceImage.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <unistd.h>

namespace
{
uint64_t ResourceImagePhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : UINT64_MAX;
}
}

ResourceImage::ResourceImage(const std::string& path, bool streamed)
    : m_Data(nullptr), m_Size(0), m_Streamed(streamed)
{
    if (streamed)
    {
        m_Path = path;
        return;
    }
    const int64_t length = GetFileLength(path);
    const uint64_t size = length > 0 ? uint64_t(length) : 0;
    // An image larger than the machine's memory, or whose block cannot be had, stays empty: every
    // payload read from it then gets the "couldn't be loaded" error and a null address.
    if (size > ResourceImagePhysicalMemoryBytes() ||
        !(m_Data = static_cast<uint8_t*>(VOREL_MALLOC_NULL(kMemResource, size ? size_t(size) : 1))))
    {
        VOREL_ERROR(FormatString("Resource image couldn't be loaded: %llu bytes do not fit in memory",
                                 static_cast<unsigned long long>(size)));
        return;
    }
    m_Size = size_t(size);
    File file;
    const size_t read = m_Size && file.Open(path, kFileModeRead) ? file.Read(m_Data, m_Size) : 0;
    if (read != m_Size)
    {
        std::memset(m_Data + read, 0, m_Size - read);
        VOREL_ERROR("Resource image couldn't be loaded completely");
    }
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        VOREL_FREE(kMemResource, m_Data);
}

std::string GetResourceImagePath(const std::string& serializedFilePath, int imageIndex)
{
    static const char* const kExtensions[kResourceImageCount] = {"resG", "res", "resS"};
    return AppendPathNameExtension(serializedFilePath, kExtensions[imageIndex]);
}

ResourceImageGroup CreateResourceImageGroup(const std::string& serializedFilePath)
{
    ResourceImageGroup group;
    for (int index = 0; index < kResourceImageCount; ++index)
    {
        const std::string path = GetResourceImagePath(serializedFilePath, index);
        if (IsFileCreated(path))
            group.images[index] = new ResourceImage(path, index == 2);
    }
    return group;
}

void DestroyResourceImageGroup(ResourceImageGroup& group)
{
    for (ResourceImage*& image : group.images)
    {
        delete image;
        image = nullptr;
    }
}
