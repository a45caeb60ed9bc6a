// Transform hierarchy: world pose against a double-precision reference over random TRS chains (the
// reference's rotation matrix is itself checked against the core math oracle), cached matrices
// across re-parenting and scale changes, the deep-chain cache, refused re-parenting, notifications,
// sibling order, path lookup, scale types and the non-finite guards.

#include "Runtime/Objects/Tests/GameObjectTestClasses.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// The core math oracle's tables (double-precision references made independently of the engine).
struct OracleEulerCase { float euler[3]; double matrixRowMajor[9]; double reportedEuler[3]; };
struct OracleQuaternionCase { float p[4]; float q[4]; double product[4]; double matrixOfPRowMajor[9]; };
struct OracleSlerpCase { float q1[4]; float q2[4]; float t; double result[4]; };
struct OracleInverseCase { float m[16]; double inverse[16]; bool affine; };
struct OracleProjectionCase { int kind; float params[6]; float point[3]; double ndc[3]; };
#include "Runtime/Core/Tests/Oracle/MathOracleTable.inc"

// Row-major 4x4 in double precision.
struct DMatrix
{
    double m[4][4];
    static DMatrix Identity()
    {
        DMatrix r{};
        for (int i = 0; i < 4; ++i)
            r.m[i][i] = 1.0;
        return r;
    }
    DMatrix operator*(const DMatrix& o) const
    {
        DMatrix r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    r.m[i][j] += m[i][k] * o.m[k][j];
        return r;
    }
};

// Textbook rotation matrix of a unit quaternion (x, y, z, w).
void RotationMatrix(const double q[4], double out[3][3])
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    out[0][0] = 1 - 2 * (y * y + z * z); out[0][1] = 2 * (x * y - z * w);     out[0][2] = 2 * (x * z + y * w);
    out[1][0] = 2 * (x * y + z * w);     out[1][1] = 1 - 2 * (x * x + z * z); out[1][2] = 2 * (y * z - x * w);
    out[2][0] = 2 * (x * z - y * w);     out[2][1] = 2 * (y * z + x * w);     out[2][2] = 1 - 2 * (x * x + y * y);
}

DMatrix TRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    const double qd[4] = {q.x, q.y, q.z, q.w};
    double r[3][3];
    RotationMatrix(qd, r);
    DMatrix result = DMatrix::Identity();
    for (int i = 0; i < 3; ++i)
    {
        result.m[i][0] = r[i][0] * s.x;
        result.m[i][1] = r[i][1] * s.y;
        result.m[i][2] = r[i][2] * s.z;
    }
    result.m[0][3] = t.x;
    result.m[1][3] = t.y;
    result.m[2][3] = t.z;
    return result;
}

// The product root·...·t of the local TRS matrices, from the stored local values.
DMatrix ReferenceWorld(const Transform& transform)
{
    DMatrix world = DMatrix::Identity();
    for (const Transform* t = &transform; t; t = t->GetParent())
        world = TRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale()) * world;
    return world;
}

void ExpectMatrixNear(const DMatrix& expected, const Matrix4x4f& actual, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.m[r][c], actual.Get(r, c), tolerance * (1.0 + std::fabs(expected.m[r][c])))
                << "element " << r << "," << c;
}

Quaternionf RandomRotation(std::mt19937& random)
{
    std::normal_distribution<float> normal(0.0f, 1.0f);
    Quaternionf q(normal(random), normal(random), normal(random), normal(random));
    return Normalize(q);
}

class TransformTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
};

// A chain root -> ... -> leaf of count game objects; returns the game objects in order.
std::vector<GameObject*> MakeChain(int count, bool active = true)
{
    std::vector<GameObject*> chain;
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "N" + std::to_string(i);
        chain.push_back(i == 0 ? MakeGameObject(name.c_str(), active) : MakeChild(*chain.back(), name.c_str()));
    }
    return chain;
}
}

TEST(TransformReference, RotationMatrixAgreesWithTheMathOracle)
{
    for (const OracleQuaternionCase& c : kOracleQuaternion)
    {
        double q[4] = {c.p[0], c.p[1], c.p[2], c.p[3]};
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (std::fabs(length - 1.0) > 1e-6)
            continue;
        double r[3][3];
        RotationMatrix(q, r);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(c.matrixOfPRowMajor[i * 3 + j], r[i][j], 1e-6);
    }
}

