// The character controller component over the real kit: the scenes of the kit's controller rows
// through Move, SimpleMove, scale, the hit messages and their receivers, triggers, a frame of no
// time, root motion, refused input, the stored bytes, and the module's controller manager.

#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
const float kPi = 3.1415927f;
const float kStanding = 1.08f; // centre height on the floor: half the height and the skin width

class CharacterControllerTest : public RigidbodyTest
{
protected:
    void SetUp() override
    {
        RigidbodyTest::SetUp();
        Floor();
    }
    void TearDown() override
    {
        SetReceives(true);
        RigidbodyTest::TearDown();
    }
    GameObject* Character(const Vector3f& position = Vector3f(0, kStanding, 0))
    {
        return Make("CharacterController", position, "Character");
    }
    static CharacterController& ControllerOf(GameObject* gameObject)
    {
        return *gameObject->QueryComponent<CharacterController>();
    }
    GameObject* Block(const Vector3f& position, const Vector3f& size, const Vector3f& eulerDegrees = Vector3f(0, 0, 0),
                      const char* name = "Block")
    {
        GameObject* block = Make("BoxCollider", position, name);
        TransformOf(block).SetRotation(EulerToQuaternion(eulerDegrees * (kPi / 180.0f)));
        ColliderOf<BoxCollider>(block)->SetSize(size);
        return block;
    }
    // Moves n times; answers the union of the flags of the last five moves.
    static int Walk(CharacterController& c, const Vector3f& step, int n)
    {
        int recent = 0;
        for (int i = 0; i < n; ++i)
        {
            const int flags = c.Move(step);
            if (i >= n - 5)
                recent |= flags;
        }
        return recent;
    }
    // Whether game objects receive "OnControllerColliderHit" (the recorder on the transform class).
    static void SetReceives(bool receives)
    {
        GetMessageHandlerRegistry().SetMessageCallbackBit(ClassID::Transform, Messages::OnControllerColliderHit.messageID,
                                                          receives);
    }
};

struct SceneCase
{
    const char* name;
    std::function<void(CharacterControllerTest&)> build;
    Vector3f step;
    int moves;
    int expectFlag;
    std::function<void(const Vector3f& start, const Vector3f& end)> check;
};

class CharacterControllerSceneTest : public CharacterControllerTest, public ::testing::WithParamInterface<SceneCase>
{
public:
    GameObject* AddBlock(const Vector3f& p, const Vector3f& s, const Vector3f& e = Vector3f(0, 0, 0)) { return Block(p, s, e); }
};

TEST_P(CharacterControllerSceneTest, FlagsAndGroundingFollowTheKit)
{
    const SceneCase& s = GetParam();
    s.build(*this);
    GameObject* character = Character();
    CharacterController& c = ControllerOf(character);
    ASSERT_NE(c.GetController(), nullptr);
    const Vector3f start = TransformOf(character).GetPosition();
    const int flags = Walk(c, s.step, s.moves);
    EXPECT_TRUE(flags & s.expectFlag) << s.name << " flags " << flags;
    EXPECT_EQ(c.GetCollisionFlags() & 7, c.GetCollisionFlags());
    EXPECT_EQ(c.IsGrounded(), (c.GetCollisionFlags() & CharacterController::kCollidedBelow) != 0);
    s.check(start, TransformOf(character).GetPosition());
}

