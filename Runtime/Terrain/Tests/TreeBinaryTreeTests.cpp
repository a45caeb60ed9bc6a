#include "Runtime/Terrain/Tests/TreeForestTestSupport.h"
#include "Runtime/Terrain/TreeBinaryTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace TreeBinaryTreeTestsDetail
{
const Vector3f kForestPosition(100, 5, -50);
const Vector3f kForestSize(1000, 100, 2000);

void CollectLeaves(TreeBinaryTree& node, std::vector<TreeBinaryTree*>& leaves)
{
    if (node.IsLeaf())
    {
        leaves.push_back(&node);
        return;
    }
    CollectLeaves(*node.left, leaves);
    CollectLeaves(*node.right, leaves);
}

bool Encloses(const AABB& box, const MinMaxAABB& tree)
{
    const float slack = 1e-3f;
    const Vector3f lo = box.GetMin();
    const Vector3f hi = box.GetMax();
    return tree.m_Min.x >= lo.x - slack && tree.m_Min.y >= lo.y - slack && tree.m_Min.z >= lo.z - slack &&
           tree.m_Max.x <= hi.x + slack && tree.m_Max.y <= hi.y + slack && tree.m_Max.z <= hi.z + slack;
}

// Every node encloses the bounds of every tree below it; returns the trees below.
std::vector<int> CheckEnclosure(TreeBinaryTree& node, const TreeDatabase& database)
{
    std::vector<int> below = node.instances;
    if (!node.IsLeaf())
    {
        EXPECT_TRUE(node.instances.empty());
        for (TreeBinaryTree* child : {node.left.get(), node.right.get()})
        {
            const std::vector<int> c = CheckEnclosure(*child, database);
            below.insert(below.end(), c.begin(), c.end());
        }
    }
    for (int index : below)
        EXPECT_TRUE(
            Encloses(node.bounds, TreeBinaryTree::GetWorldBounds(database, database.GetInstances()[size_t(index)],
                                                                 kForestPosition, kForestSize)))
            << "tree " << index;
    return below;
}
} // namespace TreeBinaryTreeTestsDetail
using namespace TreeBinaryTreeTestsDetail;

class TreeBinaryTreeTest : public TreeForestTest
{
protected:
    TreeDatabase& Trees() { return Forest({AABB(Vector3f(0, 3, 0), Vector3f(1, 3, 1))}); }
    std::unique_ptr<TreeBinaryTree> Build(TreeDatabase& trees, int maxPerLeaf = 500)
    {
        return TreeBinaryTree::Build(trees, kForestPosition, kForestSize, maxPerLeaf);
    }
};

// One forest and what its tree must look like.
struct SplitCase
{
    const char* name;
    std::function<void(std::vector<TreeInstance>&)> plant;
    int leaves;
    std::vector<size_t> leafSizes;  // in left-to-right order
    Vector3f rootNormal;            // of the root's split plane (zero for a leaf)
    float rootSplitX;               // world x of the root's plane along x, when it splits along x
};

class TreeBinaryTreeSplitTest : public TreeBinaryTreeTest, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(TreeBinaryTreeSplitTest, SplitsAlongTheLongerAxisThroughTheMiddleOfThePositions)
{
    const SplitCase& c = GetParam();
    TreeDatabase& trees = Trees();
    c.plant(trees.GetInstances());
    std::unique_ptr<TreeBinaryTree> root = Build(trees);
    std::vector<TreeBinaryTree*> leaves;
    CollectLeaves(*root, leaves);
    ASSERT_EQ(int(leaves.size()), c.leaves);
    for (size_t i = 0; i < leaves.size(); ++i)
        EXPECT_EQ(leaves[i]->instances.size(), c.leafSizes[i]) << "leaf " << i;
    EXPECT_EQ(root->planeNormal.x, c.rootNormal.x);
    EXPECT_EQ(root->planeNormal.z, c.rootNormal.z);
    if (c.rootNormal.x == 1)
        EXPECT_NEAR(-root->planeDistance, c.rootSplitX, 1e-3);
    CheckEnclosure(*root, trees);
}

