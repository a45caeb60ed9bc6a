#include "Runtime/Terrain/TreeBinaryTree.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <cmath>

namespace
{
AABB ToAABB(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}
} // namespace

TreeBinaryTree::TreeBinaryTree(TreeDatabase* treeDatabase)
    : database(treeDatabase), bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), planeNormal(0, 0, 0)
{
}

TreeBinaryTree::~TreeBinaryTree()
{
    if (billboardMesh)
        DeleteObjectAndUnpersist(billboardMesh);
    billboardMesh = nullptr;
    right.reset();
    left.reset();
}

void TreeBinaryTree::DestroyBillboardMesh()
{
    if (billboardMesh)
        DeleteObjectAndUnpersist(billboardMesh);
    billboardMesh = nullptr;
    billboardState = 0;
}

Vector3f TreeBinaryTree::GetWorldPosition(const TreeInstance& instance, const Vector3f& terrainPosition,
                                          const Vector3f& terrainSize)
{
    return Vector3f(terrainPosition.x + terrainSize.x * instance.position.x,
                    terrainPosition.y + terrainSize.y * instance.position.y,
                    terrainPosition.z + terrainSize.z * instance.position.z);
}

MinMaxAABB TreeBinaryTree::GetWorldBounds(const TreeDatabase& database, const TreeInstance& instance,
                                          const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    const Vector3f p = GetWorldPosition(instance, terrainPosition, terrainSize);
    const std::vector<TreeDatabase::Prototype>& records = database.GetPrototypeRecords();
    // Instances are validated against the prototypes; a record missing meanwhile counts as a point.
    if (instance.index < 0 || size_t(instance.index) >= records.size())
        return MinMaxAABB(p, p);
    const AABB& box = records[size_t(instance.index)].bounds;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float ws = instance.widthScale;
    const float hs = instance.heightScale;
    Vector3f a(p.x + ws * (c.x - e.x), p.y + hs * (c.y - e.y), p.z + ws * (c.z - e.z));
    Vector3f b(p.x + ws * (c.x + e.x), p.y + hs * (c.y + e.y), p.z + ws * (c.z + e.z));
    // A negative scale turns the box over; its corners stay ordered.
    return MinMaxAABB(Min(a, b), Max(a, b));
}

