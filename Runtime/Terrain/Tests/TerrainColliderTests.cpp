// The terrain collider over the real physics kit: shape lifetime, the heightmap's collider list,
// tree capsules, poses, the rays' texture coordinates and the field's agreement with the
// heightmap's own interpolation.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/Tests/HeightmapFill.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// A bumpy hill in SetHeights' layout: smooth waves plus a hashed ripple, so neighbouring cells
// are far from planar and the two diagonals give different heights.
std::vector<float> Hill(int r)
{
    std::vector<float> v(size_t(r) * r);
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < r; ++x)
        {
            const float fx = float(x) / float(r - 1), fy = float(y) / float(r - 1);
            const unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
            const float ripple = float(h % 1000u) / 1000.0f * 0.02f;
            v[size_t(x) + size_t(y) * r] = 0.4f + 0.3f * std::sin(fx * 6.0f) * std::cos(fy * 4.0f) + ripple;
        }
    return v;
}
} // namespace

class TerrainColliderTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        m_Manager = static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, m_Manager);
        m_Manager->Reset();
        m_Manager->AfterLoad(kAwakeDefault);
        m_WasPlaying = IsWorldPlaying();
    }
    void TearDown() override
    {
        for (int id : m_Objects)
            if (GameObject* gameObject = CastToGameObject(InstanceIDToObjectNoLock(id)))
                DestroyGameObjectHierarchy(*gameObject);
        m_Objects.clear();
        for (int id : m_Materials)
            if (PhysicMaterial* material = dynamic_cast<PhysicMaterial*>(InstanceIDToObjectNoLock(id)))
            {
                material->CleanupBeforeDestroy();
                DeleteObjectLocked(material);
            }
        m_Materials.clear();
        SetIsWorldPlaying(m_WasPlaying);
        TerrainTest::TearDown();
        DeleteObjectLocked(m_Manager);
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, nullptr);
    }

    // Terrain data with an r x r hill of the world size.
    TerrainData* HillData(int r = 65, const Vector3f& size = Vector3f(64, 20, 64))
    {
        TerrainData* data = MakeTerrainData();
        data->GetHeightmap().SetResolution(r);
        data->GetHeightmap().SetSize(size);
        const int w = data->GetHeightmap().GetWidth();
        const std::vector<float> hill = Hill(w);
        data->GetHeightmap().SetHeights(0, 0, w, w, hill.data(), false);
        return data;
    }
    GameObject* MakeObject(std::initializer_list<const char*> classes, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Terrain", classes);
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    TerrainCollider* MakeCollider(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = MakeObject({"Transform", "TerrainCollider"}, position);
        TerrainCollider* collider = gameObject->QueryComponent<TerrainCollider>();
        if (data)
            collider->SetTerrainData(PPtr<TerrainData>(data));
        return collider;
    }
    // A tree prefab with a capsule collider (inactive, as a prefab is).
    GameObject* TreePrefab(float radius, float height, const Vector3f& center, int direction = 1)
    {
        GameObject* prefab = MakeObject({"Transform", "CapsuleCollider"});
        CapsuleCollider* capsule = prefab->QueryComponent<CapsuleCollider>();
        capsule->SetRadius(radius);
        capsule->SetHeight(height);
        capsule->SetCenter(center);
        capsule->SetDirection(direction);
        return prefab;
    }
    static void AddTree(TerrainData* data, const Vector3f& position, float width, float height, int index = 0)
    {
        TreeInstance tree;
        tree.position = position;
        tree.widthScale = width;
        tree.heightScale = height;
        tree.index = index;
        data->GetTreeDatabase().GetInstances().push_back(tree);
    }
    static void SetPrototypes(TerrainData* data, const std::vector<GameObject*>& prefabs)
    {
        std::vector<TreePrototype> prototypes;
        for (GameObject* prefab : prefabs)
        {
            TreePrototype p;
            p.prefab = PPtr<GameObject>(prefab);
            prototypes.push_back(p);
        }
        data->GetTreeDatabase().GetTreePrototypes() = prototypes;
    }
    bool DownRay(float x, float z, RaycastHit& hit)
    {
        return m_Manager->Raycast(Ray(Vector3f(x, 500, z), Vector3f(0, -1, 0)), 1000, hit, 0xFFFFFFFFu);
    }
    static void SendTerrainChanged(TerrainCollider* collider, int flags)
    {
        MessageData data(kMessageParamInt, flags);
        collider->GetGameObject().SendMessage(Messages::OnTerrainChanged, data);
    }

    PhysicMaterial* MakeMaterial(float friction)
    {
        PhysicMaterial* material =
            static_cast<PhysicMaterial*>(Object::Produce(ClassID::PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->AfterLoad(kAwakeDefault);
        material->SetDynamicFriction(friction);
        material->SetStaticFriction(friction);
        m_Materials.push_back(material->GetInstanceID());
        return material;
    }
    // A dynamic body with the collider class at the position.
    GameObject* Body(const char* colliderClass, const Vector3f& position)
    {
        return MakeObject({"Transform", "Rigidbody", colliderClass}, position);
    }
    static void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            GetPhysicsScene()->simulate(0.02f);
            GetPhysicsScene()->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }
    static NxVec3 BodyPosition(GameObject* body) { return body->QueryComponent<Rigidbody>()->GetActor()->getGlobalPosition(); }

    PhysicsManager* m_Manager = nullptr;
    std::vector<int> m_Objects;
    std::vector<int> m_Materials;
    bool m_WasPlaying = false;
};

// ---- shape lifetime -------------------------------------------------------------------------

TEST_F(TerrainColliderTest, ShapeFollowsTerrainDataAndStaysInTheListExactlyWhileItHasOne)
{
    TerrainData* data = HillData();
    TerrainCollider* collider = MakeCollider(nullptr);
    EXPECT_EQ(collider->GetShape(), nullptr) << "no terrain data, no shape";

    collider->SetTerrainData(PPtr<TerrainData>(data));
    NxShape* shape = collider->GetShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getType(), NX_SHAPE_HEIGHTFIELD);
    collider->SetTerrainData(PPtr<TerrainData>(data));
    EXPECT_EQ(collider->GetShape(), shape) << "the same data again changes nothing";

    // The list tells the collider of an edit: the rebuilt shape has the new height (a shape keeps
    // the heights it copied when it was made).
    const float one = 1.0f;
    data->GetHeightmap().SetHeights(3, 3, 1, 1, &one, false);
    ASSERT_NE(collider->GetShape(), nullptr);
    RaycastHit hit{};
    ASSERT_TRUE(DownRay(3, 3, hit));
    EXPECT_NEAR(hit.point.y, 20, 1e-3) << "a height edit rebuilds the shape";

    // Disabled: no shape, out of the list (an edit no longer rebuilds it).
    collider->SetEnabled(false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    data->GetHeightmap().SetHeights(4, 4, 1, 1, &one, false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    collider->SetEnabled(true);
    EXPECT_NE(collider->GetShape(), nullptr);
}

TEST_F(TerrainColliderTest, SetTerrainDataOnADisabledColliderOrInactiveObjectMakesNoShape)
{
    TerrainData* data = HillData();
    TerrainCollider* disabled = MakeCollider(nullptr);
    disabled->SetEnabled(false);
    disabled->SetTerrainData(PPtr<TerrainData>(data));
    EXPECT_EQ(disabled->GetShape(), nullptr);
    EXPECT_EQ(disabled->GetTerrainData(), data) << "the reference is stored";
    disabled->SetEnabled(true);
    EXPECT_NE(disabled->GetShape(), nullptr);

    TerrainCollider* inactive = MakeCollider(nullptr);
    inactive->GetGameObject().Activate(false);
    inactive->SetTerrainData(PPtr<TerrainData>(data));
    EXPECT_EQ(inactive->GetShape(), nullptr);
    inactive->GetGameObject().Activate(true);
    EXPECT_NE(inactive->GetShape(), nullptr);
}

class TerrainChangedFlagsTest : public TerrainColliderTest, public ::testing::WithParamInterface<std::pair<int, bool>>
{
};

TEST_P(TerrainChangedFlagsTest, OnlyDataDestroyedAloneReleasesShapeAndTrees)
{
    SetIsWorldPlaying(true);
    TerrainData* data = HillData();
    SetPrototypes(data, {TreePrefab(0.5f, 4, Vector3f(0, 2, 0))});
    AddTree(data, Vector3f(0.5f, 0.4f, 0.5f), 1, 1);
    TerrainCollider* collider = MakeCollider(data);
    ASSERT_NE(collider->GetShape(), nullptr);
    ASSERT_EQ(collider->GetTreeShapes().size(), 1u);
    const NxU32 before = GetPhysicsScene()->getNbActors();
    SendTerrainChanged(collider, GetParam().first);
    const bool released = GetParam().second;
    EXPECT_EQ(collider->GetShape() == nullptr, released);
    EXPECT_EQ(collider->GetTreeShapes().empty(), released);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(), released ? before - 2 : before);
}

INSTANTIATE_TEST_SUITE_P(Flags, TerrainChangedFlagsTest,
                         ::testing::Values(std::make_pair(256, true), std::make_pair(257, false), std::make_pair(1, false)));

TEST_F(TerrainColliderTest, DestroyedDataReleasesTheShapeOfAColliderThatIsNoUser)
{
    TerrainData* data = HillData();
    TerrainCollider* collider = MakeCollider(data);
    ASSERT_NE(collider->GetShape(), nullptr);
    ASSERT_FALSE(data->HasUser(&collider->GetGameObject()));
    DestroyTerrainData(data);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetTreeShapes().size(), 0u);
}

