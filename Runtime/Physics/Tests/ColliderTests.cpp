// Colliders over the real kit: when a shape exists, layers and triggers, world sizes, fitting on
// first add, refused poses and descriptions, materials, actor groups from the message mask, the
// transform-message switch, ignored pairs, skeletons, and the bounds and single-collider casts.

#include "Runtime/Physics/Tests/ColliderTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Renderers/MeshFilter.h"

#include <cmath>
#include <functional>

namespace
{
const float kColliderInfinity = std::numeric_limits<float>::infinity();
const float kColliderNaN = std::numeric_limits<float>::quiet_NaN();
const char* const kColliderInvalidPose = "Invalid parameter because it was infinity or nan.";
const char* const kIllegalParameters = "This collider has some illegal parameters. Reset the component to fix it.";
const Vector3f kForward(0, 0, 1);
const Vector3f kBehind(0, 0, -10);

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A box that supports no material, as the wheel and terrain colliders do.
class NoMaterialBox : public BoxCollider
{
public:
    using BoxCollider::BoxCollider;
    bool SupportsMaterial() const override { return false; }
};
}

// ---- When a collider has a shape --------------------------------------------------------------

struct LifecycleCase
{
    const char* name;
    std::function<void(GameObject&, Collider&)> act;
    bool hasShape;
};

class ColliderLifecycleTest : public ColliderTest, public ::testing::WithParamInterface<LifecycleCase>
{
};

TEST_P(ColliderLifecycleTest, ShapeExactlyWhileActiveEnabledAndCreated)
{
    const NxU32 before = StaticShapes();
    GameObject* gameObject = Make("BoxCollider");
    Collider* collider = ColliderOf(gameObject);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(StaticShapes(), before + 1);

    const int colliderID = collider->GetInstanceID();
    GetParam().act(*gameObject, *collider);
    const bool alive = InstanceIDToObjectNoLock(colliderID) != nullptr;
    EXPECT_EQ(alive && collider->GetShape() != nullptr, GetParam().hasShape);
    EXPECT_EQ(StaticShapes(), before + (GetParam().hasShape ? 1 : 0));
    EXPECT_EQ(RayHit(kBehind, kForward) != nullptr, GetParam().hasShape);
    if (GetParam().hasShape)
        EXPECT_EQ(collider->GetShape()->userData, collider);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ColliderLifecycleTest,
    ::testing::Values(
        LifecycleCase{"Created", [](GameObject&, Collider&) {}, true},
        LifecycleCase{"Deactivated", [](GameObject& g, Collider&) { g.Activate(false); }, false},
        LifecycleCase{"Reactivated", [](GameObject& g, Collider&) { g.Activate(false); g.Activate(true); }, true},
        LifecycleCase{"Disabled", [](GameObject&, Collider& c) { c.SetEnabled(false); }, false},
        LifecycleCase{"Reenabled", [](GameObject&, Collider& c) { c.SetEnabled(false); c.SetEnabled(true); }, true},
        LifecycleCase{"EnabledInactive", [](GameObject& g, Collider& c) { c.SetEnabled(false); g.Activate(false); c.SetEnabled(true); }, false},
        LifecycleCase{"Destroyed", [](GameObject&, Collider& c) { DestroyObjectImmediateWithRules(&c, false); }, false},
        LifecycleCase{"ForceRecreated",
                      [](GameObject& g, Collider&) {
                          MessageData data;
                          g.SendMessage(Messages::ForceRecreateCollider, data);
                      },
                      true},
        LifecycleCase{"ForceRecreatedDisabled",
                      [](GameObject& g, Collider& c) {
                          c.SetEnabled(false);
                          MessageData data;
                          g.SendMessage(Messages::ForceRecreateCollider, data);
                      },
                      false},
        LifecycleCase{"Reloaded",
                      [](GameObject&, Collider& c) {
                          const std::vector<uint8_t> bytes = WriteObjectBytes(c);
                          ASSERT_TRUE(ReadObjectBytes(c, bytes));
                          c.AfterLoad(kAwakeDefault);
                      },
                      true},
        LifecycleCase{"ReloadedDisabled",
                      [](GameObject&, Collider& c) {
                          c.SetEnabled(false);
                          const std::vector<uint8_t> bytes = WriteObjectBytes(c);
                          c.SetEnabled(true);
                          ASSERT_TRUE(ReadObjectBytes(c, bytes));
                          c.AfterLoad(kAwakeDefault);
                      },
                      false}),
    [](const ::testing::TestParamInfo<LifecycleCase>& info) { return info.param.name; });

