// The scene settings, occlusion areas and occlusion portals: stored forms written by hand from the
// field tables, the tome's life across reads, the load messages, hostile tome bytes through the
// settings' reader, and the portals' gates in the renderer scene's static part.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Platform/Occlusion/OcclusionRuntime.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace
{
const bool s_SceneSettingsRegistered = (RegisterSceneSettingsClasses(), true);

const char kDeprecated[] = "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";
const char kCorrupted[] = "Occlusion culling data is corrupted; the scene runs without occlusion culling";

int ResolveRenderer(int instanceID)
{
    Object* object = InstanceIDToObjectNoLock(instanceID);
    if (!object || !object->IsDerivedFromClassID(ClassID::Renderer))
        return -1;
    return static_cast<Renderer*>(static_cast<Component*>(object))->GetSceneHandle();
}

OcclusionBox Box(float lo, float hi)
{
    return OcclusionBox{Vector3f(lo, lo, lo), Vector3f(hi, hi, hi)};
}

// The stored settings: the tome bytes as "m_PVSData" (aligned), then the two reference arrays.
std::vector<uint8_t> SettingsBytes(const std::vector<uint8_t>& tome, const std::vector<int>& renderers,
                                   const std::vector<int>& portals)
{
    StoredBytes b;
    b.U32(uint32_t(tome.size()));
    b.data.insert(b.data.end(), tome.begin(), tome.end());
    b.Align();
    b.U32(uint32_t(renderers.size()));
    for (int id : renderers)
        b.Ref(id, 0);
    b.U32(uint32_t(portals.size()));
    for (int id : portals)
        b.Ref(id, 0);
    return b.data;
}

class SceneSettingsTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        RendererScene::SetOcclusionHooks(&ResolveRenderer, &AttachOcclusionPortalToGate);
        GetRendererScene().SetOcclusionSource(nullptr);
        TakeErrors();
    }
    void TearDown() override
    {
        for (int id : managers)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(o);
        GetRendererScene().SetOcclusionSource(nullptr);
        GetRendererScene().BeginCameraRender();
        RendererScene::SetOcclusionHooks(nullptr, nullptr);
        RenderersTest::TearDown();
    }

    SceneSettings* MakeSettings()
    {
        Object* o = Object::Produce(ClassID::SceneSettings, 0, kMemBaseObject, kCreateObjectDefault);
        o->Reset();
        managers.push_back(o->GetInstanceID());
        return static_cast<SceneSettings*>(o);
    }

    template<class T>
    T* MakeComponent(GameObject* gameObject)
    {
        return static_cast<T*>(AddComponentOfClass(*gameObject, T::kClassID));
    }

    std::vector<int> managers;
};
} // namespace

