#include "Tools/SerializedFileWriter/Tests/SerializeTestSupport.h"

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace
{

void RegisterSerializeTestClasses()
{
    RegisterClassImplementation(ClassImplementation{FileTestAsset::kClassID, sizeof(FileTestAsset),
                                                    &ObjectDefinesDetail::ProduceObject<FileTestAsset>, nullptr,
                                                    nullptr, nullptr});
    RegisterClassImplementation(ClassImplementation{ImageTestAsset::kClassID, sizeof(ImageTestAsset),
                                                    &ObjectDefinesDetail::ProduceObject<ImageTestAsset>, nullptr,
                                                    nullptr, nullptr});
}

void AddSerializeTestClasses()
{
    AddModuleClassRegistrationHook(&RegisterSerializeTestClasses);
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&AddSerializeTestClasses));

template<class T>
void Append(std::vector<uint8_t>& out, T value, bool bigEndian)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
}

void PairPersistentManager::InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& pathID)
{
    auto found = m_Pairs.find(instanceID);
    fileID = found == m_Pairs.end() ? 0 : found->second.first;
    pathID = found == m_Pairs.end() ? 0 : found->second.second;
}

int PairPersistentManager::FileAndLocalIDToInstanceID(int fileID, int pathID)
{
    auto found = m_IDs.find({fileID, pathID});
    if (found != m_IDs.end())
        return found->second;
    const int id = m_Next;
    m_Next += 2;
    m_IDs[{fileID, pathID}] = id;
    m_Pairs[id] = {fileID, pathID};
    return id;
}

void FileTestAsset::TransferTypeTree(TypeTreeTransfer& transfer)
{
    transfer.BeginField("Base", "Flare", this, 0);
    Transfer(transfer);
    transfer.EndField();
}

void ImageTestAsset::TransferTypeTree(TypeTreeTransfer& transfer)
{
    transfer.BeginField("Base", "SubstanceArchive", this, 0);
    Transfer(transfer);
    transfer.EndField();
}

std::vector<uint8_t> FileImage::Compose() const
{
    std::vector<uint8_t> metadata;
    const bool big = bigEndian;
    if (version >= 7)
        AppendText(metadata, engineVersion);
    if (version >= 8)
        Append<uint32_t>(metadata, platform, big);
    Append<uint32_t>(metadata, typeTrees, big);
    if (version >= 7)
        Append<uint32_t>(metadata, longPathIDs, big);
    Append<uint32_t>(metadata, uint32_t(entries.size()), big);
    for (const Entry& entry : entries)
    {
        if (longPathIDs)
            Append<int64_t>(metadata, entry.pathID, big);
        else
            Append<int32_t>(metadata, int32_t(entry.pathID), big);
        Append<uint32_t>(metadata, entry.start, big);
        Append<uint32_t>(metadata, entry.size, big);
        Append<int32_t>(metadata, entry.typeID, big);
        Append<uint16_t>(metadata, entry.classID, big);
        Append<uint16_t>(metadata, entry.destroyed, big);
    }
    Append<uint32_t>(metadata, uint32_t(externals.size()), big);
    for (const std::string& path : externals)
    {
        if (version >= 6)
            AppendText(metadata, "");
        if (version >= 5)
        {
            for (int i = 0; i < 5; ++i)
                Append<uint32_t>(metadata, 0, big);
        }
        AppendText(metadata, path);
    }
    if (version >= 5)
        AppendText(metadata, "");

    std::vector<uint8_t> file;
    if (version >= 9)
    {
        size_t dataOffset = 20 + metadata.size();
        dataOffset = (dataOffset + 7) / 8 * 8;
        const size_t fileSize = dataOffset + data.size();
        Append<uint32_t>(file, uint32_t(metadata.size()), true);
        Append<uint32_t>(file, uint32_t(fileSize), true);
        Append<uint32_t>(file, version, true);
        Append<uint32_t>(file, uint32_t(dataOffset), true);
        file.push_back(big ? 1 : 0);
        file.insert(file.end(), 3, 0);
        file.insert(file.end(), metadata.begin(), metadata.end());
        file.resize(dataOffset, 0);
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }
    // Older layout: object data at file offsets (entries give them), metadata at the end.
    const size_t fileSize = 20 + data.size() + 1 + metadata.size();
    Append<uint32_t>(file, uint32_t(metadata.size() + 1), true);
    Append<uint32_t>(file, uint32_t(fileSize), true);
    Append<uint32_t>(file, version, true);
    Append<uint32_t>(file, 0, true);
    file.insert(file.end(), 4, 0);
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(big ? 1 : 0);
    file.insert(file.end(), metadata.begin(), metadata.end());
    return file;
}

std::string TemporaryPath(const char* stem)
{
    static std::atomic<int> counter{0};
    return std::string("/tmp/vorel-") + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}
