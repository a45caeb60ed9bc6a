// Damaged copies of one serialized file holding a skinned renderer on its game object, its two bone
// objects and its mesh (bind poses, bone weights, one blend-shape channel): truncated at every byte
// of the object data, and every word of it replaced by a boundary value (2^31 and 0xFFFFFFFF among
// them, so bone and weight counts too). Every copy is loaded on the main thread and through the
// threaded path with integration; each renderer of a whole object is instantiated, the copy's
// bounds read, the copy made visible and the frame's skinning run over it, then everything is destroyed. A load must not
// allocate beyond the copy's bytes by more than the fixed cost of its objects. In the sanitizer
// build an over-read or an over-write aborts the run.

#include "Runtime/Renderers/Tests/SkinnedMeshTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Components/CloneObject.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

namespace
{
using namespace SkinnedMeshTestSupport;

const uint32_t kSkinnedFileBoundaryValues[] = {0u, 1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
const int kSkinnedFileObjectCount = 8;

class SkinnedMeshFileFuzz : public SkinnedMeshTest
{
protected:
    void SetUp() override
    {
        SkinnedMeshTest::SetUp();
        ASSERT_FALSE(m_Folder.Path().empty());
        Mesh* mesh = MakeMesh(MeshOptions{2, 1});
        Skinned s = MakeSkinned(mesh, 2);
        s.renderer->SetBlendShapeWeight(0, 40.0f);
        s.renderer->SetRootBone(PPtr<Transform>(s.bones[0]->GetTransformPtr()->GetInstanceID()));

        SerializedFileWriter writer;
        writer.AddObject(1, *s.gameObject);
        writer.AddObject(2, *s.gameObject->GetTransformPtr());
        writer.AddObject(3, *s.renderer);
        writer.AddObject(4, *s.bones[0]);
        writer.AddObject(5, *s.bones[0]->GetTransformPtr());
        writer.AddObject(6, *s.bones[1]);
        writer.AddObject(7, *s.bones[1]->GetTransformPtr());
        writer.AddObject(8, *mesh);
        ASSERT_TRUE(writer.Build(m_Valid));
        ASSERT_TRUE(m_Damage.Init(m_Valid, kSkinnedFileObjectCount));
        for (GameObject* go : {s.gameObject, s.bones[0], s.bones[1]})
            DestroyObjectImmediate(go, true);
    }

    struct Worked
    {
        int renderers = 0; // renderers of whole objects made visible and skinned
        int skinned = 0;   // of those, renderers whose mesh, bones and weights all loaded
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
            std::vector<int> ids, clones;
            for (int32_t pathID = 1; pathID <= kSkinnedFileObjectCount; ++pathID)
                ids.push_back(manager.InstanceIDFromPathAndLocalID(name, pathID));
            for (int id : ids)
            {
                Object* object = InstanceIDToObjectOrLoad(id);
                if (Mesh* mesh = dynamic_cast<Mesh*>(object))
                {
                    EXPECT_LE(mesh->GetBindposes().size() * sizeof(Matrix4x4f), bytes.size()) << label;
                    EXPECT_LE(mesh->GetBlendShapeData().vertices.size(), bytes.size()) << label;
                }
                SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(object);
                if (!renderer)
                    continue;
                EXPECT_LE(renderer->GetBlendShapeWeights().size() * sizeof(float), bytes.size()) << label;
                GameObject* owner = renderer->GetGameObjectPtr();
                if (!owner || !owner->QueryComponent<Transform>())
                    continue;
                // What a game does with it: an instance in play, its bounds read, the renderer
                // visible to the frame's skinning (a stored object itself is never in play).
                GameObject* copy = dynamic_cast<GameObject*>(Internal_CloneSingle(*owner));
                if (!copy)
                    continue;
                clones.push_back(copy->GetInstanceID());
                copy->Activate(true);
                SkinnedMeshRenderer* played = copy->QueryComponent<SkinnedMeshRenderer>();
                if (!played)
                    continue;
                AABB bounds;
                played->GetWorldAABB(bounds);
                played->BecameVisible();
                ++worked.renderers;
                Mesh* mesh = renderer->GetMesh();
                worked.skinned += mesh && mesh->GetBindposes().size() == 2 && renderer->GetBlendShapeWeights().size() == 1;
            }
            UpdateAllPendingRenderers();
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
            EXPECT_LT(GetTotalAllocatedMemory(), before + (1u << 20)) << label;
            for (int id : clones)
                if (GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(id)))
                    DestroyObjectImmediate(go, true);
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
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(SkinnedMeshFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    device.skinLog.clear();
    const Worked valid = LoadAndWork(m_Valid, "valid");
    EXPECT_EQ(valid.renderers, 2);
    EXPECT_EQ(valid.skinned, 2);
    EXPECT_EQ(std::count(device.skinLog.begin(), device.skinLog.end(), "SkinMesh"), 2) << "the valid copy skins both ways";

    Worked damaged;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kSkinnedFileBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) {
            const Worked w = LoadAndWork(bytes, label);
            damaged.renderers += w.renderers;
            damaged.skinned += w.skinned;
        });
    EXPECT_GT(copies, 300u);
    // Damage outside the renderer keeps it working; damage inside its counts is refused.
    EXPECT_GT(damaged.skinned, 0);
    EXPECT_LT(size_t(damaged.skinned), copies * 2);
}