TEST_F(SceneSettingsTest, StoredFormsReadToTheirValuesAndWriteBackByteEqual)
{
    const std::vector<uint8_t> tome = BuildOcclusionTome({{0, Box(0, 1), -1, 0}, {1, Box(2, 3), -1, -1}},
                                                         {{2, Box(0.5f, 1.5f)}}, {});
    struct Case
    {
        const char* name;
        int classID;
        std::vector<uint8_t> bytes;
        std::function<void(Object&)> check;
    } cases[] = {
        {"settings without a tome", ClassID::SceneSettings, SettingsBytes({}, {7001, 0}, {7002}),
         [](Object& o) {
             SceneSettings& s = static_cast<SceneSettings&>(o);
             EXPECT_EQ(nullptr, s.GetOcclusionData());
             ASSERT_EQ(2u, s.GetPVSObjectsArray().size());
             EXPECT_EQ(7001, s.GetPVSObjectsArray()[0].GetInstanceID());
             EXPECT_EQ(0, s.GetPVSObjectsArray()[1].GetInstanceID());
             ASSERT_EQ(1u, s.GetPVSPortalsArray().size());
             EXPECT_EQ(7002, s.GetPVSPortalsArray()[0].GetInstanceID());
         }},
        {"settings with a tome", ClassID::SceneSettings, SettingsBytes(tome, {7001, 7003}, {7002}),
         [&tome](Object& o) {
             SceneSettings& s = static_cast<SceneSettings&>(o);
             ASSERT_NE(nullptr, s.GetOcclusionData());
             EXPECT_EQ(2, GetOcclusionObjectCount(s.GetOcclusionData()));
             EXPECT_EQ(1, GetOcclusionGateCount(s.GetOcclusionData()));
             EXPECT_EQ(tome.size(), GetOcclusionTomeSize(s.GetOcclusionData()));
             EXPECT_EQ(7003, s.GetPVSObjectsArray()[1].GetInstanceID());
         }},
        {"occlusion area", ClassID::OcclusionArea,
         StoredBytes().Ref(0, 0).F32(4).F32(5).F32(6).F32(-1).F32(0.5f).F32(2).U8(0).Align().data,
         [](Object& o) {
             OcclusionArea& a = static_cast<OcclusionArea&>(o);
             EXPECT_EQ(Vector3f(4, 5, 6), a.GetSize());
             EXPECT_EQ(Vector3f(-1, 0.5f, 2), a.GetCenter());
             EXPECT_FALSE(a.IsViewVolume());
         }},
        {"occlusion portal", ClassID::OcclusionPortal,
         StoredBytes().Ref(0, 0).U8(0).Align().F32(1).F32(2).F32(3).F32(7).F32(8).F32(9).data,
         [](Object& o) {
             OcclusionPortal& p = static_cast<OcclusionPortal&>(o);
             EXPECT_FALSE(p.GetOpen());
             EXPECT_EQ(Vector3f(1, 2, 3), p.GetCenter());
             EXPECT_EQ(Vector3f(7, 8, 9), p.GetSize());
             EXPECT_EQ(-1, p.GetGateIndex());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ScopedObjectForTest owner(object);
        object->Reset();
        ASSERT_TRUE(ReadObjectBytes(*object, c.bytes));
        c.check(*object);
        EXPECT_EQ(c.bytes, WriteObjectBytes(*object));
        EXPECT_TRUE(TakeErrors().empty());
        // Every truncation is refused (the reader says so).
        for (size_t length = 0; length < c.bytes.size(); length += 3)
        {
            Object* cut = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
            ScopedObjectForTest cutOwner(cut);
            EXPECT_FALSE(ReadObjectBytes(*cut, std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + long(length))))
                << length;
        }
        TakeErrors();
    }
}

TEST_F(SceneSettingsTest, NewObjectsResetAndTypeTrees)
{
    GameObject* go = MakeGameObject("Occluders");
    Object* rawArea = Object::Produce(ClassID::OcclusionArea, 0, kMemBaseObject, kCreateObjectDefault);
    ScopedObjectForTest areaOwner(rawArea);
    OcclusionArea& area = *static_cast<OcclusionArea*>(rawArea);
    EXPECT_EQ(Vector3f(0, 0, 0), area.GetSize());
    EXPECT_EQ(Vector3f(0, 0, 0), area.GetCenter());
    area.Reset();
    EXPECT_EQ(Vector3f(1, 1, 1), area.GetSize());
    EXPECT_TRUE(area.IsViewVolume());
    OcclusionPortal* portal = MakeComponent<OcclusionPortal>(go);
    EXPECT_TRUE(portal->GetOpen());
    EXPECT_EQ(Vector3f(0, 0, 0), portal->GetCenter());
    EXPECT_EQ(Vector3f(1, 1, 1), portal->GetSize());

    // A settings object that never read writes an empty data array and empty lists.
    SceneSettings* settings = MakeSettings();
    EXPECT_EQ(SettingsBytes({}, {}, {}), WriteObjectBytes(*settings));

    struct Field
    {
        Object* object;
        const char* path;
        const char* type;
    } fields[] = {{settings, "m_PVSData", "vector"},
                  {settings, "m_PVSData.Array.data", "UInt8"},
                  {settings, "m_PVSObjectsArray.Array.data", "PPtr<Renderer>"},
                  {settings, "m_PVSPortalsArray.Array.data", "PPtr<OcclusionPortal>"},
                  {&area, "m_Size", "Vector3f"},
                  {&area, "m_IsViewVolume", "bool"},
                  {portal, "m_Open", "bool"},
                  {portal, "m_Center", "Vector3f"}};
    for (const Field& f : fields)
    {
        TypeTree tree;
        GenerateTypeTree(*f.object, tree, 0);
        const TypeTree* node = FindTypeTreeByPath(tree, f.path);
        ASSERT_NE(nullptr, node) << f.path;
        EXPECT_STREQ(f.type, node->type.c_str()) << f.path;
    }
    TypeTree areaTree;
    GenerateTypeTree(area, areaTree, 0);
    EXPECT_EQ(2, areaTree.version);
    // Field order of the stored forms.
    TypeTree portalTree;
    GenerateTypeTree(*portal, portalTree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : portalTree.children)
        names.push_back(child.name.c_str());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Open", "m_Center", "m_Size"}), names);
}

TEST_F(SceneSettingsTest, TomesLiveFromTheirReadToTheNextReadOrTheSettingsEnd)
{
    const int before = GetLiveOcclusionTomeCount();
    const std::vector<uint8_t> first = BuildOcclusionTome({{0, Box(0, 1), -1, -1}}, {}, {});
    const std::vector<uint8_t> second = BuildOcclusionTome({{0, Box(0, 1), -1, -1}, {0, Box(1, 2), -1, -1}}, {}, {});
    SceneSettings* settings = MakeSettings();
    ASSERT_TRUE(ReadObjectBytes(*settings, SettingsBytes(first, {}, {})));
    settings->AfterLoad(kAwakeDefault);
    EXPECT_EQ(before + 1, GetLiveOcclusionTomeCount());
    EXPECT_EQ(settings->GetOcclusionData(), GetRendererScene().GetOcclusionSourceTome());
    GetRendererScene().BeginCameraRender();
    EXPECT_EQ(1, GetRendererScene().GetStaticObjectCount());

    // The second read lets the scene go of the first tome and frees it.
    ASSERT_TRUE(ReadObjectBytes(*settings, SettingsBytes(second, {}, {})));
    EXPECT_EQ(before + 1, GetLiveOcclusionTomeCount());
    EXPECT_EQ(nullptr, GetRendererScene().GetOcclusionSourceTome());
    EXPECT_EQ(0, GetRendererScene().GetStaticObjectCount());
    ASSERT_NE(nullptr, settings->GetOcclusionData());
    EXPECT_EQ(2, GetOcclusionObjectCount(settings->GetOcclusionData()));
    settings->AfterLoad(kAwakeDefault);
    GetRendererScene().BeginCameraRender();
    EXPECT_EQ(2, GetRendererScene().GetStaticObjectCount());

    // The settings' end drops the static part before the tome goes.
    DeleteObjectLocked(settings);
    EXPECT_EQ(before, GetLiveOcclusionTomeCount());
    EXPECT_EQ(nullptr, GetRendererScene().GetOcclusionSourceTome());
    EXPECT_TRUE(GetRendererScene().IsOcclusionDataDirty());
    GetRendererScene().BeginCameraRender();
    EXPECT_EQ(0, GetRendererScene().GetStaticObjectCount());
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(SceneSettingsTest, LoadMessagesOfTheStoredData)
{
    const std::vector<uint8_t> current = BuildOcclusionTome({{0, Box(0, 1), -1, -1}}, {}, {});
    const std::vector<uint8_t> older = BuildOcclusionTome({{0, Box(0, 1), -1, -1}}, {}, {}, kOcclusionTomeDeprecatedVersion);
    std::vector<uint8_t> notATome = current;
    notATome[0] = 'X';
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        bool tome;
        std::vector<std::string> log;
    } cases[] = {{"current", current, true, {}},
                 {"empty", {}, false, {}},
                 {"older version", older, false, {kDeprecated}},
                 {"not a tome", notATome, false, {kCorrupted}},
                 {"a tome cut short", std::vector<uint8_t>(current.begin(), current.end() - 1), false, {kCorrupted}}};
    Renderer* crate = MakeTestRenderer("Crate");
    UpdateAllPendingRenderers();
    const int before = GetLiveOcclusionTomeCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneSettings* settings = MakeSettings();
        ASSERT_TRUE(ReadObjectBytes(*settings, SettingsBytes(c.data, {crate->GetInstanceID()}, {})));
        EXPECT_EQ(c.tome, settings->GetOcclusionData() != nullptr);
        EXPECT_EQ(c.log, TakeErrors());
        EXPECT_EQ(before + (c.tome ? 1 : 0), GetLiveOcclusionTomeCount());
        // What was refused writes back as an empty array.
        if (!c.tome)
        {
            EXPECT_EQ(SettingsBytes({}, {crate->GetInstanceID()}, {}), WriteObjectBytes(*settings));
        }
        settings->AfterLoad(kAwakeDefault);
        GetRendererScene().BeginCameraRender();
        // Without data the renderer stays in the dynamic part; with it, it is static node 0.
        EXPECT_EQ(c.tome ? 1 : 0, GetRendererScene().GetStaticObjectCount());
        ASSERT_TRUE(GetRendererScene().HasNode(crate->GetSceneHandle()));
        EXPECT_EQ(c.tome ? 0 : -1, GetRendererScene().GetRendererNodes()[crate->GetSceneHandle()].staticIndex);
        DeleteObjectLocked(settings);
        managers.pop_back();
    }
}

