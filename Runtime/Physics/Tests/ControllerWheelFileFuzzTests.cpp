// Damaged copies of one serialized file holding a character controller, and a rigidbody with a
// wheel collider and a ray collider: truncated at every byte of the object data, and every word
// replaced by a boundary value (NaN, infinities, 1e30 and -1 among them). Each loaded game object
// is cloned into play; whatever reaches the kit (the controller's capsule, step and slope, the
// wheel's sizes and curves, the ray's capsule) must be finite, and a move and a step run over it.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Objects/Components/CloneObject.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cmath>
#include <memory>

namespace
{
const uint32_t kBoundaryValues[] = {0u, 0xFFFFFFFFu, 0x7FC00000u /* NaN */, 0x7F800000u /* +inf */,
                                    0xFF800000u /* -inf */, 0x7149F2CAu /* 1e30 */, 0xBF800000u /* -1 */};
const int kObjectCount = 8;

bool Finite(const NxTireFunctionDesc& f)
{
    return std::isfinite(f.extremumSlip) && std::isfinite(f.extremumValue) && std::isfinite(f.asymptoteSlip) &&
           std::isfinite(f.asymptoteValue) && std::isfinite(f.stiffnessFactor);
}

class ControllerWheelFileFuzz : public RigidbodyTest
{
protected:
    void SetUp() override
    {
        RigidbodyTest::SetUp();
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        Floor();
        GameObject* character = Make("CharacterController", Vector3f(0, 1.08f, 0), "Character");
        GameObject* car = Body("WheelCollider", Vector3f(5, 0.9f, 0), "Car");
        std::string error;
        AddComponentToGameObjectByName(*car, "RaycastCollider", error);
        SerializedFileWriter writer;
        writer.AddObject(1, *character);
        writer.AddObject(2, *character->GetTransformPtr());
        writer.AddObject(3, *character->QueryComponent<CharacterController>());
        writer.AddObject(4, *car);
        writer.AddObject(5, *car->GetTransformPtr());
        writer.AddObject(6, *car->QueryComponent<Rigidbody>());
        writer.AddObject(7, *car->QueryComponent<WheelCollider>());
        writer.AddObject(8, *car->QueryComponent<RaycastCollider>());
        ASSERT_TRUE(writer.Build(m_Valid));
        ASSERT_TRUE(m_Damage.Init(m_Valid, kObjectCount));
        DestroyGameObjectHierarchy(*character);
        DestroyGameObjectHierarchy(*car);
    }
    void TearDown() override
    {
        m_Manager.reset();
        RigidbodyTest::TearDown();
    }

    // Loads the copy, plays a clone of each whole game object, checks what reached the kit and
    // runs a move and a step over it. Answers the number of kit objects checked.
    int LoadAndPlay(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        int checked = 0;
        PathNamePersistentManager& manager = *m_Manager;
        const std::string name = label + ".assets";
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.File(name)));
        std::vector<int> ids, clones;
        for (int32_t pathID = 1; pathID <= kObjectCount; ++pathID)
            ids.push_back(manager.InstanceIDFromPathAndLocalID(name, pathID));
        for (int id : ids)
        {
            GameObject* owner = dynamic_cast<GameObject*>(InstanceIDToObjectOrLoad(id));
            if (!owner || !owner->QueryComponent<Transform>())
                continue;
            GameObject* copy = dynamic_cast<GameObject*>(Internal_CloneSingle(*owner));
            if (!copy)
                continue;
            clones.push_back(copy->GetInstanceID());
            copy->Activate(true);
            if (CharacterController* c = copy->QueryComponent<CharacterController>())
                if (NxCapsuleController* kit = static_cast<NxCapsuleController*>(c->GetController()))
                {
                    ++checked;
                    EXPECT_TRUE(std::isfinite(kit->getRadius()) && std::isfinite(kit->getHeight())) << label;
                    EXPECT_TRUE(std::isfinite(kit->getStepOffset()) && kit->getStepOffset() >= 0) << label;
                    EXPECT_TRUE(kit->getSlopeLimit() >= 0 && kit->getSlopeLimit() <= 1) << label;
                    EXPECT_TRUE(kit->getPosition().isFinite()) << label;
                    c->Move(Vector3f(0.1f, -0.1f, 0));
                }
            if (WheelCollider* w = copy->QueryComponent<WheelCollider>())
                if (NxWheelShape* wheel = w->GetWheelShape())
                {
                    ++checked;
                    EXPECT_TRUE(std::isfinite(wheel->getRadius()) && std::isfinite(wheel->getSuspensionTravel())) << label;
                    EXPECT_TRUE(wheel->getSuspension().isValid()) << label;
                    EXPECT_TRUE(Finite(wheel->getLongitudalTireForceFunction()) && Finite(wheel->getLateralTireForceFunction()))
                        << label;
                    EXPECT_TRUE(std::isfinite(wheel->getInverseWheelMass())) << label;
                }
            if (RaycastCollider* r = copy->QueryComponent<RaycastCollider>())
                if (NxCapsuleShape* capsule = r->GetShape() ? r->GetShape()->isCapsule() : nullptr)
                {
                    ++checked;
                    EXPECT_TRUE(std::isfinite(capsule->getHeight())) << label;
                }
        }
        Frame();
        for (int id : clones)
            if (GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(id)))
                DestroyObjectImmediate(go, true);
        // Components whose game object was damaged sit on a repair object of their own.
        for (int id : ids)
            if (Component* component = dynamic_cast<Component*>(InstanceIDToObjectNoLock(id)))
                if (GameObject* go = component->GetGameObjectPtr())
                    if (!go->IsBeingDestroyed() && !go->IsPersistent())
                        DestroyObjectImmediate(go, true);
        for (int id : ids)
            if (GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(id)))
                if (!go->IsBeingDestroyed())
                    DestroyObjectImmediate(go, true);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (InstanceIDToObjectNoLock(*it))
                DestroyObjectByInstanceID(*it);
        manager.UnloadStream(name);
        return checked;
    }

    TemporaryDataFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(ControllerWheelFileFuzz, NothingNonFiniteReachesTheKit)
{
    EXPECT_EQ(LoadAndPlay(m_Valid, "valid"), 3);
    int checked = 0;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) { checked += LoadAndPlay(bytes, label); });
    EXPECT_GT(copies, 200u);
    EXPECT_GT(checked, 0);
}
