// The 2D module and manager: the module row and start-up, the ignored collider pairs (hash, order,
// the set), the fixed step (free fall, the write-back parents first with the handler bits, depth
// lists, sleeping bodies, invalid poses, the report bracket), the interpolation and extrapolation
// between steps, and the hooks' playing gate.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include <box2d/box2d.h>

#include <cmath>
#include <limits>

namespace Physics2DManagerTestsFile
{
bool s_ReportSawRefusal = false;
int s_Reports = 0;
void ObserveReport()
{
    ++s_Reports;
    s_ReportSawRefusal = GetDisableImmediateDestruction();
}

std::vector<int> WritersInOrder()
{
    std::vector<int> writers;
    for (const RecordedTransformChange2D& change : TransformChangeRecorder2D::All())
        if (change.writingPose)
            writers.push_back(change.gameObject);
    return writers;
}
}
using namespace Physics2DManagerTestsFile;

TEST(Physics2DModuleRow, TheModuleIsBuiltAndItsStartUpMadeTheWorldTheGroundAndTheHooks)
{
    EXPECT_EQ(ModuleHooks::GetBuiltModuleCount(), 7); // navigation, animation, 3D physics, 2D physics, terrain, audio, canvas UI
    EXPECT_TRUE(HasClassImplementation(ClassID::Physics2DSettings));
    EXPECT_TRUE(HasClassImplementation(ClassID::Rigidbody2D));
    b2World* world = GetPhysics2DWorld();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(GetPhysics2DGroundBody(), nullptr);
    EXPECT_EQ(GetPhysics2DGroundBody()->GetType(), b2_staticBody);
    EXPECT_EQ(GetPhysics2DGroundBody()->GetPosition(), b2Vec2(0, 0));
    EXPECT_EQ(GetPhysics2DGroundBody()->GetUserData().pointer, 0u);
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().Physics2DFixedStep, &Physics2DFixedUpdateHook);
    EXPECT_EQ(GetPlayerLoopCallbacks().Physics2DAfterFixedSteps, &Physics2DInterpolationHook);
    // A second start-up changes nothing.
    InitializePhysics2D();
    EXPECT_EQ(GetPhysics2DWorld(), world);
    // The concrete 2D collider classes, whose transform messages the write-back switches.
    const std::vector<int>& colliders = GetPhysics2DManager()->GetColliderClassIDs();
    for (int id : {ClassID::CircleCollider2D, ClassID::PolygonCollider2D, ClassID::BoxCollider2D, ClassID::EdgeCollider2D})
        EXPECT_NE(std::find(colliders.begin(), colliders.end(), id), colliders.end()) << id;
    EXPECT_EQ(std::find(colliders.begin(), colliders.end(), int(ClassID::Collider2D)), colliders.end());
}

// The pair hash on instance IDs, by hand from the rule.
struct PairHashCase
{
    int32_t a, b;
    uint32_t hash;
};

class ColliderPairHash : public ::testing::TestWithParam<PairHashCase>
{
};