void TreeBinaryTree::ComputeBounds(TreeBinaryTree& node, const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    const std::vector<TreeInstance>& all = node.database->GetInstances();
    if (node.instances.empty())
    {
        node.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const Vector3f first = GetWorldPosition(all[size_t(node.instances[0])], terrainPosition, terrainSize);
    MinMaxAABB box(first, first);
    for (int index : node.instances)
    {
        const MinMaxAABB tree = GetWorldBounds(*node.database, all[size_t(index)], terrainPosition, terrainSize);
        box.Encapsulate(tree.m_Min);
        box.Encapsulate(tree.m_Max);
    }
    node.bounds = ToAABB(box);
}

MinMaxAABB TreeBinaryTree::Split(TreeBinaryTree& node, const TreePlaces& places, int maxPerLeaf)
{
    // A leaf's bounds: a zero box at the first tree's position grown by every tree's box.
    auto leafBounds = [&]() {
        const Vector3f& first = places.positions[size_t(node.instances[0])];
        MinMaxAABB box(first, first);
        for (int index : node.instances)
        {
            const MinMaxAABB& tree = places.boxes[size_t(index)];
            box.m_Min = Min(box.m_Min, tree.m_Min);
            box.m_Max = Max(box.m_Max, tree.m_Max);
        }
        node.bounds = ToAABB(box);
        return box;
    };
    if (int(node.instances.size()) <= maxPerLeaf)
        return leafBounds();
    const Vector3f& first = places.positions[size_t(node.instances[0])];
    MinMaxAABB points(first, first);
    for (int index : node.instances)
        points.Encapsulate(places.positions[size_t(index)]);
    const float ex = (points.m_Max.x - points.m_Min.x) * 0.5f;
    const float ez = (points.m_Max.z - points.m_Min.z) * 0.5f;
    if (ex < 0.000001f && ez < 0.000001f)
        return leafBounds();
    const Vector3f center = (points.m_Min + points.m_Max) * 0.5f;
    const Vector3f normal = ex > ez ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    const float distance = -Dot(normal, center);

    // dot(normal, P) of an axis normal is that coordinate (positions are finite).
    const int axis = ex > ez ? 0 : 2;
    std::vector<int> positive;
    std::vector<int> other;
    positive.reserve(node.instances.size() / 2 + 1);
    other.reserve(node.instances.size() / 2 + 1);
    for (int index : node.instances)
        (places.positions[size_t(index)][axis] + distance > 0 ? positive : other).push_back(index);
    if (positive.empty() || other.empty())
        return leafBounds();
    node.planeNormal = normal;
    node.planeDistance = distance;
    std::vector<int>().swap(node.instances);
    node.left.reset(new TreeBinaryTree(node.database));
    node.right.reset(new TreeBinaryTree(node.database));
    node.left->instances.swap(positive);
    node.right->instances.swap(other);
    const MinMaxAABB a = Split(*node.left, places, maxPerLeaf);
    const MinMaxAABB b = Split(*node.right, places, maxPerLeaf);
    const MinMaxAABB box(Min(a.m_Min, b.m_Min), Max(a.m_Max, b.m_Max));
    node.bounds = ToAABB(box);
    return box;
}

std::unique_ptr<TreeBinaryTree> TreeBinaryTree::Build(TreeDatabase& database, const Vector3f& terrainPosition,
                                                      const Vector3f& terrainSize, int maxPerLeaf)
{
    std::unique_ptr<TreeBinaryTree> root(new TreeBinaryTree(&database));
    const size_t count = database.GetInstances().size();
    if (count == 0)
        return root;
    root->instances.resize(count);
    for (size_t i = 0; i < count; ++i)
        root->instances[i] = int(i);
    TreePlaces places;
    places.positions.resize(count);
    places.boxes.resize(count);
    const std::vector<TreeInstance>& all = database.GetInstances();
    for (size_t i = 0; i < count; ++i)
    {
        places.positions[i] = GetWorldPosition(all[i], terrainPosition, terrainSize);
        places.boxes[i] = GetWorldBounds(database, all[i], terrainPosition, terrainSize);
    }
    Split(*root, places, maxPerLeaf);
    return root;
}

bool TreeBinaryTree::Insert(TreeBinaryTree& node, const Vector3f& terrainPosition, const Vector3f& terrainSize,
                            int maxPerLeaf)
{
    const std::vector<TreeInstance>& all = node.database->GetInstances();
    if (all.empty())
        return false;
    const int k = int(all.size()) - 1;
    const TreeInstance& tree = all[size_t(k)];
    const MinMaxAABB treeBox = GetWorldBounds(*node.database, tree, terrainPosition, terrainSize);
    const Vector3f p = GetWorldPosition(tree, terrainPosition, terrainSize);

    TreeBinaryTree* current = &node;
    for (;;)
    {
        MinMaxAABB grown(current->bounds);
        grown.Encapsulate(treeBox.m_Min);
        grown.Encapsulate(treeBox.m_Max);
        current->bounds = ToAABB(grown);
        if (current->IsLeaf())
            break;
        current = Dot(current->planeNormal, p) + current->planeDistance > 0 ? current->left.get()
                                                                            : current->right.get();
    }

    current->sortedSector = -1;
    if (current->billboardState != 0)
        current->DestroyBillboardMesh();
    if (current->instances.empty())
    {
        current->instances.push_back(k);
        ComputeBounds(*current, terrainPosition, terrainSize);
        return true;
    }
    if (int(current->instances.size()) >= 2 * maxPerLeaf)
        return false;
    current->instances.push_back(k);
    return true;
}
