#pragma once

// Copies an object, or a whole game-object hierarchy with its components, into new objects of the
// same classes: the clones are produced first (hierarchy links built directly), the serialized
// state of each source is copied through an in-memory stream without the hierarchy references,
// references that point inside the copied set are redirected to the copies (outside ones are kept),
// the copy is renamed with "(Clone)" appended and placed, and the new objects are awakened with mode
// 4. When any clone cannot be produced the operation stops, deletes the clones made so far and gives
// null. Main thread only.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <utility>
#include <vector>

class Object;
class GameObject;
class Transform;

// (source instance ID, clone instance ID), sorted by source ID, no duplicates.
class TempRemapTable
{
public:
    TempRemapTable() { m_Pairs.reserve(64); }
    // Inserts at the sorted place; an existing source keeps its clone.
    void Insert(int sourceID, int cloneID);
    // The clone of the source, or 0.
    int Find(int sourceID) const;
    const std::vector<std::pair<int, int>>& GetPairs() const { return m_Pairs; }
    size_t Size() const { return m_Pairs.size(); }
    void Clear() { m_Pairs.clear(); }

private:
    std::vector<std::pair<int, int>> m_Pairs;
};

// A new registered object of the source's class, neither reset nor awakened (a script behaviour gets
// the source's script first). Null when the class cannot be produced.
Object* ProduceCloneObject(Object& source);
// Clones of the game object, its components and, with a transform, the whole subtree; the new
// transform (null without one). ok is cleared when something cannot be produced.
Transform* ProduceCloneGameObject(GameObject& gameObject, Transform* transform, TempRemapTable& table, bool& ok);
// Fills the table with the clones of the object's set; false (the table then lists what was made)
// when a clone cannot be produced.
bool CollectAndProduceClones(Object& object, TempRemapTable& table);
// Produces the clones and copies the data; the clone of the object, or null (nothing left behind).
Object* CloneObjectAndCopyData(Object& object, TempRemapTable& table);
// Hide flags 0, then AfterLoad with mode 4 through one awake queue.
void AwakeClonedObjects(const TempRemapTable& table);
// Clones, renames and places the copy (world position and rotation); null when nothing was cloned.
Object* InstantiateObjectWithTransform(Object& object, const Vector3f& position, const Quaternionf& rotation,
                                       TempRemapTable& table);

// The script API's two entry points: the awakened clone, or null.
Object* Internal_CloneSingle(Object& object);
Object* Internal_InstantiateSingle(Object& object, const Vector3f& position, const Quaternionf& rotation);