TEST_F(SceneSettingsTest, HostileTomeBytesThroughTheReader)
{
    // Three renderers in the scene; the tome names them and two portals.
    std::vector<int> rendererIDs;
    for (int i = 0; i < 3; ++i)
        rendererIDs.push_back(MakeTestRenderer()->GetInstanceID());
    UpdateAllPendingRenderers();
    GameObject* go = MakeGameObject("Doors");
    const int portalID = MakeComponent<OcclusionPortal>(go)->GetInstanceID();
    const std::vector<uint8_t> valid = BuildOcclusionTome(
        {{0, Box(0, 1), 0, -1}, {1, Box(1, 2), 1, 0}, {2, Box(-3, -2), -1, 1}, {5, Box(0, 4), 0, 1}},
        {{3, Box(0, 1)}, {4, Box(1, 2)}}, {Box(-1, 1), Box(0, 3)});
    const int before = GetLiveOcclusionTomeCount();
    int loaded = 0;
    int refused = 0;
    auto check = [&](const std::vector<uint8_t>& tome, const std::string& what) {
        SceneSettings* settings = MakeSettings();
        ASSERT_TRUE(ReadObjectBytes(*settings, SettingsBytes(tome, rendererIDs, {portalID}))) << what;
        const std::vector<std::string> log = TakeErrors();
        if (const OcclusionTome* t = settings->GetOcclusionData())
        {
            ++loaded;
            EXPECT_TRUE(log.empty()) << what;
            EXPECT_EQ(tome.size(), GetOcclusionTomeSize(t)) << what;
            const std::vector<uint8_t> written = WriteObjectBytes(*settings);
            EXPECT_TRUE(written.size() >= 4 + tome.size() && std::equal(tome.begin(), tome.end(), written.begin() + 4))
                << what;
        }
        else
        {
            ++refused;
            ASSERT_EQ(1u, log.size()) << what;
            EXPECT_TRUE(log[0] == kCorrupted || log[0] == kDeprecated) << what << ": " << log[0];
        }
        // The rebuild walks its arrays only (the sanitizer build checks every read).
        settings->AfterLoad(kAwakeDefault);
        RendererScene& scene = GetRendererScene();
        scene.BeginCameraRender();
        const int objects = settings->GetOcclusionData() ? GetOcclusionObjectCount(settings->GetOcclusionData()) : 0;
        EXPECT_EQ(objects, scene.GetStaticObjectCount()) << what;
        for (int i = 0; i < scene.GetStaticObjectCount(); ++i)
            EXPECT_EQ(i, scene.GetRendererNodes()[i].staticIndex) << what;
        DeleteObjectLocked(settings);
        managers.pop_back();
        EXPECT_EQ(before, GetLiveOcclusionTomeCount()) << what;
    };
    check(valid, "valid");
    for (size_t length = 1; length < valid.size(); ++length)
        check(std::vector<uint8_t>(valid.begin(), valid.begin() + long(length)), "prefix " + std::to_string(length));
    std::mt19937 random(62);
    for (int flip = 0; flip < 10000; ++flip)
    {
        std::vector<uint8_t> damaged = valid;
        damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
        check(damaged, "flip " + std::to_string(flip));
        if (HasFatalFailure())
            return;
    }
    auto withInt = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> out = valid;
        std::memcpy(&out[offset], &value, 4);
        return out;
    };
    auto withFloat = [&](size_t offset, float value) {
        std::vector<uint8_t> out = valid;
        std::memcpy(&out[offset], &value, 4);
        return out;
    };
    // Header: magic, version, then the object, gate and cluster counts; object 0 from byte 20:
    // user index, min, max, cluster, gate.
    struct Hostile
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } hostile[] = {{"object count 2^31 - 1", withInt(8, 0x7FFFFFFF)},
                   {"object count 0x80000000", withInt(8, int32_t(0x80000000u))},
                   {"gate count 0xFFFFFFFF", withInt(12, -1)},
                   {"cluster count 0xFFFFFFFF", withInt(16, -1)},
                   {"cluster past its table", withInt(20 + 28, 2)},
                   {"gate past its table", withInt(20 + 32, 2)},
                   {"cluster below -1", withInt(20 + 28, -2)},
                   {"NaN box", withFloat(20 + 4, std::numeric_limits<float>::quiet_NaN())},
                   {"infinite box", withFloat(20 + 16, std::numeric_limits<float>::infinity())},
                   {"inverted box", withFloat(20 + 4, 5.0f)},
                   {"user index past the renderer list", withInt(20, 1000)},
                   {"negative user index", withInt(20, -7)}};
    for (const Hostile& h : hostile)
        check(h.bytes, h.name);
    // Stored counts of the byte array itself that promise more than the stream holds.
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu})
    {
        std::vector<uint8_t> bytes = SettingsBytes(valid, {}, {});
        std::memcpy(bytes.data(), &count, 4);
        SceneSettings* settings = MakeSettings();
        EXPECT_FALSE(ReadObjectBytes(*settings, bytes)) << count;
        EXPECT_EQ(nullptr, settings->GetOcclusionData());
    }
    EXPECT_GT(loaded, 1);
    EXPECT_GT(refused, 100);
}

