#pragma once

// The spatial tree of a terrain's tree instances: a binary tree of world-space boxes split along
// the longer horizontal axis of the trees' positions until a leaf holds at most maxPerLeaf trees
// (500 for the tree renderer), so that a camera pass rejects far or hidden groups at once and draws
// a far leaf as one pre-built billboard mesh. One new tree is inserted without rebalancing: it
// enlarges the boxes on its path; a leaf may grow to 2 x maxPerLeaf - 1 trees, after which Insert
// answers false and the owner rebuilds. Owned through its root by the tree renderer; main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"

#include <memory>
#include <vector>

class Mesh;
class TreeDatabase;
struct TreeInstance;

class TreeBinaryTree
{
public:
    explicit TreeBinaryTree(TreeDatabase* treeDatabase);
    // Destroys the billboard mesh, then the right and the left subtree.
    ~TreeBinaryTree();
    TreeBinaryTree(const TreeBinaryTree&) = delete;
    TreeBinaryTree& operator=(const TreeBinaryTree&) = delete;

    // The root over every instance of the database (indices 0 .. n-1, split); an empty leaf
    // without instances.
    static std::unique_ptr<TreeBinaryTree> Build(TreeDatabase& database, const Vector3f& terrainPosition,
                                                 const Vector3f& terrainSize, int maxPerLeaf);
    // Adds the database's last instance below node; false (the tree left out) when its leaf
    // already holds 2 x maxPerLeaf trees and the caller must rebuild.
    static bool Insert(TreeBinaryTree& node, const Vector3f& terrainPosition, const Vector3f& terrainSize,
                       int maxPerLeaf);
    // The node's bounds from its instances: a zero box at the first tree's position grown by the
    // bounds of every tree.
    static void ComputeBounds(TreeBinaryTree& node, const Vector3f& terrainPosition, const Vector3f& terrainSize);

    // A tree's world position (terrain position + size x relative position) and world bounds
    // (the prototype's bounds under the instance's width and height scales).
    static Vector3f GetWorldPosition(const TreeInstance& instance, const Vector3f& terrainPosition,
                                     const Vector3f& terrainSize);
    static MinMaxAABB GetWorldBounds(const TreeDatabase& database, const TreeInstance& instance,
                                     const Vector3f& terrainPosition, const Vector3f& terrainSize);

    bool IsLeaf() const { return left == nullptr && right == nullptr; }
    // Destroys the leaf's billboard mesh (if any) and sets the state to 0.
    void DestroyBillboardMesh();

    TreeDatabase* database;
    std::vector<int> instances;
    AABB bounds;
    Mesh* billboardMesh = nullptr;
    int sortedSector = 0;
    int viewSector = 0;
    int billboardState = 0;
    Vector3f planeNormal;
    float planeDistance = 0;
    std::unique_ptr<TreeBinaryTree> left;
    std::unique_ptr<TreeBinaryTree> right;

private:
    // The world positions and boxes of every instance, computed once per build.
    struct TreePlaces
    {
        std::vector<Vector3f> positions;
        std::vector<MinMaxAABB> boxes;
    };
    // Splits the node and answers its bounds (min-max form); an inner node's bounds are the union
    // of its children's (its first tree is the first tree of one child, so the seed is the same).
    static MinMaxAABB Split(TreeBinaryTree& node, const TreePlaces& places, int maxPerLeaf);
};