TEST_F(ColliderTest, RecreationGivesANewShapeAndDestroyingTheObjectFreesIt)
{
    const NxU32 before = StaticShapes();
    GameObject* gameObject = Make("SphereCollider");
    Collider* collider = ColliderOf(gameObject);
    const NxShape* first = collider->GetShape();
    collider->SetEnabled(false);
    collider->SetEnabled(true);
    EXPECT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(StaticShapes(), before + 1);
    (void)first;
    DestroyGameObjectHierarchy(*gameObject);
    EXPECT_EQ(StaticShapes(), before);
    EXPECT_EQ(RayHit(kBehind, kForward), nullptr);
}

// ---- Layers, triggers ------------------------------------------------------------------------

TEST_F(ColliderTest, LayerChangesMoveTheShapeToTheNewGroup)
{
    GameObject* gameObject = Make("BoxCollider");
    Collider* collider = ColliderOf(gameObject);
    gameObject->SetLayer(5);
    EXPECT_EQ(collider->GetShape()->getGroup(), 5);
    EXPECT_EQ(RayHit(kBehind, kForward, 1u << 5), collider);
    EXPECT_EQ(RayHit(kBehind, kForward, 1u << 0), nullptr);
    EXPECT_EQ(RayHit(kBehind, kForward, 0), nullptr);
    // A collider created on a layer starts in its group.
    collider->SetEnabled(false);
    collider->SetEnabled(true);
    EXPECT_EQ(collider->GetShape()->getGroup(), 5);
}

struct TriggerCase
{
    bool raycastsHitTriggers;
    bool setBeforeCreate;
};

class ColliderTriggerTest : public ColliderTest, public ::testing::WithParamInterface<TriggerCase>
{
};

TEST_P(ColliderTriggerTest, TriggerFlagsFollowTheSetting)
{
    m_Manager->SetRaycastsHitTriggers(GetParam().raycastsHitTriggers);
    GameObject* trigger = Make("BoxCollider", Vector3f(0, 0, 0), "Trigger");
    GameObject* solid = Make("BoxCollider", Vector3f(0, 0, 5), "Solid");
    Collider* collider = ColliderOf(trigger);
    if (GetParam().setBeforeCreate)
    {
        collider->SetEnabled(false);
        collider->SetIsTrigger(true);
        EXPECT_EQ(collider->GetShape(), nullptr);
        collider->SetEnabled(true);
    }
    else
        collider->SetIsTrigger(true);
    NxShape* shape = collider->GetShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getFlags() & NX_TRIGGER_ENABLE, NxU32(NX_TRIGGER_ENABLE));
    EXPECT_EQ(shape->getFlag(NX_SF_DISABLE_RAYCASTING), !GetParam().raycastsHitTriggers);
    EXPECT_EQ(RayHit(kBehind, kForward), GetParam().raycastsHitTriggers ? collider : ColliderOf(solid));

    collider->SetIsTrigger(false);
    EXPECT_EQ(shape->getFlags() & (NX_TRIGGER_ENABLE | NX_SF_DISABLE_RAYCASTING), 0u);
    EXPECT_EQ(RayHit(kBehind, kForward), collider);
}

INSTANTIATE_TEST_SUITE_P(Settings, ColliderTriggerTest,
                         ::testing::Values(TriggerCase{true, false}, TriggerCase{false, false}, TriggerCase{true, true},
                                           TriggerCase{false, true}));

// ---- World sizes ------------------------------------------------------------------------------

struct SizeCase
{
    const char* name;
    const char* colliderClass;
    Vector3f parentScale;
    std::function<void(Collider&)> set;
    Vector3f expected; // box half extents; sphere radius in x; capsule radius, height in x, y
};

