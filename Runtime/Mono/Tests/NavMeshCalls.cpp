// Bodies of VorelTests.NavMeshCalls: a playing scene whose navigation settings name a nav-mesh
// asset written from floor polygons, the navigation frame run by hand at 60 frames per second,
// the main thread's release queue, the script path records' counts, and records filled word by
// word.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBindings/NavMeshBindings.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

namespace NavMeshCallsDetail
{
NavMesh* s_Asset = nullptr;
NavMeshSettings* s_Settings = nullptr;
bool s_WasPlaying = false;
std::vector<NavMeshAgent*> s_BenchAgents;
int s_CaptureFramerate = 0;

NavTileWriterPolygon Quad(float x0, float z0, float x1, float z1, uint8_t area)
{
    NavTileWriterPolygon polygon;
    polygon.vertices = {Vector3f(x0, 0, z0), Vector3f(x0, 0, z1), Vector3f(x1, 0, z1), Vector3f(x1, 0, z0)};
    polygon.area = area;
    // The area's bit is the polygon's flag word, which the area masks of the queries test.
    polygon.flags = 1u << area;
    return polygon;
}

// "open": one 16 m tile of 4 x 4 quads, the one at x, z in [12, 16] of area 3. "gap": two floors,
// x in [0, 6] and x in [8, 14], z in [0, 8], joined by nothing.
bool FloorInput(const std::string& floors, NavTileWriterInput& input)
{
    input.tileWidth = input.tileHeight = 16.0f;
    NavTileWriterTile tile;
    if (floors == "open")
    {
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                tile.polygons.push_back(Quad(i * 4.0f, j * 4.0f, (i + 1) * 4.0f, (j + 1) * 4.0f, i == 3 && j == 3 ? 3 : 0));
    }
    else if (floors == "gap")
    {
        tile.polygons.push_back(Quad(0, 0, 6, 8, 0));
        tile.polygons.push_back(Quad(8, 0, 14, 8, 0));
    }
    else
        return false;
    input.tiles.push_back(tile);
    return true;
}

void Unload()
{
    if (s_Settings)
    {
        SetManagerPtrInContext(ManagerSlot::NavMeshSettings, nullptr);
        DeleteObjectLocked(s_Settings);
        s_Settings = nullptr;
        SetIsWorldPlaying(s_WasPlaying);
        GetTimeManager().SetCaptureFramerate(s_CaptureFramerate);
    }
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnloadNavMesh();
    if (s_Asset)
    {
        DeleteObjectLocked(s_Asset);
        s_Asset = nullptr;
    }
}
} // namespace NavMeshCallsDetail

using namespace NavMeshCallsDetail;

MonoBoolean ICall_VorelTests_NavMeshCalls_LoadScene(MonoString* floors)
{
    Unload();
    NavTileWriterInput input;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!floors || !FloorInput(MonoStringToUTF8String(floors), input) || !WriteNavTileSet(input, bytes, error))
        return false;
    s_Asset = static_cast<NavMesh*>(Object::Produce(NavMesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_Asset->SetMeshData(bytes.data(), bytes.size());
    s_Asset->Create();
    s_Settings = static_cast<NavMeshSettings*>(Object::Produce(NavMeshSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_Settings->SetNavMesh(s_Asset);
    SetManagerPtrInContext(ManagerSlot::NavMeshSettings, s_Settings);
    s_Settings->AfterLoad(kAwakeDefault);
    s_WasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    TimeManager& time = GetTimeManager();
    s_CaptureFramerate = time.GetCaptureFramerate();
    Time::SetTimeScale(time, 1.0f);
    time.SetCaptureFramerate(60);
    time.Update();
    return s_Asset->GetTiledNavMesh() != nullptr;
}

void ICall_VorelTests_NavMeshCalls_UnloadScene() { Unload(); }

void ICall_VorelTests_NavMeshCalls_Frames(int32_t count)
{
    NavMeshManager* manager = GetNavMeshManager();
    for (int i = 0; i < count && manager; ++i)
    {
        GetTimeManager().Update();
        manager->Update();
    }
}

void ICall_VorelTests_NavMeshCalls_AdvanceMeshChange()
{
    if (s_Asset && s_Asset->GetTiledNavMesh())
        s_Asset->GetTiledNavMesh()->AdvanceChangeCounter();
}

int32_t ICall_VorelTests_NavMeshCalls_DrainReleases() { return DrainDeferredReleases(); }
int32_t ICall_VorelTests_NavMeshCalls_LivePathCount() { return GetLiveScriptNavMeshPathCount(); }
int32_t ICall_VorelTests_NavMeshCalls_PathReleasesOffMainThread() { return GetScriptNavMeshPathReleasesOffMainThread(); }

ScriptingNavMeshHit ICall_VorelTests_NavMeshCalls_MakeHit(int32_t hitWord)
{
    ScriptingNavMeshHit hit;
    std::memset(&hit, 0, sizeof hit);
    hit.m_Hit = hitWord;
    return hit;
}

// The hit word as the record holds it.
int32_t ICall_VorelTests_NavMeshCalls_HitWord(ScriptingNavMeshHit* hit) { return hit->m_Hit; }

ScriptingOffMeshLinkData ICall_VorelTests_NavMeshCalls_MakeLinkData(int32_t valid, int32_t activated, int32_t instanceID)
{
    ScriptingOffMeshLinkData data;
    std::memset(&data, 0, sizeof data);
    data.m_Valid = valid;
    data.m_Activated = activated;
    data.m_InstanceID = instanceID;
    return data;
}

MonoBoolean ICall_VorelTests_NavMeshCalls_SetBenchAgents(MonoArray* agents)
{
    s_BenchAgents.clear();
    bool allInCrowd = true;
    ScriptingArrayRange<MonoObject*> range = GetScriptingArrayRange<MonoObject*>(agents);
    for (size_t i = 0; i < range.length; ++i)
        if (NavMeshAgent* agent = ScriptingObjectToNavMeshAgent(range.elements[i]))
        {
            s_BenchAgents.push_back(agent);
            allInCrowd = allInCrowd && agent->GetCrowdIndex() >= 0;
        }
    return allInCrowd && !s_BenchAgents.empty();
}

float ICall_VorelTests_NavMeshCalls_BenchAgentFrames(int32_t frames, Vector3f* a, Vector3f* b)
{
    float sum = 0.0f;
    for (int f = 0; f < frames; ++f)
    {
        const Vector3f& target = (f & 1) == 0 ? *a : *b;
        for (NavMeshAgent* agent : s_BenchAgents)
        {
            agent->SetDestination(target);
            sum += agent->GetRemainingDistance();
        }
    }
    return sum;
}