// ---- tree capsules --------------------------------------------------------------------------

struct TreeCase
{
    const char* name;
    float radius, height, widthScale, heightScale;
    float expectedRadius, expectedHeight;
};

class TreeCapsuleTest : public TerrainColliderTest, public ::testing::WithParamInterface<TreeCase>
{
};

TEST_P(TreeCapsuleTest, CapsuleSizeFromPrefabAndInstanceScales)
{
    SetIsWorldPlaying(true);
    const TreeCase& c = GetParam();
    TerrainData* data = HillData();
    SetPrototypes(data, {TreePrefab(c.radius, c.height, Vector3f(0, 0, 0))});
    AddTree(data, Vector3f(0.25f, 0.5f, 0.75f), c.widthScale, c.heightScale);
    TerrainCollider* collider = MakeCollider(data);
    ASSERT_EQ(collider->GetTreeShapes().size(), 1u);
    NxShape* shape = collider->GetTreeShapes()[0];
    ASSERT_EQ(shape->getType(), NX_SHAPE_CAPSULE);
    NxCapsuleShape* capsule = shape->isCapsule();
    EXPECT_NEAR(capsule->getRadius(), c.expectedRadius, 1e-7);
    EXPECT_NEAR(capsule->getHeight(), c.expectedHeight, 1e-6);
    EXPECT_FALSE(shape->getActor().isDynamic());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TreeCapsuleTest,
    ::testing::Values(TreeCase{"Scaled", 0.5f, 6, 2, 1.5f, 1.0f, 9 - 2},
                      TreeCase{"ZeroWidth", 0.5f, 6, 0, 2, 0.00001f, 12},
                      TreeCase{"NegativeScales", 0.5f, 6, -2, -1.5f, 1.0f, 7},
                      TreeCase{"NoTallerThanItsCaps", 1, 2, 1, 1, 1, 0.00001f},
                      TreeCase{"ZeroHeight", 0.5f, 0, 1, 0, 0.5f, 0.00001f}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainColliderTest, TreeCapsulesOnlyWhilePlayingAndAsked)
{
    TerrainData* data = HillData();
    GameObject* withCapsule = TreePrefab(0.5f, 4, Vector3f(0, 2, 0));
    GameObject* without = MakeObject({"Transform"});
    SetPrototypes(data, {withCapsule, without});
    AddTree(data, Vector3f(0.5f, 0.4f, 0.5f), 1, 1, 0);
    AddTree(data, Vector3f(0.2f, 0.4f, 0.2f), 1, 1, 1);  // prefab without a capsule
    AddTree(data, Vector3f(0.3f, 0.4f, 0.3f), 1, 1, 7);  // prototype index outside the array

    SetIsWorldPlaying(false);
    TerrainCollider* notPlaying = MakeCollider(data);
    EXPECT_NE(notPlaying->GetShape(), nullptr);
    EXPECT_TRUE(notPlaying->GetTreeShapes().empty());

    SetIsWorldPlaying(true);
    TerrainCollider* notAsked = MakeCollider(nullptr);
    notAsked->SetCreateTreeColliders(false);
    notAsked->SetTerrainData(PPtr<TerrainData>(data));
    EXPECT_TRUE(notAsked->GetTreeShapes().empty());

    TerrainCollider* playing = MakeCollider(data);
    ASSERT_EQ(playing->GetTreeShapes().size(), 1u) << "only the tree whose prefab has a capsule";

    // A height edit rebuilds every collider over the data: the fields and the one tree actor,
    // and no actor is left behind.
    const NxU32 actors = GetPhysicsScene()->getNbActors();
    const float half = 0.5f;
    data->GetHeightmap().SetHeights(1, 1, 1, 1, &half, false);
    ASSERT_EQ(playing->GetTreeShapes().size(), 1u);
    EXPECT_EQ(playing->GetTreeShapes()[0]->getActor().getNbShapes(), 1u);
    EXPECT_NE(playing->GetShape(), nullptr);
    EXPECT_NE(notPlaying->GetShape(), nullptr);
    // The collider made while the world was not playing is rebuilt while it plays: it gains its tree.
    EXPECT_EQ(notPlaying->GetTreeShapes().size(), 1u);
    EXPECT_TRUE(notAsked->GetTreeShapes().empty());
    EXPECT_EQ(GetPhysicsScene()->getNbActors(), actors + 1);
}

TEST_F(TerrainColliderTest, RaysHitUprightTreeCapsulesAtTheirPlace)
{
    SetIsWorldPlaying(true);
    const Vector3f P(100, 5, -50), S(64, 20, 64);
    TerrainData* data = HillData(65, S);
    // The prefab's capsule lies along x: the tree capsule still stands upright.
    SetPrototypes(data, {TreePrefab(0.5f, 4, Vector3f(1, 2, 0), CapsuleCollider::kDirectionX)});
    const Vector3f position(0.5f, 0.9f, 0.25f);
    const float width = 2, height = 3;
    AddTree(data, position, width, height);
    TerrainCollider* collider = MakeCollider(data, P);
    ASSERT_EQ(collider->GetTreeShapes().size(), 1u);
    const Vector3f centre(P.x + S.x * position.x + 1 * width, P.y + S.y * position.y + 2 * height, P.z + S.z * position.z);
    // Capsule of radius 1 and total height 12: the top of its upper cap from above.
    RaycastHit hit{};
    ASSERT_TRUE(DownRay(centre.x, centre.z, hit));
    EXPECT_NEAR(hit.point.y, centre.y + 6, 1e-3);
    EXPECT_EQ(hit.collider, collider);
    // A side ray at the centre's height meets the capsule's surface one radius from its axis.
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(centre.x - 50, centre.y, centre.z), Vector3f(1, 0, 0)), 1000, hit, 0xFFFFFFFFu));
    EXPECT_NEAR(hit.point.x, centre.x - 1, 1e-2);
}

