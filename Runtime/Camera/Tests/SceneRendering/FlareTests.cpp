// Lens flares on the recording device: the per-camera fading with a fake ray-cast service, the
// texture cells of the layouts, the vertices one flare writes into its dynamic-buffer chunk, the
// pass set once per texture run, the flare layer's camera, the stored forms and the camera
// render's flare row.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
const bool s_FlareClassesRegistered = (RegisterCameraClasses(), RegisterSceneRenderingClasses(), true);

// Records every ray; reports a hit while hit is set.
class FakeRaycast : public IRaycast
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                 RaycastHitRecord& out) override
    {
        rays.push_back(Ray{origin, direction, distance, layerMask});
        if (hit)
            out = RaycastHitRecord{origin, Vector3f(0, 0, -1), 1, 1};
        return hit;
    }
    // Flares cast one ray at a time: a batch is a fault of the caller.
    size_t BatchedRaycast(const PointPairRecord*, size_t, BatchedRaycastHitRecord*, uint32_t, bool) override
    {
        ADD_FAILURE() << "flares do not batch their rays";
        return 0;
    }
    struct Ray
    {
        Vector3f origin, direction;
        float distance;
        uint32_t mask;
    };
    std::vector<Ray> rays;
    bool hit = false;
};

float s_FlareDeltaTime = 0.1f;
float FlareTestDeltaTime() { return s_FlareDeltaTime; }

struct FlareVertexRecord
{
    Vector3f position;
    uint8_t color[4];
    float u, v;
};

class FlareTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        GetFlareManager().Clear();
        m_SavedDelta = GetCameraServices().GetDeltaTime;
        GetCameraServices().GetDeltaTime = &FlareTestDeltaTime;
        m_SavedPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_SavedMaterial = GetFlareManager().GetMaterial();
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    }
    void TearDown() override
    {
        SetPhysXRaycast(nullptr);
        GetCameraServices().GetDeltaTime = m_SavedDelta;
        SetIsWorldPlaying(m_SavedPlaying);
        GetFlareManager().SetMaterial(m_SavedMaterial);
        GetRenderManager().SetWindowRect(m_SavedWindow);
        RenderersTest::TearDown();
        GetFlareManager().Clear();
        for (int id : m_Assets)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(o);
    }

    // A camera at the origin looking down +z with a flare layer.
    Camera* MakeFlareCamera(bool withLayer = true)
    {
        GameObject* eye = MakeGameObject("Eye");
        Camera* camera = static_cast<Camera*>(AddComponentOfClass(*eye, ClassID::Camera));
        if (withLayer)
            AddComponentOfClass(*eye, ClassID::FlareLayer);
        return camera;
    }
    LensFlare* MakeLensFlare(const Vector3f& position, int layer = 0)
    {
        GameObject* owner = MakeGameObject("Flare");
        owner->SetLayer(layer);
        owner->GetTransformPtr()->SetPosition(position);
        return static_cast<LensFlare*>(AddComponentOfClass(*owner, ClassID::LensFlare));
    }
    template<class T>
    T* ProduceAsset()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
        m_Assets.push_back(object->GetInstanceID());
        return object;
    }
    Texture2D* MakeTexture(int size)
    {
        Texture2D* texture = ProduceAsset<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0));
        texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        return texture;
    }
    Flare* MakeFlareAsset(Texture* texture, const std::vector<FlareElement>& elements, int layout = 0)
    {
        Flare* flare = ProduceAsset<Flare>();
        flare->Reset();
        flare->SetTexture(PPtr<Texture>(texture));
        flare->SetTextureLayout(layout);
        flare->GetElements() = elements;
        flare->SetUseFog(false);
        return flare;
    }
    float BrightnessOf(const Camera& camera, const LensFlare& flare)
    {
        const std::vector<float>* values = GetFlareManager().GetBrightness(camera);
        return values ? (*values)[flare.GetHandle()] : -1.0f;
    }
    std::vector<FlareVertexRecord> LastChunk()
    {
        const RecordingDynamicVBO& vbo = MaterialsTestDevice().GetRecordingDynamicVBO();
        std::vector<FlareVertexRecord> out(vbo.vertexCount);
        EXPECT_EQ(sizeof(FlareVertexRecord), vbo.stride);
        memcpy(out.data(), vbo.VertexData(), out.size() * sizeof(FlareVertexRecord));
        return out;
    }

    std::vector<int> m_Assets;
    float (*m_SavedDelta)() = nullptr;
    bool m_SavedPlaying = false;
    Material* m_SavedMaterial = nullptr;
    Rectf m_SavedWindow;
};
} // namespace

