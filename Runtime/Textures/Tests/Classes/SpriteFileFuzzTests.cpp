// Damaged copies of one serialized file holding a tight Sprite, written with the tools'
// serialized-file writer: truncated at every byte of the object data, and every word
// of it replaced by a boundary value (2^31 and 0xFFFFFFFF among them). Every copy is loaded on
// the main thread and through the threaded path with integration; then every vertex an index of
// a loaded sprite names is read. In the sanitizer build an
// over-read or an over-write aborts the run; the test also bounds what a load allocates.
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Textures/Sprite.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
const uint32_t kSpriteBoundaryValues[] = {0u, 1u, 3u, 0xFFFFu, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu};
const int kSpriteObjectCount = 1;

volatile float g_Sum = 0;

// Reads every vertex the sprite's indices name; answers whether it holds a mesh.
bool WorkSprite(Sprite& sprite)
{
    SpriteRenderData& rd = sprite.GetRenderData();
    float sum = 0;
    for (uint16_t index : rd.indices)
        sum += rd.vertices.at(index).pos.x; // at(): an index past the vertices would throw
    rd.UpdateUVs();
    g_Sum = g_Sum + sum;
    return !rd.vertices.empty();
}

class SpriteFileFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        SetGfxDevice(&m_Device);
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        ASSERT_TRUE(texture->InitTexture(40, 40, kTexFormatRGBA32, 0));
        uint8_t* data = texture->GetRawImageData();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                data[(y * 40 + x) * 4 + 3] = (x - 20) * (x - 20) + (y - 20) * (y - 20) < 150 ? 255 : 0;
        Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemTexture, kCreateObjectDefault));
        sprite->Create(texture, Rectf(0, 0, 40, 40), Vector2f(0.5f, 0.5f), 100, 0, true, Vector4f(1, 1, 1, 1));
        ASSERT_TRUE(sprite->IsTightMesh());
        SerializedFileWriter writer;
        writer.AddObject(1, *sprite);
        ASSERT_TRUE(writer.Build(m_Valid));
        DeleteObjectLocked(sprite);
        DeleteObjectLocked(texture);
        ASSERT_TRUE(m_Damage.Init(m_Valid, kSpriteObjectCount));
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetGfxDevice(nullptr);
    }

    // Loads the copy both ways; answers how many sprites held a mesh.
    int LoadAndWork(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        int meshes = 0;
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
            for (int32_t pathID = 1; pathID <= kSpriteObjectCount; ++pathID)
            {
                Object* object = InstanceIDToObjectOrLoad(m_Manager->InstanceIDFromPathAndLocalID(name, pathID));
                if (Sprite* sprite = dynamic_cast<Sprite*>(object))
                    meshes += WorkSprite(*sprite) ? 1 : 0;
            }
            EXPECT_LT(GetTotalAllocatedMemory(), before + (1u << 20)) << label;
            for (int32_t pathID = kSpriteObjectCount; pathID >= 1; --pathID)
                if (Object* object = InstanceIDToObjectNoLock(m_Manager->InstanceIDFromPathAndLocalID(name, pathID)))
                    DestroyObjectByInstanceID(object->GetInstanceID());
            m_Manager->UnloadStream(name);
        }
        return meshes;
    }

    TemporaryDataFolder m_Folder;
    GfxDeviceRecording m_Device;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(SpriteFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    EXPECT_EQ(LoadAndWork(m_Valid, "valid"), 2);
    std::printf("sprite file: %zu bytes\n", m_Valid.size());
    size_t meshes = 0;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kSpriteBoundaryValues,
        [&](const std::vector<uint8_t>& bytes, const std::string& label) { meshes += LoadAndWork(bytes, label); });
    EXPECT_GT(copies, 500u);
    // Damage inside the positions loads; truncations and bad counts or indices are refused.
    EXPECT_GT(meshes, 0u);
    EXPECT_LT(meshes, copies * 2);
}
