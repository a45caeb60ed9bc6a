#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
struct SheetOptions
{
    int n = 5;
    float side = 1;
    bool hanging = true; // in the xy plane with its top edge at y = side, else in the xz plane
    bool normals = true;
    bool uv = true;
    bool duplicateColumn = false; // a second copy of the last column's vertices (a UV seam)
    bool seamUVDiffers = false;   // the copies' u differs from the originals'
};

// A square sheet mesh of n x n vertices; with a duplicated column, the last column's triangles
// use the copies.
Mesh* MakeSheet(const SheetOptions& o)
{
    std::vector<Vector3f> p, nrm;
    std::vector<Vector2f> uv;
    auto at = [&](int r, int c) {
        const float u = o.side * c / (o.n - 1), v = o.side * r / (o.n - 1);
        return o.hanging ? Vector3f(u, v, 0) : Vector3f(u, 0, v);
    };
    for (int r = 0; r < o.n; ++r)
        for (int c = 0; c < o.n; ++c)
        {
            p.push_back(at(r, c));
            nrm.push_back(o.hanging ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0));
            uv.emplace_back(float(c) / (o.n - 1), float(r) / (o.n - 1));
        }
    std::vector<uint32_t> seam(o.n);
    if (o.duplicateColumn)
        for (int r = 0; r < o.n; ++r)
        {
            seam[r] = uint32_t(p.size());
            p.push_back(at(r, o.n - 1));
            nrm.push_back(nrm[r * o.n + o.n - 1]);
            Vector2f t = uv[r * o.n + o.n - 1];
            if (o.seamUVDiffers && r == 0)
                t.x += 0.5f;
            uv.push_back(t);
        }
    std::vector<uint32_t> t;
    for (int r = 0; r + 1 < o.n; ++r)
        for (int c = 0; c + 1 < o.n; ++c)
        {
            uint32_t a = r * o.n + c, b = a + 1, d = a + o.n, e = d + 1;
            if (o.duplicateColumn && c + 1 == o.n - 1)
                b = seam[r], e = seam[r + 1];
            t.insert(t.end(), {a, b, d, b, e, d});
        }
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    mesh->SetVertices(p.data(), p.size());
    if (o.normals)
        mesh->SetNormals(nrm.data(), nrm.size());
    if (o.uv)
        mesh->SetUv(0, uv.data(), uv.size());
    mesh->SetIndices(t.data(), t.size(), 0, 0);
    return mesh;
}

bool ClothLogged(const LogRecorder& log, const std::string& text, int* count = nullptr)
{
    int n = 0;
    for (const LogRecorder::Entry& e : log.Entries())
        n += e.message.find(text) != std::string::npos;
    if (count)
        *count = n;
    return n > 0;
}
} // namespace

class ClothTest : public RigidbodyTest
{
protected:
    void TearDown() override
    {
        RigidbodyTest::TearDown();
        for (Mesh* m : m_Meshes)
            DestroyObjectImmediateWithRules(m, true);
        m_Meshes.clear();
    }
    Mesh* Sheet(const SheetOptions& o = SheetOptions())
    {
        m_Meshes.push_back(MakeSheet(o));
        return m_Meshes.back();
    }
    InteractiveCloth* ClothOn(Mesh* mesh, float tearFactor = 0, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = Make(nullptr, position, "Cloth");
        std::string error;
        InteractiveCloth* cloth = static_cast<InteractiveCloth*>(AddComponentToGameObjectByName(*go, "InteractiveCloth", error));
        EXPECT_NE(cloth, nullptr) << error;
        cloth->SetTearFactor(tearFactor);
        cloth->SetMesh(mesh ? mesh->GetInstanceID() : 0);
        return cloth;
    }
    // Fixed steps: the fixed behaviours, then the physics step, as the player loop runs them.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            GetFixedBehaviourManager().Tick();
            Frame(m_Time->GetFixedDeltaTime());
        }
    }
    std::vector<Mesh*> m_Meshes;
};

TEST(ClothRandomTest, StartsAndRestartsWithTheSameDraws)
{
    ClothRandom::Reset();
    const uint32_t words[3] = {0xDBFFF5AAu, 0x8BE31B0Au, 0xACD72A7Au};
    const float floats[3] = {0.99968457f, 0.77426267f, 0.68098378f};
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(ClothRandom::NextWord(), words[i]) << i;
        }
        // A level load restores the start: the same floats come again.
        CallbackSlots::CallAll(GetCallbackSlotTable(kCallbacksAfterLevelLoaded));
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(ClothRandom::NextFloat(), floats[i]) << i;
        ClothRandom::Reset();
    }
}