class ColliderSizeTest : public ColliderTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(ColliderSizeTest, WorldSizeFromTheLossyScale)
{
    GameObject* parent = Make(nullptr, Vector3f(0, 0, 0), "Parent");
    TransformOf(parent).SetLocalScale(GetParam().parentScale);
    GameObject* child = Make(GetParam().colliderClass, Vector3f(0, 0, 0), "Child");
    TransformOf(child).SetParent(&TransformOf(parent), 0);
    Collider* collider = ColliderOf(child);
    GetParam().set(*collider);
    NxShape* shape = collider->GetShape();
    ASSERT_NE(shape, nullptr);
    const Vector3f& e = GetParam().expected;
    if (NxBoxShape* box = shape->isBox())
        ExpectNear(Vector3f(box->getDimensions().x, box->getDimensions().y, box->getDimensions().z), e);
    else if (NxSphereShape* sphere = shape->isSphere())
        EXPECT_NEAR(sphere->getRadius(), e.x, 1e-6f);
    else if (NxCapsuleShape* capsule = shape->isCapsule())
    {
        EXPECT_NEAR(capsule->getRadius(), e.x, 1e-6f);
        EXPECT_NEAR(capsule->getHeight(), e.y, 1e-6f);
    }
    else
        FAIL() << "unexpected shape kind";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ColliderSizeTest,
    ::testing::Values(
        SizeCase{"BoxUnderMixedScale", "BoxCollider", Vector3f(2, -1, 0.5f),
                 [](Collider& c) { static_cast<BoxCollider&>(c).SetSize(Vector3f(1, 2, 3)); }, Vector3f(1, 1, 0.75f)},
        SizeCase{"BoxNegativeSize", "BoxCollider", Vector3f(1, 1, 1),
                 [](Collider& c) { static_cast<BoxCollider&>(c).SetSize(Vector3f(-2, -4, 6)); }, Vector3f(1, 2, 3)},
        SizeCase{"SphereLargestAxis", "SphereCollider", Vector3f(1, -3, 2),
                 [](Collider& c) { static_cast<SphereCollider&>(c).SetRadius(0.5f); }, Vector3f(1.5f, 0, 0)},
        SizeCase{"SphereRadiusZero", "SphereCollider", Vector3f(1, 1, 1),
                 [](Collider& c) { static_cast<SphereCollider&>(c).SetRadius(0); }, Vector3f(0.00001f, 0, 0)},
        SizeCase{"CapsuleDirectionXKeepsYHeight", "CapsuleCollider", Vector3f(2, 1, 1),
                 [](Collider& c) {
                     CapsuleCollider& capsule = static_cast<CapsuleCollider&>(c);
                     capsule.SetDirection(0);
                     capsule.SetRadius(0.25f);
                     capsule.SetHeight(4);
                 },
                 Vector3f(0.5f, 3, 0)},
        SizeCase{"CapsuleShorterThanItsSpheres", "CapsuleCollider", Vector3f(1, 1, 1),
                 [](Collider& c) {
                     static_cast<CapsuleCollider&>(c).SetRadius(1);
                     static_cast<CapsuleCollider&>(c).SetHeight(1.5f);
                 },
                 Vector3f(1, 0.00001f, 0)},
        SizeCase{"CapsuleNegativeRadius", "CapsuleCollider", Vector3f(1, 1, 1),
                 [](Collider& c) {
                     static_cast<CapsuleCollider&>(c).SetRadius(-0.5f);
                     static_cast<CapsuleCollider&>(c).SetHeight(2);
                 },
                 Vector3f(0.00001f, 3, 0)}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(ColliderTest, RadiusSetWhileDisabledIsOnlyStored)
{
    GameObject* gameObject = Make("SphereCollider");
    SphereCollider* sphere = ColliderOf<SphereCollider>(gameObject);
    sphere->SetEnabled(false);
    sphere->SetRadius(2);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetRadius(), 2.0f);
    sphere->SetEnabled(true);
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_FLOAT_EQ(sphere->GetShape()->isSphere()->getRadius(), 2.0f);
}

TEST_F(ColliderTest, ScaleAndMovesReachTheLiveShapeAtOnce)
{
    GameObject* gameObject = Make("BoxCollider");
    Collider* collider = ColliderOf(gameObject);
    const NxShape* shape = collider->GetShape();
    // A ray 1.5 above the centre misses the unit box until the scale grows it.
    EXPECT_EQ(RayHit(Vector3f(0, 1.5f, -10), kForward), nullptr);
    TransformOf(gameObject).SetLocalScale(Vector3f(4, 4, 4));
    EXPECT_EQ(collider->GetShape(), shape);
    RaycastHit hit;
    EXPECT_EQ(RayHit(Vector3f(0, 1.5f, -10), kForward, 0xFFFFFFFFu, &hit), collider);
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
    TransformOf(gameObject).SetPosition(Vector3f(0, 0, 20));
    EXPECT_EQ(RayHit(Vector3f(0, 1.5f, -10), kForward, 0xFFFFFFFFu, &hit), collider);
    EXPECT_NEAR(hit.distance, 28.0f, 1e-3f);
    // The centre moves the shape; the capsule's direction turns it.
    static_cast<BoxCollider*>(collider)->SetCenter(Vector3f(0, 0, -1));
    EXPECT_EQ(RayHit(Vector3f(0, 1.5f, -10), kForward, 0xFFFFFFFFu, &hit), collider);
    EXPECT_NEAR(hit.distance, 24.0f, 1e-3f);
}

TEST_F(ColliderTest, CapsuleDirectionTurnsTheShape)
{
    GameObject* gameObject = Make("CapsuleCollider");
    CapsuleCollider* capsule = ColliderOf<CapsuleCollider>(gameObject);
    capsule->SetRadius(0.5f);
    capsule->SetHeight(4);
    const Vector3f aside(1.5f, 0, -10);
    EXPECT_EQ(RayHit(aside, kForward), nullptr);
    capsule->SetDirection(0);
    EXPECT_EQ(RayHit(aside, kForward), capsule);
    ExpectNear(capsule->GetBounds().GetExtent(), Vector3f(2, 0.5f, 0.5f));
    capsule->SetDirection(2);
    EXPECT_EQ(RayHit(aside, kForward), nullptr);
    ExpectNear(capsule->GetBounds().GetExtent(), Vector3f(0.5f, 0.5f, 2));
    // A direction outside 0..2 keeps the capsule along Y.
    capsule->SetDirection(7);
    ExpectNear(capsule->GetBounds().GetExtent(), Vector3f(0.5f, 2, 0.5f));
}

// ---- Fitting on first add ---------------------------------------------------------------------

TEST_F(ColliderTest, FirstAddFitsTheMeshBoundsOrTakesTheDefaults)
{
    GameObject* bare = Make(nullptr);
    BoxCollider* box = static_cast<BoxCollider*>(GameObject::AddComponent(*bare, "BoxCollider"));
    ASSERT_NE(box, nullptr);
    ExpectNear(box->GetSize(), Vector3f(1, 1, 1));
    ExpectNear(box->GetCenter(), Vector3f(0, 0, 0));
    SphereCollider* sphere = static_cast<SphereCollider*>(GameObject::AddComponent(*bare, "SphereCollider"));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetRadius(), 0.5f);
    CapsuleCollider* capsule = static_cast<CapsuleCollider*>(GameObject::AddComponent(*bare, "CapsuleCollider"));
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);

    GameObject* meshed = Make(nullptr, Vector3f(0, 0, 0), "Meshed");
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(mesh, nullptr);
    mesh->Reset();
    mesh->AfterLoad(kAwakeDefault);
    mesh->SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3)));
    MeshFilter* filter = static_cast<MeshFilter*>(GameObject::AddComponent(*meshed, "MeshFilter"));
    ASSERT_NE(filter, nullptr);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    AABB local;
    ASSERT_TRUE(GetObjectLocalBounds(*meshed, local));
    box = static_cast<BoxCollider*>(GameObject::AddComponent(*meshed, "BoxCollider"));
    ExpectNear(box->GetSize(), Vector3f(2, 4, 6));
    ExpectNear(box->GetCenter(), Vector3f(0, 1, 0));
    sphere = static_cast<SphereCollider*>(GameObject::AddComponent(*meshed, "SphereCollider"));
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3);
    ExpectNear(sphere->GetCenter(), Vector3f(0, 1, 0));
    capsule = static_cast<CapsuleCollider*>(GameObject::AddComponent(*meshed, "CapsuleCollider"));
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 3);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 4);
    DestroyGameObjectHierarchy(*meshed);
    DeleteObjectLocked(mesh);

    EXPECT_FALSE(GetObjectLocalBounds(*bare, local));
    ExpectNear(local.GetExtent(), Vector3f(0, 0, 0));
}

