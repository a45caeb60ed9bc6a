// The legacy ray collider: its thin capsule's size and pose, the trigger radius, the centre
// setter, an infinite scale, and the stored bytes.

#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
class RaycastColliderTest : public RigidbodyTest
{
protected:
    static RaycastCollider& RayOf(GameObject* gameObject) { return *gameObject->QueryComponent<RaycastCollider>(); }
    static NxCapsuleShape& CapsuleOf(RaycastCollider& c) { return *c.GetShape()->isCapsule(); }
};

struct RayCase
{
    const char* name;
    std::function<void(GameObject&, RaycastCollider&)> apply;
    float radius;
    float height;
};

class RaycastColliderCaseTest : public RaycastColliderTest, public ::testing::WithParamInterface<RayCase>
{
};

TEST_P(RaycastColliderCaseTest, TheCapsuleFollowsLengthScaleAndTrigger)
{
    GameObject* gameObject = Make("RaycastCollider", Vector3f(1, 2, 3));
    RaycastCollider& c = RayOf(gameObject);
    GetParam().apply(*gameObject, c);
    ASSERT_NE(c.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(CapsuleOf(c).getRadius(), GetParam().radius);
    EXPECT_FLOAT_EQ(CapsuleOf(c).getHeight(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RaycastColliderCaseTest,
    ::testing::Values(RayCase{"Default", [](GameObject&, RaycastCollider&) {}, 1e-5f, 1},
                      RayCase{"LengthZero", [](GameObject&, RaycastCollider& c) { c.SetLength(0); }, 1e-5f, 1e-5f},
                      RayCase{"ScaledY", [](GameObject& g, RaycastCollider& c) {
                                  c.SetLength(2);
                                  g.QueryComponent<Transform>()->SetLocalScale(Vector3f(7, 3, 9));
                              }, 1e-5f, 6},
                      RayCase{"NegativeScaleY", [](GameObject& g, RaycastCollider& c) {
                                  c.SetLength(2);
                                  g.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, -3, 1));
                              }, 1e-5f, 6},
                      RayCase{"TriggerOnTheNextBuild", [](GameObject&, RaycastCollider& c) {
                                  c.SetIsTrigger(true);
                                  c.SetEnabled(false);
                                  c.SetEnabled(true);
                              }, 0.05f, 1}),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

TEST_F(RaycastColliderTest, TheCapsuleHangsFromTheCentreDownLocalMinusY)
{
    GameObject* gameObject = Make("RaycastCollider", Vector3f(1, 2, 3));
    TransformOf(gameObject).SetRotation(EulerToQuaternion(Vector3f(0, 0, 3.1415927f / 2)));
    RaycastCollider& c = RayOf(gameObject);
    c.SetLength(2);
    c.SetCenter(Vector3f(0, 1, 0));
    const NxMat34 pose = c.GetShape()->getGlobalPose();
    // Rotated 90 degrees about z, local -y points along world +x.
    const Vector3f expected = TransformOf(gameObject).TransformPoint(Vector3f(0, 0, 0));
    EXPECT_NEAR(pose.t.x, expected.x, 1e-5f);
    EXPECT_NEAR(pose.t.y, expected.y, 1e-5f);
    const NxVec3 axis = pose.M.getColumn(1);
    EXPECT_NEAR(axis.x, 1, 1e-5f) << "the capsule's axis runs along the object's -y";
}

TEST_F(RaycastColliderTest, TheSameCentreStillPlacesTheShape)
{
    GameObject* gameObject = Make("RaycastCollider", Vector3f(0, 5, 0));
    RaycastCollider& c = RayOf(gameObject);
    c.SetCenter(Vector3f(0, 1, 0));
    NxActor& actor = c.GetShape()->getActor();
    actor.setGlobalPosition(NxVec3(50, 50, 50));
    c.SetCenter(Vector3f(0, 1, 0));
    EXPECT_NEAR(c.GetShape()->getGlobalPose().t.y, 5 + 1 - 0.5f, 1e-5f);
    EXPECT_NEAR(c.GetShape()->getGlobalPose().t.x, 0, 1e-5f);
}

TEST_F(RaycastColliderTest, AnInfiniteScaleLogsAndKeepsTheBodyPose)
{
    GameObject* body = Body(nullptr, Vector3f(0, 5, 0));
    GameObject* gameObject = Make("RaycastCollider", Vector3f(0, 5, 0));
    TransformOf(gameObject).SetParent(&TransformOf(body));
    RaycastCollider& c = RayOf(gameObject);
    c.SetEnabled(false);
    c.SetEnabled(true);
    ASSERT_NE(c.GetAttachedRigidbody(), nullptr);
    // The transform refuses an infinite scale of its own: two large ones overflow together.
    TransformOf(body).SetLocalScale(Vector3f(1, 1e30f, 1));
    const NxMat34 before = c.GetShape()->getLocalPose();
    LogRecorder log;
    TransformOf(gameObject).SetLocalScale(Vector3f(1, 1e30f, 1));
    ASSERT_TRUE(std::isinf(TransformOf(gameObject).GetWorldScaleLossy().y));
    EXPECT_GE(log.Count("Invalid parameter because it was infinity or nan."), 1u);
    const NxMat34 after = c.GetShape()->getLocalPose();
    EXPECT_EQ(after.t, before.t);
    // A ray collider never counts for the body's automatic mass.
    EXPECT_FLOAT_EQ(BodyOf(body)->GetActor()->getMass(), BodyOf(body)->GetMass());
}

TEST_F(RaycastColliderTest, StoredBytesAreTheColliderPartCentreAndLength)
{
    GameObject* gameObject = Make("RaycastCollider");
    RaycastCollider& c = RayOf(gameObject);
    c.SetCenter(Vector3f(1, 2, 3));
    c.SetLength(4);
    const std::vector<uint8_t> expected = StoredBytes()
                                              .Ref(gameObject->GetInstanceID())
                                              .Ref(0)
                                              .U8(0)
                                              .U8(1)
                                              .Align()
                                              .F32(1).F32(2).F32(3)
                                              .F32(4)
                                              .data;
    EXPECT_EQ(WriteObjectBytes(c), expected);
}
} // namespace