INSTANTIATE_TEST_SUITE_P(
    Forests, TreeBinaryTreeSplitTest,
    ::testing::Values(
        SplitCase{"FiveHundredTreesMakeOneLeaf",
                  [](std::vector<TreeInstance>& t) {
                      for (int i = 0; i < 500; ++i)
                          t.push_back(ForestTree(i / 500.0f, 0, (i % 7) / 7.0f));
                  },
                  1, {500}, Vector3f(0, 0, 0), 0},
        // x from 0 to 0.5 of 1000: the positions' range is 100..600 in world x, the middle 350;
        // trees at or below it go right.
        SplitCase{"FiveHundredOneAlongXSplitAtTheMiddle",
                  [](std::vector<TreeInstance>& t) {
                      for (int i = 0; i < 501; ++i)
                          t.push_back(ForestTree(0.5f * i / 500.0f, 0, 0.25f));
                  },
                  2, {250, 251}, Vector3f(1, 0, 0), 350},
        SplitCase{"ThousandAtOnePlaceStayOneLeaf",
                  [](std::vector<TreeInstance>& t) {
                      for (int i = 0; i < 1000; ++i)
                          t.push_back(ForestTree(0.3f, i / 1000.0f, 0.6f));
                  },
                  1, {1000}, Vector3f(0, 0, 0), 0},
        // A world square (x 0..1000, z 0..1000 of the 1000 x 2000 terrain): equal extents split along z.
        SplitCase{"EqualExtentsSplitAlongZ",
                  [](std::vector<TreeInstance>& t) {
                      for (int i = 0; i < 600; ++i)
                          t.push_back(ForestTree((i % 2) ? 1.0f : 0.0f, 0, (i % 3 == 0) ? 0.5f : 0.0f));
                  },
                  2, {200, 400}, Vector3f(0, 0, 1), 0}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST_F(TreeBinaryTreeTest, ATreeOnTheSplitPlaneGoesRight)
{
    TreeDatabase& trees = Trees();
    // Positions 0 and 1 in x: the plane at the middle 0.5, the third tree stands exactly on it.
    for (int i = 0; i < 3; ++i)
        trees.GetInstances().push_back(ForestTree(i * 0.5f, 0, 0.5f));
    std::unique_ptr<TreeBinaryTree> root = Build(trees, 2);
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->left->instances, std::vector<int>({2}));
    EXPECT_EQ(root->right->instances, std::vector<int>({0, 1}));
}

TEST_F(TreeBinaryTreeTest, InsertionFillsALeafUpToTwiceTheLimitAndThenRefuses)
{
    TreeDatabase& trees = Trees();
    for (int i = 0; i < 999; ++i)
        trees.GetInstances().push_back(ForestTree(0.2f, 0, 0.2f));
    std::unique_ptr<TreeBinaryTree> root = Build(trees);
    ASSERT_TRUE(root->IsLeaf());
    trees.GetInstances().push_back(ForestTree(0.2f, 0, 0.2f));
    EXPECT_TRUE(TreeBinaryTree::Insert(*root, kForestPosition, kForestSize, 500));
    EXPECT_EQ(root->instances.size(), 1000u);
    EXPECT_EQ(root->instances.back(), 999);
    trees.GetInstances().push_back(ForestTree(0.2f, 0, 0.2f));
    EXPECT_FALSE(TreeBinaryTree::Insert(*root, kForestPosition, kForestSize, 500));
    EXPECT_EQ(root->instances.size(), 1000u);
    EXPECT_EQ(std::count(root->instances.begin(), root->instances.end(), 1000), 0);
}

TEST_F(TreeBinaryTreeTest, InsertingIntoTheEmptyRootMakesALeafOfThatTree)
{
    TreeDatabase& trees = Trees();
    std::unique_ptr<TreeBinaryTree> root = Build(trees);
    ASSERT_TRUE(root->IsLeaf());
    EXPECT_TRUE(root->instances.empty());
    trees.GetInstances().push_back(ForestTree(0.5f, 0.1f, 0.25f, 0, 2, 3));
    ASSERT_TRUE(TreeBinaryTree::Insert(*root, kForestPosition, kForestSize, 500));
    EXPECT_EQ(root->instances, std::vector<int>({0}));
    // Position (600, 15, 450); bounds x +-2, y 0..18 (centre 3, extent 3, height scale 3), z +-2.
    EXPECT_NEAR(root->bounds.m_Center.x, 600, 1e-3);
    EXPECT_NEAR(root->bounds.m_Center.y, 15 + 9, 1e-3);
    EXPECT_NEAR(root->bounds.m_Center.z, 450, 1e-3);
    EXPECT_NEAR(root->bounds.m_Extent.x, 2, 1e-3);
    EXPECT_NEAR(root->bounds.m_Extent.y, 9, 1e-3);
    EXPECT_NEAR(root->bounds.m_Extent.z, 2, 1e-3);
}

TEST_F(TreeBinaryTreeTest, InsertionDescendsByThePlaneGrowsThePathAndDropsTheLeafBillboard)
{
    TreeDatabase& trees = Trees();
    for (int i = 0; i < 4; ++i)
        trees.GetInstances().push_back(ForestTree(i / 3.0f, 0, 0.5f));
    std::unique_ptr<TreeBinaryTree> root = Build(trees, 2);
    ASSERT_FALSE(root->IsLeaf());
    TreeBinaryTree& right = *root->right;
    ASSERT_TRUE(right.IsLeaf());
    right.billboardMesh = Mesh::ConstructComplete(kMemBaseObject);
    const int meshID = right.billboardMesh->GetInstanceID();
    right.billboardState = 1;
    right.sortedSector = 3;
    const float rootTop = root->bounds.GetMax().y;

    // Left of the plane and high above the others: goes right, lifts the root's and the leaf's boxes.
    trees.GetInstances().push_back(ForestTree(0.1f, 0.9f, 0.5f));
    ASSERT_TRUE(TreeBinaryTree::Insert(*root, kForestPosition, kForestSize, 2));
    EXPECT_EQ(right.instances.back(), 4);
    EXPECT_GT(root->bounds.GetMax().y, rootTop + 50);
    EXPECT_NEAR(right.bounds.GetMax().y, root->bounds.GetMax().y, 1e-3);
    EXPECT_EQ(right.billboardMesh, nullptr);
    EXPECT_EQ(right.billboardState, 0);
    EXPECT_EQ(right.sortedSector, -1);
    EXPECT_EQ(InstanceIDToObjectNoLock(meshID), nullptr);
    CheckEnclosure(*root, trees);
}

TEST_F(TreeBinaryTreeTest, RandomForestsPutEveryTreeInExactlyOneEnclosingLeaf)
{
    TreeDatabase& trees =
        Forest({AABB(Vector3f(0, 3, 0), Vector3f(1, 3, 1)), AABB(Vector3f(2, 10, -1), Vector3f(6, 10, 4))});
    std::mt19937 random(198);
    for (int forest = 0; forest < 100; ++forest)
    {
        std::vector<TreeInstance>& all = trees.GetInstances();
        all.clear();
        const int count = std::uniform_int_distribution<int>(0, forest < 10 ? 20000 : 3000)(random);
        std::uniform_real_distribution<float> unit(0, 1);
        // Clustered forests: some trees share positions, so leaves of equal positions occur.
        for (int i = 0; i < count; ++i)
        {
            const float x = (i % 5 == 0) ? 0.5f : unit(random);
            all.push_back(ForestTree(x, unit(random), unit(random) * unit(random), int(random() % 2),
                                     0.5f + unit(random), 0.5f + unit(random)));
        }
        std::unique_ptr<TreeBinaryTree> root = Build(trees);
        const std::vector<int> below = CheckEnclosure(*root, trees);
        std::vector<int> sorted = below;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(int(sorted.size()), count) << "forest " << forest;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(sorted[size_t(i)], i) << "forest " << forest;
        if (HasFailure())
            return;
    }
}