TEST_F(ClothTest, MeshDataKeepsTheRemapTableOnlyWhenAWeldedVertexWouldLoseAnAttribute)
{
    struct Case
    {
        const char* what;
        SheetOptions options;
        bool table;
    };
    SheetOptions plain, seamSame, seamDiffers;
    seamSame.duplicateColumn = true;
    seamDiffers.duplicateColumn = true;
    seamDiffers.seamUVDiffers = true;
    const Case cases[] = {
        {"no duplicates", plain, false},
        {"duplicates with equal UVs", seamSame, false},
        {"one differing UV component", seamDiffers, true},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = Sheet(c.options);
        InteractiveCloth* cloth = ClothOn(mesh);
        ASSERT_NE(cloth->GetKitCloth(), nullptr) << c.what;
        EXPECT_EQ(cloth->GetVertexCount(), 25u) << c.what;
        EXPECT_EQ(!cloth->GetRemap().empty(), c.table) << c.what;
        if (c.table)
        {
            EXPECT_EQ(cloth->GetRenderVertexCount(), mesh->GetVertexCount()) << c.what;
            EXPECT_EQ(cloth->GetRenderPositions().size(), mesh->GetVertexCount()) << c.what;
            EXPECT_EQ(cloth->GetUV0().size(), mesh->GetVertexCount()) << c.what;
        }
        else
        {
            EXPECT_EQ(cloth->GetRenderVertexCount(), cloth->GetVertexCount()) << c.what;
            EXPECT_EQ(cloth->GetRenderIndexCount(), cloth->GetIndexCount()) << c.what;
            EXPECT_EQ(&cloth->GetRenderPositions(), &cloth->GetPositions()) << c.what;
        }
    }
}

TEST_F(ClothTest, AMeshWithoutNormalsWarnsOnceAndGivesZeroNormals)
{
    SheetOptions o;
    o.normals = false;
    LogRecorder log;
    InteractiveCloth* cloth = ClothOn(Sheet(o));
    int count = 0;
    EXPECT_TRUE(ClothLogged(log, "Cloth simulation requires normals!", &count));
    EXPECT_EQ(count, 1);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    for (const Vector3f& n : cloth->GetNormals())
        EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == 0);
}

TEST_F(ClothTest, SettersCorrectOutOfRangeValuesWithTheirMessages)
{
    struct Case
    {
        const char* what;
        void (*set)(InteractiveCloth&, float);
        float (*get)(const InteractiveCloth&);
        float value;
        const char* message;
        float stored;
    };
    const Case cases[] = {
        {"stretching 0", [](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 0, "value must be greater than 0", 1e-5f},
        {"stretching 2", [](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 2, "value must be smaller than or equal to 1", 1},
        {"bending 1.5", [](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetBendingStiffness(); }, 1.5f, "value must be smaller than or equal to 1", 1},
        {"damping -1", [](InteractiveCloth& c, float v) { c.SetDamping(v); },
         [](const InteractiveCloth& c) { return c.GetDamping(); }, -1, "value must be greater than or equal to 0", 0},
        {"thickness -1", [](InteractiveCloth& c, float v) { c.SetThickness(v); },
         [](const InteractiveCloth& c) { return c.GetThickness(); }, -1, "value must be greater than 0", 1e-5f},
        {"thickness NaN", [](InteractiveCloth& c, float v) { c.SetThickness(v); },
         [](const InteractiveCloth& c) { return c.GetThickness(); }, NAN, "value must be greater than 0", 1e-5f},
        {"density 0", [](InteractiveCloth& c, float v) { c.SetDensity(v); },
         [](const InteractiveCloth& c) { return c.GetDensity(); }, 0, "value must be greater than 0", 1e-5f},
        {"friction 3", [](InteractiveCloth& c, float v) { c.SetFriction(v); },
         [](const InteractiveCloth& c) { return c.GetFriction(); }, 3, "value must be smaller than or equal to 1", 1},
        {"pressure -2", [](InteractiveCloth& c, float v) { c.SetPressure(v); },
         [](const InteractiveCloth& c) { return c.GetPressure(); }, -2, "value must be greater than or equal to 0", 0},
        {"attachment response 2", [](InteractiveCloth& c, float v) { c.SetAttachmentResponse(v); },
         [](const InteractiveCloth& c) { return c.GetAttachmentResponse(); }, 2, "value must be smaller than or equal to 1", 1},
    };
    InteractiveCloth* cloth = ClothOn(Sheet());
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    for (const Case& c : cases)
    {
        LogRecorder log;
        c.set(*cloth, c.value);
        EXPECT_TRUE(ClothLogged(log, c.message)) << c.what;
        EXPECT_FLOAT_EQ(c.get(*cloth), c.stored) << c.what;
        EXPECT_NE(cloth->GetKitCloth(), nullptr) << c.what; // the kit took the corrected value
    }
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->getThickness(), 1e-5f);
}

TEST_F(ClothTest, OnlyAChangedValueRaisesAWakeRequestButEveryValueReachesTheKit)
{
    InteractiveCloth* cloth = ClothOn(Sheet());
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    cloth->FixedUpdate(); // clears the request of the creation
    ASSERT_FALSE(cloth->HasWakeRequest());
    cloth->GetKitCloth()->setFriction(0.9f);
    cloth->SetFriction(cloth->GetFriction());
    EXPECT_FALSE(cloth->HasWakeRequest());
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->getFriction(), 0.5f);
    cloth->SetFriction(0.25f);
    EXPECT_TRUE(cloth->HasWakeRequest());
}