TEST_F(TransformTest, WorldPoseEqualsTheProductOfRandomTRSChains)
{
    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> position(-10.0f, 10.0f);
    std::uniform_real_distribution<float> magnitude(0.25f, 3.0f);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int chainIndex = 0; chainIndex < 40; ++chainIndex)
    {
        const int depth = 1 + chainIndex % 12;
        std::vector<GameObject*> chain = MakeChain(depth);
        ScopedHierarchy guard(chain[0]);
        for (GameObject* gameObject : chain)
        {
            const bool uniform = coin(random) == 0;
            const float u = magnitude(random);
            Vector3f scale = uniform ? Vector3f(u, u, u) : Vector3f(magnitude(random), magnitude(random), magnitude(random));
            if (coin(random) == 0)
                scale.y = -scale.y;
            TransformOf(gameObject).SetLocalTRS(Vector3f(position(random), position(random), position(random)),
                                                RandomRotation(random), scale);
        }
        Transform& leaf = TransformOf(chain.back());
        const DMatrix expected = ReferenceWorld(leaf);
        SCOPED_TRACE(testing::Message() << "chain " << chainIndex << " depth " << depth);
        ExpectMatrixNear(expected, leaf.GetLocalToWorldMatrix(), 2e-4);
        ExpectMatrixNear(expected, leaf.GetLocalToWorldMatrix(), 2e-4);  // now from the cache
        const Vector3f p = leaf.GetPosition();
        EXPECT_NEAR(expected.m[0][3], p.x, 2e-4 * (1 + std::fabs(p.x)));
        EXPECT_NEAR(expected.m[1][3], p.y, 2e-4 * (1 + std::fabs(p.y)));
        EXPECT_NEAR(expected.m[2][3], p.z, 2e-4 * (1 + std::fabs(p.z)));
        const Vector3f local(0.5f, -1.0f, 2.0f);
        const Vector3f world = leaf.TransformPoint(local);
        for (int r = 0; r < 3; ++r)
        {
            const double e = expected.m[r][0] * local.x + expected.m[r][1] * local.y + expected.m[r][2] * local.z + expected.m[r][3];
            EXPECT_NEAR(e, world[r], 2e-4 * (1 + std::fabs(e)));
        }
        const Vector3f back = leaf.InverseTransformPoint(world);
        EXPECT_NEAR(local.x, back.x, 2e-3);
        EXPECT_NEAR(local.y, back.y, 2e-3);
        EXPECT_NEAR(local.z, back.z, 2e-3);
    }
}

TEST_F(TransformTest, CachedMatricesStayRightAfterReparentingAndScaleChanges)
{
    std::vector<GameObject*> a = MakeChain(5);
    ScopedHierarchy guardA(a[0]);
    std::vector<GameObject*> b = MakeChain(3);
    ScopedHierarchy guardB(b[0]);
    std::mt19937 random(7);
    for (GameObject* gameObject : a)
        TransformOf(gameObject).SetLocalTRS(Vector3f(1, 2, 3), RandomRotation(random), Vector3f(1.5f, 0.5f, 2.0f));
    for (GameObject* gameObject : b)
        TransformOf(gameObject).SetLocalTRS(Vector3f(-2, 0, 1), RandomRotation(random), Vector3f(2, 2, 2));
    Transform& leaf = TransformOf(a.back());
    leaf.GetLocalToWorldMatrix();
    ASSERT_TRUE(leaf.IsCacheValid());

    TransformOf(a[1]).SetLocalScale(Vector3f(3, -1, 0.5f));
    EXPECT_FALSE(leaf.IsCacheValid());
    ExpectMatrixNear(ReferenceWorld(leaf), leaf.GetLocalToWorldMatrix(), 2e-4);

    // Without keeping the pose: the local values stay, the world matrix follows the new parent.
    const Vector3f localBefore = TransformOf(a[2]).GetLocalPosition();
    ASSERT_TRUE(TransformOf(a[2]).SetParent(TransformOf(b.back()).GetParentResolved(TransformOf(b.back())), 0));
    EXPECT_EQ(TransformOf(a[2]).GetLocalPosition(), localBefore);
    ExpectMatrixNear(ReferenceWorld(leaf), leaf.GetLocalToWorldMatrix(), 2e-4);

    ExpectMatrixNear(ReferenceWorld(leaf), leaf.GetLocalToWorldMatrix(), 2e-4);
}

