#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/Transform.h"

VOREL_IMPLEMENT_OBJECT_SERIALIZE(GameObject)
VOREL_IMPLEMENT_CLASS(GameObject, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass)

namespace
{
ActiveGameObjectLists* s_ActiveLists = nullptr;

void UnlinkAll(GameObjectListNode& list)
{
    while (!list.IsEmpty())
        list.First()->Unlink();
}
}

void GameObject::InitializeClass()
{
    if (!s_ActiveLists)
        s_ActiveLists = new ActiveGameObjectLists();
}

void GameObject::CleanupClass()
{
    if (s_ActiveLists)
    {
        UnlinkAll(s_ActiveLists->tagged);
        UnlinkAll(s_ActiveLists->untagged);
        delete s_ActiveLists;
        s_ActiveLists = nullptr;
    }
    DestroyMessageHandlerRegistry();
}

ActiveGameObjectLists* GameObject::GetActiveObjectLists() { return s_ActiveLists; }

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Layer(0), m_Tag(0), m_IsActive(false), m_IsActiveCached(255),
      m_IsDestroying(0), m_IsActivating(0), m_SupportedMessages(0), m_ActiveListNode(this)
{
}

GameObject::~GameObject() { m_ActiveListNode.Unlink(); }

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name) { m_Name.Set(name ? name : "", GetMemoryLabel()); }

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Get())
            component->SetHideFlags(flags);
}

void GameObject::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    RefreshMessageMask();
    m_ActiveListNode.Unlink();
    if (IsActiveInHierarchy())
        LinkIntoActiveList();
}

void GameObject::LinkIntoActiveList()
{
    if (!s_ActiveLists)
        return;
    GameObjectListNode& list = m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged;
    list.PushBack(m_ActiveListNode);
}

// Component list ---------------------------------------------------------------------------------

Component* GameObject::QueryComponentExactClass(int classID) const
{
    for (const ComponentPair& entry : m_Component)
        if (entry.first == classID)
            return entry.second.Get();
    return nullptr;
}

Component* GameObject::QueryComponentByDerivedClass(int classID) const
{
    for (const ComponentPair& entry : m_Component)
        if (IsDerivedFrom(entry.first, classID))
            return entry.second.Get();
    return nullptr;
}

int GameObject::CountComponentsDerivedFrom(int classID) const
{
    int count = 0;
    for (const ComponentPair& entry : m_Component)
        if (IsDerivedFrom(entry.first, classID))
            ++count;
    return count;
}


int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].second.Get() == component)
            return int(i);
    return -1;
}

Transform* GameObject::GetTransformPtr() const
{
    // The recorded class ID of damaged data may name a component of another class.
    // The object's own cached class answers the usual case without the derivation walk.
    Component* component = QueryComponentExactClass(ClassID::Transform);
    if (!component)
        return nullptr;
    if (component->GetCachedClassID() == ClassID::Transform)
        return static_cast<Transform*>(component);
    return component->IsDerivedFromClassID(ClassID::Transform) ? static_cast<Transform*>(component) : nullptr;
}

void GameObject::AddComponentInternal(Component& component)
{
    AppendComponentRaw(component);
    component.SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    component.AfterLoad(IsActiveInHierarchy() ? kAwakeActivate : kAwakeDefault);
    MessageData data(ClassID::Component, reinterpret_cast<intptr_t>(&component));
    SendMessage(Messages::OnDidAddComponent, data);
    RefreshMessageMask();
}

void GameObject::AppendComponentRaw(Component& component)
{
    m_Component.push_back(ComponentPair(component.GetCachedClassID(), ImmediatePtr<Component>(&component)));
    component.SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= int(m_Component.size()))
        return;
    Component* component = m_Component[index].second.Get();
    m_Component.erase(m_Component.begin() + index);
    if (component)
        component->SetGameObjectInternal(nullptr);
    RefreshMessageMask();
}

// Activation -------------------------------------------------------------------------------------

namespace
{
GameObject* ParentObjectOf(const GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransformPtr();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObjectPtr() : nullptr;
}
}

