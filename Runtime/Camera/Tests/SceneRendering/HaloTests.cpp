// Halos on the recording device: the manager's handles, the fading by distance, the camera's
// culling mask, the cap on the chunk, one draw per camera, the vertices of a fan, handles across
// managers, and the stored form.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CullResults.h"

#include <cstring>

namespace
{
const bool s_HaloClassesRegistered = (RegisterCameraClasses(), RegisterSceneRenderingClasses(), true);

struct HaloVertexRecord
{
    Vector3f position;
    uint8_t color[4];
    float u, v;
};

class HaloTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        GetRenderManager().Reset();
        m_Manager = MakeManager();
        SetHaloMaterial(MakeMaterial(MakeShader(ShaderText("Halo Test", "SubShader { Pass { Blend One One } }"))));
    }
    void TearDown() override
    {
        SetHaloMaterial(nullptr);
        SetManagerPtrInContext(ManagerSlot::HaloManager, nullptr);
        RenderersTest::TearDown();
        for (int id : m_Managers)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(o);
        GetRenderManager().Reset();
    }
    HaloManager* MakeManager()
    {
        HaloManager* manager =
            static_cast<HaloManager*>(Object::Produce(ClassID::HaloManager, 0, kMemBaseObject, kCreateObjectDefault));
        manager->AfterLoad(kAwakeDefault);
        m_Managers.push_back(manager->GetInstanceID());
        SetManagerPtrInContext(ManagerSlot::HaloManager, manager);
        return manager;
    }
    // A camera at the origin looking down +z (view space -z).
    Camera* MakeHaloCamera(uint32_t mask = 0xffffffffu)
    {
        GameObject* eye = MakeGameObject("Eye");
        Camera* camera = static_cast<Camera*>(AddComponentOfClass(*eye, ClassID::Camera));
        camera->SetCullingMask(mask);
        return camera;
    }
    Halo* MakeHalo(const Vector3f& position, float size = 5.0f, int layer = 0)
    {
        GameObject* owner = MakeGameObject("Halo");
        owner->SetLayer(layer);
        owner->GetTransformPtr()->SetPosition(position);
        Halo* halo = static_cast<Halo*>(AddComponentOfClass(*owner, ClassID::Halo));
        halo->SetColor(ColorRGBA32{200, 100, 40, 255});
        halo->SetSize(size);
        return halo;
    }
    void Render(Camera* camera, bool replacement = false)
    {
        CullResults results;
        results.replacementShader = replacement ? MakeShader(ShaderText("Replacement", "SubShader { Pass { } }")) : nullptr;
        MaterialsTestDevice().GetRecordingDynamicVBO().vertexCount = 0;
        ScopedCurrentCamera current(camera);
        m_Manager->RenderRenderable(results);
    }
    std::vector<HaloVertexRecord> Chunk()
    {
        const RecordingDynamicVBO& vbo = MaterialsTestDevice().GetRecordingDynamicVBO();
        std::vector<HaloVertexRecord> out(vbo.vertexCount);
        if (!out.empty())
        {
            EXPECT_EQ(sizeof(HaloVertexRecord), vbo.stride);
            memcpy(out.data(), vbo.VertexData(), out.size() * sizeof(HaloVertexRecord));
        }
        return out;
    }

    HaloManager* m_Manager = nullptr;
    std::vector<int> m_Managers;
};
} // namespace

