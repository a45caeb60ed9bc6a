// Damaged copies of one serialized file holding the three procedural classes: the package asset,
// a material of its "Stone" prototype (readable, with an enumeration on an input) and its two
// output textures, the first with baked pixels. Each copy is truncated at a byte of the object
// data (object ranges and file size patched so the object reader meets the cut) or has one word
// of the object data replaced by a boundary value (counts of 2^31 and 0xFFFFFFFF reach every
// list: inputs, labels, affected outputs, enumerations, textures, package and baked bytes; the
// baked parameters disagree with their bytes). Every copy is loaded through the persistent
// manager on the main thread and through the threaded path (read on another thread) with
// integration; the system links and computes what loaded, the outputs are uploaded and every
// byte an object claims is read. In the sanitizer build an over-read, an over-write or a leak
// aborts the run; the test also bounds what a load allocates.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace
{
const uint32_t kProceduralBoundaryValues[] = {0u,          1u,          4u,          0x400u,
                                              0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
const int kProceduralObjectCount = 4; // archive, material, two textures

// Where the bytes read go, so the reads stay.
volatile uint32_t g_ProceduralTouchedSum = 0;

class ProceduralFileFuzz : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        BuildValidFile();
        ASSERT_FALSE(m_Valid.empty());
        ASSERT_TRUE(m_Damage.Init(m_Valid, kProceduralObjectCount));
    }
    void TearDown() override
    {
        System().WaitUntilIdle(nullptr);
        m_Manager.reset();
        ProceduralTest::TearDown();
    }

    void BuildValidFile()
    {
        ProceduralMaterial* material = MakeMaterial("Stone", kProceduralReadable);
        ASSERT_EQ(material->GetTextures().size(), 2u);
        SubstanceInput* size = material->FindInput("$outputsize");
        ASSERT_NE(size, nullptr);
        size->value.scalar[0] = size->value.scalar[1] = 2;
        SubstanceInput* tiles = material->FindInput("tiles");
        ASSERT_NE(tiles, nullptr);
        tiles->componentLabels = {"n"};
        tiles->enumValues = {SubstanceEnumItem{2, "two"}, SubstanceEnumItem{4, "four"}};
        ProceduralTexture* baked = material->GetResolvedTextures()[0];
        ProceduralTexture* computed = material->GetResolvedTextures()[1];
        baked->SetName("Baked");
        TextureParameters parameters;
        parameters.width = parameters.height = 4;
        parameters.mipLevels = 1;
        parameters.textureFormat = kTexFormatRGBA32;
        std::vector<uint8_t> pixels(64);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 37);
        baked->SetBakedData(parameters, pixels.data(), pixels.size());

        SerializedFileWriter writer;
        writer.AddObject(1, *archive);
        writer.AddObject(2, *material);
        writer.AddObject(3, *baked);
        writer.AddObject(4, *computed);
        EXPECT_TRUE(writer.Build(m_Valid));
        EXPECT_EQ(writer.GetUnresolvedReferenceCount(), 0u);
        Destroy(material);
        Destroy(baked);
        Destroy(computed);
    }

    // Reads every byte a loaded object claims: the package bytes, the material's inputs, the baked
    // bytes and the CPU copy of a readable output. Answers whether it holds its data (a package's