TEST_F(TransformTest, SetParentKeepingTheWorldPoseKeepsPositionRotationAndLossyScale)
{
    std::mt19937 random(11);
    GameObject* from = MakeGameObject("From");
    ScopedHierarchy guardFrom(from);
    GameObject* to = MakeGameObject("To");
    ScopedHierarchy guardTo(to);
    GameObject* moved = MakeChild(*from, "Moved");
    TransformOf(from).SetLocalTRS(Vector3f(1, 2, 3), RandomRotation(random), Vector3f(2, 2, 2));
    TransformOf(to).SetLocalTRS(Vector3f(-4, 0, 1), RandomRotation(random), Vector3f(0.5f, 0.5f, 0.5f));
    Transform& transform = TransformOf(moved);
    transform.SetLocalTRS(Vector3f(0, 1, 0), RandomRotation(random), Vector3f(1, 2, 3));
    const Matrix4x4f before = transform.GetLocalToWorldMatrix();
    const Vector3f lossy = transform.GetWorldScaleLossy();

    ASSERT_TRUE(transform.SetParent(to->GetTransformPtr(), Transform::kWorldPositionStays));
    EXPECT_EQ(transform.GetParent(), to->GetTransformPtr());
    EXPECT_TRUE(CompareApproximately(before, transform.GetLocalToWorldMatrix(), 1e-3));
    const Vector3f lossyAfter = transform.GetWorldScaleLossy();
    EXPECT_NEAR(lossy.x, lossyAfter.x, 1e-3);
    EXPECT_NEAR(lossy.y, lossyAfter.y, 1e-3);
    EXPECT_NEAR(lossy.z, lossyAfter.z, 1e-3);
    ExpectMatrixNear(ReferenceWorld(transform), transform.GetLocalToWorldMatrix(), 2e-4);
}

TEST_F(TransformTest, ADeepChainCachesTheNearest32LevelsAndLeavesTheTopmostEightInvalid)
{
    std::vector<GameObject*> chain = MakeChain(40);
    ScopedHierarchy guard(chain[0]);
    for (size_t i = 0; i < chain.size(); ++i)
        TransformOf(chain[i]).SetLocalTRS(Vector3f(0.1f * i, 1, 0), EulerToQuaternion(Vector3f(0.05f, 0.1f * i, 0)),
                                          Vector3f(1.01f, 1.01f, 1.01f));
    for (GameObject* gameObject : chain)
        ASSERT_FALSE(TransformOf(gameObject).IsCacheValid());
    Transform& leaf = TransformOf(chain.back());
    ExpectMatrixNear(ReferenceWorld(leaf), leaf.GetLocalToWorldMatrix(), 5e-4);
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(TransformOf(chain[i]).IsCacheValid(), i >= 8) << "level " << i;
}

TEST_F(TransformTest, SetParentRefusesCyclesAndChangesNothing)
{
    std::vector<GameObject*> chain = MakeChain(3);
    ScopedHierarchy guard(chain[0]);
    Transform& root = TransformOf(chain[0]);
    Transform& grandchild = TransformOf(chain[2]);
    EXPECT_FALSE(root.SetParent(&grandchild));
    EXPECT_FALSE(root.SetParent(&root));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(root.GetChildrenCount(), 1);
    EXPECT_EQ(grandchild.GetChildrenCount(), 0);
    EXPECT_TRUE(grandchild.IsChildOf(root));
    EXPECT_EQ(grandchild.CountAncestors(), 2);
    EXPECT_EQ(&grandchild.GetRoot(), &root);
}