bool GameObject::IsActiveInHierarchy() const
{
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;
    // Up the chain to the first object whose answer is known, one inactive (or persistent) itself,
    // or the root. Every object passed on the way is active itself, so all of them share the answer.
    bool active = true;
    int steps = 0;
    const int limit = Transform::GetWalkLimit();
    for (const GameObject* g = this; g; g = ParentObjectOf(*g))
    {
        ++steps;
        if (g != this && g->m_IsActiveCached != 255)
        {
            active = g->m_IsActiveCached != 0;
            --steps;
            break;
        }
        if (!g->m_IsActive || g->IsPersistent())
        {
            active = false;
            break;
        }
        if (steps > limit)  // a loop of a damaged hierarchy
        {
            active = false;
            break;
        }
    }
    const GameObject* g = this;
    for (int i = 0; i < steps && g; ++i, g = ParentObjectOf(*g))
        g->m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::Activate(bool active)
{
    if (active)
        ActivateSelf();
    else
        DeactivateSelf(kNormalDeactivate);
}

void GameObject::ActivateSelf()
{
    if (IsActiveInHierarchy())
        return;
    m_IsActive = true;
    PropagateActivation(kNormalDeactivate);
}

void GameObject::DeactivateSelf(int operation)
{
    if (IsActiveInHierarchy())
    {
        m_IsActive = false;
        PropagateActivation(operation);
    }
    else
        m_IsActive = false;
}

void GameObject::SetSelfActiveRecursively(bool active)
{
    m_IsActive = active;
    if (Transform* transform = GetTransformPtr())
        Transform::WalkSubtree(
            *transform,
            [active](Transform& child) {
                GameObject* childObject = child.GetGameObjectPtr();
                if (!childObject)
                    return false;
                childObject->m_IsActive = active;
                return true;
            },
            [](Transform&) {});
}

void GameObject::SetActiveRecursively(bool active)
{
    SetSelfActiveRecursively(active);
    PropagateActivation(kNormalDeactivate);
}

void GameObject::PropagateActivation(int operation)
{
    AwakeQueue queue;
    queue.Init(kMemTempAlloc);
    // Depth first without recursion: an object's step begins before its children's and ends after
    // them. The steps begun and not yet ended, innermost last.
    std::vector<ActivationStep> steps;
    steps.push_back(BeginActivationStep(*this));
    if (steps.back().gameObject)
        if (Transform* transform = GetTransformPtr())
            Transform::WalkSubtree(
                *transform,
                [&steps](Transform& child) {
                    GameObject* childObject = child.GetGameObjectPtr();
                    steps.push_back(childObject ? BeginActivationStep(*childObject) : ActivationStep());
                    return steps.back().gameObject != nullptr;
                },
                [&steps, &queue, operation](Transform&) {
                    EndActivationStep(steps.back(), queue, operation);
                    steps.pop_back();
                });
    EndActivationStep(steps.back(), queue, operation);
    queue.AwakeAll(kAwakeActivate);
}

GameObject::ActivationStep GameObject::BeginActivationStep(GameObject& gameObject)
{
    ActivationStep step;
    if (gameObject.m_IsActivating)
    {
        VOREL_ERROR_OBJECT("GameObject is already being activated or deactivated.", gameObject.GetInstanceID());
        return step;
    }
    gameObject.m_IsActivating = 1;
    step.gameObject = &gameObject;
    if (gameObject.m_IsActiveCached == 255)
        step.nowActive = gameObject.IsActiveInHierarchy();
    else
    {
        const bool wasActive = gameObject.m_IsActiveCached != 0;
        gameObject.m_IsActiveCached = 255;
        step.nowActive = gameObject.IsActiveInHierarchy();
        step.changed = step.nowActive != wasActive;
    }
    return step;
}

void GameObject::EndActivationStep(const ActivationStep& step, AwakeQueue& queue, int operation)
{
    if (!step.gameObject)
        return;
    GameObject& gameObject = *step.gameObject;
    const bool changed = step.changed;
    const bool nowActive = step.nowActive;
    if (changed)
    {
        if (nowActive)
        {
            for (size_t i = 0; i < gameObject.m_Component.size(); ++i)
                if (Component* component = gameObject.m_Component[i].second.Get())
                {
                    component->SetGameObjectInternal(&gameObject);
                    queue.Add(*component);
                }
            gameObject.m_ActiveListNode.Unlink();
            gameObject.LinkIntoActiveList();
        }
        else
        {
            for (size_t i = 0; i < gameObject.m_Component.size(); ++i)
                if (Component* component = gameObject.m_Component[i].second.Get())
                    component->Deactivate(operation);
            gameObject.m_ActiveListNode.Unlink();
        }
    }
    gameObject.m_IsActivating = 0;
}

// Layers, tags, messages -------------------------------------------------------------------------

void GameObject::SetLayer(uint32_t layer)
{
    if (layer > 31)
    {
        VOREL_ERROR_OBJECT("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                           GetInstanceID());
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessage(Messages::OnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    if (m_ActiveListNode.IsInList())
    {
        m_ActiveListNode.Unlink();
        LinkIntoActiveList();
    }
    MessageData data;
    SendMessage(Messages::OnLayersChanged, data);
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    const int messageIndex = message.messageID;
    if (messageIndex < 0)
        return;
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const MessageHandlerRegistry::ReceiverClasses receivers = registry.GetReceiverClasses(messageIndex);
    // The bounds are re-read after every call: handlers may add or remove components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int recorded = m_Component[i].first;
        if (!receivers.Has(recorded))
            continue;
        Component* component = m_Component[i].second.Get();
        if (!component)
            continue;
        // Handlers cast the receiver to their class: the object's own class picks them (the
        // recorded copy of damaged data may name another class until the load's repair).
        const int classID = component->GetCachedClassID();
        if (classID == recorded || receivers.Has(classID))
            registry.GetClassHandlers(classID)->Invoke(component, messageIndex, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    for (const ComponentPair& entry : m_Component)
        if (registry.HasMessageCallback(entry.first, message.messageID))
            if (Component* component = entry.second.Get())
                if (registry.WillHandleMessage(component, component->GetCachedClassID(), message.messageID))
                    return true;
    return false;
}

void GameObject::RefreshMessageMask()
{
    const uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Get())
            mask |= component->GetMessageMask();
    m_SupportedMessages = mask;
    if (mask == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Get())
            component->MessageMaskChanged(mask);
}

void GameObject::NotifyWillDestroy()
{
    m_IsDestroying = 1;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Get())
            component->WillDestroyGameObject();
}

GameObject* CastToGameObject(Object* object)
{
    return object && object->IsDerivedFromClassID(ClassID::GameObject) ? static_cast<GameObject*>(object) : nullptr;
}

GameObject* CreateNewGameObject(AwakeFromLoadMode awakeMode, MemoryLabel label)
{
    GameObject* gameObject = CastToGameObject(Object::Produce(ClassID::GameObject, 0, label, kCreateObjectDefault));
    if (!gameObject)
        return nullptr;
    gameObject->Reset();
    gameObject->AfterLoad(awakeMode);
    return gameObject;
}