struct PrimitiveCase
{
    int type;
    int colliderClass;
    float height; // capsules
};

class ColliderPrimitiveTest : public ColliderTest, public ::testing::WithParamInterface<PrimitiveCase>
{
};

TEST_P(ColliderPrimitiveTest, PrimitivesGetTheirCollider)
{
    GameObject* gameObject = CreatePrimitive(GetParam().type);
    ASSERT_NE(gameObject, nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Collider* collider = static_cast<Collider*>(gameObject->QueryComponentByDerivedClass(ClassID::Collider));
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetClassID(), GetParam().colliderClass);
    EXPECT_NE(collider->GetShape(), nullptr);
    if (GetParam().colliderClass == ClassID::CapsuleCollider)
        EXPECT_EQ(static_cast<CapsuleCollider*>(collider)->GetHeight(), GetParam().height);
    EXPECT_EQ(RayHit(kBehind, kForward), collider);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ColliderPrimitiveTest,
                         ::testing::Values(PrimitiveCase{kPrimitiveSphere, ClassID::SphereCollider, 0},
                                           PrimitiveCase{kPrimitiveCapsule, ClassID::CapsuleCollider, 2},
                                           PrimitiveCase{kPrimitiveCylinder, ClassID::CapsuleCollider, 2},
                                           PrimitiveCase{kPrimitiveCube, ClassID::BoxCollider, 0}));