TEST_F(TerrainColliderTest, TreeActorFailureLogsAndReleasesTheTreesMadeSoFar)
{
    SetIsWorldPlaying(true);
    TerrainData* data = HillData();
    // A non-finite position makes the kit refuse the second tree's actor.
    SetPrototypes(data, {TreePrefab(0.5f, 4, Vector3f(0, 2, 0))});
    AddTree(data, Vector3f(0.5f, 0.4f, 0.5f), 1, 1);
    AddTree(data, Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.4f, 0.5f), 1, 1);
    const NxU32 actors = GetPhysicsScene()->getNbActors();
    LogRecorder log;
    TerrainCollider* collider = MakeCollider(data);
    EXPECT_NE(collider->GetShape(), nullptr) << "the field stays";
    EXPECT_TRUE(collider->GetTreeShapes().empty());
    EXPECT_EQ(GetPhysicsScene()->getNbActors(), actors + 1) << "only the field's actor is left";
    EXPECT_TRUE(log.Contains("Could not create tree colliders. Maybe there are more trees than the physics engine can handle?"));
}

// ---- pose and texture coordinates -----------------------------------------------------------

TEST_F(TerrainColliderTest, RotatedScaledObjectCollidesUnrotatedUnscaledAtItsPosition)
{
    const Vector3f P(10, 2, -20), S(64, 20, 64);
    TerrainData* data = HillData(65, S);
    TerrainCollider* collider = MakeCollider(data, P);
    Transform& transform = *collider->GetGameObject().QueryComponent<Transform>();
    transform.SetRotation(EulerToQuaternion(Vector3f(0.3f, 0.7f, 0.2f)));
    transform.SetLocalScale(Vector3f(3, 0.5f, 2));
    for (const Vector2f& n : {Vector2f(0.1f, 0.2f), Vector2f(0.75f, 0.3f), Vector2f(0.5f, 0.9f)})
    {
        RaycastHit hit{};
        ASSERT_TRUE(DownRay(P.x + S.x * n.x, P.z + S.z * n.y, hit));
        EXPECT_NEAR(hit.point.y, P.y + data->GetHeightmap().GetInterpolatedHeight(n.x, n.y), 1e-3);
    }
}

