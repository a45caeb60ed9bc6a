// Projectors over the renderers' test environment: the registration queue, who receives the
// projection, the consistency check, the three projection bases against the same products
// computed in double precision, the stored form and the field renames.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cmath>

namespace
{
const bool s_ProjectorClassesRegistered = (RegisterCameraClasses(), RegisterSceneRenderingClasses(), true);

using RendererTestClasses::ClothRenderer;

class ProjectorTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        GetRenderManager().Reset();
    }
    void TearDown() override
    {
        GetRenderManager().Reset();
        RenderersTest::TearDown();
    }

    Projector* MakeProjector(GameObject*& owner)
    {
        owner = MakeGameObject("Projector");
        return static_cast<Projector*>(AddComponentOfClass(*owner, ClassID::Projector));
    }
    Camera* MakeCamera(uint32_t cullingMask)
    {
        GameObject* eye = MakeGameObject("Eye");
        Camera* camera = static_cast<Camera*>(AddComponentOfClass(*eye, ClassID::Camera));
        camera->SetCullingMask(cullingMask);
        return camera;
    }
    Material* MaterialWith(const std::string& body)
    {
        return MakeMaterial(MakeShader(ShaderText("Projector Test", body)));
    }
    int QueueOf(const Projector& projector)
    {
        for (const auto& entry : GetRenderManager().GetRenderables())
            if (entry.second == &projector)
                return entry.first;
        return -1;
    }
};

// One visible record for the renderer, its bounds around the origin.
void AddProjectorVisible(CullResults& results, ClothRenderer& renderer)
{
    VisibleRenderer visible;
    visible.worldMatrix.SetIdentity();
    visible.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    visible.localAABB = visible.worldAABB;
    visible.invScale = 1.0f;
    visible.transformType = 0;
    visible.renderer = &renderer;
    visible.lodFade = 0.0f;
    results.visibleRenderers.push_back(visible);
}
} // namespace

TEST_F(ProjectorTest, RegistersAtTheMaterialQueueExceptTheOpaqueOne)
{
    struct Case
    {
        const char* name;
        const char* body; // null: no material
        int queue;
    } cases[] = {
        {"no material", nullptr, 2501},
        {"queue 2000", "SubShader { Tags { \"Queue\" = \"Geometry\" } Pass { } }", 2501},
        {"queue 3000", "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } }", 3000},
        {"queue 2450", "SubShader { Tags { \"Queue\" = \"AlphaTest\" } Pass { } }", 2450},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* owner = nullptr;
        Projector* projector = MakeProjector(owner);
        if (c.body)
            projector->SetMaterial(PPtr<Material>(MaterialWith(c.body)));
        projector->SetEnabled(false);
        EXPECT_EQ(-1, QueueOf(*projector));
        projector->SetEnabled(true);
        EXPECT_EQ(c.queue, QueueOf(*projector));
        // Registered exactly once, however often it is added.
        projector->AddToManager();
        EXPECT_EQ(1u, GetRenderManager().GetRenderables().count(c.queue));
        projector->SetEnabled(false);
        EXPECT_TRUE(GetRenderManager().GetRenderables().empty());
    }
}

