// The 2D materials and colliders: the material's clamps and stored form, the collider life cycle
// (which body the fixtures sit on as objects, rigidbodies and parents change), the box, circle and
// edge shapes with their clamps and degenerate cases, the polygon test, and the two-sided edge.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <box2d/box2d.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>

namespace Collider2DTestsFile
{
const float kColliderNaN = std::numeric_limits<float>::quiet_NaN();
const float kColliderInf = std::numeric_limits<float>::infinity();

PhysicsMaterial2D* NewMaterial()
{
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(
        Object::Produce(ClassID::PhysicsMaterial2D, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    return material;
}

b2Fixture* FirstFixture(Collider2D* collider) { return collider->GetShapeCount() ? collider->GetFixtures().front() : nullptr; }
}
using namespace Collider2DTestsFile;

// Materials -------------------------------------------------------------------------------------------

struct MaterialClampCase
{
    const char* name;
    bool friction;
    float value;
    float stored;
};

class PhysicsMaterial2DClamp : public Physics2DTest, public ::testing::WithParamInterface<MaterialClampCase>
{
};

TEST_P(PhysicsMaterial2DClamp, StoresTheClampedValue)
{
    const MaterialClampCase& c = GetParam();
    PhysicsMaterial2D* material = NewMaterial();
    if (c.friction)
        material->SetFriction(c.value);
    else
        material->SetBounciness(c.value);
    EXPECT_EQ(c.friction ? material->GetFriction() : material->GetBounciness(), c.stored);
    DeleteObjectLocked(material);
}

INSTANTIATE_TEST_SUITE_P(Values, PhysicsMaterial2DClamp,
                         ::testing::Values(MaterialClampCase{"NegativeFriction", true, -1, 0},
                                           MaterialClampCase{"HugeFriction", true, 250000, 100000},
                                           MaterialClampCase{"PlainFriction", true, 0.7f, 0.7f},
                                           MaterialClampCase{"NaNFriction", true, kColliderNaN, 0},
                                           MaterialClampCase{"BouncinessAboveOne", false, 1.5f, 1},
                                           MaterialClampCase{"NegativeBounciness", false, -0.5f, 0},
                                           MaterialClampCase{"PlainBounciness", false, 0.25f, 0.25f}),
                         [](const ::testing::TestParamInfo<MaterialClampCase>& info) { return std::string(info.param.name); });

TEST_F(Physics2DTest, AMaterialsStoredFormIsTheNameAndTwoFlaggedFloats)
{
    PhysicsMaterial2D* material = NewMaterial();
    EXPECT_EQ(material->GetFriction(), 0.4f);
    EXPECT_EQ(material->GetBounciness(), 0.0f);
    StoredBytes golden;
    golden.Str("Ice").F32(0.05f).F32(0.5f);
    ASSERT_TRUE(ReadObjectBytes(*material, golden.data));
    EXPECT_STREQ(material->GetName(), "Ice");
    EXPECT_EQ(material->GetFriction(), 0.05f);
    EXPECT_EQ(material->GetBounciness(), 0.5f);
    EXPECT_EQ(WriteObjectBytes(*material), golden.data);
    StoredBytes damaged;
    damaged.Str("Bad").F32(-3).F32(7);
    ASSERT_TRUE(ReadObjectBytes(*material, damaged.data));
    EXPECT_EQ(material->GetFriction(), 0.0f) << "read values are clamped as the setters clamp";
    EXPECT_EQ(material->GetBounciness(), 1.0f);

    TypeTree tree;
    GenerateTypeTree(*material, tree, 0);
    EXPECT_EQ(tree.type, "PhysicsMaterial2D");
    ASSERT_EQ(tree.children.size(), 3u);
    auto child = tree.children.begin();
    EXPECT_EQ(child->name, "m_Name");
    for (const char* name : {"friction", "bounciness"})
    {
        ++child;
        EXPECT_EQ(child->name, name);
        EXPECT_EQ(child->type, "float");
        EXPECT_EQ(child->metaFlags & 2048u, 2048u);
    }
    DeleteObjectLocked(material);
}

TEST_F(Physics2DTest, FixturesTakeTheMaterialAtTheirCreationOnly)
{
    BoxCollider2D* box = Box("Box", Vector3f(0, 0, 0), Vector2f(1, 1), false);
    ASSERT_EQ(box->GetShapeCount(), 1);
    EXPECT_EQ(FirstFixture(box)->GetFriction(), 0.4f) << "no material, no default material";
    EXPECT_EQ(FirstFixture(box)->GetRestitution(), 0.0f);
    EXPECT_EQ(FirstFixture(box)->GetDensity(), 1.0f);
    EXPECT_EQ(FirstFixture(box)->GetRestitutionThreshold(), GetPhysics2DSolver().velocityThreshold);

    PhysicsMaterial2D* fallback = NewMaterial();
    fallback->SetFriction(0.9f);
    DefaultMaterial2DReference reference;
    reference.SetInstanceID(fallback->GetInstanceID());
    m_Settings->SetDefaultMaterial(reference);
    PhysicsMaterial2D* own = NewMaterial();
    own->SetFriction(0.1f);
    own->SetBounciness(0.8f);
    box->SetMaterial(own->GetInstanceID());
    EXPECT_EQ(FirstFixture(box)->GetFriction(), 0.4f) << "a new material waits for the next rebuild";
    own->SetFriction(0.2f);
    TransformOf(box->GetGameObjectPtr()).SetPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(FirstFixture(box)->GetFriction(), 0.2f) << "a move rebuilt the fixture";
    EXPECT_EQ(FirstFixture(box)->GetRestitution(), 0.8f);
    box->SetMaterial(0);
    TransformOf(box->GetGameObjectPtr()).SetPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(FirstFixture(box)->GetFriction(), 0.9f) << "the settings' default material";
    m_Settings->SetDefaultMaterial(DefaultMaterial2DReference());
    DeleteObjectLocked(own);
    DeleteObjectLocked(fallback);
}

// Life cycle ------------------------------------------------------------------------------------------

struct LifeCycleCase
{
    const char* name;
    // Builds the scene around the collider's object and answers the expected rigidbody's object (or
    // null for none); the collider is a unit box added last to "Subject".
    std::function<GameObject*(Physics2DTest&, GameObject* subject, BoxCollider2D*& box)> scene;
    int shapeCount;
    Vector2f boundsCenter;
    Vector2f boundsExtent;
};

class Collider2DLifeCycle : public Physics2DTest, public ::testing::WithParamInterface<LifeCycleCase>
{
};

TEST_P(Collider2DLifeCycle, LeavesTheFixturesOnTheExpectedBody)
{
    const LifeCycleCase& c = GetParam();
    GameObject* subject = Make(Vector3f(3, 4, 0), false, "Subject");
    BoxCollider2D* box = Add<BoxCollider2D>(subject);
    GameObject* expected = c.scene(*this, subject, box);
    EXPECT_EQ(box->GetShapeCount(), c.shapeCount);
    Rigidbody2D* attached = box->GetAttachedRigidbody();
    EXPECT_EQ(attached ? attached->GetGameObjectPtr() : nullptr, expected);
    if (c.shapeCount)
    {
        b2Body* wanted = expected ? BodyOf(expected)->GetBody() : GetPhysics2DGroundBody();
        EXPECT_EQ(FirstFixture(box)->GetBody(), wanted);
        EXPECT_EQ(box->IsOnGroundBody(), expected == nullptr);
    }
    const AABB bounds = box->GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x, c.boundsCenter.x, 1e-5f);
    EXPECT_NEAR(bounds.GetCenter().y, c.boundsCenter.y, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().x, c.boundsExtent.x, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().y, c.boundsExtent.y, 1e-5f);
}

GameObject* Ground(Physics2DTest&, GameObject*, BoxCollider2D*&) { return nullptr; }

INSTANTIATE_TEST_SUITE_P(
    Cases, Collider2DLifeCycle,
    ::testing::Values(
        LifeCycleCase{"AloneOnTheGroundBody", &Ground, 1, Vector2f(3, 4), Vector2f(0.5f, 0.5f)},
        LifeCycleCase{"InactiveObject",
                      [](Physics2DTest&, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          subject->Activate(false);
                          return nullptr;
                      },
                      0, Vector2f(3, 4), Vector2f(0, 0)},
        LifeCycleCase{"DisabledCollider",
                      [](Physics2DTest&, GameObject*, BoxCollider2D*& box) -> GameObject* {
                          box->SetEnabled(false);
                          return nullptr;
                      },
                      0, Vector2f(3, 4), Vector2f(0, 0)},
        LifeCycleCase{"RigidbodyAddedLater",
                      [](Physics2DTest& t, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          t.Add<Rigidbody2D>(subject);
                          return subject;
                      },
                      1, Vector2f(3, 4), Vector2f(0.5f, 0.5f)},
        LifeCycleCase{"RigidbodyRemovedAgain",
                      [](Physics2DTest& t, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          Rigidbody2D* body = t.Add<Rigidbody2D>(subject);
                          DestroyObjectImmediateWithRules(body, false);
                          return nullptr;
                      },
                      1, Vector2f(3, 4), Vector2f(0.5f, 0.5f)},
        LifeCycleCase{"RigidbodyOnAParent",
                      [](Physics2DTest& t, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          GameObject* parent = t.Make(Vector3f(1, 1, 0), true, "Parent");
                          Physics2DTest::TransformOf(subject).SetParent(&Physics2DTest::TransformOf(parent));
                          return parent;
                      },
                      1, Vector2f(3, 4), Vector2f(0.5f, 0.5f)},
        LifeCycleCase{"ReparentedUnderAnotherRigidbody",
                      [](Physics2DTest& t, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          GameObject* first = t.Make(Vector3f(1, 1, 0), true, "First");
                          GameObject* second = t.Make(Vector3f(-1, 0, 0), true, "Second");
                          Physics2DTest::TransformOf(subject).SetParent(&Physics2DTest::TransformOf(first));
                          Physics2DTest::TransformOf(subject).SetParent(&Physics2DTest::TransformOf(second));
                          return second;
                      },
                      1, Vector2f(3, 4), Vector2f(0.5f, 0.5f)},
        LifeCycleCase{"ReparentedUnderNothing",
                      [](Physics2DTest& t, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          GameObject* first = t.Make(Vector3f(1, 1, 0), true, "First");
                          Physics2DTest::TransformOf(subject).SetParent(&Physics2DTest::TransformOf(first));
                          Physics2DTest::TransformOf(subject).SetParent(nullptr);
                          return nullptr;
                      },
                      1, Vector2f(3, 4), Vector2f(0.5f, 0.5f)},
        LifeCycleCase{"ParentRigidbodyDeactivated",
                      [](Physics2DTest& t, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          GameObject* parent = t.Make(Vector3f(1, 1, 0), true, "Parent");
                          Physics2DTest::TransformOf(subject).SetParent(&Physics2DTest::TransformOf(parent));
                          Physics2DTest::BodyOf(parent)->Deactivate(0);
                          return nullptr;
                      },
                      1, Vector2f(3, 4), Vector2f(0.5f, 0.5f)},
        LifeCycleCase{"ScaledByTwo",
                      [](Physics2DTest&, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          Physics2DTest::TransformOf(subject).SetLocalScale(Vector3f(2, 3, 1));
                          return nullptr;
                      },
                      1, Vector2f(3, 4), Vector2f(1, 1.5f)},
        LifeCycleCase{"ZeroScaleOnOneAxis",
                      [](Physics2DTest&, GameObject* subject, BoxCollider2D*&) -> GameObject* {
                          Physics2DTest::TransformOf(subject).SetLocalScale(Vector3f(1, 0, 1));
                          return nullptr;
                      },
                      0, Vector2f(3, 4), Vector2f(0, 0)}),
    [](const ::testing::TestParamInfo<LifeCycleCase>& info) { return std::string(info.param.name); });

TEST_F(Physics2DTest, ATriggerSwitchRebuildsAnActiveColliderAndOnlyStoresOnADisabledOne)
{
    BoxCollider2D* box = Box("Box", Vector3f(0, 0, 0), Vector2f(1, 1), false);
    box->SetIsTrigger(true);
    ASSERT_EQ(box->GetShapeCount(), 1);
    EXPECT_TRUE(FirstFixture(box)->IsSensor());
    box->SetEnabled(false);
    box->SetIsTrigger(false);
    EXPECT_EQ(box->GetShapeCount(), 0);
    EXPECT_FALSE(box->GetIsTrigger());
    box->SetEnabled(true);
    ASSERT_EQ(box->GetShapeCount(), 1);
    EXPECT_FALSE(FirstFixture(box)->IsSensor());
}

TEST_F(Physics2DTest, AColliderOnAChildSitsInItsBodysFrameAtTheChildsOffset)
{
    GameObject* parent = Make(Vector3f(2, 1, 0), true, "Parent");
    TransformOf(parent).SetRotation(EulerToQuaternion(Vector3f(0, 0, 90 * Rigidbody2D::kDegToRad)));
    GameObject* child = Make(Vector3f(2, 3, 0), false, "Child"); // 2 above the parent in the world
    TransformOf(child).SetParent(&TransformOf(parent));
    TransformOf(child).SetLocalRotation(Quaternionf::identity); // turned with its parent
    BoxCollider2D* box = Add<BoxCollider2D>(child);
    box->SetSize(Vector2f(2, 1));
    ASSERT_EQ(box->GetShapeCount(), 1);
    EXPECT_EQ(box->GetAttachedRigidbody(), BodyOf(parent));
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(FirstFixture(box)->GetShape());
    // In the body's frame (turned by 90 degrees) the child sits at (2, 0); its own rotation is the
    // parent's, so the long side stays along the body's x axis.
    EXPECT_NEAR(shape->m_centroid.x, 2, 1e-5f);
    EXPECT_NEAR(shape->m_centroid.y, 0, 1e-5f);
    const AABB bounds = box->GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x, 2, 1e-5f);
    EXPECT_NEAR(bounds.GetCenter().y, 3, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().x, 0.5f, 1e-5f) << "rotated corners: the long side is vertical in the world";
    EXPECT_NEAR(bounds.GetExtent().y, 1, 1e-5f);
}