// ---- Refused poses and descriptions -----------------------------------------------------------

TEST_F(ColliderTest, NonFiniteCentreOrSizeMakesNoShapeAndKeepsThePose)
{
    GameObject* gameObject = Make("BoxCollider");
    BoxCollider* box = ColliderOf<BoxCollider>(gameObject);
    const NxMat34 pose = box->GetShape()->getGlobalPose();
    {
        LogRecorder log;
        box->SetCenter(Vector3f(kColliderInfinity, 0, 0));
        EXPECT_EQ(log.CountExact(kColliderInvalidPose), 1u);
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_EQ(box->GetShape()->getGlobalPose().t, pose.t);
    }
    {
        LogRecorder log;
        box->SetEnabled(false);
        box->SetEnabled(true);
        EXPECT_EQ(box->GetShape(), nullptr);
        EXPECT_EQ(log.CountExact(kColliderInvalidPose), 1u);
    }
    box->SetCenter(Vector3f(0, 0, 0));
    {
        LogRecorder log;
        box->SetSize(Vector3f(kColliderInfinity, 1, 1));
        box->SetEnabled(false);
        box->SetEnabled(true);
        EXPECT_EQ(box->GetShape(), nullptr);
        EXPECT_EQ(log.CountExact(kIllegalParameters), 1u);
        for (const LogRecorder::Entry& entry : log.Entries())
            if (entry.message == kIllegalParameters)
                EXPECT_EQ(entry.instanceID, box->GetInstanceID());
    }
    box->SetSize(Vector3f(1, 1, 1));
    box->SetEnabled(false);
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}