TEST_F(ProjectorTest, DrawsOnlyWhatTheCameraAndTheLayersAllow)
{
    const char* plain = "SubShader { Pass { } Pass { } }";
    const char* ignoring = "SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { } }";
    struct Case
    {
        const char* name;
        uint32_t cullingMask;     // of the current camera; 0xffffffff sees everything
        bool currentCamera;
        bool replacement;
        uint32_t ignoreLayers;
        int receiverLayer;
        bool receiverIgnoresProjectors;
        int expectedDraws; // two passes, one slot
    } cases[] = {
        {"everything visible", 0xffffffffu, true, false, 0, 0, false, 2},
        {"receiver layer ignored", 0xffffffffu, true, false, 1u << 4, 4, false, 0},
        {"another layer ignored", 0xffffffffu, true, false, 1u << 5, 4, false, 2},
        {"receiver ignores projectors", 0xffffffffu, true, false, 0, 0, true, 0},
        {"camera misses the projector's layer", ~(1u << 3), true, false, 0, 0, false, 0},
        {"replacement shader", 0xffffffffu, true, true, 0, 0, false, 0},
        {"no current camera", 0xffffffffu, false, false, 0, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* owner = nullptr;
        Projector* projector = MakeProjector(owner);
        owner->SetLayer(3);
        projector->SetMaterial(PPtr<Material>(MaterialWith(plain)));
        // Looking down +z from 5 units before the receiver.
        owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, -5));

        ClothRenderer* receiver = MakeTestRenderer("Receiver");
        receiver->GetGameObjectPtr()->SetLayer(c.receiverLayer);
        receiver->SetMaterialCount(1);
        receiver->SetMaterial(PPtr<Material>(MaterialWith(c.receiverIgnoresProjectors ? ignoring : plain)), 0);
        projector->SetIgnoreLayers(c.ignoreLayers);

        CullResults results;
        results.replacementShader = c.replacement ? MakeShader(ShaderText("Replacement", plain)) : nullptr;
        AddProjectorVisible(results, *receiver);
        Camera* camera = MakeCamera(c.cullingMask);
        receiver->renderCalls = 0;
        {
            ScopedCurrentCamera current(c.currentCamera ? camera : nullptr);
            projector->RenderRenderable(results);
        }
        EXPECT_EQ(c.expectedDraws, receiver->renderCalls);
    }
}

TEST_F(ProjectorTest, SkipsRenderersOutsideItsFrustumAndWithoutMaterial)
{
    GameObject* owner = nullptr;
    Projector* projector = MakeProjector(owner);
    owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, -5));
    ClothRenderer* receiver = MakeTestRenderer("Receiver");
    receiver->SetMaterialCount(1);
    receiver->SetMaterial(PPtr<Material>(MaterialWith("SubShader { Pass { } }")), 0);
    CullResults results;
    AddProjectorVisible(results, *receiver);
    Camera* camera = MakeCamera(0xffffffffu);
    ScopedCurrentCamera current(camera);

    projector->RenderRenderable(results);
    EXPECT_EQ(0, receiver->renderCalls) << "no material";

    projector->SetMaterial(PPtr<Material>(MaterialWith("SubShader { Pass { } }")));
    // Behind the projector.
    owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, 5));
    projector->RenderRenderable(results);
    EXPECT_EQ(0, receiver->renderCalls) << "behind";
    // Beyond the far plane.
    owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, -200));
    projector->RenderRenderable(results);
    EXPECT_EQ(0, receiver->renderCalls) << "beyond far";
    owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, -50));
    projector->RenderRenderable(results);
    EXPECT_EQ(1, receiver->renderCalls) << "inside";
    // The receiver's matrices were set from the bases times its world matrix.
    Projector::Matrices m;
    projector->CalculateMatrices(projector->GetMaterial().Get(), m);
    const Matrix4x4f& set = MaterialsTestDevice().GetBuiltinParamValues().GetMatrixParam(kShaderMatProjectorClip);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.clip.m_Data[i], set.m_Data[i]);
}