TEST_F(TransformTest, SetParentIsRefusedDuringAnActivationPassOfTheParent)
{
    GameObject* parent = MakeGameObject("P");
    ScopedHierarchy guard(parent);
    GameObject* loose = MakeGameObject("L");
    ScopedHierarchy guardLoose(loose);
    ObjectModelTestClasses::Pipeline* component = AddTestComponent<ObjectModelTestClasses::Pipeline>(*parent);
    bool result = true;
    component->onDeactivate = [&](ObjectModelTestClasses::Pipeline&, int) {
        result = TransformOf(loose).SetParent(parent->GetTransformPtr());
    };
    LogRecorder log;
    parent->Activate(false);
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.Contains("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    EXPECT_EQ(TransformOf(loose).GetParent(), nullptr);
    component->onDeactivate = nullptr;
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivatesTheChild)
{
    GameObject* inactive = MakeGameObject("I", false);
    ScopedHierarchy guard(inactive);
    GameObject* child = MakeGameObject("C");
    ScopedHierarchy guardChild(child);
    ASSERT_TRUE(child->IsActiveInHierarchy());
    ASSERT_TRUE(TransformOf(child).SetParent(inactive->GetTransformPtr()));
    EXPECT_FALSE(child->IsActiveInHierarchy());
    ASSERT_TRUE(TransformOf(child).SetParent(nullptr));
    EXPECT_TRUE(child->IsActiveInHierarchy());
}

TEST_F(TransformTest, ChangingAParentNotifiesEveryDescendantWithMask1)
{
    std::vector<GameObject*> chain = MakeChain(3);
    ScopedHierarchy guard(chain[0]);
    ObjectModelTestClasses::WorldParticleCollider* child = AddTestComponent<ObjectModelTestClasses::WorldParticleCollider>(*chain[1]);
    ObjectModelTestClasses::WorldParticleCollider* grandchild = AddTestComponent<ObjectModelTestClasses::WorldParticleCollider>(*chain[2]);
    TransformOf(chain[2]).GetLocalToWorldMatrix();
    child->masks.clear();
    grandchild->masks.clear();

    TransformOf(chain[0]).SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
    EXPECT_EQ(child->masks, std::vector<int>{kRotationChanged | kPositionChanged});
    EXPECT_EQ(grandchild->masks, std::vector<int>{kRotationChanged | kPositionChanged});
    EXPECT_FALSE(TransformOf(chain[2]).IsCacheValid());
    EXPECT_TRUE(TransformOf(chain[2]).GetHasChanged());
}

TEST_F(TransformTest, SiblingOrderOperations)
{
    GameObject* parent = MakeGameObject("P");
    ScopedHierarchy guard(parent);
    GameObject* a = MakeChild(*parent, "A");
    GameObject* b = MakeChild(*parent, "B");
    GameObject* c = MakeChild(*parent, "C");
    Transform& p = TransformOf(parent);
    auto order = [&p]() {
        std::string names;
        for (int i = 0; i < p.GetChildrenCount(); ++i)
            names += p.GetChild(i)->GetGameObjectPtr()->GetName();
        return names;
    };
    TransformOf(c).SetAsFirstSibling();
    EXPECT_EQ(order(), "CAB");
    TransformOf(c).SetSiblingIndex(1);
    EXPECT_EQ(order(), "ACB");
    TransformOf(a).SetAsLastSibling();
    EXPECT_EQ(order(), "CBA");
    TransformOf(b).SetSiblingIndex(-3);
    EXPECT_EQ(order(), "BCA");
    TransformOf(b).SetSiblingIndex(99);
    EXPECT_EQ(order(), "CAB");
    EXPECT_EQ(TransformOf(a).GetSiblingIndex(), 1);

    // An only child: nothing moves and nothing is sent.
    GameObject* only = MakeChild(*a, "Only");
    ObjectModelTestClasses::WorldParticleCollider* listener = AddTestComponent<ObjectModelTestClasses::WorldParticleCollider>(*only);
    listener->masks.clear();
    TransformOf(only).SetSiblingIndex(5);
    TransformOf(only).SetAsFirstSibling();
    EXPECT_TRUE(listener->masks.empty());
}

namespace
{
struct PathCase
{
    const char* path;
    const char* expected;  // name of the found game object, or nullptr
};

class TransformPathTest : public ::testing::TestWithParam<PathCase>
{
};

// Start -> {A -> {X}, B, D -> {}, D -> {E}}; Start sits under Root.
TEST_P(TransformPathTest, FindByPath)
{
    GameObject* root = MakeGameObject("PathRoot");
    ScopedHierarchy guard(root);
    GameObject* start = MakeChild(*root, "Start");
    GameObject* a = MakeChild(*start, "A");
    MakeChild(*a, "X");
    MakeChild(*start, "B");
    MakeChild(*start, "D");
    GameObject* secondD = MakeChild(*start, "D");
    MakeChild(*secondD, "E");

    Transform* found = TransformOf(start).FindByPath(GetParam().path);
    if (!GetParam().expected)
        EXPECT_EQ(found, nullptr);
    else
    {
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->GetGameObjectPtr()->GetName(), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TransformPathTest,
                         ::testing::Values(PathCase{"", "Start"}, PathCase{"A", "A"}, PathCase{"A/X", "X"},
                                           PathCase{"A/../B", "B"}, PathCase{"..", "PathRoot"},
                                           PathCase{"../Start/A/X", "X"}, PathCase{"Z", nullptr},
                                           PathCase{"A/Z", nullptr}, PathCase{"D/E", "E"},
                                           PathCase{"/PathRoot/Start/B", "B"}, PathCase{"/Start", nullptr},
                                           PathCase{"A/", "A"}));
}

TEST_F(TransformTest, TransformPathNamesTheChainBelowTheRoot)
{
    std::vector<GameObject*> chain = MakeChain(4);
    ScopedHierarchy guard(chain[0]);
    EXPECT_EQ(CalculateTransformPath(&TransformOf(chain[3]), &TransformOf(chain[0])), "N1/N2/N3");
    EXPECT_EQ(CalculateTransformPath(&TransformOf(chain[0]), &TransformOf(chain[0])), "");
    EXPECT_EQ(CalculateTransformPath(nullptr, nullptr), "");
}

namespace
{
struct ScaleTypeCase
{
    Vector3f scale;
    int type;
};

class TransformScaleTypeTest : public ::testing::TestWithParam<ScaleTypeCase>
{
};

TEST_P(TransformScaleTypeTest, LocalClassification)
{
    GameObject* gameObject = MakeGameObject("S");
    ScopedHierarchy guard(gameObject);
    TransformOf(gameObject).SetLocalScale(GetParam().scale);
    EXPECT_EQ(TransformOf(gameObject).GetLocalScaleType(), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Scales, TransformScaleTypeTest,
                         ::testing::Values(ScaleTypeCase{Vector3f(1, 1, 1), 0}, ScaleTypeCase{Vector3f(1.00005f, 1, 1), 0},
                                           ScaleTypeCase{Vector3f(2, 2, 2), 1}, ScaleTypeCase{Vector3f(-1, -1, -1), 6},
                                           ScaleTypeCase{Vector3f(1, 2, 3), 2}, ScaleTypeCase{Vector3f(-1, 2, 3), 6},
                                           ScaleTypeCase{Vector3f(-1, -2, 3), 2}));
}

TEST_F(TransformTest, TwoOddNegativeScalesCancelInTheCombinedType)
{
    std::vector<GameObject*> chain = MakeChain(2);
    ScopedHierarchy guard(chain[0]);
    TransformOf(chain[0]).SetLocalScale(Vector3f(-1, -1, -1));
    Matrix4x4f matrix;
    EXPECT_EQ(TransformOf(chain[0]).CalculateLocalToWorldMatrix(matrix), 6);
    TransformOf(chain[1]).SetLocalScale(Vector3f(-1, -1, -1));
    EXPECT_EQ(TransformOf(chain[1]).CalculateLocalToWorldMatrix(matrix), kNonUniformScaleTransform);
    TransformOf(chain[1]).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(TransformOf(chain[1]).CalculateLocalToWorldMatrix(matrix), 6);
}

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct NonFiniteCase
{
    const char* name;
    void (*apply)(Transform&);
};

class TransformNonFiniteTest : public ::testing::TestWithParam<NonFiniteCase>
{
};

TEST_P(TransformNonFiniteTest, IsRefusedAndLeavesThePoseAndMatrixFinite)
{
    GameObject* gameObject = MakeGameObject("F");
    ScopedHierarchy guard(gameObject);
    Transform& transform = TransformOf(gameObject);
    transform.SetLocalTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.2f, 0.3f, 0.4f)), Vector3f(2, 2, 2));
    const Matrix4x4f before = transform.GetLocalToWorldMatrix();
    LogRecorder log;
    GetParam().apply(transform);
    EXPECT_TRUE(log.Contains("not finite"));
    const Matrix4x4f after = transform.GetLocalToWorldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Setters, TransformNonFiniteTest,
    ::testing::Values(
        NonFiniteCase{"LocalPosition", [](Transform& t) { t.SetLocalPosition(Vector3f(kNaN, 0, 0)); }},
        NonFiniteCase{"Position", [](Transform& t) { t.SetPosition(Vector3f(0, kInf, 0)); }},
        NonFiniteCase{"LocalRotation", [](Transform& t) { t.SetLocalRotation(Quaternionf(0, 0, kNaN, 1)); }},
        NonFiniteCase{"Rotation", [](Transform& t) { t.SetRotation(Quaternionf(kInf, 0, 0, 1)); }},
        NonFiniteCase{"LocalScale", [](Transform& t) { t.SetLocalScale(Vector3f(1, 1, -kInf)); }},
        NonFiniteCase{"LocalEuler", [](Transform& t) { t.SetLocalEulerAngles(Vector3f(kNaN, 0, 0)); }},
        NonFiniteCase{"TRS", [](Transform& t) { t.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(kNaN, 1, 1)); }},
        NonFiniteCase{"MoveLocalPoint", [](Transform& t) { t.MoveLocalPointTo(Vector3f(0, 0, 0), Vector3f(kInf, 0, 0)); }}),
    [](const ::testing::TestParamInfo<NonFiniteCase>& info) { return std::string(info.param.name); });
}

