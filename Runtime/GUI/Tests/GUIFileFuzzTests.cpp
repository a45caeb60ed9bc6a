// Damaged copies of one serialized file holding a game object with a GUI text (text of 8
// characters) and a GUI texture, and a game object with a sprite renderer: truncated at every
// byte of the object data, and every word of it replaced by a boundary value (2^31 and 0xFFFFFFFF
// among them). Every copy is loaded on the main thread and through the threaded path with
// integration; then every GUI element of a whole object (game object and transform loaded) is
// measured, drawn and hit-tested, every such sprite renderer's bounds are read, and the objects
// are destroyed. A load must not allocate beyond the
// copy's bytes by more than the fixed cost of its objects, and no loaded text is longer than the
// copy. In the sanitizer build an over-read or an over-write aborts the run.

#include "Runtime/GUI/Tests/GUITestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace
{
const uint32_t kGUIFileBoundaryValues[] = {0u, 1u, 8u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
const int kGUIFileObjectCount = 7;
const char kGUIFileText[] = "Tarnholm";
const Rectf kCameraRect(0, 0, 200, 100);

class GUIFileFuzz : public GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Font = MakeFixedMetricsFont();
        m_Font->SetPixelScale(1.0f);
        m_Font->SetMaterial(PPtr<Material>(MakeMaterial(MakeShader("Shader \"Test/GUIText\" { SubShader { Pass { } } }\n"))));
        TextMeshGenerator::SetDefaultFont(m_Font);

        GameObject* overlay = GameObject::Internal_CreateGameObject("Overlay");
        overlay->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.5f, 1.0f));
        overlay->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
        GUIText* text = static_cast<GUIText*>(AddComponentOfClass(*overlay, ClassID::GUIText));
        text->SetText(kGUIFileText);
        GUITexture* picture = static_cast<GUITexture*>(AddComponentOfClass(*overlay, ClassID::GUITexture));
        picture->SetPixelInset(Rectf(-20, -10, 40, 20));
        picture->SetBorders(2, 3, 4, 5);
        GameObject* sprite = GameObject::Internal_CreateGameObject("Sprite");
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponentOfClass(*sprite, ClassID::SpriteRenderer));
        renderer->SetColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));

        SerializedFileWriter writer;
        writer.AddObject(1, *overlay);
        writer.AddObject(2, *overlay->QueryComponent<Transform>());
        writer.AddObject(3, *text);
        writer.AddObject(4, *picture);
        writer.AddObject(5, *sprite);
        writer.AddObject(6, *sprite->QueryComponent<Transform>());
        writer.AddObject(7, *renderer);
        ASSERT_TRUE(writer.Build(m_Valid));
        DestroyObjectImmediate(overlay, true);
        DestroyObjectImmediate(sprite, true);
        ASSERT_TRUE(m_Damage.Init(m_Valid, kGUIFileObjectCount));
    }

    void TearDown() override
    {
        TextMeshGenerator::Flush();
        TextMeshGenerator::SetDefaultFont(nullptr);
        DeleteObjectLocked(m_Font);
        GUITest::TearDown();
    }

    struct Worked
    {
        int texts = 0;       // GUI texts that loaded with the whole text
        int elements = 0;    // GUI elements of whole objects, measured and drawn
    };

    // Loads the copy both ways and works what loaded.
    Worked LoadAndWork(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        Worked worked;
        FilePersistentManager& manager = GetPersistentManager();
        for (int threaded = 0; threaded < 2; ++threaded)
        {
            const std::string name = label + (threaded ? "-threaded.assets" : ".assets");
            EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.File(name)));
            const size_t before = GetTotalAllocatedMemory();
            if (threaded)
            {
                manager.LoadFileCompletelyThreaded(name, nullptr, nullptr, -1, false, nullptr);
                manager.IntegrateAllThreadedObjects();
            }
            std::vector<int> ids;
            for (int32_t pathID = 1; pathID <= kGUIFileObjectCount; ++pathID)
            {
                ids.push_back(manager.InstanceIDFromPathAndLocalID(name, pathID));
                Object* object = InstanceIDToObjectOrLoad(ids.back());
                if (GUIText* text = dynamic_cast<GUIText*>(object))
                {
                    EXPECT_LE(text->GetText().size(), bytes.size()) << label;
                    worked.texts += text->GetText() == kGUIFileText;
                }
                // What the layer and the renderer scene do with a component of a whole object.
                Component* component = dynamic_cast<Component*>(object);
                GameObject* owner = component ? component->GetGameObjectPtr() : nullptr;
                if (!owner || !owner->QueryComponent<Transform>())
                    continue;
                if (GUIElement* element = dynamic_cast<GUIElement*>(object))
                {
                    const Rectf screen = element->GetScreenRect(kCameraRect);
                    worked.elements += screen.width >= 0.0f && screen.height >= 0.0f;
                    element->RenderGUIElement(kCameraRect);
                    element->HitTest(100, 50, kCameraRect);
                }
                if (SpriteRenderer* renderer = dynamic_cast<SpriteRenderer*>(object))
                {
                    AABB bounds;
                    renderer->GetWorldAABB(bounds);
                }
            }
            EXPECT_LT(GetTotalAllocatedMemory(), before + (1u << 20)) << label;
            for (int id : ids)
                if (GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(id)))
                    if (!go->IsBeingDestroyed())
                        DestroyObjectImmediate(go, true);
            for (auto it = ids.rbegin(); it != ids.rend(); ++it)
                if (InstanceIDToObjectNoLock(*it))
                    DestroyObjectByInstanceID(*it);
            manager.UnloadStream(name);
        }
        return worked;
    }

    TemporaryDataFolder m_Folder;
    Font* m_Font = nullptr;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(GUIFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    const Worked valid = LoadAndWork(m_Valid, "valid");
    EXPECT_EQ(valid.texts, 2);
    EXPECT_EQ(valid.elements, 4); // the text and the texture, both ways
    EXPECT_EQ(device.recorder.chunks.size(), 2u); // the text drawn each time; the texture has none

    Worked damaged;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kGUIFileBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) {
            const Worked w = LoadAndWork(bytes, label);
            damaged.texts += w.texts;
            damaged.elements += w.elements;
        });
    EXPECT_GT(copies, 300u);
    // Damage outside the text keeps it whole; a truncated or oversized text is refused.
    EXPECT_GT(damaged.texts, 0);
    EXPECT_LT(size_t(damaged.texts), copies * 2);
    EXPECT_GT(damaged.elements, 0);
}
