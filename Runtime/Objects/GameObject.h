#pragma once

// Class 1: a named node of the scene carrying an ordered list of components, exactly one of them a
// Transform when well formed. The game object owns activation of its hierarchy (depth first,
// children before its own components, newly active components awakened through one queue with
// awake mode 8), the OR of its components' message masks, message dispatch to components whose
// class registered a handler, and membership in the two lists of active game objects (tagged and
// untagged). Main thread only; the activating flag guards re-entry from handlers, not threads.

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Objects/SharedNameString.h"

#include <string>
#include <utility>
#include <vector>

class AwakeQueue;

// Bits of the message mask, as the component classes answer them.
enum GameObjectMessageMask : uint32_t
{
    kCollisionStayMask = 1,
    kCollisionEnterExitMask = 2,
    kTransformChangedMask = 8,
    kWillRenderObjectMask = 16,
    kNavigationObstacleMask = 32,
    kAnimatorMoveMask = 64,
    kAnimatorIKMask = 128,
    kCollision2DMask = 256
};

typedef ObjectListNode<GameObject> GameObjectListNode;

// The two circular lists of game objects that are active in the hierarchy.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;    // tag != 0
    GameObjectListNode untagged;  // tag == 0
};

class GameObject : public EditorExtension
{
    VOREL_OBJECT_CLASS(GameObject, EditorExtension)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // (recorded class ID, component) in list order.
    typedef std::pair<int, ImmediatePtr<Component>> ComponentPair;
    typedef std::vector<ComponentPair> ComponentList;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // Sets every recorded class ID whose component can be loaded to the component's own class
    // (logged): the repair's first step, run before anything sends the list a message.
    void RepairRecordedClassIDs();
    // Whether the class rules let this game object list a loaded component whose reference names
    // it but that the list lacks (a duplicate of a single-instance class or a conflicting class is
    // refused; a second transform is taken and moved out by CheckConsistency).
    bool AcceptsUnlistedComponent(const Component& component);
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;

    // Component list and queries (recorded class IDs; nothing is resolved that need not be).
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].second.Get(); }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].second.Get(); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].first; }
    ComponentList& GetComponentList() { return m_Component; }
    Component* QueryComponentExactClass(int classID) const;
    Component* QueryComponentByDerivedClass(int classID) const;
    int CountComponentsDerivedFrom(int classID) const;
    // The first component derived from any class the dependency list of the class names (the
    // classes it conflicts with, Components/ComponentRequirements.h).
    Component* FindComponentDerivedFromAny(int classID) const;
    int GetComponentIndex(const Component* component) const;
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentByDerivedClass(T::kClassID));
    }
    Transform* GetTransformPtr() const;

    // Creation for scripts: an active game object named name ("New Game Object" for null) with a
    // Transform.
    static GameObject* Internal_CreateGameObject(const char* name);
    // Adds a component by class name through the component rules; null (the error logged with
    // mode 4) when refused. The script binding wraps the result.
    static Component* AddComponent(GameObject& gameObject, const char* className);
    // Adds a component by managed class (an opaque scripting class, resolved from the script type
    // by the binding): a class derived from the script behaviour base means a script component of
    // that class, any other the engine class of the same name. Null (logged with mode 4) when
    // refused or when no scripting runtime is installed.
    static Component* Internal_AddComponentWithType(GameObject& gameObject, void* scriptingClass);

    // Appends, hides, links, awakens (8 when active in the hierarchy, else 0), sends
    // OnDidAddComponent and refreshes the message mask.
    void AddComponentInternal(Component& component);
    // Appends the pair and sets the back reference only.
    void AppendComponentRaw(Component& component);
    // Removes the entry, detaches the component, refreshes the mask.
    void RemoveComponentAtIndex(int index);

    // Activation.
    void Activate(bool active);
    void ActivateSelf();
    void DeactivateSelf(int operation);
    void SetActiveRecursively(bool active);
    bool IsActiveInHierarchy() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    bool IsActivating() const { return m_IsActivating != 0; }
    // 255 while not computed.
    uint8_t GetActiveInHierarchyCache() const { return m_IsActiveCached; }
    // Recomputes activity and applies the changes to this object and its descendants.
    void PropagateActivation(int operation);

    uint32_t GetLayer() const { return m_Layer; }
    // 0..31; anything else is refused with an error.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    bool GetIsStatic() const { return false; }
    bool GetIsStaticBatchable() const { return false; }
    void SetIsStatic(bool) {}

    // Delivers to every component whose recorded class handles the message.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    // Whether any component would take the message.
    bool WillHandleMessage(const MessageIdentifier& message) const;
    uint32_t GetMessageMask() const { return m_SupportedMessages; }
    void RefreshMessageMask();

    void NotifyWillDestroy();
    bool IsBeingDestroyed() const { return m_IsDestroying != 0; }

    const SharedNameString& GetSharedName() const { return m_Name; }

    // The active-object lists; null before class 1 is initialised.
    static ActiveGameObjectLists* GetActiveObjectLists();
    static void InitializeClass();
    static void CleanupClass();

private:
    struct ActivationStep
    {
        GameObject* gameObject = nullptr;  // null: skipped with its subtree
        bool changed = true;
        bool nowActive = false;
    };
    static ActivationStep BeginActivationStep(GameObject& gameObject);
    static void EndActivationStep(const ActivationStep& step, AwakeQueue& queue, int operation);
    void LinkIntoActiveList();
    void SetSelfActiveRecursively(bool active);

    ComponentList m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    uint8_t m_IsDestroying;
    uint8_t m_IsActivating;
    uint32_t m_SupportedMessages;
    SharedNameString m_Name;
    GameObjectListNode m_ActiveListNode;
};

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (!(transfer.GetFlags() & kTransferIgnoreHierarchyReferences))
        transfer.Transfer(m_Component, "m_Component", kMetaHideInEditor | kMetaStrongReference | 0x10000u);
    transfer.Transfer(m_Layer, "m_Layer");
    if constexpr (!TransferFunction::kIsRemapping)
    {
        std::string name;
        if constexpr (!TransferFunction::kIsReading)
            name = m_Name.c_str();
        transfer.Transfer(name, "m_Name");
        if constexpr (TransferFunction::kIsReading)
            m_Name.Set(name.c_str(), GetMemoryLabel());
    }
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}

// The object when its class derives from class 1, else null.
GameObject* CastToGameObject(Object* object);

// A new game object under the label with a new instance ID, reset and awakened with the mode.
GameObject* CreateNewGameObject(AwakeFromLoadMode awakeMode, MemoryLabel label);
