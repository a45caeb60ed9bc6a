#include "Runtime/Objects/Components/CloneObject.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/BlockMemoryCacheWriter.h"
#include "Runtime/Objects/Components/ComponentScripting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/Cachers.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <string>

namespace
{
// Maps an instance ID through the table: the clone's ID for a copied source, else unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        const int clone = m_Table.Find(oldInstanceID);
        return clone != 0 ? clone : oldInstanceID;
    }

private:
    const TempRemapTable& m_Table;
};

void DeleteClones(TempRemapTable& table)
{
    for (const std::pair<int, int>& pair : table.GetPairs())
        DeleteObjectLocked(InstanceIDToObjectNoLock(pair.second));
    table.Clear();
}

void RenameClone(Object& clone)
{
    const std::string name = std::string(clone.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}
}

void TempRemapTable::Insert(int sourceID, int cloneID)
{
    auto position = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), sourceID,
                                     [](const std::pair<int, int>& pair, int id) { return pair.first < id; });
    if (position != m_Pairs.end() && position->first == sourceID)
        return;
    m_Pairs.insert(position, std::make_pair(sourceID, cloneID));
}

int TempRemapTable::Find(int sourceID) const
{
    auto position = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), sourceID,
                                     [](const std::pair<int, int>& pair, int id) { return pair.first < id; });
    return position != m_Pairs.end() && position->first == sourceID ? position->second : 0;
}

Object* ProduceCloneObject(Object& source)
{
    Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
    if (!clone)
        return nullptr;
    if (source.IsDerivedFromClassID(ClassID::MonoBehaviour))
        if (ComponentScripting* scripting = GetComponentScripting())
        {
            Component& sourceBehaviour = static_cast<Component&>(source);
            Component& cloneBehaviour = static_cast<Component&>(*clone);
            void* scriptClass = scripting->GetBehaviourClass(sourceBehaviour);
            if (Object* script = scriptClass ? scripting->FindScriptForClass(scriptClass) : nullptr)
                scripting->SetBehaviourScript(cloneBehaviour, script->GetInstanceID());
            else if (scriptClass)
                scripting->CreateBehaviourScriptInstance(cloneBehaviour, scriptClass);
        }
    return clone;
}

Transform* ProduceCloneGameObject(GameObject& gameObject, Transform* transform, TempRemapTable& table, bool& ok)
{
    GameObject* clone = CastToGameObject(ProduceCloneObject(gameObject));
    if (!clone)
    {
        ok = false;
        return nullptr;
    }
    table.Insert(gameObject.GetInstanceID(), clone->GetInstanceID());

    clone->GetComponentList().reserve(gameObject.GetComponentCount());
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        Object* componentClone = component ? ProduceCloneObject(*component) : nullptr;
        if (!componentClone)
        {
            ok = false;
            return nullptr;
        }
        table.Insert(component->GetInstanceID(), componentClone->GetInstanceID());
        Component& typed = static_cast<Component&>(*componentClone);
        clone->GetComponentList().push_back(
            GameObject::ComponentPair(gameObject.GetComponentClassIDAtIndex(i), ImmediatePtr<Component>(&typed)));
        typed.SetGameObjectInternal(clone);
    }

    if (!transform)
        return nullptr;
    Transform* transformClone = clone->GetTransformPtr();
    if (!transformClone)
    {
        ok = false;
        return nullptr;
    }
    transformClone->GetChildrenInternal().reserve(transform->GetChildrenCount());
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
        Transform* childClone = childObject ? ProduceCloneGameObject(*childObject, child, table, ok) : nullptr;
        if (!childClone || !ok)
        {
            ok = false;
            return nullptr;
        }
        childClone->GetParentReferenceInternal().Set(transformClone);
        transformClone->GetChildrenInternal().push_back(ImmediatePtr<Transform>(childClone));
    }
    return transformClone;
}

bool CollectAndProduceClones(Object& object, TempRemapTable& table)
{
    GameObject* gameObject = CastToGameObject(&object);
    if (!gameObject && object.IsDerivedFromClassID(ClassID::Component))
        gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    if (gameObject)
    {
        bool ok = true;
        ProduceCloneGameObject(*gameObject, gameObject->GetTransformPtr(), table, ok);
        return ok;
    }
    Object* clone = ProduceCloneObject(object);
    if (!clone)
        return false;
    table.Insert(object.GetInstanceID(), clone->GetInstanceID());
    return true;
}

Object* CloneObjectAndCopyData(Object& object, TempRemapTable& table)
{
    if (!CollectAndProduceClones(object, table))
    {
        VOREL_ERROR_OBJECT(FormatString("The object of class %s could not be cloned.", object.GetClassName()),
                           object.GetInstanceID());
        DeleteClones(table);
        return nullptr;
    }

    BlockMemoryCacheWriter stream(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapTransfer remap(kTransferIgnoreHierarchyReferences, true);
    remap.SetFunctor(&functor);

    for (const std::pair<int, int>& pair : table.GetPairs())
    {
        Object* source = InstanceIDToObjectNoLock(pair.first);
        Object* clone = InstanceIDToObjectNoLock(pair.second);
        if (!source || !clone)
            continue;

        BinaryWriteTransfer write(kTransferIgnoreHierarchyReferences);
        write.GetCachedWriter().InitWrite(stream);
        source->TransferWrite(write);
        write.GetCachedWriter().CompleteWriting();

        MemoryCacherReadBlocks cacher(stream.GetBlocks(), stream.TotalLength(), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(kTransferIgnoreHierarchyReferences);
        read.GetCachedReader().InitRead(cacher, 0, stream.TotalLength());
        clone->TransferRead(read);
        read.GetCachedReader().End();

        clone->TransferRemap(remap);
    }
    return InstanceIDToObjectNoLock(table.Find(object.GetInstanceID()));
}

void AwakeClonedObjects(const TempRemapTable& table)
{
    AwakeQueue queue;
    queue.Init(kMemTempAlloc);
    for (const std::pair<int, int>& pair : table.GetPairs())
        if (Object* clone = InstanceIDToObjectNoLock(pair.second))
        {
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    queue.AwakeAll(kAwakeInstantiateOrCreateFromCode);
}

Object* InstantiateObjectWithTransform(Object& object, const Vector3f& position, const Quaternionf& rotation,
                                       TempRemapTable& table)
{
    Object* clone = CloneObjectAndCopyData(object, table);
    if (!clone)
        return nullptr;
    Transform* placing = nullptr;
    if (GameObject* gameObject = CastToGameObject(clone))
        placing = gameObject->GetTransformPtr();
    else if (clone->IsDerivedFromClassID(ClassID::Component))
        placing = static_cast<Component*>(clone)->GetTransformPtr();
    RenameClone(*clone);
    if (placing)
    {
        placing->SetPosition(position);
        placing->SetRotation(rotation);
    }
    return clone;
}

Object* Internal_CloneSingle(Object& object)
{
    TempRemapTable table;
    Object* clone = CloneObjectAndCopyData(object, table);
    if (clone)
        RenameClone(*clone);
    AwakeClonedObjects(table);
    return clone;
}

Object* Internal_InstantiateSingle(Object& object, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* clone = InstantiateObjectWithTransform(object, position, rotation, table);
    AwakeClonedObjects(table);
    return clone;
}