TEST_F(TransformTest, NonFiniteValuesReadFromDataAreZeroedAndRepairedByCheckConsistency)
{
    GameObject* gameObject = MakeGameObject("D");
    ScopedHierarchy guard(gameObject);
    Transform& transform = TransformOf(gameObject);
    // Ten floats as stored: rotation, position, scale.
    const float stored[10] = {0, kNaN, 0, 2, 5, kInf, 6, 1, 1, -kInf};
    BinaryReadTransfer read(stored, sizeof(stored), kTransferIgnoreHierarchyReferences);
    transform.TransferRead(read);
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(5, 0, 6));
    EXPECT_EQ(transform.GetLocalScale(), Vector3f(1, 1, 0));
    EXPECT_EQ(transform.GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    const Matrix4x4f matrix = transform.GetLocalToWorldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(matrix[i]));

    transform.SetLocalRotation(Quaternionf(0, 0, 0, 1));
    transform.CheckConsistency();
    EXPECT_EQ(transform.GetLocalRotation(), Quaternionf(0, 0, 0, 1));
}

TEST_F(TransformTest, InverseOperationsGiveZeroForAxesWithZeroScale)
{
    GameObject* parent = MakeGameObject("P");
    ScopedHierarchy guard(parent);
    GameObject* child = MakeChild(*parent, "C");
    TransformOf(parent).SetLocalScale(Vector3f(0, 2, 1));
    const Vector3f local = TransformOf(parent).InverseTransformPoint(Vector3f(3, 4, 5));
    EXPECT_EQ(local, Vector3f(0, 2, 5));
    TransformOf(child).SetPosition(Vector3f(7, 8, 9));
    EXPECT_EQ(TransformOf(child).GetLocalPosition(), Vector3f(0, 4, 9));
    const Matrix4x4f worldToLocal = TransformOf(child).GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(worldToLocal[i]));
}