// Damaged stored data: a clear error and no shape, or the clamp; nothing non-finite reaches the kit.
TEST_F(ColliderTest, DamagedStoredDataMakesNoShapeOrIsClamped)
{
    GameObject* gameObject = Make("CapsuleCollider");
    CapsuleCollider* capsule = ColliderOf<CapsuleCollider>(gameObject);
    const std::vector<uint8_t> good = WriteObjectBytes(*capsule);
    // Layout after the component part: material, trigger, enabled (aligned), radius, height,
    // direction, centre.
    const size_t radiusAt = good.size() - 24;
    auto reload = [&](const std::vector<uint8_t>& bytes) {
        capsule->SetEnabled(false);
        ReadObjectBytes(*capsule, bytes);
        capsule->AfterLoad(kAwakeDefault);
    };
    {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, radiusAt, 0xBF800000u); // radius -1: the smallest radius, a longer capsule
        reload(bytes);
        ASSERT_NE(capsule->GetShape(), nullptr);
        EXPECT_FLOAT_EQ(capsule->GetShape()->isCapsule()->getRadius(), 0.00001f);
    }
    {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, radiusAt + 8, 7); // direction 7: along Y
        reload(bytes);
        ASSERT_NE(capsule->GetShape(), nullptr);
        EXPECT_EQ(capsule->GetDirection(), 7);
    }
    {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, radiusAt + 12, 0x7FC00000u); // NaN centre
        LogRecorder log;
        reload(bytes);
        EXPECT_EQ(capsule->GetShape(), nullptr);
        EXPECT_EQ(log.CountExact(kColliderInvalidPose), 1u);
    }
    for (size_t cut = 1; cut <= 24; cut += 4)
    {
        std::vector<uint8_t> bytes(good.begin(), good.end() - cut);
        LogRecorder log;
        reload(bytes);
        EXPECT_EQ(capsule->GetShape(), nullptr) << cut;
        EXPECT_EQ(log.CountExact(kIllegalParameters), 1u) << cut;
    }
    // Reset clears the damage.
    capsule->Reset();
    capsule->SetEnabled(false);
    capsule->SetEnabled(true);
    EXPECT_NE(capsule->GetShape(), nullptr);
}

// ---- Materials --------------------------------------------------------------------------------

TEST_F(ColliderTest, MaterialsReachTheShapeAndAreRefusedWhereUnsupported)
{
    GameObject* gameObject = Make("BoxCollider");
    Collider* collider = ColliderOf(gameObject);
    PhysicMaterial* ice = MakeMaterial("Ice");
    collider->SetMaterial(PPtr<PhysicMaterial>(ice));
    EXPECT_EQ(collider->GetShape()->getMaterial(), ice->GetMaterialIndex());
    EXPECT_NE(ice->GetMaterialIndex(), 0);
    collider->SetMaterial(PPtr<PhysicMaterial>());
    EXPECT_EQ(collider->GetShape()->getMaterial(), 0);

    void* record = AllocateObjectRecord(sizeof(NoMaterialBox), kMemBaseObject);
    NoMaterialBox* wheelLike = new (record) NoMaterialBox(kMemBaseObject, kCreateObjectDefault);
    {
        LogRecorder log;
        wheelLike->SetMaterial(PPtr<PhysicMaterial>(ice));
        EXPECT_EQ(log.CountExact("Setting the Material property is not supported for Colliders of type BoxCollider."), 1u);
        EXPECT_EQ(wheelLike->GetMaterial().GetInstanceID(), 0);
    }
    wheelLike->~NoMaterialBox();
    FreeObjectRecord(record, kMemBaseObject);
    DestroyMaterial(ice);
}

// ---- Actor groups, transform messages, ignored pairs ------------------------------------------

TEST_F(ColliderTest, StaticActorGroupFollowsTheMessageMask)
{
    GameObject* gameObject = Make("BoxCollider");
    Collider* collider = ColliderOf(gameObject);
    NxActor& actor = collider->GetShape()->getActor();
    EXPECT_EQ(actor.getGroup(), 0);
    collider->MessageMaskChanged(kCollisionEnterExitMask);
    EXPECT_EQ(actor.getGroup(), 1);
    collider->MessageMaskChanged(kCollisionEnterExitMask | kCollisionStayMask);
    EXPECT_EQ(actor.getGroup(), 2);
    collider->MessageMaskChanged(0);
    EXPECT_EQ(actor.getGroup(), 0);
}

