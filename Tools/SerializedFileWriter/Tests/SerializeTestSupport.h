#pragma once

// Shared pieces of the serialized-file tests: the log recorder, a persistent manager that numbers
// (file ID, path ID) pairs, two stand-in asset classes registered for the test executable, and a
// composer of raw serialized-file images for header and metadata cases.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentManager.h"

#include <map>
#include <string>
#include <vector>

// Numbers each (file ID, path ID) pair it is asked about with a new positive instance ID.
class PairPersistentManager : public PersistentManager
{
public:
    PairPersistentManager() { SetPersistentManager(this); }
    ~PairPersistentManager() override { SetPersistentManager(nullptr); }
    void Lock() override {}
    void Unlock() override {}
    Object* LoadAndAwakeObject(int) override { return nullptr; }
    Object* LoadObject(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectUnpersistent(int, int) override {}
    void InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& pathID) override;
    int FileAndLocalIDToInstanceID(int fileID, int pathID) override;
    int InstanceIDFromPathAndLocalID(const std::string&, int) override { return 0; }
    void ReserveStartupInstanceIDs() override {}
    bool GetSerializedFileObjects(const std::string&, std::vector<SerializedObjectInfo>&) override { return false; }

private:
    std::map<std::pair<int, int>, int> m_IDs;
    std::map<int, std::pair<int, int>> m_Pairs;
    int m_Next = 100000;
};

// Stand-in for class 121: a name, numbers, a float array, a string list and a strong reference.
class FileTestAsset : public NamedObject
{
public:
    static const int kClassID = ClassID::Flare;
    FileTestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassID() const override { return kClassID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Number, "m_Number");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Samples, "m_Samples");
        transfer.Transfer(m_Labels, "m_Labels");
        transfer.Transfer(m_Link, "m_Link", kMetaStrongReference);
    }
    void TransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
    void TransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void TransferRemap(PPtrRemapTransfer& transfer) override { Transfer(transfer); }
    void TransferTypeTree(TypeTreeTransfer& transfer) override;

    int32_t m_Number = 0;
    bool m_Enabled = false;
    std::vector<float> m_Samples;
    std::vector<std::string> m_Labels;
    PPtr<NamedObject> m_Link;
};

// Stand-in for class 184: a payload whose bytes lie in resource image 0, stored as (size, offset).
class ImageTestAsset : public NamedObject
{
public:
    static const int kClassID = ClassID::SubstanceArchive;
    ImageTestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassID() const override { return kClassID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
    void TransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void TransferRemap(PPtrRemapTransfer& transfer) override { Transfer(transfer); }
    void TransferTypeTree(TypeTreeTransfer& transfer) override;

    uint32_t m_StoredSize = 0;
    uint32_t m_StoredOffset = 0;
    std::vector<uint8_t> m_Payload; // filled by reading
};

template<class TransferFunction>
void ImageTestAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // Without the image (a file read from memory) the payload is left out.
    bool fromImage = false;
    if constexpr (TransferFunction::kIsReading)
    {
        transfer.GetCachedReader().SetActiveResourceImage(0);
        fromImage = transfer.GetCachedReader().GetActiveResourceImage() != nullptr;
    }
    if (fromImage)
    {
        if constexpr (TransferFunction::kIsReading)
            transfer.Transfer(m_Payload, "m_Payload");
    }
    else
    {
        transfer.Transfer(m_StoredSize, "m_Size");
        transfer.Transfer(m_StoredOffset, "m_Offset");
    }
}

template<class T>
T* ProduceTestObject(int instanceID = 0)
{
    return static_cast<T*>(Object::Produce(T::kClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
}

// A raw serialized file, composed field by field so that tests can set any value.
struct FileImage
{
    struct Entry
    {
        int64_t pathID;
        uint32_t start;
        uint32_t size;
        int32_t typeID;
        uint16_t classID;
        uint16_t destroyed;
    };
    uint32_t version = 9;
    std::string engineVersion = "4.5.1f3";
    uint32_t platform = 9;
    uint32_t typeTrees = 0;
    uint32_t longPathIDs = 0;
    bool bigEndian = false;
    std::vector<Entry> entries;
    std::vector<std::string> externals;
    std::vector<uint8_t> data; // the object-data block
    // Composes the file; the data block follows the metadata at a multiple of 8 (version 9).
    std::vector<uint8_t> Compose() const;
};

// A fresh path under /tmp (the file is not created).
std::string TemporaryPath(const char* stem);