TEST_F(TransformTest, RotateAroundIgnoresATinyAxisAndRotatesAboutAUnitAxis)
{
    GameObject* gameObject = MakeGameObject("R");
    ScopedHierarchy guard(gameObject);
    ObjectModelTestClasses::WorldParticleCollider* listener = AddTestComponent<ObjectModelTestClasses::WorldParticleCollider>(*gameObject);
    listener->masks.clear();
    Transform& transform = TransformOf(gameObject);
    transform.RotateAroundLocal(Vector3f(0.001f, 0, 0), 1.0f);
    EXPECT_TRUE(listener->masks.empty());
    transform.RotateAroundLocal(Vector3f(0, 10, 0), float(M_PI / 2));
    const Vector3f forward = transform.TransformDirection(Vector3f(0, 0, 1));
    EXPECT_NEAR(forward.x, 1.0f, 1e-5);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5);
    EXPECT_EQ(listener->masks, std::vector<int>{kRotationChanged});
    const Vector3f euler = transform.GetLocalEulerAngles();
    EXPECT_NEAR(euler.y, 90.0f, 1e-3);
}

TEST_F(TransformTest, RectTransformHooksSurroundAReparentThatKeepsTheWorldPose)
{
    static std::vector<std::string> calls;
    calls.clear();
    RectTransformReparentHooks hooks = {
        [](Component&, const Vector3f& p, RectTransformReparentState& state) {
            state.values[0] = p.x;
            calls.push_back("before");
        },
        [](Component&, const Vector3f&, const RectTransformReparentState& state) {
            calls.push_back("after " + std::to_string(int(state.values[0])));
        }};
    SetRectTransformReparentHooks(&hooks);
    GameObject* parent = MakeGameObject("P");
    ScopedHierarchy guard(parent);
    // A component of another class does not call the hooks.
    GameObject* plain = MakeGameObject("Plain");
    ScopedHierarchy guardPlain(plain);
    AddTestComponent<ObjectModelTestClasses::LODGroup>(*plain);
    TransformOf(plain).SetParent(parent->GetTransformPtr(), Transform::kWorldPositionStays);
    EXPECT_TRUE(calls.empty());
    GameObject* child = MakeGameObject("C");
    ScopedHierarchy guardChild(child);
    Object* rect = Object::Produce(ClassID::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
    if (!rect)
    {
        SetRectTransformReparentHooks(nullptr);
        GTEST_SKIP() << "the rect transform is built only with the managed runtime";
    }
    child->AddComponentInternal(*static_cast<Component*>(rect));
    TransformOf(child).SetLocalPosition(Vector3f(4, 0, 0));
    TransformOf(child).SetParent(parent->GetTransformPtr(), Transform::kWorldPositionStays);
    TransformOf(child).SetParent(nullptr, 0);
    SetRectTransformReparentHooks(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after 4", "before"}));
}

namespace
{
// A pose setter and its IfResolved form, both given a value with one component f; the world forms
// read the parent chain.
struct IfResolvedCase
{
    const char* name;
    bool readsParents;
    void (*set)(Transform&, float);
    bool (*setIfResolved)(Transform&, float);
};

// Root, middle and leaf: a non-uniform scale on the root, a turned middle (the setters act on it)
// and a change receiver on the leaf, with every cache filled and no change pending.
struct ReceiverChain
{
    std::vector<GameObject*> chain = MakeChain(3);
    ScopedHierarchy guard{chain[0]};
    ObjectModelTestClasses::WorldParticleCollider* receiver =
        AddTestComponent<ObjectModelTestClasses::WorldParticleCollider>(*chain[2]);

    ReceiverChain()
    {
        TransformOf(chain[0]).SetLocalTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.1f, 0.7f, -0.3f)), Vector3f(2, 0.5f, 1.5f));
        TransformOf(chain[1]).SetLocalTRS(Vector3f(-1, 0.5f, 2), EulerToQuaternion(Vector3f(0.4f, -0.2f, 0.9f)), Vector3f(1, 1, 1));
        TransformOf(chain[2]).SetLocalPosition(Vector3f(0, 1, 0));
        for (GameObject* gameObject : chain)
        {
            TransformOf(gameObject).GetLocalToWorldMatrix();
            TransformOf(gameObject).SetHasChanged(false);
        }
        receiver->masks.clear();
    }
    Transform& Middle() { return TransformOf(chain[1]); }
    Transform& Leaf() { return TransformOf(chain[2]); }
};