TEST_F(ClothTest, FixedStepAppliesExternalAndRandomAccelerationFromThreeDraws)
{
    InteractiveCloth* cloth = ClothOn(Sheet());
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    cloth->SetExternalAcceleration(Vector3f(1, -2, 3));
    ClothRandom::Reset();
    cloth->FixedUpdate();
    NxVec3 a = cloth->GetKitCloth()->getExternalAcceleration();
    EXPECT_EQ(a.x, 1.0f);
    EXPECT_EQ(a.y, -2.0f);
    EXPECT_EQ(a.z, 3.0f);
    // The generator moved on by three draws, zero amplitude or not.
    const uint32_t next = ClothRandom::NextWord();
    ClothRandom::Reset();
    for (int i = 0; i < 3; ++i)
        ClothRandom::NextWord();
    EXPECT_EQ(next, ClothRandom::NextWord());
    // With a random part: per axis external + r (1 - u) - r u, from the start state's draws.
    ClothRandom::Reset();
    cloth->SetRandomAcceleration(Vector3f(2, 0, 0));
    cloth->FixedUpdate();
    a = cloth->GetKitCloth()->getExternalAcceleration();
    EXPECT_FLOAT_EQ(a.x, 1 + 2 * (1 - 0.99968457f) - 2 * 0.99968457f);
}

TEST_F(ClothTest, TearableClothKeepsZeroedRoomForTwiceItsVertices)
{
    InteractiveCloth* cloth = ClothOn(Sheet(), 0.5f);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    ASSERT_EQ(cloth->GetPositions().size(), 2 * cloth->GetVertexCount());
    for (size_t i = cloth->GetVertexCount(); i < cloth->GetPositions().size(); ++i)
    {
        const Vector3f& p = cloth->GetPositions()[i];
        ASSERT_TRUE(p.x == 0 && p.y == 0 && p.z == 0) << i;
    }
}

TEST_F(ClothTest, TearFactorDensityAndMeshChangesRecreateOnlyWhenTheyMust)
{
    Mesh* mesh = Sheet();
    InteractiveCloth* cloth = ClothOn(mesh);
    NxCloth* first = cloth->GetKitCloth();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cloth->GetPositions().size(), 25u);
    cloth->SetTearFactor(0.5f); // now tearable: a new cloth with room for twice the vertices
    NxCloth* second = cloth->GetKitCloth();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cloth->GetPositions().size(), 50u);
    EXPECT_FLOAT_EQ(second->getTearFactor(), 1.5f);
    cloth->SetTearFactor(1.0f); // still tearable: the factor only
    EXPECT_EQ(cloth->GetKitCloth(), second);
    EXPECT_FLOAT_EQ(second->getTearFactor(), 2.0f);
    cloth->SetDensity(1.0f); // unchanged
    EXPECT_EQ(cloth->GetKitCloth(), second);
    cloth->SetMesh(mesh->GetInstanceID()); // the mesh in use
    EXPECT_EQ(cloth->GetKitCloth(), second);
    cloth->SetDensity(2.0f);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->getDensity(), 2.0f);
}

TEST_F(ClothTest, AttachedClothFollowsAKinematicBoxAndLetsGoOfItsDestroyedCollider)
{
    GameObject* bar = Make("BoxCollider", Vector3f(0.5f, 1, 0), "Bar");
    ColliderOf<BoxCollider>(bar)->SetSize(Vector3f(1.2f, 0.04f, 0.1f));
    Rigidbody* body = AddRigidbody(bar);
    body->SetIsKinematic(true);
    InteractiveCloth* cloth = ClothOn(Sheet());
    cloth->GetAttachedColliders().push_back(ClothAttachment{PPtr<Collider>(ColliderOf(bar)), false, false});
    cloth->Create(); // the stored attachments are made at every creation
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetKitCloth()->getNbAttachedParticles(), 5u);
    for (int i = 1; i <= 25; ++i)
    {
        body->MovePosition(Vector3f(0.5f + 0.02f * i, 1, 0));
        Steps(1);
    }
    std::vector<NxVec3> p(cloth->GetKitCloth()->getNumberOfParticles());
    cloth->GetKitCloth()->getPositions(p.data());
    EXPECT_NEAR(p[22].x, 0.5f + 0.5f, 0.03f); // the top edge's middle went along
    // Destroyed: the cloth keeps simulating, free of the anchor, and a re-creation skips it.
    DestroyObjectImmediateWithRules(ColliderOf(bar), true);
    EXPECT_EQ(cloth->GetKitCloth()->getNbAttachedParticles(), 0u);
    Steps(10);
    cloth->Create();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetKitCloth()->getNbAttachedParticles(), 0u);
}

TEST_F(ClothTest, AttachingToAnInactiveOrDisabledColliderDoesNothing)
{
    InteractiveCloth* cloth = ClothOn(Sheet());
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    GameObject* inactive = Make("BoxCollider", Vector3f(0.5f, 1, 0), "Inactive");
    inactive->Activate(false);
    GameObject* disabled = Make("BoxCollider", Vector3f(0.5f, 1, 0), "Disabled");
    ColliderOf(disabled)->SetEnabled(false);
    for (GameObject* go : {inactive, disabled})
    {
        cloth->AttachToCollider(ColliderOf(go), false, false);
        EXPECT_EQ(cloth->GetKitCloth()->getNbAttachedParticles(), 0u) << go->GetName();
    }
    cloth->AttachToCollider(nullptr, true, true);
    EXPECT_EQ(cloth->GetKitCloth()->getNbAttachedParticles(), 0u);
}

