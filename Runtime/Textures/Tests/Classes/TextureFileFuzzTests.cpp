// Damaged copies of one serialized file holding a Cubemap (4 x 4 with its chain), a Texture3D
// (4 x 4 x 4 with its chain) and a SparseTexture, written with the tools' serialized-file writer.
// Each copy is truncated at a byte of the object data (object ranges and file size patched so the
// object reader is reached) or has one word of the object data replaced by a boundary value. Every
// copy is loaded through the persistent manager on the main thread and through the threaded path
// with integration, onto the recording device with volume and sparse support, so the loaded
// textures upload; then every byte a loaded texture claims is read. In the sanitizer build an
// over-read, an over-write or a leak aborts the run; the test also bounds what a load allocates.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const uint32_t kBoundaryValues[] = {0u, 1u, 4u, 0x400u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
const int kObjectCount = 3;

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
}

// Where the bytes read go, so the reads stay.
volatile uint32_t g_TouchedSum = 0;

// Reads every byte the texture claims to hold, so a claim larger than its buffer shows; answers
// whether it holds its stored data (a refused record leaves a texture empty).
bool TouchEveryByte(Object& object)
{
    uint32_t sum = 0;
    bool holdsData = false;
    if (Cubemap* cube = dynamic_cast<Cubemap*>(&object))
    {
        holdsData = cube->GetRawImageData() != nullptr;
        if (const uint8_t* data = cube->GetRawImageData())
            for (size_t i = 0, n = size_t(cube->GetCompleteImageSize()) * size_t(cube->GetImageCount()); i < n; ++i)
                sum += data[i];
        cube->RebuildMipMap();
        cube->SmoothEdges(1);
    }
    else if (Texture3D* volume = dynamic_cast<Texture3D*>(&object))
    {
        holdsData = volume->GetImageData() != nullptr;
        if (const uint8_t* data = volume->GetImageData())
            for (size_t i = 0; i < volume->GetDataSize(); ++i)
                sum += data[i];
        const size_t count = size_t(volume->GetDataWidth()) * size_t(volume->GetDataHeight()) * size_t(volume->GetDepth());
        if (volume->GetImageData() && count <= (1u << 16))
        {
            std::vector<ColorRGBAf> pixels(count);
            volume->GetPixels(pixels.data(), 0);
            for (const ColorRGBAf& pixel : pixels)
                sum += uint32_t(pixel.a);
        }
        volume->RebuildMipMap();
    }
    else if (SparseTexture* sparse = dynamic_cast<SparseTexture*>(&object))
    {
        holdsData = sparse->GetDataWidth() > 0;
        // One cleared tile for every copy: filling 65,536 pixels per copy was most of this test's
        // time in the unoptimised sanitizer build.
        static const std::vector<ColorRGBA32> tile(256 * 256);
        sparse->UpdateTile(0, 0, 0, tile.data(), int(tile.size()));
    }
    g_TouchedSum = g_TouchedSum + sum;
    return holdsData;
}

class TextureFileFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTexture = true;
        caps.hasSparseTextures = true;
        caps.supportsSparseTextureFormat[kTexFormatRGBA32] = true;
        m_Device.sparseTileSize = SparseTextureInfo{256, 256};
        SetGfxDevice(&m_Device);
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        BuildValidFile();
        ASSERT_FALSE(m_Valid.empty());
        ASSERT_TRUE(m_Damage.Init(m_Valid, kObjectCount));
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    void BuildValidFile()
    {
        Cubemap* cube = Produce<Cubemap>();
        ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
        for (int i = 0; i < cube->GetCompleteImageSize() * 6; ++i)
            cube->GetRawImageData()[i] = uint8_t(i * 13);
        Texture3D* volume = Produce<Texture3D>();
        ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatARGB32, true));
        for (size_t i = 0; i < volume->GetDataSize(); ++i)
            volume->GetImageData()[i] = uint8_t(i * 29);
        SparseTexture* sparse = Produce<SparseTexture>();
        ASSERT_TRUE(sparse->Create(1000, 600, kTexFormatRGBA32, 3, false));
        SerializedFileWriter writer;
        writer.AddObject(1, *cube);
        writer.AddObject(2, *volume);
        writer.AddObject(3, *sparse);
        EXPECT_TRUE(writer.Build(m_Valid));
        DeleteObjectLocked(cube);
        DeleteObjectLocked(volume);
        DeleteObjectLocked(sparse);
    }

    // Loads the copy both ways and works every texture that loads; answers how many held their
    // stored data.
    int LoadAndWork(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        int loaded = 0;
        for (int threaded = 0; threaded < 2; ++threaded)
        {
            const std::string name = label + (threaded ? "-threaded.assets" : ".assets");
            EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.File(name)));
            const size_t before = GetTotalAllocatedMemory();
            if (threaded)
            {
                m_Manager->LoadFileCompletelyThreaded(name, nullptr, nullptr, -1, false, nullptr);
                m_Manager->IntegrateAllThreadedObjects();
            }
            for (int32_t pathID = 1; pathID <= kObjectCount; ++pathID)
            {
                Object* object = InstanceIDToObjectOrLoad(m_Manager->InstanceIDFromPathAndLocalID(name, pathID));
                if (!object)
                    continue;
                loaded += TouchEveryByte(*object) ? 1 : 0;
            }
            // The valid file's textures are small; a damaged copy must not make them larger.
            EXPECT_LT(GetTotalAllocatedMemory(), before + (1u << 20)) << label;
            for (int32_t pathID = 1; pathID <= kObjectCount; ++pathID)
                if (Object* object = InstanceIDToObjectNoLock(m_Manager->InstanceIDFromPathAndLocalID(name, pathID)))
                    DestroyObjectByInstanceID(object->GetInstanceID());
            m_Manager->UnloadStream(name);
        }
        return loaded;
    }

    TemporaryDataFolder m_Folder;
    GraphicsCaps m_SavedCaps;
    GfxDeviceRecording m_Device;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(TextureFileFuzz, TheValidFileLoadsWhole)
{
    EXPECT_EQ(LoadAndWork(m_Valid, "valid"), 2 * kObjectCount);
}

TEST_F(TextureFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    size_t loaded = 0;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kBoundaryValues,
        [&](const std::vector<uint8_t>& bytes, const std::string& label) { loaded += LoadAndWork(bytes, label); });
    std::printf("texture file fuzzer: %zu damaged copies (each loaded twice), %zu textures held their data\n", copies, loaded);
    EXPECT_GT(copies, 1000u);
    // Most damage hits pixel bytes, which load; a truncation inside an object leaves it empty.
    EXPECT_GT(loaded, copies);
    EXPECT_LT(loaded, copies * 2 * kObjectCount);
}