// The bits of the local pose and of the world position and rotation.
std::vector<uint32_t> PoseBits(const Transform& t)
{
    const Vector3f position = t.GetPosition();
    const Quaternionf rotation = t.GetRotation();
    const float values[17] = {t.GetLocalPosition().x, t.GetLocalPosition().y, t.GetLocalPosition().z,
                              t.GetLocalRotation().x, t.GetLocalRotation().y, t.GetLocalRotation().z, t.GetLocalRotation().w,
                              t.GetLocalScale().x,    t.GetLocalScale().y,    t.GetLocalScale().z,
                              position.x,             position.y,             position.z,
                              rotation.x,             rotation.y,             rotation.z,           rotation.w};
    std::vector<uint32_t> bits(17);
    std::memcpy(bits.data(), values, sizeof(values));
    return bits;
}

class TransformIfResolvedTest : public ::testing::TestWithParam<IfResolvedCase>
{
protected:
    void SetUp() override { ClearTestEvents(); }
};

TEST_P(TransformIfResolvedTest, StoresTheSettersBitsAndSendsItsNotifications)
{
    ReceiverChain bySetter, byForm;
    GetParam().set(bySetter.Middle(), 1.25f);
    ASSERT_TRUE(GetParam().setIfResolved(byForm.Middle(), 1.25f));
    EXPECT_EQ(PoseBits(bySetter.Middle()), PoseBits(byForm.Middle()));
    EXPECT_EQ(PoseBits(bySetter.Leaf()), PoseBits(byForm.Leaf()));
    ASSERT_FALSE(bySetter.receiver->masks.empty());
    EXPECT_EQ(bySetter.receiver->masks, byForm.receiver->masks);
    EXPECT_TRUE(byForm.Middle().GetHasChanged());
    EXPECT_TRUE(byForm.Leaf().GetHasChanged());
    EXPECT_FALSE(byForm.Leaf().IsCacheValid());

    // A lone root: the quiet path.
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    ScopedHierarchy guardA(a), guardB(b);
    TransformOf(b).GetLocalToWorldMatrix();
    TransformOf(b).SetHasChanged(false);
    GetParam().set(TransformOf(a), -0.5f);
    ASSERT_TRUE(GetParam().setIfResolved(TransformOf(b), -0.5f));
    EXPECT_EQ(PoseBits(TransformOf(a)), PoseBits(TransformOf(b)));
    EXPECT_TRUE(TransformOf(b).GetHasChanged());
    EXPECT_FALSE(TransformOf(b).IsCacheValid());
}