TEST_F(ClothTest, PulledPastItsTearLimitTheClothTearsAndStaysDeflated)
{
    GameObject* bar = Make("BoxCollider", Vector3f(0.5f, 1, 0), "Bar");
    ColliderOf<BoxCollider>(bar)->SetSize(Vector3f(1.2f, 0.04f, 0.1f));
    SheetOptions o;
    o.n = 7;
    o.duplicateColumn = true;
    o.seamUVDiffers = true; // a remap table and render arrays
    InteractiveCloth* cloth = ClothOn(Sheet(o), 0.2f);
    cloth->SetPressure(1);
    cloth->AttachToCollider(ColliderOf(bar), false, false);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    ASSERT_FALSE(cloth->GetRemap().empty());
    const uint32_t welded = cloth->GetVertexCount();
    for (int i = 0; i < 20 && !cloth->IsTorn(); ++i)
    {
        cloth->AddForceAtPosition(Vector3f(0, -400, 0), Vector3f(0.5f, 0, 0), 0.2f, 0);
        Steps(1);
    }
    ASSERT_TRUE(cloth->IsTorn());
    EXPECT_GT(cloth->GetKitVertexCount(), welded);
    EXPECT_EQ(cloth->GetKitCloth()->getFlags() & Cloth::kFlagPressure, 0u);
    cloth->SetPressure(2);
    EXPECT_EQ(cloth->GetKitCloth()->getFlags() & Cloth::kFlagPressure, 0u);
    cloth->UpdateRenderMesh();
    const auto& indices = cloth->GetRenderIndices();
    const auto& remap = cloth->GetRemap();
    for (uint32_t k = 0; k < cloth->GetRenderIndexCount(); ++k)
    {
        ASSERT_LT(indices[k], cloth->GetRenderVertexCount()) << k;
        // Each corner's render vertex shows the kit vertex of the kit's triangle.
        ASSERT_EQ(remap[indices[k]], cloth->GetIndices()[k]) << k;
        const Vector3f& r = cloth->GetRenderPositions()[indices[k]];
        const Vector3f& s = cloth->GetPositions()[cloth->GetIndices()[k]];
        ASSERT_TRUE(r.x == s.x && r.y == s.y && r.z == s.z) << k;
    }
}

TEST_F(ClothTest, PausedClothIsStaticCollisionFreeAndAsleep)
{
    InteractiveCloth* cloth = ClothOn(Sheet());
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    struct Case
    {
        const char* what;
        bool asleepBefore;
        bool forceWakes;
    } cases[] = {
        {"put to sleep by the pause", false, false},
        {"asleep before the pause", true, true},
    };
    for (const Case& c : cases)
    {
        cloth->GetKitCloth()->wakeUp();
        if (c.asleepBefore)
            cloth->GetKitCloth()->putToSleep();
        cloth->SetEnabled(false);
        EXPECT_EQ(cloth->GetPauseCount(), 1) << c.what;
        const NxU32 flags = cloth->GetKitCloth()->getFlags();
        EXPECT_TRUE((flags & Cloth::kFlagStatic) && (flags & Cloth::kFlagCollisionDisabled)) << c.what;
        EXPECT_TRUE(cloth->GetKitCloth()->isSleeping()) << c.what;
        cloth->AddForceAtPosition(Vector3f(0, 1, 0), Vector3f(0, 0, 0), 1, 0);
        EXPECT_EQ(!cloth->GetKitCloth()->isSleeping(), c.forceWakes) << c.what;
        cloth->SetEnabled(true);
        EXPECT_EQ(cloth->GetPauseCount(), 0) << c.what;
        EXPECT_EQ(cloth->GetKitCloth()->getFlags() & (Cloth::kFlagStatic | Cloth::kFlagCollisionDisabled), 0u) << c.what;
    }
}

TEST_F(ClothTest, ATearableClothOfTooManyWeldedVerticesIsRefused)
{
    SheetOptions o;
    o.n = 182; // 33,124 vertices
    o.normals = false;
    o.uv = false;
    Mesh* mesh = Sheet(o);
    LogRecorder log;
    InteractiveCloth* cloth = ClothOn(mesh, 0.5f);
    EXPECT_EQ(cloth->GetKitCloth(), nullptr);
    EXPECT_TRUE(ClothLogged(log, "at most 32767 vertices"));
    cloth->SetTearFactor(0); // not tearable: the same mesh is fine
    cloth->Create();
    EXPECT_NE(cloth->GetKitCloth(), nullptr);
}

// ---- Skinned cloth ---------------------------------------------------------------------------