TEST_F(ColliderTest, TransformMessagesCanBeSwitchedOff)
{
    GameObject* gameObject = Make("SphereCollider");
    Collider* collider = ColliderOf(gameObject);
    m_Manager->SetColliderTransformMessages(false);
    TransformOf(gameObject).SetPosition(Vector3f(0, 0, 10));
    EXPECT_NEAR(collider->GetShape()->getGlobalPosition().z, 0.0f, 1e-6f);
    m_Manager->SetColliderTransformMessages(true);
    TransformOf(gameObject).SetPosition(Vector3f(0, 0, 20));
    EXPECT_NEAR(collider->GetShape()->getGlobalPosition().z, 20.0f, 1e-6f);
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    for (int classID : {ClassID::BoxCollider, ClassID::SphereCollider, ClassID::CapsuleCollider})
        EXPECT_TRUE(registry.HasMessageCallback(classID, Messages::OnTransformChanged.messageID)) << classID;
}

TEST_F(ColliderTest, IgnoreCollisionNeedsTwoLiveColliders)
{
    Collider* a = ColliderOf(Make("BoxCollider"));
    Collider* b = ColliderOf(Make("SphereCollider", Vector3f(3, 0, 0)));
    m_Manager->IgnoreCollision(*a, *b, true);
    EXPECT_EQ(GetPhysicsScene()->getShapePairFlags(*a->GetShape(), *b->GetShape()), NxU32(NX_IGNORE_PAIR));
    m_Manager->IgnoreCollision(*a, *b, false);
    EXPECT_EQ(GetPhysicsScene()->getShapePairFlags(*a->GetShape(), *b->GetShape()), 0u);
    b->SetEnabled(false);
    LogRecorder log;
    m_Manager->IgnoreCollision(*a, *b, true);
    EXPECT_EQ(log.CountExact("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision"), 1u);
}

// ---- Skeletons --------------------------------------------------------------------------------

struct SkeletonCase
{
    const char* colliderClass;
    NxU32 points, triangles;
};

class ColliderSkeletonTest : public ColliderTest, public ::testing::WithParamInterface<SkeletonCase>
{
};

TEST_P(ColliderSkeletonTest, SkeletonsAreBuiltReplacedAndReleased)
{
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    const NxU32 before = sdk.getNbCCDSkeletons();
    GameObject* gameObject = Make(GetParam().colliderClass);
    Collider* collider = ColliderOf(gameObject);
    NxCCDSkeleton* skeleton = collider->CreateCCDSkeleton(0.5f);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getNbPoints(), GetParam().points);
    EXPECT_EQ(skeleton->getNbTriangles(), GetParam().triangles);
    // Closed: every edge is shared by exactly two triangles, once in each direction.
    std::vector<std::pair<NxU32, NxU32>> edges;
    for (NxU32 t = 0; t < skeleton->getNbTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(skeleton->getTriangles()[t * 3 + k], skeleton->getTriangles()[t * 3 + (k + 1) % 3]);
    for (const auto& edge : edges)
        EXPECT_EQ(std::count(edges.begin(), edges.end(), std::make_pair(edge.second, edge.first)), 1) << edge.first << "-" << edge.second;

    collider->GetShape()->setCCDSkeleton(skeleton);
    TransformOf(gameObject).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_NE(collider->GetShape()->getCCDSkeleton(), nullptr);
    EXPECT_EQ(sdk.getNbCCDSkeletons(), before + 1);
    collider->SetEnabled(false);
    EXPECT_EQ(sdk.getNbCCDSkeletons(), before);
}

INSTANTIATE_TEST_SUITE_P(Primitives, ColliderSkeletonTest,
                         ::testing::Values(SkeletonCase{"BoxCollider", 8, 12}, SkeletonCase{"SphereCollider", 6, 8},
                                           SkeletonCase{"CapsuleCollider", 10, 16}));

// ---- Bounds and single-collider casts ---------------------------------------------------------

struct ClosestPointCase
{
    Vector3f point;
    Vector3f closest;
    float sqrDistance;
};

class ColliderClosestPointTest : public ColliderTest, public ::testing::WithParamInterface<ClosestPointCase>
{
};