TEST_P(ColliderPairHash, MatchesTheRule)
{
    EXPECT_EQ(HashColliderInstanceIDs(GetParam().a, GetParam().b), GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(Values, ColliderPairHash,
                         ::testing::Values(PairHashCase{1, 2, 0xE40F8370u}, PairHashCase{-10, 4, 0xA9B0E4CBu}));

TEST_F(Physics2DTest, IgnoredPairsAreOrderedByInstanceIDAndIgnoreNullAndSameColliders)
{
    GameObject* x = Make(Vector3f(0, 0, 0), false, "A");
    GameObject* y = Make(Vector3f(0, 0, 0), false, "B");
    Object* a = x->GetInstanceID() < y->GetInstanceID() ? x : y;
    Object* b = a == x ? y : x;
    const ColliderPair pair(b, a);
    EXPECT_EQ(pair.first, a);
    EXPECT_EQ(pair.second, b);
    Physics2DManager& manager = Manager();
    const int refilters = manager.GetRefilterCountForTests();
    manager.IgnoreCollision(a, a, true);
    manager.IgnoreCollision(nullptr, b, true);
    manager.IgnoreCollision(a, nullptr, true);
    EXPECT_EQ(manager.GetIgnoredPairs().Size(), 0u);
    EXPECT_FALSE(manager.GetIgnoreCollision(a, a));
    EXPECT_FALSE(manager.GetIgnoreCollision(nullptr, b));
    manager.IgnoreCollision(a, b, false);
    EXPECT_EQ(manager.GetRefilterCountForTests(), refilters) << "a pair never ignored is not refiltered";
    manager.IgnoreCollision(b, a, true);
    EXPECT_EQ(manager.GetRefilterCountForTests(), refilters + 2) << "both colliders refilter";
    EXPECT_TRUE(manager.GetIgnoreCollision(a, b));
    EXPECT_TRUE(manager.GetIgnoreCollision(b, a));
    manager.IgnoreCollision(a, b, true);
    EXPECT_EQ(manager.GetIgnoredPairs().Size(), 1u);
    manager.IgnoreCollision(a, b, false);
    EXPECT_FALSE(manager.GetIgnoreCollision(b, a));
    EXPECT_EQ(manager.GetRefilterCountForTests(), refilters + 6);
    manager.IgnoreCollision(a, b, true);
    manager.RemoveIgnoredPairsOf(b);
    EXPECT_FALSE(manager.GetIgnoreCollision(a, b));
}

TEST(ColliderPairSetTest, GrowsAndKeepsEveryPairThroughErasures)
{
    // Objects are only compared and asked for their instance IDs: a few real game objects.
    std::vector<GameObject*> objects;
    for (int i = 0; i < 30; ++i)
        objects.push_back(CreateGameObjectWithComponents("Pair", {"Transform"}));
    ColliderPairSet set;
    EXPECT_EQ(set.BucketCount(), 32u);
    int inserted = 0;
    for (int i = 0; i < 30; ++i)
        for (int j = i + 1; j < 30; j += 3)
        {
            EXPECT_TRUE(set.Insert(ColliderPair(objects[i], objects[j])));
            ++inserted;
        }
    EXPECT_EQ(set.Size(), size_t(inserted));
    EXPECT_GE(set.BucketCount(), size_t(inserted) * 4 / 3);
    EXPECT_EQ(set.BucketCount() & (set.BucketCount() - 1), 0u) << "a power of two";
    EXPECT_FALSE(set.Insert(ColliderPair(objects[4], objects[0]))) << "the pair is there already, in either order";
    // Erase every other pair; the rest stays findable across the deleted buckets.
    int kept = 0;
    for (int i = 0; i < 30; ++i)
        for (int j = i + 1; j < 30; j += 3)
        {
            if ((i + j) % 2)
                EXPECT_TRUE(set.Erase(ColliderPair(objects[j], objects[i])));
            else
                ++kept;
        }
    EXPECT_EQ(set.Size(), size_t(kept));
    for (int i = 0; i < 30; ++i)
        for (int j = i + 1; j < 30; j += 3)
            EXPECT_EQ(set.Contains(ColliderPair(objects[i], objects[j])), (i + j) % 2 == 0) << i << "," << j;
    EXPECT_GT(set.EraseAllOf(objects[0]), 0);
    EXPECT_FALSE(set.Contains(ColliderPair(objects[0], objects[4])));
    for (GameObject* o : objects)
        DestroyGameObjectHierarchy(*o);
}

TEST_F(Physics2DTest, FreeFallFollowsTheSemiImplicitStepSum)
{
    Rigidbody2D* body = BodyOf(Make(Vector3f(0, 100, 0)));
    ASSERT_EQ(body->GetMass(), 1.0f);
    ASSERT_EQ(body->GetDrag(), 0.0f);
    const int n = 50;
    for (int i = 0; i < n; ++i)
        GetPlayerLoopCallbacks().Physics2DFixedStep();
    const double dt = 0.02, g = 9.81;
    const double expected = 100 - g * dt * dt * n * (n + 1) / 2;
    EXPECT_NEAR(body->GetPosition().y, expected, std::fabs(expected) * 1e-4);
    EXPECT_NEAR(TransformOf(body).GetPosition().y, expected, std::fabs(expected) * 1e-4);
}

TEST_F(Physics2DTest, ParentsAreWrittenBeforeChildrenWithOnlyTheColliderBitsOff)
{
    // The child's body is made first; the depth lists still write the parent first.
    GameObject* parent = Make(Vector3f(0, 10, 0), false, "Parent");
    GameObject* child = Make(Vector3f(1, 10, 0), true, "Child");
    TransformOf(child).SetParent(&TransformOf(parent));
    std::string error;
    ASSERT_NE(AddComponentToGameObjectByName(*parent, "Rigidbody2D", error), nullptr);
    EXPECT_EQ(Manager().GetDepthListSize(1), 1u);
    TransformChangeRecorder2D::All().clear();
    Frame();
    const std::vector<int> writers = WritersInOrder();
    ASSERT_GE(writers.size(), 2u);
    EXPECT_EQ(writers[0], parent->GetInstanceID());
    EXPECT_EQ(writers[1], child->GetInstanceID());
    for (const RecordedTransformChange2D& change : TransformChangeRecorder2D::All())
    {
        EXPECT_FALSE(change.colliderBit);
        EXPECT_TRUE(change.rigidbodyBit) << "kinematic children follow their parents during the write-back";
    }
    const int message = Messages::OnTransformChanged.messageID;
    EXPECT_TRUE(GetMessageHandlerRegistry().HasMessageCallback(ClassID::CircleCollider2D, message));
    EXPECT_TRUE(Manager().GetColliderTransformMessagesEnabled());
    EXPECT_NEAR(TransformOf(child).GetPosition().y, BodyOf(child)->GetPosition().y, 1e-5f);
}

TEST_F(Physics2DTest, ABodyUnderSeventyAncestorsLandsInDepthListSixtyThree)
{
    GameObject* above = Make(Vector3f(0, 0, 0), false, "Root");
    for (int i = 0; i < 69; ++i)
    {
        GameObject* next = Make(Vector3f(0, 0, 0), false, "Link");
        TransformOf(next).SetParent(&TransformOf(above));
        above = next;
    }
    GameObject* deep = Make(Vector3f(0, 0, 0), false, "Deep");
    TransformOf(deep).SetParent(&TransformOf(above));
    ASSERT_EQ(TransformOf(deep).CountAncestors(), 70);
    const size_t before = Manager().GetDepthListSize(63);
    std::string error;
    ASSERT_NE(AddComponentToGameObjectByName(*deep, "Rigidbody2D", error), nullptr);
    EXPECT_EQ(Manager().GetDepthListSize(63), before + 1);
}

TEST_F(Physics2DTest, ASleepingBodysTransformIsNotWritten)
{
    Rigidbody2D* body = BodyOf(Make(Vector3f(0, 5, 0)));
    Frame();
    body->Sleep();
    const b2Vec2 pose = body->GetBody()->GetPosition();
    TransformOf(body).SetPositionSilently(Vector3f(7, 8, 0));
    TransformChangeRecorder2D::All().clear();
    Frames(3);
    EXPECT_TRUE(WritersInOrder().empty());
    EXPECT_EQ(TransformOf(body).GetPosition(), Vector3f(7, 8, 0));
    EXPECT_EQ(body->GetBody()->GetPosition(), pose);
}

TEST_F(Physics2DTest, ABodyWhosePoseBecameNotANumberEndsTheStepAtTheOrigin)
{
    Rigidbody2D* body = BodyOf(Make(Vector3f(3, 4, 0)));
    body->SetAngularVelocity(30);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Past the setters, which refuse it.
    body->GetBody()->SetLinearVelocity(b2Vec2(nan, 1));
    LogRecorder log;
    GetPlayerLoopCallbacks().Physics2DFixedStep();
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(body->GetPosition(), Vector2f(0, 0));
    EXPECT_EQ(body->GetRotation(), 0.0f);
    EXPECT_EQ(body->GetVelocity(), Vector2f(0, 0));
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(TransformOf(body).GetPosition(), Vector3f(0, 0, 0));
}

TEST_F(Physics2DTest, ContactsAreReportedWithImmediateDestructionRefusedAndTheStateRestored)
{
    Manager().SetReportContactsObserverForTests(&ObserveReport);
    for (bool before : {false, true})
    {
        SetDisableImmediateDestruction(before);
        s_Reports = 0;
        s_ReportSawRefusal = false;
        GetPlayerLoopCallbacks().Physics2DFixedStep();
        EXPECT_EQ(s_Reports, 1);
        EXPECT_TRUE(s_ReportSawRefusal);
        EXPECT_EQ(GetDisableImmediateDestruction(), before);
    }
    SetDisableImmediateDestruction(false);
    Manager().SetReportContactsObserverForTests(nullptr);
}

TEST_F(Physics2DTest, TheHooksRunOnlyWhileTheWorldPlays)
{
    Rigidbody2D* body = Floating();
    body->SetVelocity(Vector2f(1, 0));
    body->SetInterpolation(kInterpolation2DInterpolate);
    Manager().SetReportContactsObserverForTests(&ObserveReport);
    s_Reports = 0;
    SetIsWorldPlaying(false);
    Physics2DFixedUpdateHook();
    Physics2DInterpolationHook();
    EXPECT_EQ(body->GetPosition().x, 0.0f);
    EXPECT_EQ(s_Reports, 0);
    SetIsWorldPlaying(true);
    Physics2DFixedUpdateHook();
    EXPECT_GT(body->GetPosition().x, 0.0f);
    EXPECT_EQ(s_Reports, 1);
    Manager().SetReportContactsObserverForTests(nullptr);
}

// The interpolation factor: the clocks subtracted in double, then limited to 0 .. 1.
struct FactorCase
{
    double time, fixedTime;
    float fixedDelta, factor;
};

class Physics2DInterpolationFactor : public ::testing::TestWithParam<FactorCase>
{
};

TEST_P(Physics2DInterpolationFactor, IsTheElapsedShareOfTheStep)
{
    const FactorCase c = GetParam();
    float elapsed = 0;
    EXPECT_NEAR(Physics2DDetail::InterpolationFactor(c.time, c.fixedTime, c.fixedDelta, elapsed), c.factor, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Physics2DInterpolationFactor,
                         ::testing::Values(FactorCase{36000.005, 36000.0, 0.02f, 0.25f}, // ten hours in
                                           FactorCase{1.005, 1.0, 0.02f, 0.25f}, FactorCase{1.0, 1.01, 0.02f, 0.0f},
                                           FactorCase{1.1, 1.0, 0.02f, 1.0f}, FactorCase{1.0, 0.99, 0.0f, 0.0f}));

TEST_F(Physics2DTest, InterpolationPlacesTheTransformTheElapsedShareFromThePreviousPose)
{
    Rigidbody2D* body = Floating(Vector3f(0, 0, 4));
    body->SetInterpolation(kInterpolation2DInterpolate);
    body->SetVelocity(Vector2f(1, 0.5f));
    body->SetAngularVelocity(90);
    Frames(3);
    ASSERT_EQ(Manager().GetInterpolatedCount(), 1u);
    // Capture the pose before the next step, then a frame a quarter of a step after it.
    Frame(0.02);
    const Vector3f current = body->GetBodyPosition3();
    const Vector3f previous = body->GetInterpolationInfo().previousPosition;
    ASSERT_TRUE(body->GetInterpolationInfo().previousPoseValid);
    ASSERT_EQ(Frame(0.005), 0);
    const float s = float(m_Time->GetCurTime() - m_Time->GetFixedTime()) / m_Time->GetFixedDeltaTime();
    ASSERT_NEAR(s, 0.25f, 1e-3f);
    const Vector3f p = TransformOf(body).GetPosition();
    EXPECT_NEAR(p.x, previous.x + (current.x - previous.x) * s, 1e-5f);
    EXPECT_NEAR(p.y, previous.y + (current.y - previous.y) * s, 1e-5f);
    EXPECT_EQ(p.z, 4.0f);
    const float previousAngle = body->GetRotation() - 90.0f * 0.02f;
    const float angle = QuaternionToEuler(TransformOf(body).GetRotation()).z * Rigidbody2D::kRadToDeg;
    EXPECT_NEAR(angle, previousAngle + 90.0f * 0.02f * s, 1e-2f);
    // The body itself is untouched by the interpolation.
    EXPECT_EQ(body->GetBodyPosition3(), current);
}

TEST_F(Physics2DTest, ExtrapolationDrawsTheBodyAheadByItsVelocity)
{
    Rigidbody2D* body = Floating(Vector3f(0, 0, -2));
    body->SetInterpolation(kInterpolation2DExtrapolate);
    body->SetVelocity(Vector2f(2, 0));
    Frames(3);
    ASSERT_EQ(Frame(0.01), 0);
    const float e = float(m_Time->GetCurTime() - m_Time->GetFixedTime());
    ASSERT_NEAR(e, 0.01f, 1e-4f);
    const Vector3f p = TransformOf(body).GetPosition();
    EXPECT_NEAR(p.x - body->GetPosition().x, 2 * e, 1e-5f);
    EXPECT_NEAR(p.x - body->GetPosition().x, 0.02f, 2e-4f);
    EXPECT_EQ(p.y, body->GetPosition().y);
    EXPECT_EQ(p.z, -2.0f);
}

TEST_F(Physics2DTest, ASwitchToInterpolationWaitsForTheListsToChangeAndAFollowingStep)
{
    Rigidbody2D* body = Floating();
    body->SetVelocity(Vector2f(1, 0));
    Frames(2);
    body->SetInterpolation(kInterpolation2DInterpolate);
    Frames(2);
    ASSERT_EQ(Frame(0.005), 0);
    EXPECT_EQ(Manager().GetInterpolatedCount(), 0u) << "no body joined or left";
    EXPECT_EQ(TransformOf(body).GetPosition().x, body->GetPosition().x);
    // Another body joins: the next step rebuilds the list; the body stays at its pose until a
    // following step records its previous pose.
    Floating(Vector3f(5, 5, 0));
    ASSERT_EQ(Frame(0.015), 1);
    EXPECT_EQ(Manager().GetInterpolatedCount(), 1u);
    EXPECT_FALSE(body->GetInterpolationInfo().previousPoseValid);
    ASSERT_EQ(Frame(0.005), 0);
    EXPECT_EQ(TransformOf(body).GetPosition().x, body->GetPosition().x);
    ASSERT_EQ(Frame(0.015), 1);
    ASSERT_EQ(Frame(0.005), 0);
    EXPECT_LT(TransformOf(body).GetPosition().x, body->GetPosition().x);
    EXPECT_GT(TransformOf(body).GetPosition().x, body->GetInterpolationInfo().previousPosition.x);
}

TEST_F(Physics2DTest, InterpolationSwitchesTheRigidbodyAndColliderBitsOffWhileItWrites)
{
    Rigidbody2D* body = Floating();
    body->SetInterpolation(kInterpolation2DInterpolate);
    body->SetVelocity(Vector2f(1, 0));
    Frames(3);
    TransformChangeRecorder2D::All().clear();
    ASSERT_EQ(Frame(0.005), 0);
    ASSERT_FALSE(TransformChangeRecorder2D::All().empty());
    for (const RecordedTransformChange2D& change : TransformChangeRecorder2D::All())
    {
        EXPECT_TRUE(change.writingPose);
        EXPECT_FALSE(change.rigidbodyBit);
        EXPECT_FALSE(change.colliderBit);
    }
    const int message = Messages::OnTransformChanged.messageID;
    EXPECT_TRUE(GetMessageHandlerRegistry().HasMessageCallback(ClassID::Rigidbody2D, message));
    EXPECT_TRUE(GetMessageHandlerRegistry().HasMessageCallback(ClassID::CircleCollider2D, message));
}