class SkinnedClothTest : public ClothTest
{
protected:
    void TearDown() override
    {
        ClothTest::TearDown();
        // The cloths are gone; their scenes would outlive the test.
        for (NxScene*& scene : const_cast<std::vector<NxScene*>&>(GetClothScenePool()))
            if (scene)
            {
                GetPhysicsSDK()->releaseScene(*scene);
                scene = nullptr;
            }
    }
    // A game object with a skinned mesh renderer of the mesh and a skinned cloth.
    SkinnedCloth* SkinnedOn(Mesh* mesh, SkinnedMeshRenderer** rendererOut = nullptr)
    {
        GameObject* go = Make(nullptr, Vector3f(0, 0, 0), "Skinned");
        std::string error;
        SkinnedMeshRenderer* renderer =
            static_cast<SkinnedMeshRenderer*>(AddComponentToGameObjectByName(*go, "SkinnedMeshRenderer", error));
        EXPECT_NE(renderer, nullptr) << error;
        renderer->SetMesh(mesh);
        SkinnedCloth* cloth = static_cast<SkinnedCloth*>(AddComponentToGameObjectByName(*go, "SkinnedCloth", error));
        EXPECT_NE(cloth, nullptr) << error;
        if (rendererOut)
            *rendererOut = renderer;
        return cloth;
    }
    // The renderer's skinned buffer holding the points (12-byte stride, positions only).
    static void HandOver(SkinnedCloth& cloth, SkinnedMeshRenderer& renderer, const std::vector<Vector3f>& points)
    {
        DynamicArray<uint8_t>& buffer = renderer.GetSkinnedVerticesForCloth();
        buffer.resize_uninitialized(points.size() * 12);
        std::memcpy(buffer.data(), points.data(), points.size() * 12);
        cloth.SetSkinnedVertices(buffer.data(), nullptr, nullptr, 12);
    }
    static void StepScene(SkinnedCloth& cloth, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            cloth.GetKitScene()->simulate(1.0f / 60);
            cloth.GetKitScene()->fetchResults(NX_RIGID_BODY_FINISHED, true);
            cloth.CopySimulatedVertices();
        }
    }
};

TEST_F(SkinnedClothTest, NewCoefficientsTakeTheirDefaultsAndFadingMovesByTheFrame)
{
    SkinnedCloth* cloth = SkinnedOn(Sheet());
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    ASSERT_EQ(cloth->GetCoefficients().size(), 25u);
    const ClothConstrainCoefficients& c = cloth->GetCoefficients()[7];
    EXPECT_FLOAT_EQ(c.maxDistance, 0.05f);
    EXPECT_EQ(c.maxDistanceBias, 0);
    EXPECT_FLOAT_EQ(c.collisionSphereRadius, 0.5f);
    EXPECT_EQ(c.collisionSphereDistance, 0);

    struct Case
    {
        const char* what;
        bool startEnabled;
        bool fadeEnabled;
        float fadeTime;
        float fadeAfterOneFrame; // frames of 0.02 s
        bool enabledAfter;
    } cases[] = {
        {"enabling fades in over 0.1 s", false, true, 0.1f, 0.2f, true},
        {"(false, 0) drops to 0 and disables", true, false, 0, 0, false},
        {"(true, 2) on a disabled cloth", false, true, 2, 0.01f, true},
    };
    for (const Case& k : cases)
    {
        cloth->SetEnabled(k.startEnabled);
        if (k.startEnabled)
            cloth->SetEnabledFading(true, 0), Frame(0.02), cloth->LateUpdate(); // fully in
        cloth->SetEnabledFading(k.fadeEnabled, k.fadeTime);
        if (k.fadeEnabled && !k.startEnabled)
            EXPECT_EQ(cloth->GetFadeValue(), 0) << k.what;
        Frame(0.02);
        cloth->LateUpdate();
        EXPECT_NEAR(cloth->GetFadeValue(), k.fadeAfterOneFrame, 1e-5f) << k.what;
        EXPECT_EQ(cloth->GetEnabled(), k.enabledAfter) << k.what;
    }
}

TEST_F(SkinnedClothTest, ZeroMaxDistancePutsEveryVertexOnItsSkinnedPosition)
{
    SkinnedMeshRenderer* renderer = nullptr;
    Mesh* mesh = Sheet();
    SkinnedCloth* cloth = SkinnedOn(mesh, &renderer);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    std::vector<ClothConstrainCoefficients> pinned(cloth->GetCoefficients().size());
    for (ClothConstrainCoefficients& c : pinned)
        c.maxDistance = 0;
    cloth->SetEnabledFading(true, 0);
    Frame(0.02);
    cloth->LateUpdate(); // fade value 1: the coefficients as given
    cloth->SetCoefficients(pinned.data());
    std::vector<Vector3f> skinned(mesh->GetVertexCount());
    mesh->CopyVertexPositions(skinned.data());
    for (Vector3f& p : skinned)
        p += Vector3f(0.1f, -0.3f, 0.2f);
    HandOver(*cloth, *renderer, skinned);
    StepScene(*cloth, 10);
    const Vector3f* out = reinterpret_cast<const Vector3f*>(renderer->GetSkinnedVertices().data());
    for (size_t i = 0; i < skinned.size(); ++i)
        ASSERT_LE(Magnitude(out[i] - skinned[i]), 1e-6f) << i;
    // With room to move, gravity takes the vertices off their positions, never further than allowed.
    for (ClothConstrainCoefficients& c : pinned)
        c.maxDistance = 0.05f;
    cloth->SetCoefficients(pinned.data());
    HandOver(*cloth, *renderer, skinned);
    StepScene(*cloth, 30);
    float largest = 0;
    for (size_t i = 0; i < skinned.size(); ++i)
        largest = std::max(largest, Magnitude(out[i] - skinned[i]));
    EXPECT_GT(largest, 0.01f);
    EXPECT_LE(largest, 0.05f + 1e-5f);
}