TEST_F(HaloTest, FadesByDistanceAndFollowsTheCullingMask)
{
    struct Case
    {
        const char* name;
        float distance;
        int layer;
        uint32_t cullingMask;
        bool drawn;
        int scale; // of 256; 256 = unchanged
    } cases[] = {
        {"closer than its size", 4.9f, 0, 0xffffffffu, false, 0},
        {"exactly its size", 5.0f, 0, 0xffffffffu, true, 1},
        {"one and a half sizes", 7.5f, 0, 0xffffffffu, true, 129},
        {"two sizes", 10.0f, 0, 0xffffffffu, true, 256},
        {"far", 50.0f, 0, 0xffffffffu, true, 256},
        {"behind", -10.0f, 0, 0xffffffffu, false, 0},
        {"layer outside the mask", 20.0f, 3, ~(1u << 3), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Camera* camera = MakeHaloCamera(c.cullingMask);
        Halo* halo = MakeHalo(Vector3f(0, 0, c.distance), 5.0f, c.layer);
        Render(camera);
        const std::vector<HaloVertexRecord> v = Chunk();
        ASSERT_EQ(c.drawn ? 21u : 0u, v.size());
        if (c.drawn)
        {
            const uint8_t expected[4] = {uint8_t(c.scale == 256 ? 200 : (200 * c.scale) >> 8),
                                         uint8_t(c.scale == 256 ? 100 : (100 * c.scale) >> 8),
                                         uint8_t(c.scale == 256 ? 40 : (40 * c.scale) >> 8),
                                         uint8_t(c.scale == 256 ? 255 : (255 * c.scale) >> 8)};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(expected[k], v[0].color[k]) << k;
        }
        halo->SetEnabled(false);
    }
}

TEST_F(HaloTest, OneFanOfTwentyOneVerticesPerHaloInOneDraw)
{
    Camera* camera = MakeHaloCamera();
    MakeHalo(Vector3f(1, 2, 20), 3.0f);
    MakeHalo(Vector3f(-4, 0, 30), 2.0f);
    GfxDeviceRecording& device = MaterialsTestDevice();
    device.ClearLog();
    Render(camera);
    EXPECT_EQ(1, device.CountCalls("DynamicVBO::DrawChunk"));
    const std::vector<HaloVertexRecord> v = Chunk();
    ASSERT_EQ(42u, v.size());
    EXPECT_EQ(kDrawTriangleStrip, device.GetRecordingDynamicVBO().renderMode);
    // The first halo sits 20 units ahead (view depth -20); its centre is raised by a third of its
    // size towards the camera and the rim lies around it at its own depth.
    const Vector3f centre = v[0].position;
    EXPECT_NEAR(-20.0f + 0.333f * 3.0f, centre.z, 1e-4f);
    const float s = 3.0f;
    const float rim[8][4] = {{-s, 0, 0, 0.5f}, {-s, -s, 0, 0},   {0, -s, 0.5f, 0}, {s, -s, 1, 0},
                             {s, 0, 1, 0.5f},  {s, s, 1, 1},     {0, s, 0.5f, 1},  {-s, s, 0, 1}};
    EXPECT_FLOAT_EQ(centre.x, v[1].position.x);
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        const HaloVertexRecord& r = v[2 + 2 * k];
        EXPECT_NEAR(centre.x + rim[k][0], r.position.x, 1e-4f);
        EXPECT_NEAR(centre.y + rim[k][1], r.position.y, 1e-4f);
        EXPECT_NEAR(-20.0f, r.position.z, 1e-4f);
        EXPECT_FLOAT_EQ(rim[k][2], r.u);
        EXPECT_FLOAT_EQ(rim[k][3], r.v);
        EXPECT_EQ(v[1 + 2 * k].position.z, centre.z) << "centre between rim points";
    }
    EXPECT_NEAR(centre.x - s, v[18].position.x, 1e-4f);
    EXPECT_EQ(centre.z, v[19].position.z);
    EXPECT_EQ(centre.z, v[20].position.z);
    EXPECT_NEAR(-30.0f + 0.333f * 2.0f, v[21].position.z, 1e-4f);
}

TEST_F(HaloTest, DrawsNothingWithoutMaterialCameraOrWithAReplacementShader)
{
    Camera* camera = MakeHaloCamera();
    MakeHalo(Vector3f(0, 0, 20));
    GfxDeviceRecording& device = MaterialsTestDevice();
    struct Case
    {
        const char* name;
        bool material, currentCamera, replacement;
    } cases[] = {{"replacement shader", true, true, true},
                 {"no current camera", true, false, false},
                 {"no material", false, true, false},
                 {"everything", true, true, false}};
    Material* material = GetHaloMaterial();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetHaloMaterial(c.material ? material : nullptr);
        device.ClearLog();
        Render(c.currentCamera ? camera : nullptr, c.replacement);
        EXPECT_EQ(c.material && c.currentCamera && !c.replacement ? 1 : 0, device.CountCalls("DynamicVBO::DrawChunk"));
    }

    // A projector with a material but no current camera draws nothing either.
    GameObject* owner = MakeGameObject("Projector");
    Projector* projector = static_cast<Projector*>(AddComponentOfClass(*owner, ClassID::Projector));
    projector->SetMaterial(PPtr<Material>(material));
    RendererTestClasses::ClothRenderer* receiver = MakeTestRenderer("Receiver");
    CullResults results;
    VisibleRenderer visible = {};
    visible.worldMatrix.SetIdentity();
    visible.worldAABB = AABB(Vector3f(0, 0, 1), Vector3f(1, 1, 1));
    visible.renderer = receiver;
    results.visibleRenderers.push_back(visible);
    ScopedCurrentCamera none(nullptr);
    projector->RenderRenderable(results);
    EXPECT_EQ(0, receiver->renderCalls);
}