TEST_P(ColliderClosestPointTest, ClosestPointOnTheWorldBounds)
{
    GameObject* gameObject = Make("BoxCollider", Vector3f(1, 0, 0));
    BoxCollider* box = ColliderOf<BoxCollider>(gameObject);
    box->SetSize(Vector3f(2, 2, 2));
    const AABB bounds = box->GetBounds();
    // The kit's bounds carry its margin: within a skin of the authored box.
    ExpectNear(bounds.GetCenter(), Vector3f(1, 0, 0), 1e-3f);
    ExpectNear(bounds.GetExtent(), Vector3f(1, 1, 1), 0.05f);
    Vector3f closest;
    float sqrDistance;
    box->ClosestPointOnBounds(GetParam().point, closest, sqrDistance);
    ExpectNear(closest, GetParam().closest, 0.05f);
    EXPECT_NEAR(sqrDistance, GetParam().sqrDistance, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Points, ColliderClosestPointTest,
                         ::testing::Values(ClosestPointCase{Vector3f(1, 0.5f, 0), Vector3f(1, 0.5f, 0), 0},
                                           ClosestPointCase{Vector3f(5, 0, 0), Vector3f(2, 0, 0), 9},
                                           ClosestPointCase{Vector3f(1, 3, 4), Vector3f(1, 1, 1), 13},
                                           ClosestPointCase{Vector3f(2, 0, 0), Vector3f(2, 0, 0), 0}));

TEST_F(ColliderTest, WithoutAShapeBoundsArePointsAtTheTransform)
{
    GameObject* gameObject = Make("SphereCollider", Vector3f(3, 4, 0));
    Collider* collider = ColliderOf(gameObject);
    collider->SetEnabled(false);
    const AABB bounds = collider->GetBounds();
    ExpectNear(bounds.GetCenter(), Vector3f(3, 4, 0));
    ExpectNear(bounds.GetExtent(), Vector3f(0, 0, 0));
    Vector3f closest;
    float sqrDistance;
    collider->ClosestPointOnBounds(Vector3f(0, 0, 0), closest, sqrDistance);
    ExpectNear(closest, Vector3f(3, 4, 0));
    EXPECT_FLOAT_EQ(sqrDistance, 25);
    RaycastHit hit;
    EXPECT_FALSE(collider->Raycast(Vector3f(3, 4, -5), kForward, kColliderInfinity, hit));
}

struct SingleCastCase
{
    const char* name;
    Vector3f origin;
    float maxDistance;
    bool hits;
    float distance;
};

class ColliderRaycastTest : public ColliderTest, public ::testing::WithParamInterface<SingleCastCase>
{
};

TEST_P(ColliderRaycastTest, CastsAgainstThisColliderAlone)
{
    // The target box 4.5 ahead of the origin; another box beside it that rays aside do hit.
    Collider* target = ColliderOf(Make("BoxCollider", Vector3f(0, 0, 5)));
    Make("BoxCollider", Vector3f(3, 0, 5), "Other");
    RaycastHit hit{};
    ASSERT_EQ(target->Raycast(GetParam().origin, kForward, GetParam().maxDistance, hit), GetParam().hits);
    if (!GetParam().hits)
        return;
    EXPECT_EQ(hit.collider, target);
    // Bullet's convex ray test converges to a few parts in ten thousand of the cast's length.
    const float tolerance = 1e-4f * std::max(10.0f, GetParam().distance);
    EXPECT_NEAR(hit.distance, GetParam().distance, tolerance);
    ExpectNear(hit.normal, Vector3f(0, 0, -1), 0.01f);
    EXPECT_NEAR(hit.point.z, 4.5f, tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Rays, ColliderRaycastTest,
    ::testing::Values(SingleCastCase{"Infinite", Vector3f(0, 0, 0), kColliderInfinity, true, 4.5f},
                      SingleCastCase{"Largest", Vector3f(0, 0, 0), std::numeric_limits<float>::max(), true, 4.5f},
                      SingleCastCase{"Short", Vector3f(0, 0, 0), 4.0f, false, 0},
                      SingleCastCase{"BesideHitsOnlyTheOther", Vector3f(3, 0, 0), kColliderInfinity, false, 0},
                      SingleCastCase{"FromFar", Vector3f(0, 0, -95.5f), kColliderInfinity, true, 100.0f},
                      SingleCastCase{"NaNDistance", Vector3f(0, 0, 0), kColliderNaN, false, 0}),
    [](const ::testing::TestParamInfo<SingleCastCase>& info) { return info.param.name; });
