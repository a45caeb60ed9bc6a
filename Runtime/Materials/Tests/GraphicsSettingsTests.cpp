// The graphics settings: the stored list of always-included shaders, its reference remap, and the
// class hooks that bring the render manager to its start state.

#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

#include "Runtime/Materials/GraphicsSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>

namespace
{
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (int32_t word : words)
    {
        std::memcpy(&bytes[at], &word, 4);
        at += 4;
    }
    return bytes;
}

class OffsetIDs : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
    std::vector<int32_t> seen;
};

GraphicsSettings* MakeSettings()
{
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(ClassID::GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    return settings;
}

class QueueRenderable : public Renderable
{
public:
    void RenderRenderable(const CullResults&) override {}
};
} // namespace

class GraphicsSettingsTest : public MaterialsTest
{
};

TEST_F(GraphicsSettingsTest, ThreeShaderReferencesReadAndWriteBackByteEqual)
{
    // The count, then each reference as written in memory (instance ID, 0).
    const std::vector<uint8_t> golden = Words({3, 101, 0, 102, 0, 103, 0});
    GraphicsSettings* settings = MakeSettings();
    EXPECT_TRUE(settings->GetAlwaysIncludedShaders().empty());
    BinaryReadTransfer reader(golden.data(), golden.size());
    settings->TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    ASSERT_EQ(3u, settings->GetAlwaysIncludedShaders().size());
    EXPECT_EQ(102, settings->GetAlwaysIncludedShaders()[1].GetInstanceID());
    BinaryWriteTransfer writer;
    settings->TransferWrite(writer);
    EXPECT_EQ(golden, writer.GetBuffer());
    // A shorter list read over it replaces the entries.
    const std::vector<uint8_t> one = Words({1, 7, 0});
    BinaryReadTransfer again(one.data(), one.size());
    settings->TransferRead(again);
    ASSERT_EQ(1u, settings->GetAlwaysIncludedShaders().size());
    EXPECT_EQ(7, settings->GetAlwaysIncludedShaders()[0].GetInstanceID());
    // A count beyond the bytes is refused.
    const std::vector<uint8_t> damaged = Words({40, 1, 0});
    BinaryReadTransfer refused(damaged.data(), damaged.size());
    settings->TransferRead(refused);
    EXPECT_TRUE(refused.IsCorrupted());
    Destroy(settings);
}

TEST_F(GraphicsSettingsTest, ARemapPassRewritesEveryEntry)
{
    GraphicsSettings* settings = MakeSettings();
    GraphicsSettings::ShaderArray shaders(kMemRenderer);
    for (int id : {11, 12, 13})
        shaders.push_back(PPtr<Shader>(id));
    settings->SetAlwaysIncludedShaders(shaders);
    OffsetIDs functor;
    {
        PPtrRemapTransfer remap(0, false);
        remap.SetFunctor(&functor);
        settings->TransferRemap(remap);
    }
    EXPECT_EQ(std::vector<int32_t>({11, 12, 13}), functor.seen);
    EXPECT_EQ(11, settings->GetAlwaysIncludedShaders()[0].GetInstanceID());
    {
        PPtrRemapTransfer remap(0, true);
        remap.SetFunctor(&functor);
        settings->TransferRemap(remap);
    }
    ASSERT_EQ(3u, settings->GetAlwaysIncludedShaders().size());
    EXPECT_EQ(1011, settings->GetAlwaysIncludedShaders()[0].GetInstanceID());
    EXPECT_EQ(1012, settings->GetAlwaysIncludedShaders()[1].GetInstanceID());
    EXPECT_EQ(1013, settings->GetAlwaysIncludedShaders()[2].GetInstanceID());
    Destroy(settings);
}

TEST_F(GraphicsSettingsTest, TheClassHooksResetTheRenderManager)
{
    QueueRenderable projector;
    RenderManager& manager = GetRenderManager();
    manager.AddCameraRenderable(&projector, 2501);
    const ClassRecord* record = FindClassRecord(ClassID::GraphicsSettings);
    ASSERT_NE(nullptr, record);
    ASSERT_NE(nullptr, record->factory);
    const ClassImplementation implementation = GraphicsSettings::GetClassImplementation();
    ASSERT_NE(nullptr, implementation.staticInitialize);
    ASSERT_NE(nullptr, implementation.cleanup);
    implementation.staticInitialize();
    EXPECT_TRUE(manager.GetRenderables().empty());
    manager.AddCameraRenderable(&projector, 2501);
    implementation.cleanup();
    EXPECT_TRUE(manager.GetRenderables().empty());
}