TEST_F(SkinnedClothTest, AnUnmovedRootAndAZeroLengthFrameGiveNoVelocityTerm)
{
    SkinnedCloth* cloth = SkinnedOn(Sheet());
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    cloth->SetExternalAcceleration(Vector3f(0, 1, 0));
    Frame(0.02);
    cloth->LateUpdate();
    Frame(0.02);
    cloth->LateUpdate();
    EXPECT_EQ(Magnitude(cloth->GetRelativeVelocity()), 0);
    EXPECT_EQ(cloth->GetKitCloth()->getExternalAcceleration().y, 1.0f);
    // A zero-length frame: nothing infinite reaches the kit.
    TransformOf(&cloth->GetGameObject()).SetPosition(Vector3f(1, 0, 0));
    Frame(0);
    cloth->LateUpdate();
    EXPECT_TRUE(cloth->GetKitCloth()->getExternalAcceleration().isFinite());
}

TEST_F(SkinnedClothTest, CoefficientsOfTheWrongCountAndAChangedMesh)
{
    SkinnedMeshRenderer* renderer = nullptr;
    SkinnedCloth* cloth = SkinnedOn(Sheet(), &renderer);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // A mesh of another vertex count re-creates the cloth at the next skinning.
    SheetOptions bigger;
    bigger.n = 6;
    Mesh* mesh = Sheet(bigger);
    renderer->SetMesh(mesh);
    std::vector<Vector3f> skinned(mesh->GetVertexCount());
    mesh->CopyVertexPositions(skinned.data());
    HandOver(*cloth, *renderer, skinned);
    EXPECT_EQ(cloth->GetVertexCount(), 36u);
    EXPECT_EQ(cloth->GetCoefficients().size(), 36u);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetKitCloth()->getNumberOfParticles(), 36u);
    // Destroyed alone, the cloth leaves the renderer unlinked.
    EXPECT_EQ(renderer->GetCloth(), cloth);
    DestroyObjectImmediateWithRules(cloth, true);
    EXPECT_EQ(renderer->GetCloth(), nullptr);
}

TEST_F(SkinnedClothTest, PickingFillsEmptyScenesFirstThenTheSmallestAndEmptyScenesGo)
{
    const std::vector<NxScene*>& pool = GetClothScenePool();
    ASSERT_FALSE(pool.empty());
    SheetOptions small, large;
    small.n = 3;
    large.n = 6;
    SkinnedCloth* a = SkinnedOn(Sheet(large));
    ASSERT_NE(a->GetKitCloth(), nullptr);
    EXPECT_EQ(a->GetKitScene(), pool[0]);
    if (pool.size() >= 2)
    {
        SkinnedCloth* b = SkinnedOn(Sheet(small));
        EXPECT_EQ(b->GetKitScene(), pool[1]); // the empty one before the fuller
        if (pool.size() == 2)
            EXPECT_EQ(PhysicsManager::PickClothScene(), pool[1]); // 9 particles beside 36
    }
    else
        EXPECT_EQ(PhysicsManager::PickClothScene(), pool[0]);
    // The first rendered frame that finds a scene empty releases it.
    NxScene* scene = a->GetKitScene();
    a->Cleanup();
    ASSERT_EQ(scene->getNbCloths(), 0u);
    Frame(0.02);
    m_Manager->BeginClothUpdate();
    m_Manager->EndClothUpdate();
    EXPECT_EQ(GetClothScenePool()[0], nullptr);
}

// ---- Cloth renderer --------------------------------------------------------------------------

class ClothRendererTest : public ClothTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        ClothTest::SetUp();
    }
    void TearDown() override
    {
        ClothTest::TearDown();
        SetGfxDevice(nullptr);
    }
    GfxDeviceRecording m_Device;
};

