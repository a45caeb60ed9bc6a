#pragma once

// Fixtures of the agent and off-mesh link tests: a playing world whose scene settings name a
// nav-mesh asset written from polygons, game objects made from code, and the navigation frame run
// by hand under a time manager set to a fixed frame rate.

#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"

#include <functional>
#include <string>
#include <vector>

namespace navcomponent
{
using namespace navmodule;
using namespace navtest;

// Class 108 (a behaviour of no subsystem these tests build): hears "OnTransformChanged" and
// records every delivery, with whether the agent class's own handler was on at that moment.
typedef TestBehaviour<ClassID::Light> TransformReceiver;
struct TransformNotice
{
    int receiver;
    int mask;
    bool agentHandlerOn;
};
std::vector<TransformNotice>& TransformNotices();
// When set, runs inside each delivery after it is recorded.
std::function<void(const TransformNotice&)>& TransformNoticeReaction();
// The receiver's class row, a class registration hook of the test environment.
void RegisterTransformReceiverClass();

// Two floors of one 16 m tile with a 2 m gap between them: x in [0, 6] and x in [8, 14], z in
// [0, 8]; nothing joins them but off-mesh connections.
inline NavTileWriterInput GapFloors()
{
    NavTileWriterInput grid = Grid(16.0f);
    NavTileWriterTile tile;
    tile.polygons.push_back(Quad(0, 0, 6, 8));
    tile.polygons.push_back(Quad(8, 0, 14, 8));
    grid.tiles.push_back(tile);
    return grid;
}

// One 16 m tile of 4 x 4 quads.
inline NavTileWriterInput OpenFloor()
{
    NavTileWriterInput grid = Grid(16.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 4, 4));
    return grid;
}

class NavWorld : public ::testing::Test
{
protected:
    NavMeshManager& manager = *GetNavMeshManager();
    LayersInSlot layers;
    NavMesh* asset = nullptr;
    NavMeshSettings* settings = nullptr;
    std::vector<int> objects;
    bool wasPlaying = false;

    void SetUp() override
    {
        wasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        SetFrameRate(60);
    }
    void TearDown() override
    {
        for (int id : objects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        objects.clear();
        UnloadScene();
        SetIsWorldPlaying(wasPlaying);
        Time::SetTimeScale(GetTimeManager(), 1.0f);
        GetTimeManager().SetCaptureFramerate(0);
    }
    void SetFrameRate(int fps)
    {
        TimeManager& time = GetTimeManager();
        Time::SetTimeScale(time, 1.0f);
        time.SetCaptureFramerate(fps);
        time.Update();
    }
    // The scene settings in their slot name a new asset over the grid; the settings hand its
    // mesh to the manager.
    void LoadScene(const NavTileWriterInput& grid)
    {
        UnloadScene();
        asset = NewAsset(WriteSet(grid));
        settings = Produce<NavMeshSettings>();
        settings->SetNavMesh(asset);
        SetManagerPtrInContext(ManagerSlot::NavMeshSettings, settings);
        settings->AfterLoad(kAwakeDefault);
    }
    void UnloadScene()
    {
        if (settings)
        {
            SetManagerPtrInContext(ManagerSlot::NavMeshSettings, nullptr);
            DeleteObjectLocked(settings);
            settings = nullptr;
        }
        manager.UnloadNavMesh();
        if (asset)
        {
            DeleteObjectLocked(asset);
            asset = nullptr;
        }
    }
    TiledNavMesh* Mesh() const { return asset ? asset->GetTiledNavMesh() : nullptr; }
    CrowdManager& Crowd() const { return *GetNavMeshManager()->GetCrowd(); }

    GameObject* MakeObject(const char* name, const Vector3f& position)
    {
        GameObject* go = CreateGameObjectWithComponents(name, {"Transform"});
        objects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        return go;
    }
    template<class T>
    T* Add(GameObject& go)
    {
        std::string error;
        Component* component = AddComponentToGameObject(go, T::kClassID, nullptr, error);
        EXPECT_NE(nullptr, component) << error;
        return static_cast<T*>(component);
    }
    NavMeshAgent* MakeAgent(const Vector3f& position, const char* name = "Agent")
    {
        return Add<NavMeshAgent>(*MakeObject(name, position));
    }
    OffMeshLink* MakeLink(const Vector3f& start, const Vector3f& end, bool enabled = true)
    {
        GameObject* go = MakeObject("Link", Vector3f(0, 0, 0));
        GameObject* a = MakeObject("Start", start);
        GameObject* b = MakeObject("End", end);
        go->Activate(false);
        OffMeshLink* link = Add<OffMeshLink>(*go);
        link->SetStartTransform(a->QueryComponent<Transform>());
        link->SetEndTransform(b->QueryComponent<Transform>());
        link->SetEnabled(enabled);
        go->Activate(true);
        return link;
    }
    // One navigation frame of the time manager's delta (0 while paused).
    void Frame()
    {
        GetTimeManager().Update();
        manager.Update();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    static Vector3f Position(Component& component) { return component.GetGameObject().QueryComponent<Transform>()->GetPosition(); }
    static const CrowdAgent& SlotOf(const NavMeshAgent& agent) { return *GetNavMeshManager()->GetCrowd()->GetAgent(agent.GetCrowdIndex()); }
    static Vector3f Simulated(const NavMeshAgent& agent)
    {
        const float* p = SlotOf(agent).npos;
        return Vector3f(p[0], p[1], p[2]);
    }
};
} // namespace navcomponent