TEST_F(ProjectorTest, TheConsistencyCheckCorrectsDegenerateValues)
{
    struct Case
    {
        const char* name;
        bool ortho;
        float nearPlane, farPlane, fov, aspect, size;
        float expectNear, expectFar, expectFov, expectAspect, expectSize;
    } cases[] = {
        {"ortho near = far", true, 2, 2, 60, 1, 10, 2, 2.01f, 60, 1, 10},
        {"ortho far just below near", true, 2, 1.995f, 60, 1, 10, 2, 1.99f, 60, 1, 10},
        {"ortho negative near kept", true, -3, 4, 60, 1, 10, -3, 4, 60, 1, 10},
        {"perspective near raised", false, 0, 0.005f, 60, 1, 10, 0.01f, 0.02f, 60, 1, 10},
        {"zero angles", false, 1, 10, 0, -1e-9f, 0, 1, 10, 1e-8f, -1e-8f, 1e-8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* owner = nullptr;
        Projector* p = MakeProjector(owner);
        p->SetOrthographic(c.ortho);
        p->SetFarClipPlane(1000);
        p->SetNearClipPlane(c.nearPlane);
        p->SetFarClipPlane(c.farPlane);
        p->SetFieldOfView(c.fov);
        p->SetAspectRatio(c.aspect);
        p->SetOrthographicSize(c.size);
        EXPECT_FLOAT_EQ(c.expectNear, p->GetNearClipPlane());
        EXPECT_FLOAT_EQ(c.expectFar, p->GetFarClipPlane());
        EXPECT_FLOAT_EQ(c.expectFov, p->GetFieldOfView());
        EXPECT_FLOAT_EQ(c.expectAspect, p->GetAspectRatio());
        EXPECT_FLOAT_EQ(c.expectSize, p->GetOrthographicSize());
    }
}

namespace
{
// The projector's view transform of a world point, in double precision: rotation about y by the
// angle, then the inverse translation.
void ProjectorLocal(const double world[3], const double position[3], double angleY, double out[3])
{
    const double d[3] = {world[0] - position[0], world[1] - position[1], world[2] - position[2]};
    const double c = std::cos(angleY), s = std::sin(angleY);
    // Inverse of the rotation R_y(angle): R_y(-angle).
    out[0] = c * d[0] - s * d[2];
    out[1] = d[1];
    out[2] = s * d[0] + c * d[2];
}
} // namespace

TEST_F(ProjectorTest, DistanceAndClipBasesMapTheClipPlanes)
{
    const double kPi = 3.14159265358979323846;
    struct Case
    {
        const char* name;
        bool ortho;
        double nearPlane, farPlane;
    } cases[] = {{"perspective", false, 0.5, 40.0}, {"orthographic", true, -2.0, 7.5}};
    const double position[3] = {1.5, -2.0, 3.0};
    const double angle = 0.7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* owner = nullptr;
        Projector* p = MakeProjector(owner);
        p->SetOrthographic(c.ortho);
        p->SetFarClipPlane(float(c.farPlane));
        p->SetNearClipPlane(float(c.nearPlane));
        p->SetFieldOfView(50.0f);
        p->SetAspectRatio(1.5f);
        owner->GetTransformPtr()->SetPosition(Vector3f(float(position[0]), float(position[1]), float(position[2])));
        owner->GetTransformPtr()->SetRotation(
            Quaternionf(0.0f, float(std::sin(angle / 2)), 0.0f, float(std::cos(angle / 2))));
        owner->GetTransformPtr()->SetLocalScale(Vector3f(3, 3, 3)); // ignored by the bases
        Projector::Matrices m;
        p->CalculateMatrices(nullptr, m);
        EXPECT_EQ(nullptr, m.shader);
        EXPECT_EQ(0, m.passCount);

        // Points on the projector's axis at local depth z map to z / far and (z - near) / (far - near).
        const double depths[] = {c.nearPlane, c.farPlane, 0.5 * (c.nearPlane + c.farPlane)};
        for (double z : depths)
        {
            // World point at local (0.3, -0.2, z): rotate by R_y(angle) and translate.
            const double lx = 0.3, ly = -0.2;
            const double cs = std::cos(angle), sn = std::sin(angle);
            const double world[3] = {cs * lx + sn * z + position[0], ly + position[1], -sn * lx + cs * z + position[2]};
            double local[3];
            ProjectorLocal(world, position, angle, local);
            ASSERT_NEAR(z, local[2], 1e-9);
            const Vector3f w{float(world[0]), float(world[1]), float(world[2])};
            EXPECT_NEAR(local[2] / c.farPlane, m.distance.MultiplyPoint3(w).x, 1e-5);
            EXPECT_NEAR((local[2] - c.nearPlane) / (c.farPlane - c.nearPlane), m.clip.MultiplyPoint3(w).x, 1e-5);
        }
        const double nearPoint[3] = {position[0] + std::sin(angle) * c.farPlane, position[1],
                                     position[2] + std::cos(angle) * c.farPlane};
        const Vector3f farWorld{float(nearPoint[0]), float(nearPoint[1]), float(nearPoint[2])};
        EXPECT_NEAR(1.0, m.distance.MultiplyPoint3(farWorld).x, 1e-5);
        EXPECT_NEAR(1.0, m.clip.MultiplyPoint3(farWorld).x, 1e-5);
        (void)kPi;
    }
}