TEST_F(TerrainColliderTest, RayHitsReportTheTerrainTextureCoordinate)
{
    const Vector3f P(100, 5, -50), S(64, 20, 64);
    TerrainData* data = HillData(65, S);
    TerrainCollider* collider = MakeCollider(data, P);
    for (const Vector2f& uv : {Vector2f(1, 1), Vector2f(0.25f, 0.5f), Vector2f(0.999f, 0.001f)})
    {
        // Just inside the far corner: the field ends there.
        const float x = P.x + S.x * std::min(uv.x, 0.99999f), z = P.z + S.z * std::min(uv.y, 0.99999f);
        RaycastHit hit{};
        ASSERT_TRUE(DownRay(x, z, hit));
        ASSERT_EQ(hit.collider, collider);
        const Vector2f got = CalculateRaycastTexCoord(hit.collider, hit.barycentric, hit.point, int(hit.faceID), 0);
        EXPECT_NEAR(got.x, uv.x, 1e-4);
        EXPECT_NEAR(got.y, uv.y, 1e-4);
    }
}

// ---- agreement with the heightmap -----------------------------------------------------------

TEST_F(TerrainColliderTest, DownRaysHitAtTheInterpolatedHeightBeforeAndAfterABlockEdit)
{
    const Vector3f P(100, 5, -50), S(1000, 200, 1000);
    TerrainData* data = HillData(513, S);
    MakeCollider(data, P);
    const Heightmap& map = data->GetHeightmap();
    // The largest error of 1,000 seeded rays over the normalized square [lo, hi]^2.
    auto largestError = [&](unsigned seed, float lo, float hi) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(lo, hi);
        float worst = 0;
        for (int i = 0; i < 1000; ++i)
        {
            const float nx = unit(random), nz = unit(random);
            RaycastHit hit{};
            if (!DownRay(P.x + S.x * nx, P.z + S.z * nz, hit))
                return std::numeric_limits<float>::infinity();
            // The normalized place of the hit itself, so float rounding of x and z costs nothing.
            const float hx = (hit.point.x - P.x) / S.x, hz = (hit.point.z - P.z) / S.z;
            const float err = std::fabs(hit.point.y - (P.y + map.GetInterpolatedHeight(hx, hz)));
            worst = std::max(worst, err);
        }
        return worst;
    };
    // The wrong diagonal costs up to half the ripple (2 units), a shifted centre or swapped axes
    // far more; what is left is the float rounding of the kit's ray and triangle at heights of
    // 30..200 (a few units in the last place).
    const float tolerance = 2.5e-4f;
    EXPECT_LT(largestError(1, 0, 1), tolerance);
    // A 64 x 64 block raised by a smooth bump with a ripple of its own.
    std::vector<float> block(64 * 64);
    data->GetHeightmap().GetHeights(200, 300, 64, 64, block.data());
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
        {
            const float bump = std::sin(float(i) / 63.0f * 3.14159265f) * std::sin(float(j) / 63.0f * 3.14159265f);
            const unsigned h = unsigned(i) * 2654435761u ^ unsigned(j) * 40503u;
            block[size_t(i + j * 64)] += 0.1f * bump + 0.01f * float(h % 97u) / 97.0f;
        }
    data->GetHeightmap().SetHeights(200, 300, 64, 64, block.data(), false);
    EXPECT_LT(largestError(2, 0, 1), tolerance);
    EXPECT_LT(largestError(3, 200.0f / 512, 364.0f / 512), tolerance) << "over the block and its edges";
}