TEST_F(FlareTest, FadesInAndOutByTheScreenTestAndTheOcclusionRay)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        int layer;
        bool directional;
        bool raycastInstalled;
        bool rayHits;
        int updates;
        float expected;
    } cases[] = {
        {"visible, one update", Vector3f(0, 0, 10), 0, false, true, false, 1, 0.3f},
        {"visible, four updates", Vector3f(0, 0, 10), 0, false, true, false, 4, 1.0f},
        {"no ray-cast service: the ray is clear", Vector3f(0, 0, 10), 0, false, false, false, 1, 0.3f},
        {"occluded", Vector3f(0, 0, 10), 0, false, true, true, 1, 0.0f},
        {"off screen to the side", Vector3f(100, 0, 10), 0, false, true, false, 1, 0.0f},
        {"beyond the far plane", Vector3f(0, 0, 2000), 0, false, true, false, 1, 0.0f},
        {"layer 2 with the default ignore layers", Vector3f(0, 0, 10), 2, false, true, false, 3, 0.0f},
        {"directional ahead, beyond the far plane", Vector3f(0, 0, 0), 0, true, true, false, 2, 0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeRaycast raycast;
        raycast.hit = c.rayHits;
        SetPhysXRaycast(c.raycastInstalled ? &raycast : nullptr);
        Camera* camera = MakeFlareCamera();
        LensFlare* flare = MakeLensFlare(c.position, c.layer);
        flare->SetDirectional(c.directional);
        for (int i = 0; i < c.updates; ++i)
            GetFlareManager().UpdateBrightness(*camera);
        EXPECT_NEAR(c.expected, BrightnessOf(*camera, *flare), 1e-5f);
        if (c.directional)
        {
            ASSERT_FALSE(raycast.rays.empty());
            EXPECT_FLOAT_EQ(10000.0f, raycast.rays[0].distance);
            EXPECT_NEAR(-1.0f, raycast.rays[0].direction.z, 1e-5f);
        }
        else if (!c.layer && c.raycastInstalled && c.position.z == 10 && c.position.x == 0)
        {
            ASSERT_FALSE(raycast.rays.empty());
            EXPECT_NEAR(10.0f, raycast.rays[0].distance, 1e-4f);
            EXPECT_EQ(~6u, raycast.rays[0].mask);
        }
        SetPhysXRaycast(nullptr);
        flare->SetEnabled(false);
    }
}

TEST_F(FlareTest, AHiddenFlareLosesHalfTheStepPerUpdate)
{
    FakeRaycast raycast;
    SetPhysXRaycast(&raycast);
    Camera* camera = MakeFlareCamera();
    LensFlare* flare = MakeLensFlare(Vector3f(0, 0, 10));
    for (int i = 0; i < 4; ++i)
        GetFlareManager().UpdateBrightness(*camera);
    ASSERT_FLOAT_EQ(1.0f, BrightnessOf(*camera, *flare));
    raycast.hit = true;
    const float expected[] = {0.85f, 0.7f, 0.55f};
    for (float e : expected)
    {
        GetFlareManager().UpdateBrightness(*camera);
        EXPECT_NEAR(e, BrightnessOf(*camera, *flare), 1e-5f);
    }
    // Outside play the step is a whole second: straight to 0.
    SetIsWorldPlaying(false);
    GetFlareManager().UpdateBrightness(*camera);
    EXPECT_FLOAT_EQ(0.0f, BrightnessOf(*camera, *flare));
}

TEST_F(FlareTest, EntriesAreReusedAndCamerasWithoutALayerOrCameraGetNoValues)
{
    Camera* camera = MakeFlareCamera();
    LensFlare* a = MakeLensFlare(Vector3f(0, 0, 10));
    LensFlare* b = MakeLensFlare(Vector3f(0, 0, 10));
    EXPECT_EQ(0, a->GetHandle());
    EXPECT_EQ(1, b->GetHandle());
    GetFlareManager().UpdateBrightness(*camera);
    a->SetEnabled(false);
    EXPECT_EQ(-1, a->GetHandle());
    LensFlare* c = MakeLensFlare(Vector3f(0, 0, 10));
    EXPECT_EQ(0, c->GetHandle()) << "the freed entry is reused";
    EXPECT_FLOAT_EQ(0.0f, BrightnessOf(*camera, *c)) << "and starts dark";
    EXPECT_NEAR(0.3f, BrightnessOf(*camera, *b), 1e-5f);

    Camera* plain = MakeFlareCamera(false);
    EXPECT_EQ(nullptr, GetFlareManager().GetBrightness(*plain));
    // A flare layer on an object without a camera adds nothing and removes nothing.
    GameObject* lone = MakeGameObject("Lone");
    Component* layer = AddComponentOfClass(*lone, ClassID::FlareLayer);
    static_cast<Behaviour*>(layer)->SetEnabled(false);
    EXPECT_NE(nullptr, GetFlareManager().GetBrightness(*camera));
    // Disabling the camera's layer drops its values.
    static_cast<Behaviour*>(camera->GetGameObjectPtr()->QueryComponentExactClass(ClassID::FlareLayer))->SetEnabled(false);
    EXPECT_EQ(nullptr, GetFlareManager().GetBrightness(*camera));
}