TEST_F(HaloTest, TheChunkHoldsAtMost3120Halos)
{
    Camera* camera = MakeHaloCamera();
    for (int i = 0; i < 3121; ++i)
        m_Manager->UpdateHalo(m_Manager->AddHalo(), Vector3f(0, 0, 50), ColorRGBA32{1, 2, 3, 4}, 1.0f, 1u);
    Render(camera);
    EXPECT_EQ(3120u * 21u, MaterialsTestDevice().GetRecordingDynamicVBO().vertexCount);
}

TEST_F(HaloTest, HandlesKeepTheirOrderAndFollowTheLast)
{
    const int a = m_Manager->AddHalo(), b = m_Manager->AddHalo(), c = m_Manager->AddHalo();
    EXPECT_EQ(1, a);
    EXPECT_EQ(2, b);
    EXPECT_EQ(3, c);
    m_Manager->DeleteHalo(2);
    m_Manager->DeleteHalo(7); // unknown: nothing changes
    ASSERT_EQ(2u, m_Manager->GetHalos().size());
    EXPECT_EQ(1, m_Manager->GetHalos()[0].handle);
    EXPECT_EQ(3, m_Manager->GetHalos()[1].handle);
    EXPECT_EQ(4, m_Manager->AddHalo());
    // A halo's record follows its component; disabling deletes it.
    Halo* halo = MakeHalo(Vector3f(1, 2, 3), 4.0f, 5);
    const HaloRecord& record = m_Manager->GetHalos().back();
    EXPECT_EQ(halo->GetHandle(), record.handle);
    EXPECT_EQ(Vector3f(1, 2, 3), record.position);
    EXPECT_FLOAT_EQ(4.0f, record.size);
    EXPECT_EQ(1u << 5, record.layerMask);
    EXPECT_EQ(200, record.color.r);
    halo->GetTransformPtr()->SetPosition(Vector3f(7, 8, 9));
    EXPECT_EQ(Vector3f(7, 8, 9), m_Manager->GetHalos().back().position);
    halo->SetEnabled(false);
    EXPECT_EQ(3u, m_Manager->GetHalos().size());
    EXPECT_EQ(0, halo->GetHandle());
}

TEST_F(HaloTest, AHaloThatOutlivesItsManagerTakesANewHandle)
{
    Halo* survivor = MakeHalo(Vector3f(0, 0, 10));
    ASSERT_EQ(1, survivor->GetHandle());
    // The next scene's manager hands out handle 1 to its own halo.
    HaloManager* next = MakeManager();
    const int other = next->AddHalo();
    next->UpdateHalo(other, Vector3f(5, 5, 5), ColorRGBA32{9, 9, 9, 9}, 2.0f, 1u);
    ASSERT_EQ(1, other);
    survivor->GetTransformPtr()->SetPosition(Vector3f(0, 0, 20));
    ASSERT_EQ(2u, next->GetHalos().size());
    EXPECT_EQ(Vector3f(5, 5, 5), next->GetHalos()[0].position) << "the other halo's record is untouched";
    EXPECT_EQ(2, survivor->GetHandle());
    EXPECT_EQ(Vector3f(0, 0, 20), next->GetHalos()[1].position);
    survivor->SetEnabled(false);
    ASSERT_EQ(1u, next->GetHalos().size());
    EXPECT_EQ(1, next->GetHalos()[0].handle);
    // Disabled while no manager exists: nothing to delete, nothing deleted.
    SetManagerPtrInContext(ManagerSlot::HaloManager, nullptr);
    survivor->SetEnabled(true);
    EXPECT_EQ(0, survivor->GetHandle());
}

TEST_F(HaloTest, StoredFormRoundTripsByteEqual)
{
    Halo* halo = MakeHalo(Vector3f(0, 0, 0), 2.5f);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*halo);
    StoredBytes tail;
    tail.U8(200).U8(100).U8(40).U8(255).F32(2.5f);
    EXPECT_EQ(tail.data, std::vector<uint8_t>(bytes.end() - tail.data.size(), bytes.end()));
    Halo* copy = MakeHalo(Vector3f(0, 0, 0), 1.0f);
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    copy->TransferRead(reader);
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_EQ(bytes, WriteObjectBytes(*copy));

    GameObject* fresh = MakeGameObject("Fresh");
    Halo* defaults = static_cast<Halo*>(AddComponentOfClass(*fresh, ClassID::Halo));
    EXPECT_EQ(128, defaults->GetColor().r);
    EXPECT_EQ(255, defaults->GetColor().a);
    EXPECT_FLOAT_EQ(5.0f, defaults->GetSize());
}