// ---- bodies on the terrain ------------------------------------------------------------------

// A sphere on a flat terrain (whose default material is its own) rests at the interpolated
// height plus the radius.
TEST_F(TerrainColliderTest, SphereComesToRestAtTheInterpolatedHeightPlusItsRadius)
{
    const Vector3f P(-30, 2, -30);
    TerrainData* data = MakeTerrainData();
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(33);
    map.SetSize(Vector3f(60, 40, 60));
    std::vector<float> flat(33 * 33, 0.25f);
    map.SetHeights(0, 0, 33, 33, flat.data(), false);
    map.SetDefaultPhysicMaterial(PPtr<PhysicMaterial>(MakeMaterial(0.6f)));
    MakeCollider(data, P);
    GameObject* ball = Body("SphereCollider", Vector3f(1, 25, 2));
    Step(300);
    const float expected = P.y + map.GetInterpolatedHeight(31.0f / 60, 32.0f / 60) + 0.5f;
    EXPECT_NEAR(BodyPosition(ball).y, expected, 1e-3);
}

TEST_F(TerrainColliderTest, SphereDroppedOnASlopeRolls)
{
    // A 10 degree ramp along x.
    TerrainData* data = MakeTerrainData();
    Heightmap& map = data->GetHeightmap();
    const float length = 64, rise = length * std::tan(10 * 3.14159265f / 180);
    FillHeightmap(map, 33, Vector3f(length, rise, length), [](int x, int) { return float(x) / 32; });
    MakeCollider(data);
    GameObject* ball = Body("SphereCollider", Vector3f(40, rise * 40 / 64 + 1, 32));
    Step(100);
    EXPECT_LT(BodyPosition(ball).x, 39) << "rolled down towards -x";
}