TEST(FlareCells, LayoutsCutTheTextureIntoTheirCells)
{
    struct Case
    {
        int layout;
        uint32_t index;
        FlareCell cell;
    } cases[] = {
        {0, 0, {0.01f, 0.99f, 0.02f, 0.48f}},
        {0, 1, {0.01f, 0.49f, 0.52f, 0.73f}},
        {0, 2, {0.51f, 0.99f, 0.52f, 0.73f}},
        {0, 4, {0.51f, 0.99f, 0.77f, 0.98f}},
        {1, 0, {0.0f, 0.99f, 0.0f, 0.48f}},
        {1, 1, {0.0f, 0.49f, 0.5f, 0.73f}},
        {1, 2, {0.0f, 0.49f, 0.75f, 0.98f}},
        {1, 3, {0.51f, 0.74f, 0.52f, 0.605f}},
        {1, 6, {0.76f, 0.99f, 0.645f, 0.73f}},
        {2, 0, {0.01f, 0.99f, 0.02f, 0.98f}},
        {3, 3, {0.51f, 0.99f, 0.52f, 0.98f}},
        {3, 1, {0.51f, 0.99f, 0.02f, 0.48f}},
        {5, 6, {0.51f, 0.74f, 0.27f, 0.48f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " index " << c.index);
        const FlareCell cell = GetFlareCell(c.layout, c.index, 0.01f, 0.02f);
        EXPECT_NEAR(c.cell.u0, cell.u0, 1e-6f);
        EXPECT_NEAR(c.cell.u1, cell.u1, 1e-6f);
        EXPECT_NEAR(c.cell.t0, cell.t0, 1e-6f);
        EXPECT_NEAR(c.cell.t1, cell.t1, 1e-6f);
    }
}

TEST_F(FlareTest, OneChunkOfFourVerticesPerElementAlongTheFlareLine)
{
    Texture2D* texture = MakeTexture(4);
    FlareElement atLight, atCentre, opposite, rotated;
    atLight.m_Position = 0.0f;
    atLight.m_Size = 2.0f;
    atLight.m_Zoom = false;
    atCentre.m_Position = 1.0f;
    opposite.m_Position = 2.0f;
    rotated.m_Rotate = true;
    rotated.m_Zoom = false;
    rotated.m_Size = 1.0f;
    Flare* flare = MakeFlareAsset(texture, {atLight, atCentre, opposite, rotated}, 2);
    RecordingDynamicVBO& vbo = MaterialsTestDevice().GetRecordingDynamicVBO();

    struct Case
    {
        const char* name;
        Vector3f p;
        float dirX, dirY;
    } cases[] = {{"off centre", Vector3f(3, 4, -10), 0.6f, 0.8f}, {"at the centre", Vector3f(0, 0, -10), 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        flare->Render(c.p, 0.5f, ColorRGBA{1, 1, 1, 1}, ChannelAssigns());
        ASSERT_EQ(16u, vbo.vertexCount);
        EXPECT_EQ(kDrawQuads, vbo.renderMode);
        const std::vector<FlareVertexRecord> v = LastChunk();
        auto centre = [&](int element) {
            Vector3f sum(0, 0, 0);
            for (int k = 0; k < 4; ++k)
                sum = sum + v[element * 4 + k].position;
            return sum / 4.0f;
        };
        EXPECT_NEAR(c.p.x, centre(0).x, 1e-5f);
        EXPECT_NEAR(c.p.y, centre(0).y, 1e-5f);
        EXPECT_NEAR(0.0f, centre(1).x, 1e-5f);
        EXPECT_NEAR(0.0f, centre(1).y, 1e-5f);
        EXPECT_NEAR(-c.p.x, centre(2).x, 1e-5f);
        EXPECT_NEAR(-c.p.y, centre(2).y, 1e-5f);
        // Unrotated: half size h = size x z x 0.01 = -0.2; first vertex (cx - h, cy - h).
        EXPECT_NEAR(c.p.x + 0.2f, v[0].position.x, 1e-5f);
        EXPECT_NEAR(c.p.y + 0.2f, v[0].position.y, 1e-5f);
        EXPECT_FLOAT_EQ(c.p.z, v[0].position.z);
        // Rotated: h = -0.1, a = 1.4 h d.y, b = 1.4 h d.x; first vertex (cx - b, cy - a).
        const float h = -0.1f;
        EXPECT_NEAR(c.p.x - 1.4f * h * c.dirX, v[12].position.x, 1e-5f);
        EXPECT_NEAR(c.p.y - 1.4f * h * c.dirY, v[12].position.y, 1e-5f);
        // Whole-texture cell with half-texel insets of a 4-texel texture: u1 at the first vertex.
        EXPECT_NEAR(1.0f - 0.125f, v[0].u, 1e-6f);
        EXPECT_NEAR(1.0f - 0.125f, v[0].v, 1e-6f);
    }
    vbo.refuseChunks = true;
    vbo.vertexCount = 0;
    flare->Render(Vector3f(1, 1, -5), 1.0f, ColorRGBA{1, 1, 1, 1}, ChannelAssigns());
    EXPECT_EQ(0u, vbo.vertexCount) << "no chunk, nothing drawn";
    vbo.refuseChunks = false;
}

TEST_F(FlareTest, ElementColoursFollowTheLightColourAndFadeSwitches)
{
    struct Case
    {
        const char* name;
        bool useLightColor, fade;
        uint8_t r, a;
    } cases[] = {
        // element colour (0.8, 1, 1, 1), light colour (0.5, 1, 1, 0.5), brightness 0.5
        {"own colour, faded", false, true, 102, 128},
        {"own colour, fade off: still scaled", false, false, 102, 128},
        {"light colour, faded", true, true, 51, 64},
        {"light colour, fade off: not scaled", true, false, 102, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlareElement element;
        element.m_Color = ColorRGBA{0.8f, 1.0f, 1.0f, 1.0f};
        element.m_UseLightColor = c.useLightColor;
        element.m_Fade = c.fade;
        Flare* flare = MakeFlareAsset(nullptr, {element});
        flare->Render(Vector3f(1, 1, -5), 0.5f, ColorRGBA{0.5f, 1.0f, 1.0f, 0.5f}, ChannelAssigns());
        const std::vector<FlareVertexRecord> v = LastChunk();
        ASSERT_EQ(4u, v.size());
        EXPECT_EQ(c.r, v[0].color[0]);
        EXPECT_EQ(c.a, v[0].color[3]);
        EXPECT_EQ(v[0].color[0], v[3].color[0]);
    }
}

TEST_F(FlareTest, RenderFlaresSetsThePassOncePerTextureRun)
{
    Material* material = MakeMaterial(MakeShader(ShaderText("Flare Test", "SubShader { Pass { Blend One One } }")));
    GetFlareManager().SetMaterial(material);
    Camera* camera = MakeFlareCamera();
    Texture2D* first = MakeTexture(4);
    Texture2D* second = MakeTexture(8);
    FlareElement element;
    Flare* a = MakeFlareAsset(first, {element});
    Flare* b = MakeFlareAsset(second, {element, element});
    const Flare* order[] = {a, a, b, a};
    for (const Flare* f : order)
        MakeLensFlare(Vector3f(0.5f, 0.5f, 10))->SetFlare(PPtr<Flare>(const_cast<Flare*>(f)));

    GfxDeviceRecording& device = MaterialsTestDevice();
    device.ClearLog();
    {
        ScopedCurrentCamera current(nullptr);
        GetFlareManager().RenderFlares();
    }
    EXPECT_EQ(0, device.CountCalls("DynamicVBO::DrawChunk")) << "no current camera";
    {
        ScopedCurrentCamera current(camera);
        GetFlareManager().RenderFlares();
    }
    // Every flare drawn once with its own chunk; the pass set for the runs a, b, a.
    EXPECT_EQ(4, device.CountCalls("DynamicVBO::DrawChunk"));
    EXPECT_EQ(3, device.CountCalls("SetBlendState"));

    // The row draws only for a camera with an enabled flare layer.
    device.ClearLog();
    Camera* plain = MakeFlareCamera(false);
    {
        ScopedCurrentCamera current(plain);
        RenderCameraFlares(*plain);
    }
    EXPECT_EQ(0, device.CountCalls("DynamicVBO::DrawChunk"));
    {
        ScopedCurrentCamera current(camera);
        RenderCameraFlares(*camera);
    }
    EXPECT_EQ(4, device.CountCalls("DynamicVBO::DrawChunk"));
}

TEST_F(FlareTest, StoredFormsRoundTripByteEqual)
{
    FlareElement element;
    element.m_ImageIndex = 3;
    element.m_Position = 1.5f;
    element.m_Size = 0.25f;
    element.m_Color = ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f};
    element.m_UseLightColor = false;
    element.m_Rotate = true;
    element.m_Zoom = false;
    element.m_Fade = true;
    Flare* flare = MakeFlareAsset(nullptr, {element, FlareElement()}, 3);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*flare);
    StoredBytes tail;
    tail.U32(2).U32(3).F32(1.5f).F32(0.25f).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).U8(0).U8(1).U8(0).U8(1);
    tail.U32(0).F32(0).F32(0.5f).F32(1).F32(1).F32(1).F32(0).U8(1).U8(0).U8(1).U8(1);
    tail.U8(0).Align(); // m_UseFog off
    ASSERT_GE(bytes.size(), tail.data.size());
    EXPECT_EQ(tail.data, std::vector<uint8_t>(bytes.end() - tail.data.size(), bytes.end()));
    EXPECT_EQ(2u * 32u + 4u + 4u, tail.data.size()) << "32 bytes per element";

    Flare* copy = ProduceAsset<Flare>();
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    copy->TransferRead(reader);
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_EQ(bytes, WriteObjectBytes(*copy));

    LensFlare* lens = MakeLensFlare(Vector3f(0, 0, 0));
    lens->SetColor(ColorRGBA{0.5f, 0.25f, 1, 1});
    lens->SetBrightness(2);
    lens->SetFadeSpeed(4);
    lens->SetIgnoreLayers(0x30);
    lens->SetDirectional(true);
    const std::vector<uint8_t> lensBytes = WriteObjectBytes(*lens);
    StoredBytes lensTail;
    lensTail.Ref(0, 0).F32(0.5f).F32(0.25f).F32(1).F32(1).F32(2).F32(4).U32(0x30).U8(1).Align();
    EXPECT_EQ(lensTail.data, std::vector<uint8_t>(lensBytes.end() - lensTail.data.size(), lensBytes.end()));
    LensFlare* lensCopy = MakeLensFlare(Vector3f(0, 0, 0));
    BinaryReadTransfer lensReader(lensBytes.data(), lensBytes.size());
    lensCopy->TransferRead(lensReader);
    EXPECT_EQ(0u, lensReader.GetRemaining());
    EXPECT_EQ(lensBytes, WriteObjectBytes(*lensCopy));

    Camera* camera = MakeFlareCamera();
    Component* layer = camera->GetGameObjectPtr()->QueryComponentExactClass(ClassID::FlareLayer);
    const std::vector<uint8_t> layerBytes = WriteObjectBytes(*layer);
    BinaryReadTransfer layerReader(layerBytes.data(), layerBytes.size());
    Component* layerCopy = AddComponentOfClass(*MakeGameObject("Layer"), ClassID::FlareLayer);
    layerCopy->TransferRead(layerReader);
    EXPECT_EQ(0u, layerReader.GetRemaining());
}

TEST_F(FlareTest, DefaultsAndTheFlareRow)
{
    LensFlare* lens = MakeLensFlare(Vector3f(0, 0, 0));
    EXPECT_EQ(6u, lens->GetIgnoreLayers());
    EXPECT_FLOAT_EQ(3.0f, lens->GetFadeSpeed());
    EXPECT_FLOAT_EQ(1.0f, lens->GetBrightness());
    EXPECT_FLOAT_EQ(0.0f, lens->GetColor().a);
    Flare* flare = ProduceAsset<Flare>();
    flare->Reset();
    ASSERT_EQ(1u, flare->GetElements().size());
    EXPECT_FLOAT_EQ(0.5f, flare->GetElements()[0].m_Size);
    EXPECT_TRUE(flare->GetUseFog());

    ClearCameraRenderHooks();
    RegisterSceneRenderingClasses();
    EXPECT_EQ(&RenderCameraFlares, GetCameraRenderHooks().RenderCameraFlares);
}