TEST_F(SceneSettingsTest, PortalsDriveTheirGates)
{
    Renderer* renderer = MakeTestRenderer();
    UpdateAllPendingRenderers();
    GameObject* doors = MakeGameObject("Doors");
    OcclusionPortal* open = MakeComponent<OcclusionPortal>(doors);
    GameObject* closedDoor = MakeGameObject("Closed door");
    OcclusionPortal* closed = MakeComponent<OcclusionPortal>(closedDoor);
    closed->SetOpen(false);
    GameObject* hidden = MakeGameObject("Hidden door");
    OcclusionPortal* inactive = MakeComponent<OcclusionPortal>(hidden);
    inactive->SetOpen(false);
    hidden->Activate(false);
    GameObject* elsewhere = MakeGameObject("Unbaked door");
    OcclusionPortal* unbaked = MakeComponent<OcclusionPortal>(elsewhere);
    // Gates 0-2 name the three baked portals by user index 1 + portal index.
    const std::vector<uint8_t> tome = BuildOcclusionTome({{0, Box(0, 1), -1, 0}},
                                                         {{1, Box(0, 1)}, {2, Box(0, 1)}, {3, Box(0, 1)}}, {});
    SceneSettings* settings = MakeSettings();
    ASSERT_TRUE(ReadObjectBytes(*settings, SettingsBytes(tome, {renderer->GetInstanceID()},
                                                   {open->GetInstanceID(), closed->GetInstanceID(),
                                                    inactive->GetInstanceID()})));
    settings->AfterLoad(kAwakeDefault);
    RendererScene& scene = GetRendererScene();
    EXPECT_EQ(-1, open->GetGateIndex());
    scene.BeginCameraRender();
    ASSERT_NE(nullptr, scene.GetGateStates());
    EXPECT_EQ(renderer, scene.GetRendererNodes()[0].renderer);
    struct Gate
    {
        OcclusionPortal* portal;
        int gate;
        bool bit;
    } gates[] = {{open, 0, true}, {closed, 1, false}, {inactive, 2, true}};
    for (const Gate& g : gates)
    {
        EXPECT_EQ(g.gate, g.portal->GetGateIndex());
        EXPECT_EQ(g.bit, GetOcclusionGateState(scene.GetGateStates(), g.gate)) << g.gate;
    }
    EXPECT_TRUE(inactive->IsEffectivelyOpen());
    EXPECT_FALSE(inactive->GetOpen());

    // Setting the flag moves the gate; an inactive portal's gate stays open.
    open->SetOpen(false);
    EXPECT_FALSE(GetOcclusionGateState(scene.GetGateStates(), 0));
    closed->SetOpen(true);
    EXPECT_TRUE(GetOcclusionGateState(scene.GetGateStates(), 1));
    inactive->SetOpen(false);
    EXPECT_TRUE(GetOcclusionGateState(scene.GetGateStates(), 2));
    // Deactivating a closed portal's game object opens its gate.
    doors->Activate(false);
    EXPECT_TRUE(GetOcclusionGateState(scene.GetGateStates(), 0));
    doors->Activate(true);
    open->AfterLoad(kAwakeDefault);
    EXPECT_FALSE(GetOcclusionGateState(scene.GetGateStates(), 0));

    // A portal the data does not name changes only its flag.
    const std::vector<uint32_t> bitsBefore(scene.GetGateStates(), scene.GetGateStates() + 1);
    unbaked->SetOpen(false);
    EXPECT_FALSE(unbaked->GetOpen());
    EXPECT_EQ(-1, unbaked->GetGateIndex());
    EXPECT_EQ(bitsBefore[0], scene.GetGateStates()[0]);

    // Once the static part is dropped the portals hold no gate.
    scene.SetOcclusionDataDirty();
    EXPECT_EQ(-1, open->GetGateIndex());
    open->SetOpen(true);
    EXPECT_TRUE(TakeErrors().empty());
}