struct SlopeCase
{
    const char* name;
    float friction;
    bool slides;
};

class BoxOnSlopeTest : public TerrainColliderTest, public ::testing::WithParamInterface<SlopeCase>
{
};

// The heightmap's default material reaches the contacts through the samples.
TEST_P(BoxOnSlopeTest, BoxOnAFiveDegreeSlopeSlidesOnlyWithoutFriction)
{
    TerrainData* data = MakeTerrainData();
    Heightmap& map = data->GetHeightmap();
    const float length = 64, rise = length * std::tan(5 * 3.14159265f / 180);
    FillHeightmap(map, 33, Vector3f(length, rise, length), [](int x, int) { return float(x) / 32; });
    PhysicMaterial* material = MakeMaterial(GetParam().friction);
    map.SetDefaultPhysicMaterial(PPtr<PhysicMaterial>(material));
    MakeCollider(data);
    GameObject* box = Body("BoxCollider", Vector3f(32, rise / 2 + 0.6f, 32));
    box->QueryComponent<BoxCollider>()->SetMaterial(PPtr<PhysicMaterial>(material));
    Step(10);
    const float before = BodyPosition(box).x;
    Step(100);
    const float moved = std::fabs(BodyPosition(box).x - before);
    if (GetParam().slides)
        EXPECT_GT(moved, 0.3f);
    else
        EXPECT_LT(moved, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Friction, BoxOnSlopeTest,
                         ::testing::Values(SlopeCase{"Frictionless", 0, true}, SlopeCase{"Rough", 0.6f, false}),
                         [](const ::testing::TestParamInfo<SlopeCase>& info) { return std::string(info.param.name); });

// ---- stored form ----------------------------------------------------------------------------

TEST_F(TerrainColliderTest, StoredFormHasNoMaterialAndTheDataAndTreeFlagUnpadded)
{
    TerrainData* data = HillData(33);
    TerrainCollider* collider = MakeCollider(data);
    const int gameObject = collider->GetGameObject().GetInstanceID();
    auto bytes = [&](int terrain, uint8_t trees) {
        return StoredBytes().Ref(gameObject).U8(0).U8(1).Align().Ref(terrain).U8(trees).data;
    };
    const std::vector<uint8_t> expected = bytes(data->GetInstanceID(), 1);
    EXPECT_EQ(WriteObjectBytes(*collider), expected);
    ASSERT_TRUE(ReadObjectBytes(*collider, expected));
    EXPECT_EQ(WriteObjectBytes(*collider), expected) << "read and written back byte-equal";

    // References to nothing or to an object of another class: no shape, no message.
    for (int reference : {987654, gameObject})
    {
        TerrainCollider* fresh = MakeCollider(nullptr);
        LogRecorder log;
        ASSERT_TRUE(ReadObjectBytes(*fresh, StoredBytes().Ref(fresh->GetGameObject().GetInstanceID()).U8(0).U8(1).Align().Ref(reference).U8(1).data));
        fresh->AfterLoad(kAwakeDefault);
        EXPECT_EQ(fresh->GetTerrainData(), nullptr);
        EXPECT_EQ(fresh->GetShape(), nullptr);
        EXPECT_TRUE(log.Empty()) << reference;
    }
    // Any byte other than 0 reads as true.
    ASSERT_TRUE(ReadObjectBytes(*collider, bytes(data->GetInstanceID(), 7)));
    EXPECT_TRUE(collider->GetCreateTreeColliders());
    ASSERT_TRUE(ReadObjectBytes(*collider, bytes(data->GetInstanceID(), 0)));
    EXPECT_FALSE(collider->GetCreateTreeColliders());
}

TEST_F(TerrainColliderTest, SettingAMaterialIsRefusedWithTheColliderMessage)
{
    TerrainCollider* collider = MakeCollider(HillData(33));
    LogRecorder log;
    collider->SetMaterial(PPtr<PhysicMaterial>(MakeMaterial(0.5f)));
    EXPECT_TRUE(log.Contains("Setting the Material property is not supported for Colliders of type TerrainCollider."));
    EXPECT_EQ(collider->GetMaterial().GetInstanceID(), 0);
}