// bytes, a material's inputs, a texture's pixels).
    static bool TouchEveryByte(Object& object)
    {
        uint32_t sum = 0;
        bool holdsData = false;
        if (SubstanceArchive* package = dynamic_cast<SubstanceArchive*>(&object))
        {
            holdsData = package->GetBufferSize() > 0;
            for (size_t i = 0; i < package->GetBufferSize(); ++i)
                sum += package->GetBufferData()[i];
        }
        else if (ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(&object))
        {
            holdsData = !material->GetInputs().empty();
            for (const SubstanceInput& input : material->GetInputs())
            {
                sum += uint32_t(input.name.size() + input.componentLabels.size() + input.alteredTexturesUID.size());
                for (const SubstanceEnumItem& item : input.enumValues)
                    sum += uint32_t(item.value) + uint32_t(item.text.size());
            }
        }
        else if (ProceduralTexture* texture = dynamic_cast<ProceduralTexture*>(&object))
        {
            holdsData = !texture->GetBakedData().empty();
            for (uint8_t v : texture->GetBakedData())
                sum += v;
            const TextureParameters& uploaded = texture->GetUploadedParameters();
            const size_t colours = size_t(std::max(uploaded.width, 0)) * size_t(std::max(uploaded.height, 0));
            if (colours > 0 && colours <= (1u << 16))
            {
                std::vector<ColorRGBA32> out(colours);
                if (texture->GetPixels32(0, 0, uploaded.width, uploaded.height, out.data(), out.size()))
                    for (const ColorRGBA32& c : out)
                        sum += c.a;
            }
        }
        g_ProceduralTouchedSum = g_ProceduralTouchedSum + sum;
        return holdsData;
    }

    // Loads the copy both ways, lets the system link and compute what loaded (one wait for both
    // loads), uploads the outputs and reads them; answers how many objects held their data.
    int LoadAndWork(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        const std::string names[2] = {label + ".assets", label + "-threaded.assets"};
        std::vector<Object*> objects;
        for (int threaded = 0; threaded < 2; ++threaded)
        {
            const std::string& name = names[threaded];
            EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.File(name)));
            const size_t before = GetTotalAllocatedMemory();
            if (threaded)
            {
                // On a thread of its own, as the loading thread reads: the material's loading-thread
                // awake resolves its package and textures through the threaded path there.
                std::thread loader([&] { m_Manager->LoadFileCompletelyThreaded(name, nullptr, nullptr, -1, false, nullptr); });
                loader.join();
                m_Manager->IntegrateAllThreadedObjects();
            }
            for (int32_t pathID = 1; pathID <= kProceduralObjectCount; ++pathID)
                if (Object* object = InstanceIDToObjectOrLoad(m_Manager->InstanceIDFromPathAndLocalID(name, pathID)))
                    objects.push_back(object);
            // The valid file is a few hundred bytes; a damaged copy must not make its objects larger.
            EXPECT_LT(GetTotalAllocatedMemory(), before + (1u << 20)) << label;
        }
        // WaitUntilIdle's own loop sleeps a millisecond a round; thousands of copies wait here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!System().IsLoadGenerationDone())
        {
            System().Update(0);
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << label << ": the system did not finish its work";
                break;
            }
            std::this_thread::yield();
        }
        System().Update(0);
        int loaded = 0;
        for (Object* object : objects)
            loaded += TouchEveryByte(*object) ? 1 : 0;
        for (const std::string& name : names)
        {
            // Textures before their material, the package last, as an unload of the file would.
            for (int32_t pathID = kProceduralObjectCount; pathID >= 1; --pathID)
                if (Object* object = InstanceIDToObjectNoLock(m_Manager->InstanceIDFromPathAndLocalID(name, pathID)))
                    DestroyObjectByInstanceID(object->GetInstanceID());
            m_Manager->UnloadStream(name);
        }
        return loaded;
    }

    TemporaryDataFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(ProceduralFileFuzz, TheValidFileLoadsWholeAndComputes)
{
    // Both textures hold pixels: the baked ones, and the CPU copy of the readable material's output.
    EXPECT_EQ(LoadAndWork(m_Valid, "valid"), 2 * kProceduralObjectCount);
    EXPECT_FALSE(Logged("ProceduralTexture Baked")) << "the valid baked data is accepted";
}

TEST_F(ProceduralFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    size_t copies = 0, loaded = 0;
    for (size_t length = m_Damage.DataOffset(); length < m_Valid.size(); ++length, ++copies)
        loaded += LoadAndWork(m_Damage.Truncated(length), "cut" + std::to_string(length));
    for (size_t at = m_Damage.DataOffset(); at + 4 <= m_Valid.size(); at += 4)
        for (uint32_t value : kProceduralBoundaryValues)
        {
            loaded += LoadAndWork(m_Damage.WithWord(at, value), "word" + std::to_string(at) + "-" + std::to_string(value));
            ++copies;
        }
    std::printf("procedural file fuzzer: %zu damaged copies (each loaded twice), %zu objects held their data\n", copies,
                loaded);
    EXPECT_GT(copies, 1000u);
    // Most damage hits bytes that still read; a truncation inside an object leaves it refused.
    EXPECT_GT(loaded, copies);
    EXPECT_LT(loaded, copies * 2 * kProceduralObjectCount);
    EXPECT_TRUE(Logged("ProceduralTexture Baked: the baked data does not match")) << "baked data that disagrees with its parameters is refused";
}