TEST_F(ClothRendererTest, FillsItsBufferWithTheChannelsTheClothHasAndDrawsTheRenderIndices)
{
    SheetOptions o;
    o.uv = false; // no first UV set, no colours
    InteractiveCloth* cloth = ClothOn(Sheet(o));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    std::string error;
    ClothRenderer* renderer = static_cast<ClothRenderer*>(AddComponentToGameObjectByName(cloth->GetGameObject(), "ClothRenderer", error));
    ASSERT_NE(renderer, nullptr) << error;
    ASSERT_NE(renderer->GetVBO(), nullptr);
    Steps(2);
    ASSERT_NE(cloth->GetKitVertexCount(), 0u); // new output waits
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, 0);
    channels.Bind(kVertexChannelNormal, 1);
    channels.Bind(kVertexChannelTexCoord0, 3);
    renderer->Render(0, channels);
    EXPECT_EQ(cloth->GetKitVertexCount(), 0u); // taken over
    EXPECT_EQ(renderer->GetMissingChannels(), 1u << kVertexChannelTexCoord0);
    EXPECT_EQ(renderer->GetBufferChannels(), (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal));
    for (uint32_t c : cloth->GetColors())
        ASSERT_EQ(c, 0xFFFFFFFFu); // drawn opaque white
    // The bounds hold every render position.
    const AABB& bounds = renderer->GetClothBounds();
    for (uint32_t i = 0; i < cloth->GetVertexCount(); ++i)
    {
        const Vector3f d = cloth->GetRenderPositions()[i] - bounds.GetCenter();
        ASSERT_TRUE(std::fabs(d.x) <= bounds.GetExtent().x + 1e-5f && std::fabs(d.y) <= bounds.GetExtent().y + 1e-5f) << i;
    }
    // The buffer holds the cloth's positions and its render indices, which the draw uses.
    RecordingVBO* vbo = dynamic_cast<RecordingVBO*>(renderer->GetVBO());
    ASSERT_NE(vbo, nullptr);
    uint32_t stride = 0;
    const uint8_t* positions = vbo->GetChannelDataAndStride(kVertexChannelVertex, stride);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(stride, 24u);
    for (uint32_t i = 0; i < cloth->GetRenderVertexCount(); ++i)
        ASSERT_EQ(std::memcmp(positions + i * stride, &cloth->GetRenderPositions()[i], 12), 0) << i;
    ASSERT_EQ(vbo->indices.size(), cloth->GetRenderIndexCount());
    EXPECT_EQ(std::memcmp(vbo->indices.data(), cloth->GetRenderIndices().data(), vbo->indices.size() * 2), 0);
}

TEST_F(ClothRendererTest, AnInvisibleClothPausesOnlyWhenItsRendererSaysSo)
{
    for (bool pause : {true, false})
    {
        InteractiveCloth* cloth = ClothOn(Sheet());
        ASSERT_NE(cloth->GetKitCloth(), nullptr);
        std::string error;
        ClothRenderer* renderer =
            static_cast<ClothRenderer*>(AddComponentToGameObjectByName(cloth->GetGameObject(), "ClothRenderer", error));
        renderer->SetPauseWhenNotVisible(pause);
        renderer->BecameInvisible();
        EXPECT_EQ(cloth->GetPauseCount(), pause ? 1 : 0);
        EXPECT_EQ(cloth->GetKitCloth()->isSleeping(), pause);
        // Disabled as well: two reasons, and enabling leaves the invisibility's.
        cloth->SetEnabled(false);
        cloth->SetEnabled(true);
        EXPECT_EQ(cloth->GetPauseCount(), pause ? 1 : 0);
        renderer->BecameVisible();
        EXPECT_EQ(cloth->GetPauseCount(), 0);
        EXPECT_FALSE(cloth->GetKitCloth()->isSleeping());
    }
}

// ---- Stored form -----------------------------------------------------------------------------

namespace
{
StoredBytes ClothPart()
{
    StoredBytes b;
    b.Ref(0).U8(1).Align();                        // the component: no game object, enabled
    b.F32(0.5f).F32(0.75f).F32(0.125f).F32(0.05f);  // bending, stretching, damping, thickness
    b.U8(1).U8(0).Align();                          // gravity, no self-collision
    b.F32(1).F32(2).F32(3).F32(0).F32(0.5f).F32(0); // external, random acceleration
    return b;
}

template<class T>
T* ProduceLoose(int classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}
} // namespace

TEST_F(ClothTest, GoldenBytesOfTheClothClassesReadAndWriteBackByteEqual)
{
    {
        StoredBytes golden = ClothPart();
        golden.Ref(0);                                                            // no mesh
        golden.F32(0.25f).F32(2).F32(0).F32(0.5f).F32(0.75f).F32(0.125f).F32(0.5f); // friction .. tear factor
        golden.U32(1).Ref(0).U8(1).U8(0);                                         // one attachment, two-way
        InteractiveCloth* cloth = ProduceLoose<InteractiveCloth>(ClassID::InteractiveCloth);
        ASSERT_TRUE(ReadObjectBytes(*cloth, golden.data));
        EXPECT_FLOAT_EQ(cloth->GetStretchingStiffness(), 0.75f);
        EXPECT_FLOAT_EQ(cloth->GetDensity(), 2);
        EXPECT_FLOAT_EQ(cloth->GetTearFactor(), 0.5f);
        EXPECT_FLOAT_EQ(cloth->GetAttachmentTearFactor(), 0.75f);
        ASSERT_EQ(cloth->GetAttachedColliders().size(), 1u);
        EXPECT_TRUE(cloth->GetAttachedColliders()[0].m_TwoWayInteraction);
        EXPECT_EQ(cloth->GetExternalAcceleration(), Vector3f(1, 2, 3));
        EXPECT_EQ(WriteObjectBytes(*cloth), golden.data);
        DestroyObjectImmediateWithRules(cloth, true);
    }
    {
        StoredBytes golden = ClothPart();
        golden.F32(0.25f).F32(2);                          // world velocity and acceleration scales
        golden.U32(2).F32(0.1f).F32(0).F32(0.5f).F32(0).F32(0).F32(0.2f).F32(0.3f).F32(0.4f);
        SkinnedCloth* cloth = ProduceLoose<SkinnedCloth>(ClassID::SkinnedCloth);
        ASSERT_TRUE(ReadObjectBytes(*cloth, golden.data));
        EXPECT_FLOAT_EQ(cloth->GetWorldVelocityScale(), 0.25f);
        ASSERT_EQ(cloth->GetCoefficients().size(), 2u);
        EXPECT_FLOAT_EQ(cloth->GetCoefficients()[1].collisionSphereDistance, 0.4f);
        EXPECT_EQ(WriteObjectBytes(*cloth), golden.data);
        DestroyObjectImmediateWithRules(cloth, true);
    }
    {
        // The renderer part is the renderer's; the cloth renderer adds one byte.
        ClothRenderer* renderer = ProduceLoose<ClothRenderer>(ClassID::ClothRenderer);
        renderer->SetPauseWhenNotVisible(false);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*renderer);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), 0);
        ClothRenderer* copy = ProduceLoose<ClothRenderer>(ClassID::ClothRenderer);
        ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
        EXPECT_FALSE(copy->GetPauseWhenNotVisible());
        EXPECT_EQ(WriteObjectBytes(*copy), bytes);
        DestroyObjectImmediateWithRules(renderer, true);
        DestroyObjectImmediateWithRules(copy, true);
    }
}

