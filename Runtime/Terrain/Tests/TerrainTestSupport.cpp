#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"

namespace TerrainNotices
{
std::function<void(const TerrainNotice&)> OnNotice;

std::vector<TerrainNotice>& All()
{
    static std::vector<TerrainNotice> notices;
    return notices;
}

void Clear() { All().clear(); }
} // namespace TerrainNotices

namespace TerrainTestDetail
{
void OnTerrainChanged(Object* receiver, int, MessageData& data)
{
    const TerrainNotice notice{static_cast<Component*>(receiver)->GetGameObject().GetInstanceID(), int(data.data)};
    TerrainNotices::All().push_back(notice);
    if (TerrainNotices::OnNotice)
        TerrainNotices::OnNotice(notice);
}

void RegisterListenerHandler()
{
    RegisterMessageHandler(ClassID::Pipeline, Messages::OnTerrainChanged, &OnTerrainChanged, kMessageParamInt);
}

void RegisterTerrainTestClasses()
{
    RegisterClassImplementation(TerrainTestClasses::Pipeline::GetClassImplementation());
}

const bool s_Registered = (AddModuleClassRegistrationHook(&RegisterTerrainTestClasses), true);
} // namespace TerrainTestDetail

namespace TerrainTestClasses
{
VOREL_IMPLEMENT_CLASS(Pipeline, &TerrainTestDetail::RegisterListenerHandler, nullptr, nullptr)
}

std::string TerrainTestDataFolder() { return VOREL_TERRAIN_TEST_DATA; }

void TerrainTest::SetUp()
{
    RenderersTest::SetUp();
    TerrainNotices::Clear();
    TerrainNotices::OnNotice = nullptr;
}

void TerrainTest::TearDown()
{
    TerrainNotices::OnNotice = nullptr;
    for (int id : terrainData)
        if (Object* o = InstanceIDToObjectNoLock(id))
            DeleteObjectLocked(o);
    terrainData.clear();
    TerrainNotices::Clear();
    RenderersTest::TearDown();
}

TerrainData* TerrainTest::ProduceTerrainData()
{
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    terrainData.push_back(data->GetInstanceID());
    return data;
}

TerrainData* TerrainTest::MakeTerrainData(const char* name)
{
    TerrainData* data = ProduceTerrainData();
    data->Reset();
    data->SetName(name);
    data->AfterLoad(kAwakeDefault);
    return data;
}

void TerrainTest::DestroyTerrainData(TerrainData* data) { DeleteObjectLocked(data); }

GameObject* TerrainTest::MakeUser(const char* name)
{
    GameObject* go = MakeGameObject(name);
    AddComponentOfClass(*go, ClassID::Pipeline);
    return go;
}