TEST_F(ProjectorTest, ProjectionBaseMapsTheFrustumCentreToTheTextureCentre)
{
    GameObject* owner = nullptr;
    Projector* p = MakeProjector(owner);
    p->SetOrthographic(true);
    p->SetOrthographicSize(2.0f);
    p->SetAspectRatio(2.0f);
    owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, -5));
    Projector::Matrices m;
    p->CalculateMatrices(nullptr, m);
    // Orthographic: the local point (x, y, z) maps to (0.5 + x / (2 size aspect), 0.5 + y / (2 size)).
    struct Point
    {
        float x, y, u, v;
    } points[] = {{0, 0, 0.5f, 0.5f}, {4, 2, 1.0f, 1.0f}, {-4, -2, 0.0f, 0.0f}, {2, -1, 0.75f, 0.25f}};
    for (const Point& q : points)
    {
        const Vector3f r = m.projection.MultiplyPoint3(Vector3f(q.x, q.y, 3.0f));
        EXPECT_NEAR(q.u, r.x, 1e-5) << q.x;
        EXPECT_NEAR(q.v, r.y, 1e-5) << q.y;
    }
}

TEST_F(ProjectorTest, StoredFormRoundTripsByteEqual)
{
    GameObject* owner = nullptr;
    Projector* p = MakeProjector(owner);
    p->SetOrthographic(true);
    p->SetNearClipPlane(0.25f);
    p->SetFarClipPlane(30.0f);
    p->SetFieldOfView(45.0f);
    p->SetAspectRatio(1.25f);
    p->SetOrthographicSize(3.5f);
    p->SetIgnoreLayers(0x00f0000fu);

    std::vector<uint8_t> bytes = WriteObjectBytes(*p);
    // The projector's own part after the behaviour's (enabled byte, aligned) and the component's
    // game-object reference.
    StoredBytes own;
    own.F32(0.25f).F32(30.0f).F32(45.0f).F32(1.25f).U8(1).Align().F32(3.5f).Ref(0, 0).U32(0x00f0000fu);
    ASSERT_GE(bytes.size(), own.data.size());
    EXPECT_EQ(own.data, std::vector<uint8_t>(bytes.end() - own.data.size(), bytes.end()));

    GameObject* otherOwner = nullptr;
    Projector* q = MakeProjector(otherOwner);
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    q->TransferRead(reader);
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_EQ(bytes, WriteObjectBytes(*q));
    EXPECT_EQ(0x00f0000fu, q->GetIgnoreLayers());
    EXPECT_FLOAT_EQ(3.5f, q->GetOrthographicSize());
}

TEST_F(ProjectorTest, ANewProjectorIsEnabledWithItsDefaultsAndOldNamesAreRenamed)
{
    GameObject* owner = nullptr;
    Projector* p = MakeProjector(owner);
    EXPECT_TRUE(p->GetEnabled());
    EXPECT_FLOAT_EQ(0.1f, p->GetNearClipPlane());
    EXPECT_FLOAT_EQ(100.0f, p->GetFarClipPlane());
    EXPECT_FLOAT_EQ(60.0f, p->GetFieldOfView());
    EXPECT_FLOAT_EQ(1.0f, p->GetAspectRatio());
    EXPECT_FALSE(p->GetOrthographic());
    EXPECT_FLOAT_EQ(10.0f, p->GetOrthographicSize());
    EXPECT_EQ(0u, p->GetIgnoreLayers());
    EXPECT_STREQ("m_Orthographic", GetSerializedFieldRename("Projector", "m_IsOrthoGraphic"));
    EXPECT_STREQ("m_OrthographicSize", GetSerializedFieldRename("Projector", "m_OrthoGraphicSize"));
    EXPECT_EQ(nullptr, GetSerializedFieldRename("Projector", "m_Orthographic"));
}
