// The walk bundle the content builder made (managed builds): its scene is loaded from the built
// file as the player loads objects, the destination is set on the loaded agent, and the
// navigation frame walks it around the pillar and over the link to the far floor.

#include "Runtime/Navigation/Tests/NavComponentTestSupport.h"

#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <cmath>
#include <map>
#include <thread>

#ifdef VOREL_NAVIGATION_TEST_DATA

using namespace navcomponent;

namespace
{
// The built file, opened under a name of the tests' own; its reference to the built-in resources
// (the agent's cube mesh) goes to the bundle's own resources file (the test environment's paths).
const char kWalkFile[] = "navigation-walk-mainData";

class NavWalkBundle : public NavWorld
{
protected:
    void SetUp() override
    {
        NavWorld::SetUp();
        const std::string data = std::string(VOREL_NAVIGATION_TEST_DATA) + "/walk/Data/";
        GetPersistentManager().SetPathRemap(kWalkFile, data + "mainData");
    }
    GameObject* GameObjectAt(int pathID)
    {
        return dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(sceneIDs[pathID]));
    }
    // As the player loads a level: the file's scene objects (not its global managers, nor the
    // camera's object with its camera and probe script, whose classes these tests do not
    // register) on a loading thread with instance IDs of their own, then registered and awoken on
    // the main thread in the queue's order.
    void LoadWalkScene()
    {
        FilePersistentManager& persistent = GetPersistentManager();
        std::vector<SerializedObjectInfo> infos;
        persistent.Lock();
        ASSERT_TRUE(persistent.GetSerializedFileObjects(kWalkFile, infos)) << "the bundle is built";
        persistent.Unlock();
        std::vector<int32_t> pathIDs;
        for (const SerializedObjectInfo& info : infos)
        {
            const ClassRecord* record = FindClassRecord(info.classID);
            const bool camera = info.localIdentifier >= 20 && info.localIdentifier <= 23;
            if (!IsDerivedFrom(info.classID, ClassID::GlobalGameManager) && record && record->factory && !camera)
                pathIDs.push_back(info.localIdentifier);
        }
        std::vector<int> instanceIDs(pathIDs.size(), 0);
        AwakeQueue queue;
        std::thread loader([&] {
            persistent.Lock();
            persistent.LoadFileCompletelyThreaded(kWalkFile, pathIDs.data(), instanceIDs.data(), int(pathIDs.size()), true,
                                                  nullptr);
            persistent.MoveThreadedObjectsToAwakeQueue(queue);
            persistent.Unlock();
        });
        loader.join();
        for (size_t i = 0; i < pathIDs.size(); ++i)
            sceneIDs[pathIDs[i]] = instanceIDs[i];
        RegisterAwakeQueueInstanceIDs(queue);
        persistent.AwakeThreadedQueue(queue);

        settings = dynamic_cast<NavMeshSettings*>(InstanceIDToObjectNoLock(sceneIDs[14]));
        ASSERT_NE(settings, nullptr);
        SetManagerPtrInContext(ManagerSlot::NavMeshSettings, settings);
        asset = settings->GetNavMesh();
        ASSERT_NE(Mesh(), nullptr) << "the built nav mesh was created";
        for (int pathID : {30, 40, 50, 60, 70})
        {
            GameObject* go = GameObjectAt(pathID);
            ASSERT_NE(go, nullptr) << pathID;
            objects.push_back(go->GetInstanceID());
        }
        agent = GameObjectAt(30)->QueryComponent<NavMeshAgent>();
        link = GameObjectAt(40)->QueryComponent<OffMeshLink>();
        target = GameObjectAt(70)->QueryComponent<Transform>();
    }
    void TearDown() override
    {
        NavWorld::TearDown();
        // The cube mesh came with the agent's mesh filter.
        const int cube = GetPersistentManager().InstanceIDFromPathAndLocalID("library/vorel default resources", 10202);
        if (Object* mesh = InstanceIDToObjectNoLock(cube))
            DeleteObjectLocked(mesh);
    }

    std::map<int32_t, int> sceneIDs;
    NavMeshAgent* agent = nullptr;
    OffMeshLink* link = nullptr;
    Transform* target = nullptr;
};

TEST_F(NavWalkBundle, TheLoadedAgentWalksAroundThePillarAndOverTheLinkToItsDestination)
{
    LoadWalkScene();
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(target, nullptr);
    // Sized to the cube: half its width, its height, its half height.
    EXPECT_FLOAT_EQ(agent->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(agent->GetHeight(), 1.0f);
    EXPECT_FLOAT_EQ(agent->GetBaseOffset(), 0.5f);
    ASSERT_GE(agent->GetCrowdIndex(), 0) << "the loaded agent joined the crowd on the built mesh";
    EXPECT_NEAR(Simulated(*agent).y, 0.0f, 1e-4f) << "its feet, half the cube below the transform, on the floor";

    const Vector3f destination = target->GetPosition();
    ASSERT_TRUE(agent->SetDestination(destination));
    int crossings = 0;
    bool onLink = false, wasOccupied = false;
    float nearestToPillar = 1e9f;
    for (int frame = 0; frame < 300; ++frame)
    {
        Frame();
        ASSERT_NE(link->GetDynamicConnection(), 0u) << "frame " << frame;
        const bool now = agent->IsOnOffMeshLink();
        crossings += now && !onLink;
        onLink = now;
        wasOccupied = wasOccupied || link->GetOccupied();
        const Vector3f p = Position(*agent);
        nearestToPillar = std::min(nearestToPillar, std::hypot(p.x - 3.0f, p.z - 4.0f));
    }
    const Vector3f end = Position(*agent);
    EXPECT_LE(std::hypot(end.x - destination.x, end.z - destination.z), agent->GetStoppingDistance() + 1e-3f)
        << end.x << ", " << end.z;
    EXPECT_NEAR(end.y, 0.5f, 1e-3f) << "raised by the base offset";
    EXPECT_EQ(crossings, 1);
    EXPECT_TRUE(wasOccupied);
    EXPECT_FALSE(link->GetOccupied());
    EXPECT_FALSE(agent->IsOnOffMeshLink());
    EXPECT_GE(nearestToPillar, 0.5f) << "the way leads around the pillar, not through it";
    EXPECT_LE(agent->GetRemainingDistance(), agent->GetStoppingDistance() + 1e-3f);
}
} // namespace

#endif
