#include "Runtime/Objects/Serialize/ResourceImage.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

ResourceImage::ResourceImage(const std::string& path, bool streamed)
    : m_Data(nullptr), m_Size(0), m_Streamed(streamed)
{
    if (streamed)
    {
        m_Path = path;
        return;
    }
    const int64_t length = GetFileLength(path);
    m_Size = length > 0 ? size_t(length) : 0;
    m_Data = static_cast<uint8_t*>(VOREL_MALLOC(kMemResource, m_Size ? m_Size : 1));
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