// Each refusal leaves the pose, the caches, the has-changed flag and the slots as they were,
// notifies nothing and logs nothing; a local form does not read the parent slot.
TEST_P(TransformIfResolvedTest, DeclinesWithNothingChangedForAnUnresolvedSlotOrANonFiniteValue)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    ReceiverChain scene;
    Transform& middle = scene.Middle();
    ImmediatePtr<Transform>& childSlot = middle.GetChildrenInternal()[0];
    ImmediatePtr<GameObject>& receiverOwnerSlot = scene.Leaf().GetGameObjectReference();
    ImmediatePtr<Transform>& parentSlot = middle.GetParentReferenceInternal();
    // (state, value, damage, whether the damaged slot is still unresolved, repair)
    struct State
    {
        const char* name;
        float value;
        std::function<void()> damage;
        std::function<bool()> stillDamaged;
        std::function<void()> repair;
        bool onlyParentsRead;
    };
    const State states[] = {
        {"non-finite value", kNaN, [] {}, [] { return true; }, [] {}, false},
        {"unresolved child slot", 2.0f, [&] { childSlot.SetUnresolvedInstanceID(scene.chain[2]->GetInstanceID()); },
         [&] { return !childSlot.IsResolved(); }, [&] { childSlot.Set(&scene.Leaf()); }, false},
        {"receiver's game object slot unresolved", 2.0f,
         [&] { receiverOwnerSlot.SetUnresolvedInstanceID(scene.chain[2]->GetInstanceID()); },
         [&] { return !receiverOwnerSlot.IsResolved(); }, [&] { receiverOwnerSlot.Set(scene.chain[2]); }, false},
        {"unresolved parent slot", 2.0f, [&] { parentSlot.SetUnresolvedInstanceID(scene.chain[0]->GetInstanceID()); },
         [&] { return !parentSlot.IsResolved(); }, [&] { parentSlot.Set(&TransformOf(scene.chain[0])); }, true},
    };
    for (const State& state : states)
    {
        SCOPED_TRACE(state.name);
        for (GameObject* gameObject : scene.chain)
        {
            TransformOf(gameObject).GetLocalToWorldMatrix();
            TransformOf(gameObject).SetHasChanged(false);
        }
        scene.receiver->masks.clear();
        const std::vector<uint32_t> before = PoseBits(middle), leafBefore = PoseBits(scene.Leaf());
        LogRecorder log;
        state.damage();
        const bool stores = state.onlyParentsRead && !GetParam().readsParents;
        EXPECT_EQ(stores, GetParam().setIfResolved(middle, state.value));
        EXPECT_TRUE(state.stillDamaged()) << "nothing is resolved";
        state.repair();
        EXPECT_TRUE(log.Messages().empty());
        if (stores)
            continue;
        EXPECT_EQ(before, PoseBits(middle));
        EXPECT_EQ(leafBefore, PoseBits(scene.Leaf()));
        EXPECT_TRUE(scene.receiver->masks.empty());
        EXPECT_FALSE(middle.GetHasChanged());
        EXPECT_TRUE(scene.Leaf().IsCacheValid());
    }
}

INSTANTIATE_TEST_SUITE_P(
    PoseSetters, TransformIfResolvedTest,
    ::testing::Values(
        IfResolvedCase{"LocalPosition", false, [](Transform& t, float f) { t.SetLocalPosition(Vector3f(f, -2, 0.25f)); },
                       [](Transform& t, float f) { return t.SetLocalPositionIfResolved(Vector3f(f, -2, 0.25f)); }},
        IfResolvedCase{"Position", true, [](Transform& t, float f) { t.SetPosition(Vector3f(3, f, -1)); },
                       [](Transform& t, float f) { return t.SetPositionIfResolved(Vector3f(3, f, -1)); }},
        IfResolvedCase{"LocalRotation", false, [](Transform& t, float f) { t.SetLocalRotation(Quaternionf(0.2f, f, -0.4f, 0.9f)); },
                       [](Transform& t, float f) { return t.SetLocalRotationIfResolved(Quaternionf(0.2f, f, -0.4f, 0.9f)); }},
        IfResolvedCase{"Rotation", true, [](Transform& t, float f) { t.SetRotation(Quaternionf(f, 0.3f, 0.1f, 0.8f)); },
                       [](Transform& t, float f) { return t.SetRotationIfResolved(Quaternionf(f, 0.3f, 0.1f, 0.8f)); }},
        IfResolvedCase{"LocalScale", false, [](Transform& t, float f) { t.SetLocalScale(Vector3f(2, f, -0.5f)); },
                       [](Transform& t, float f) { return t.SetLocalScaleIfResolved(Vector3f(2, f, -0.5f)); }}),
    [](const ::testing::TestParamInfo<IfResolvedCase>& info) { return std::string(info.param.name); });
}