INSTANTIATE_TEST_SUITE_P(
    Kit, CharacterControllerSceneTest,
    ::testing::Values(
        SceneCase{"Floor", [](CharacterControllerTest&) {}, Vector3f(0.05f, -0.1f, 0), 10, CharacterController::kCollidedBelow,
                  [](const Vector3f&, const Vector3f& end) { EXPECT_NEAR(end.y, kStanding, 0.01f); }},
        SceneCase{"Ceiling",
                  [](CharacterControllerTest& t) { static_cast<CharacterControllerSceneTest&>(t).AddBlock(Vector3f(0, 2.5f, 0), Vector3f(4, 0.2f, 4)); },
                  Vector3f(0, 0.1f, 0), 10, CharacterController::kCollidedAbove,
                  [](const Vector3f&, const Vector3f& end) { EXPECT_LE(end.y + 1.0f, 2.4f + 1e-3f); }},
        SceneCase{"WallAt45",
                  [](CharacterControllerTest& t) {
                      static_cast<CharacterControllerSceneTest&>(t).AddBlock(Vector3f(2, 1, 0), Vector3f(0.2f, 2, 10), Vector3f(0, 45, 0));
                  },
                  Vector3f(0.05f, -0.02f, 0), 80, CharacterController::kCollidedSides,
                  [](const Vector3f& start, const Vector3f& end) { EXPECT_GT(std::fabs(end.z - start.z), 0.5f); }},
        SceneCase{"Step025",
                  [](CharacterControllerTest& t) {
                      static_cast<CharacterControllerSceneTest&>(t).AddBlock(Vector3f(2.5f, 0.125f, 0), Vector3f(3, 0.25f, 4));
                  },
                  Vector3f(0.05f, -0.05f, 0), 60, CharacterController::kCollidedBelow,
                  [](const Vector3f&, const Vector3f& end) {
                      EXPECT_GT(end.x, 1.5f);
                      EXPECT_NEAR(end.y, kStanding + 0.25f, 0.02f);
                  }},
        SceneCase{"Step035",
                  [](CharacterControllerTest& t) {
                      static_cast<CharacterControllerSceneTest&>(t).AddBlock(Vector3f(2.5f, 0.175f, 0), Vector3f(3, 0.35f, 4));
                  },
                  Vector3f(0.05f, -0.05f, 0), 60, CharacterController::kCollidedSides,
                  [](const Vector3f&, const Vector3f& end) {
                      EXPECT_LT(end.x, 1.0f);
                      EXPECT_NEAR(end.y, kStanding, 0.02f);
                  }},
        SceneCase{"Slope40",
                  [](CharacterControllerTest& t) {
                      // A slab whose top rises at 40 degrees from x = 1.
                      const float a = 40 * kPi / 180;
                      const Vector3f corner(-5 * std::cos(a) - 0.5f * std::sin(a), -5 * std::sin(a) + 0.5f * std::cos(a), 0);
                      static_cast<CharacterControllerSceneTest&>(t).AddBlock(Vector3f(1, 0, 0) - corner, Vector3f(10, 1, 6), Vector3f(0, 0, 40));
                  },
                  Vector3f(0.05f, -0.05f, 0), 100, CharacterController::kCollidedBelow,
                  [](const Vector3f& start, const Vector3f& end) { EXPECT_GT(end.y - start.y, 1.0f); }},
        SceneCase{"Slope50",
                  [](CharacterControllerTest& t) {
                      const float a = 50 * kPi / 180;
                      const Vector3f corner(-5 * std::cos(a) - 0.5f * std::sin(a), -5 * std::sin(a) + 0.5f * std::cos(a), 0);
                      static_cast<CharacterControllerSceneTest&>(t).AddBlock(Vector3f(1, 0, 0) - corner, Vector3f(10, 1, 6), Vector3f(0, 0, 50));
                  },
                  Vector3f(0.05f, -0.05f, 0), 100, CharacterController::kCollidedSides,
                  [](const Vector3f& start, const Vector3f& end) { EXPECT_LT(end.y - start.y, 0.35f); }}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

TEST_F(CharacterControllerTest, SlopeLimitsReachTheKitAsCosinesAndAbove90AsZero)
{
    CharacterController& c = ControllerOf(Character());
    EXPECT_NEAR(c.GetController()->getSlopeLimit(), std::cos(45 * kPi / 180), 1e-6f);
    c.SetSlopeLimit(120);
    ASSERT_NE(c.GetController(), nullptr);
    EXPECT_EQ(c.GetController()->getSlopeLimit(), 0.0f);
    c.SetSlopeLimit(90);
    EXPECT_NEAR(c.GetController()->getSlopeLimit(), 0.0f, 1e-6f);
}

TEST_F(CharacterControllerTest, SimpleMoveKeepsTheGroundedSpeedInTheAirAndLandingStopsTheFall)
{
    GameObject* character = Character();
    CharacterController& c = ControllerOf(character);
    // The speed is taken when the move before ended grounded.
    for (int i = 0; i < 2; ++i)
    {
        Frame();
        c.SimpleMove(Vector3f(2, 0, 0));
        ASSERT_TRUE(c.IsGrounded());
    }
    EXPECT_NEAR(c.GetVelocity().x, 2, 0.01f);
    // High over the floor, after a move in the air: the last grounded speed carries on, the new
    // one is ignored.
    TransformOf(character).SetPosition(Vector3f(0, kStanding + 20, 0));
    c.Move(Vector3f(0, 0.01f, 0));
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        c.SimpleMove(Vector3f(-7, 0, 5));
        EXPECT_FALSE(c.IsGrounded());
        EXPECT_NEAR(c.GetVelocity().x, 2, 0.01f) << i;
        EXPECT_NEAR(c.GetVelocity().z, 0, 0.01f) << i;
    }
    EXPECT_LT(c.GetVelocity().y, -1.5f);
    // Dropped from half a metre near the floor's edge (a teleport starts the fall afresh): landing
    // ends the fall, so walking off the edge starts falling from rest.
    TransformOf(character).SetPosition(Vector3f(8.5f, kStanding + 0.5f, 0));
    int frames = 0;
    float falling = 0;
    while (!c.IsGrounded() && frames++ < 100)
    {
        falling = c.GetVelocity().y;
        Frame();
        c.SimpleMove(Vector3f(0, 0, 0));
    }
    ASSERT_TRUE(c.IsGrounded());
    EXPECT_LT(falling, -2.0f);
    frames = 0;
    while (c.IsGrounded() && frames++ < 200)
    {
        Frame();
        c.SimpleMove(Vector3f(3, 0, 0));
    }
    ASSERT_FALSE(c.IsGrounded());
    EXPECT_GT(c.GetVelocity().y, -1.0f) << "gravity did not build up while grounded";
}

TEST_F(CharacterControllerTest, ScaleSetsTheKitCapsule)
{
    GameObject* character = Character(Vector3f(0, 3, 0));
    CharacterController& c = ControllerOf(character);
    NxCapsuleController* kit = static_cast<NxCapsuleController*>(c.GetController());
    // Added without bounds to fit: radius 0.5, height 2.
    EXPECT_FLOAT_EQ(kit->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(kit->getHeight(), 1);
    TransformOf(character).SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_FLOAT_EQ(kit->getHeight(), 3);
    EXPECT_FLOAT_EQ(kit->getRadius(), 0.5f);
    TransformOf(character).SetLocalScale(Vector3f(3, 2, 0.5f));
    EXPECT_FLOAT_EQ(kit->getRadius(), 1.5f);
    EXPECT_FLOAT_EQ(kit->getHeight(), 1);
    const AABB bounds = c.GetBounds();
    EXPECT_NEAR(bounds.GetExtent().y, 2, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().x, 1.5f, 1e-5f);
}

TEST_F(CharacterControllerTest, EachTouchedShapeReachesTheReceiverOnceWithTheHit)
{
    GameObject* wall = Block(Vector3f(0.45f, 1, 0), Vector3f(0.1f, 2, 4), Vector3f(0, 0, 0), "Wall");
    GameObject* character = Character();
    CharacterController& c = ControllerOf(character);
    PhysicsMessageRecorder::All().clear();
    c.Move(Vector3f(0.2f, -0.05f, 0));
    const std::vector<RecordedPhysicsMessage> hits = Received("OnControllerColliderHit");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].receiver, character->GetInstanceID());
    EXPECT_EQ(hits[0].controllerHit.collider.Get(), ColliderOf(wall));
    EXPECT_NEAR(hits[0].controllerHit.normal.x, -1, 1e-3f);
    EXPECT_NEAR(hits[0].controllerHit.point.x, 0.4f, 1e-3f);
    EXPECT_NEAR(hits[0].controllerHit.moveDirection.x, 1, 1e-5f);
    EXPECT_NEAR(hits[0].controllerHit.moveLength, 0.2f, 1e-5f);
    EXPECT_TRUE(hits[0].immediateDestructionRefused);
    EXPECT_EQ(hits[1].controllerHit.collider.Get()->GetGameObject().GetName(), std::string("Floor"));
    EXPECT_NEAR(hits[1].controllerHit.moveDirection.y, -1, 1e-5f);
    EXPECT_FALSE(GetDisableImmediateDestruction()) << "restored after the messages";

    // Without a receiver nothing is collected.
    SetReceives(false);
    PhysicsMessageRecorder::All().clear();
    c.Move(Vector3f(0.2f, -0.05f, 0));
    SetReceives(true);
    EXPECT_TRUE(Received("OnControllerColliderHit").empty());
}