TEST_F(ClothTest, DamagedStoredValuesAreCorrectedAsTheSettersCorrectThem)
{
    StoredBytes golden;
    golden.Ref(0).U8(1).Align();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    golden.F32(nan).F32(-1).F32(2).F32(0).U8(1).U8(0).Align();
    golden.F32(nan).F32(0).F32(0).F32(0).F32(0).F32(0);
    golden.Ref(0).F32(0.5f).F32(nan).F32(-1).F32(0).F32(0.5f).F32(0.2f).F32(0).U32(0);
    GameObject* go = Make(nullptr, Vector3f(0, 0, 0), "Damaged");
    std::string error;
    InteractiveCloth* cloth = static_cast<InteractiveCloth*>(AddComponentToGameObjectByName(*go, "InteractiveCloth", error));
    ASSERT_TRUE(ReadObjectBytes(*cloth, golden.data));
    LogRecorder log;
    cloth->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(cloth->GetBendingStiffness(), 0);
    EXPECT_FLOAT_EQ(cloth->GetStretchingStiffness(), 1e-5f);
    EXPECT_EQ(cloth->GetDamping(), 1);
    EXPECT_FLOAT_EQ(cloth->GetThickness(), 1e-5f);
    EXPECT_EQ(cloth->GetExternalAcceleration(), Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(cloth->GetDensity(), 1e-5f);
    EXPECT_EQ(cloth->GetPressure(), 0);
    EXPECT_TRUE(ClothLogged(log, "value must be greater than 0"));
}

TEST_F(SkinnedClothTest, SixteenPooledClothsAgreeBitForBitWithOneAndWithFourWorkers)
{
    const bool hadScheduler = GetJobScheduler() != nullptr;
    std::vector<std::vector<uint8_t>> results[2];
    const int workers[2] = {0, 4};
    for (int run = 0; run < 2; ++run)
    {
        if (GetJobScheduler())
            DestroyJobScheduler();
        CreateJobScheduler(workers[run]);
        struct Pooled
        {
            SkinnedCloth* cloth;
            SkinnedMeshRenderer* renderer;
            std::vector<Vector3f> skinned;
        };
        std::vector<Pooled> pooled;
        for (int i = 0; i < 16; ++i)
        {
            SheetOptions o;
            o.n = 6;
            Pooled p;
            Mesh* mesh = Sheet(o);
            p.cloth = SkinnedOn(mesh, &p.renderer);
            ASSERT_NE(p.cloth->GetKitCloth(), nullptr);
            p.cloth->SetEnabledFading(true, 0);
            p.cloth->SetRandomAcceleration(Vector3f(1, 0, 1));
            p.skinned.resize(mesh->GetVertexCount());
            mesh->CopyVertexPositions(p.skinned.data());
            pooled.push_back(p);
        }
        ClothRandom::Reset();
        for (int frame = 0; frame < 200; ++frame)
        {
            Frame(0.02);
            for (Pooled& p : pooled)
            {
                p.cloth->LateUpdate();
                HandOver(*p.cloth, *p.renderer, p.skinned);
            }
            m_Manager->BeginClothUpdate();
            m_Manager->EndClothUpdate();
        }
        for (Pooled& p : pooled)
        {
            const DynamicArray<uint8_t>& out = p.renderer->GetSkinnedVertices();
            results[run].emplace_back(out.begin(), out.end());
            p.cloth->Cleanup();
        }
        for (const Pooled& p : pooled)
            DestroyGameObjectHierarchy(p.cloth->GetGameObject());
        m_Objects.clear();
    }
    DestroyJobScheduler();
    if (hadScheduler)
        CreateJobScheduler();
    ASSERT_EQ(results[0].size(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(results[0][i], results[1][i]) << i;
    // They moved: the random wind and gravity act.
    SheetOptions o;
    o.n = 6;
    Mesh* mesh = Sheet(o);
    std::vector<Vector3f> rest(mesh->GetVertexCount());
    mesh->CopyVertexPositions(rest.data());
    EXPECT_NE(std::memcmp(results[0][0].data(), rest.data(), rest.size() * 12), 0);
}