// Shapes ----------------------------------------------------------------------------------------------

TEST_F(Physics2DTest, BoxSizeIsClampedAndADegenerateBoxMakesNoFixture)
{
    BoxCollider2D* box = Box("Box", Vector3f(0, 0, 0), Vector2f(1, 1), false);
    box->SetSize(Vector2f(0, -3));
    EXPECT_EQ(box->GetSize(), Vector2f(0.0001f, 0.0001f));
    EXPECT_EQ(box->GetShapeCount(), 0) << "points closer than the weld distance";
    box->SetSize(Vector2f(kColliderNaN, 2));
    EXPECT_EQ(box->GetShapeCount(), 0);
    box->SetSize(Vector2f(1, 1));
    EXPECT_EQ(box->GetShapeCount(), 1);
    box->SetCenter(Vector2f(kColliderInf, 0));
    EXPECT_EQ(box->GetCenter(), Vector2f(0, 0)) << "a non-finite centre is refused";
}

struct CircleScaleCase
{
    const char* name;
    Vector3f scale;
    float factor;
};

class CircleCollider2DScale : public Physics2DTest, public ::testing::WithParamInterface<CircleScaleCase>
{
};

TEST_P(CircleCollider2DScale, TheRadiusFollowsTheLargerAxis)
{
    GameObject* gameObject = Make(Vector3f(0, 0, 0), false, "Circle");
    TransformOf(gameObject).SetLocalScale(GetParam().scale);
    CircleCollider2D* circle = Add<CircleCollider2D>(gameObject);
    ASSERT_EQ(circle->GetShapeCount(), 1);
    EXPECT_FLOAT_EQ(FirstFixture(circle)->GetShape()->m_radius, 0.5f * GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Scales, CircleCollider2DScale,
                         ::testing::Values(CircleScaleCase{"TwoByHalf", Vector3f(2, 0.5f, 1), 2},
                                           CircleScaleCase{"MinusThreeByOne", Vector3f(-3, 1, 1), 3},
                                           CircleScaleCase{"Unit", Vector3f(1, 1, 1), 1}),
                         [](const ::testing::TestParamInfo<CircleScaleCase>& info) { return std::string(info.param.name); });

TEST_F(Physics2DTest, CircleRadiusClampsAndTheSameValueDoesNothing)
{
    CircleCollider2D* circle = Add<CircleCollider2D>(Make(Vector3f(0, 0, 0), false, "Circle"));
    EXPECT_EQ(circle->GetRadius(), 0.5f);
    const b2Fixture* before = FirstFixture(circle);
    circle->SetRadius(0.5f);
    EXPECT_EQ(FirstFixture(circle), before) << "the current value rebuilds nothing";
    circle->SetRadius(0);
    EXPECT_EQ(circle->GetRadius(), 0.0001f);
    circle->SetRadius(5e6f);
    EXPECT_EQ(circle->GetRadius(), 1000000.0f);
    circle->SetEnabled(false);
    circle->SetRadius(2);
    EXPECT_EQ(circle->GetShapeCount(), 0) << "no fixtures, no rebuild";
}

TEST_F(Physics2DTest, EdgePointsAreWeldedAndNeedTwo)
{
    EdgeCollider2D* edge = Add<EdgeCollider2D>(Make(Vector3f(0, 0, 0), false, "Edge"));
    ASSERT_EQ(edge->GetPointCount(), 2);
    EXPECT_EQ(edge->GetPoints()[0], Vector2f(-0.5f, 0));
    EXPECT_EQ(edge->GetPoints()[1], Vector2f(0.5f, 0));
    EXPECT_EQ(edge->GetShapeCount(), 2) << "one chain each way";

    const Vector2f welded[3] = {Vector2f(0, 0), Vector2f(0, 0.001f), Vector2f(1, 0)};
    ASSERT_TRUE(edge->SetPoints(welded, 3));
    ASSERT_EQ(edge->GetShapeCount(), 2);
    const b2ChainShape* forwards = static_cast<const b2ChainShape*>(edge->GetFixtures()[0]->GetShape());
    const b2ChainShape* backwards = static_cast<const b2ChainShape*>(edge->GetFixtures()[1]->GetShape());
    ASSERT_EQ(forwards->m_count, 2);
    EXPECT_EQ(forwards->m_vertices[0].x, 0.0f);
    EXPECT_EQ(forwards->m_vertices[1].x, 1.0f);
    ASSERT_EQ(backwards->m_count, 2);
    EXPECT_EQ(backwards->m_vertices[0].x, 1.0f);
    EXPECT_EQ(forwards->m_prevVertex.x, -1.0f) << "a straight ghost before the first point";
    EXPECT_EQ(forwards->m_nextVertex.x, 2.0f);

    const Vector2f close[2] = {Vector2f(0, 0), Vector2f(0.001f, 0)};
    ASSERT_TRUE(edge->SetPoints(close, 2));
    EXPECT_EQ(edge->GetShapeCount(), 0);
    const Vector2f one[1] = {Vector2f(5, 5)};
    EXPECT_FALSE(edge->SetPoints(one, 1));
    EXPECT_EQ(edge->GetPointCount(), 2) << "the old points stay";
    const Vector2f bad[2] = {Vector2f(0, 0), Vector2f(kColliderNaN, 1)};
    ASSERT_TRUE(edge->SetPoints(bad, 2));
    EXPECT_EQ(edge->GetShapeCount(), 0) << "a non-finite point: the path counts as empty";
}

// Both chain sides stop a ball: one dropped from above, one thrown up from below.
class EdgeCollider2DSides : public Physics2DTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(EdgeCollider2DSides, ABallStopsAtTheEdge)
{
    const bool fromAbove = GetParam();
    Floor("Edge", 5, 0);
    GameObject* ball = Make(Vector3f(0, fromAbove ? 2.0f : -2.0f, 0), true, "Ball");
    CircleCollider2D* circle = Add<CircleCollider2D>(ball);
    circle->SetRadius(0.25f);
    BodyOf(ball)->SetGravityScale(fromAbove ? 1.0f : -1.0f);
    Frames(150);
    const float y = TransformOf(ball).GetPosition().y;
    if (fromAbove)
        EXPECT_NEAR(y, 0.25f, 0.03f);
    else
        EXPECT_NEAR(y, -0.25f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Sides, EdgeCollider2DSides, ::testing::Bool());

TEST_F(Physics2DTest, ABoxSlidesAlongAStraightTenSegmentEdgeWithoutCatchingOnItsVertices)
{
    m_Settings->SetGravity(Vector2f(0, -9.81f));
    GameObject* floorObject = Make(Vector3f(0, 0, 0), false, "Edge");
    EdgeCollider2D* edge = Add<EdgeCollider2D>(floorObject);
    std::vector<Vector2f> points;
    for (int i = 0; i <= 10; ++i)
        points.push_back(Vector2f(-2.0f + i * 1.0f, 0));
    edge->SetPoints(points.data(), int(points.size()));
    PhysicsMaterial2D* ice = NewMaterial();
    ice->SetFriction(0);
    edge->SetMaterial(ice->GetInstanceID());
    TransformOf(floorObject).SetPosition(Vector3f(0, 0, 0.5f)); // rebuild with the material
    BoxCollider2D* box = Box("Box", Vector3f(-1.5f, 0.5f, 0), Vector2f(0.5f, 0.5f), true);
    box->SetMaterial(ice->GetInstanceID());
    box->SetSize(Vector2f(0.5f, 0.49f));
    Rigidbody2D* body = box->GetAttachedRigidbody();
    ASSERT_NE(body, nullptr);
    body->SetFixedAngle(true);
    Frames(20); // settle
    body->SetVelocity(Vector2f(3, 0));
    float low = 3, high = 3;
    while (TransformOf(box->GetGameObjectPtr()).GetPosition().x < 7.5f)
    {
        Frame();
        low = std::min(low, body->GetVelocity().x);
        high = std::max(high, body->GetVelocity().x);
        if (m_Clock > 10)
            break;
    }
    EXPECT_GT(TransformOf(box->GetGameObjectPtr()).GetPosition().x, 7.5f);
    EXPECT_GT(low, 2.97f);
    EXPECT_LT(high, 3.03f);
    DeleteObjectLocked(ice);
}

// The polygon test ------------------------------------------------------------------------------------

struct PolygonCase
{
    const char* name;
    std::vector<Vector2f> points;
    bool valid;
};

class PolygonShapeTest : public ::testing::TestWithParam<PolygonCase>
{
};

TEST_P(PolygonShapeTest, AnswersWhetherBox2DTakesThePoints)
{
    const PolygonCase& c = GetParam();
    EXPECT_EQ(IsValidPolygonShape(c.points.data(), int(c.points.size())), c.valid);
    if (!c.valid)
        return; // Box2D would abort on these
    // Box2D itself takes the accepted points without falling back to its box.
    std::vector<b2Vec2> points;
    for (const Vector2f& p : c.points)
        points.push_back(b2Vec2(p.x, p.y));
    b2PolygonShape shape;
    shape.Set(points.data(), int(points.size()));
    for (int i = 0; i < shape.m_count; ++i)
    {
        bool given = false;
        for (const b2Vec2& p : points)
            given = given || (p.x == shape.m_vertices[i].x && p.y == shape.m_vertices[i].y);
        EXPECT_TRUE(given) << "vertex " << i << " is not one of the points: the box fallback";
    }
}

std::vector<Vector2f> Circle(int n)
{
    std::vector<Vector2f> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vector2f(std::cos(i * 6.2831853f / n), std::sin(i * 6.2831853f / n)));
    return points;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PolygonShapeTest,
    ::testing::Values(PolygonCase{"UnitSquare", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
                      PolygonCase{"EightPoints", Circle(8), true},
                      PolygonCase{"NinePoints", Circle(9), false},
                      PolygonCase{"TwoPoints", {{0, 0}, {1, 0}}, false},
                      PolygonCase{"ThreeCollinear", {{0, 0}, {1, 0}, {2, 0}}, false},
                      PolygonCase{"WeldedToTwo", {{0, 0}, {0.002f, 0}, {1, 0}, {1.002f, 0.001f}}, false},
                      PolygonCase{"WeldedToThree", {{0, 0}, {0.002f, 0}, {1, 0}, {0, 1}}, true},
                      PolygonCase{"NarrowStripBox2DTakes", {{0, 0}, {0.04f, 0}, {0.04f, 1}, {0, 1}}, true},
                      PolygonCase{"ThinTriangleBox2DTakes", {{0, 0}, {0.003f, 0}, {0, 1}}, true},
                      PolygonCase{"ThinTriangleBox2DWelds", {{0, 0}, {0.002f, 0}, {0, 1}}, false},
                      PolygonCase{"NearlyCoincidentPoints", {{0, 0}, {1e-7f, 0}, {1, 1}}, false},
                      PolygonCase{"NonFinite", {{0, 0}, {1, 0}, {kColliderNaN, 1}}, false},
                      PolygonCase{"AreaOverflows", {{-3e38f, -3e38f}, {3e38f, -3e38f}, {3e38f, 3e38f}}, false}),
    [](const ::testing::TestParamInfo<PolygonCase>& info) { return std::string(info.param.name); });

// Fitting on first add: the object's local bounds (here a mesh filter's mesh; a renderer's bounds
// come through the same function), else the reset values.
TEST_F(Physics2DTest, NewCollidersFitTheObjectsBoundsOrTakeTheResetValues)
{
    GameObject* bare = Make(Vector3f(0, 0, 0), false, "Bare");
    EXPECT_EQ(Add<BoxCollider2D>(bare)->GetSize(), Vector2f(1, 1));
    EXPECT_EQ(Add<CircleCollider2D>(bare)->GetRadius(), 0.5f);
    EXPECT_EQ(Add<EdgeCollider2D>(bare)->GetPoints()[1], Vector2f(0.5f, 0));

    GameObject* meshed = Make(Vector3f(0, 0, 0), false, "Meshed");
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(mesh, nullptr);
    mesh->Reset();
    mesh->AfterLoad(kAwakeDefault);
    mesh->SetBounds(AABB(Vector3f(0.5f, 1, 0), Vector3f(2, 0.75f, 3)));
    MeshFilter* filter = Add<MeshFilter>(meshed);
    ASSERT_NE(filter, nullptr);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    BoxCollider2D* box = Add<BoxCollider2D>(meshed);
    EXPECT_EQ(box->GetSize(), Vector2f(4, 1.5f));
    EXPECT_EQ(box->GetCenter(), Vector2f(0.5f, 1));
    CircleCollider2D* circle = Add<CircleCollider2D>(meshed);
    EXPECT_EQ(circle->GetRadius(), 2.0f) << "the larger of the two extents";
    EXPECT_EQ(circle->GetCenter(), Vector2f(0.5f, 1));
    EdgeCollider2D* edge = Add<EdgeCollider2D>(meshed);
    ASSERT_EQ(edge->GetPointCount(), 2);
    EXPECT_EQ(edge->GetPoints()[0], Vector2f(-1.5f, 1));
    EXPECT_EQ(edge->GetPoints()[1], Vector2f(2.5f, 1));
    const int meshedID = meshed->GetInstanceID();
    DestroyGameObjectHierarchy(*meshed);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), meshedID));
    DeleteObjectLocked(mesh);
}