struct ReleaseCase
{
    const char* name;
    int releaseAt; // the hit whose receiver releases the controller
};

class CharacterControllerReleaseTest : public CharacterControllerTest, public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P(CharacterControllerReleaseTest, AReceiverThatDisablesTheControllerEndsTheMove)
{
    Block(Vector3f(0.45f, 1, 0), Vector3f(0.1f, 2, 4), Vector3f(0, 0, 0), "Wall");
    GameObject* character = Character();
    CharacterController& c = ControllerOf(character);
    const Vector3f before = TransformOf(character).GetPosition();
    const int flagsBefore = c.GetCollisionFlags();
    static int s_Seen;
    static int s_ReleaseAt;
    static CharacterController* s_Controller;
    s_Seen = 0;
    s_ReleaseAt = GetParam().releaseAt;
    s_Controller = &c;
    PhysicsMessageRecorder::All().clear();
    PhysicsMessageRecorder::s_OnMessage = [](const RecordedPhysicsMessage& m) {
        if (m.message == "OnControllerColliderHit" && s_Seen++ == s_ReleaseAt)
            s_Controller->SetEnabled(false);
    };
    const bool refusedBefore = GetDisableImmediateDestruction();
    const int flags = c.Move(Vector3f(0.2f, -0.05f, 0));
    PhysicsMessageRecorder::s_OnMessage = nullptr;
    EXPECT_EQ(int(Received("OnControllerColliderHit").size()), s_ReleaseAt + 1);
    EXPECT_EQ(flags, CharacterController::kCollidedSides | CharacterController::kCollidedBelow);
    EXPECT_EQ(c.GetCollisionFlags(), flagsBefore) << "the flags are not stored";
    EXPECT_EQ(TransformOf(character).GetPosition(), before) << "the transform does not move";
    EXPECT_EQ(GetDisableImmediateDestruction(), refusedBefore);
    EXPECT_EQ(c.GetController(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Receivers, CharacterControllerReleaseTest,
                         ::testing::Values(ReleaseCase{"FirstHit", 0}, ReleaseCase{"LastHit", 1}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST_F(CharacterControllerTest, ATriggerIsRefusedWithAnError)
{
    CharacterController& c = ControllerOf(Character());
    LogRecorder log;
    c.SetIsTrigger(true);
    EXPECT_FALSE(c.GetIsTrigger());
    EXPECT_EQ(log.Count("A Character Controller cannot be a trigger."), 1u);
}

TEST_F(CharacterControllerTest, AFrameOfNoTimeKeepsTheLastVelocity)
{
    CharacterController& c = ControllerOf(Character());
    Frame(0.02);
    c.Move(Vector3f(0.1f, -0.01f, 0));
    EXPECT_NEAR(c.GetVelocity().x, 5, 1e-3f);
    Frame(0);
    ASSERT_EQ(GetTimeManager().GetDeltaTime(), 0);
    c.Move(Vector3f(0.1f, -0.01f, 0));
    EXPECT_TRUE(std::isfinite(c.GetVelocity().x));
    EXPECT_NEAR(c.GetVelocity().x, 5, 1e-3f);
}

TEST_F(CharacterControllerTest, NonFiniteMotionIsRefusedAndMovesNothing)
{
    GameObject* character = Character();
    CharacterController& c = ControllerOf(character);
    const Vector3f before = TransformOf(character).GetPosition();
    LogRecorder log;
    EXPECT_EQ(c.Move(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0)), 0);
    EXPECT_EQ(c.Move(Vector3f(0, std::numeric_limits<float>::infinity(), 0)), 0);
    EXPECT_EQ(log.Count("Invalid parameter because it was infinity or nan."), 2u);
    EXPECT_EQ(TransformOf(character).GetPosition(), before);
}

struct RootMotionCase
{
    const char* name;
    float gravityWeight;
};

class CharacterControllerRootMotionTest : public CharacterControllerTest, public ::testing::WithParamInterface<RootMotionCase>
{
};

TEST_P(CharacterControllerRootMotionTest, TheAnimatorsMotionMovesWithGravityByItsWeight)
{
    // In the air, so nothing stops the motion.
    GameObject* character = Character(Vector3f(0, 10, 0));
    CharacterController& c = ControllerOf(character);
    Frame(0.02);
    const float w = GetParam().gravityWeight;
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.1f, 0.2f, 0);
    motion.targetRotation = EulerToQuaternion(Vector3f(0, 0.5f, 0));
    motion.gravityWeight = w;
    motion.didApply = false;
    MessageData data(kMessageParamAnimatorMove, reinterpret_cast<intptr_t>(&motion));
    character->SendMessage(Messages::OnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    const float dt = 0.02f, vertical = -9.81f * dt;
    const float expectedY = 10 + dt * vertical * w + 0.2f * (1 - w);
    const Vector3f p = TransformOf(character).GetPosition();
    EXPECT_NEAR(p.x, 0.1f, 1e-4f);
    EXPECT_NEAR(p.y, expectedY, 1e-4f);
    const Quaternionf r = TransformOf(character).GetRotation();
    EXPECT_NEAR(std::fabs(r.y), std::fabs(motion.targetRotation.y), 1e-5f);
    c.SetEnabled(false);
    motion.didApply = false;
    character->SendMessage(Messages::OnAnimatorMoveBuiltin, data);
    EXPECT_FALSE(motion.didApply);
}

INSTANTIATE_TEST_SUITE_P(GravityWeights, CharacterControllerRootMotionTest,
                         ::testing::Values(RootMotionCase{"Full", 1}, RootMotionCase{"None", 0}),
                         [](const ::testing::TestParamInfo<RootMotionCase>& info) { return std::string(info.param.name); });

TEST_F(CharacterControllerTest, StoredBytesAreTheComponentPartAndTheSevenValues)
{
    GameObject* character = Character(Vector3f(0, 3, 0));
    CharacterController& c = ControllerOf(character);
    c.SetRadius(0.4f);
    c.SetCenter(Vector3f(0, 1, 0));
    const std::vector<uint8_t> expected = StoredBytes()
                                              .Ref(character->GetInstanceID())
                                              .F32(2)
                                              .F32(0.4f)
                                              .F32(45)
                                              .F32(0.3f)
                                              .F32(0.08f)
                                              .F32(0)
                                              .F32(0)
                                              .F32(1)
                                              .F32(0)
                                              .data;
    EXPECT_EQ(WriteObjectBytes(c), expected);
}

TEST_F(CharacterControllerTest, DamagedBytesReachTheKitFinite)
{
    GameObject* character = Character(Vector3f(0, 3, 0));
    CharacterController& c = ControllerOf(character);
    const std::vector<uint8_t> damaged = StoredBytes()
                                             .Ref(character->GetInstanceID())
                                             .F32(2)
                                             .F32(std::numeric_limits<float>::quiet_NaN())
                                             .F32(1e30f)
                                             .F32(-1)
                                             .F32(0.08f)
                                             .F32(0)
                                             .F32(0)
                                             .F32(0)
                                             .F32(0)
                                             .data;
    ASSERT_TRUE(ReadObjectBytes(c, damaged));
    c.AfterLoad(kAwakeDefault);
    ASSERT_NE(c.GetController(), nullptr);
    NxCapsuleController* kit = static_cast<NxCapsuleController*>(c.GetController());
    EXPECT_TRUE(std::isfinite(kit->getRadius()));
    EXPECT_GE(kit->getStepOffset(), 0);
    EXPECT_EQ(kit->getSlopeLimit(), 0) << "a limit of 1e30 degrees is 180";
    std::vector<uint8_t> truncated = damaged;
    truncated.resize(10);
    ReadObjectBytes(c, truncated);
    EXPECT_TRUE(std::isfinite(c.GetRadius()));
}

TEST(CharacterControllerManager, MadeWithTheSDKAndReleasedFirstAtCleanup)
{
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    ASSERT_NE(GetCharacterControllerManager(), nullptr);
    CleanupPhysics();
    EXPECT_EQ(GetCharacterControllerManager(), nullptr);
    SetPhysicsSDKCreationFailsForTests(true);
    InitializePhysics();
    EXPECT_EQ(GetCharacterControllerManager(), nullptr);
    CleanupPhysics();
    SetPhysicsSDKCreationFailsForTests(false);
    InitializePhysics();
    ASSERT_NE(GetCharacterControllerManager(), nullptr);
    EXPECT_EQ(GetCharacterControllerManager()->getNbControllers(), 0u);
}
} // namespace
