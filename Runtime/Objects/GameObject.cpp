#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/ComponentRequirements.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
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

Component* GameObject::FindComponentDerivedFromAny(int classID) const { return FindConflictingComponent(*this, classID); }

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].second.Get() == component)
            return int(i);
    return -1;
}

Transform* GameObject::GetTransformPtr() const
{
    return static_cast<Transform*>(QueryComponentExactClass(ClassID::Transform));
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

bool GameObject::IsActiveInHierarchy() const
{
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;
    m_IsActiveCached = (m_IsActive && !IsPersistent()) ? 1 : 0;
    if (m_IsActiveCached)
        if (Transform* transform = GetTransformPtr())
            if (Transform* parent = transform->GetParent())
                if (GameObject* parentObject = parent->GetGameObjectPtr())
                    m_IsActiveCached = parentObject->IsActiveInHierarchy() ? 1 : 0;
    return m_IsActiveCached != 0;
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
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChild(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    childObject->SetSelfActiveRecursively(active);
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
    PropagateActivationStep(*this, queue, operation);
    queue.AwakeAll(kAwakeActivate);
}

void GameObject::PropagateActivationStep(GameObject& gameObject, AwakeQueue& queue, int operation)
{
    if (gameObject.m_IsActivating)
    {
        VOREL_ERROR_OBJECT("GameObject is already being activated or deactivated.", gameObject.GetInstanceID());
        return;
    }
    gameObject.m_IsActivating = 1;

    bool changed = true;
    bool nowActive;
    if (gameObject.m_IsActiveCached == 255)
        nowActive = gameObject.IsActiveInHierarchy();
    else
    {
        const bool wasActive = gameObject.m_IsActiveCached != 0;
        gameObject.m_IsActiveCached = 255;
        nowActive = gameObject.IsActiveInHierarchy();
        changed = nowActive != wasActive;
    }

    if (Transform* transform = gameObject.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChild(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    PropagateActivationStep(*childObject, queue, operation);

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
    // The bounds are re-read after every call: handlers may add or remove components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        if (!registry.HasMessageCallback(classID, messageIndex))
            continue;
        if (Component* component = m_Component[i].second.Get())
            registry.GetClassHandlers(classID)->Invoke(component, messageIndex, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    for (const ComponentPair& entry : m_Component)
        if (registry.HasMessageCallback(entry.first, message.messageID))
            if (Component* component = entry.second.Get())
                if (registry.WillHandleMessage(component, entry.first, message.messageID))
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

// Consistency repair after loading ---------------------------------------------------------------

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();

    // 1. Entries whose object can be neither found nor loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const ImmediatePtr<Component>& reference = m_Component[i].second;
        const int id = reference.GetInstanceID();
        if (!reference.IsResolved() && id != 0 && !::IsObjectAvailable(id))
        {
            VOREL_ERROR_OBJECT(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                            ::GetClassName(m_Component[i].first)),
                               GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }

    // 2. Resolve every entry and check its back reference.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second.Get();
        const std::string className = ::GetClassName(m_Component[i].first);
        if (!component)
        {
            VOREL_ERROR_OBJECT("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == this)
        {
            ++i;
            continue;
        }
        if (!owner)
        {
            component->SetGameObjectInternal(this);
            VOREL_ERROR_OBJECT("Component (" + className + ") has a broken GameObject reference. Fixing!",
                               GetInstanceID());
            ++i;
            continue;
        }
        VOREL_ERROR_OBJECT("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
        component->SetHideFlags(13);
        m_Component.erase(m_Component.begin() + i);
    }

    // 3. One transform: a second one moves to a new game object of its own.
    bool haveTransform = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].first != ClassID::Transform)
        {
            ++i;
            continue;
        }
        if (!haveTransform)
        {
            haveTransform = true;
            ++i;
            continue;
        }
        if (IsPersistent())
        {
            VOREL_ERROR_OBJECT("Object has multiple transform components!", GetInstanceID());
            ++i;
            continue;
        }
        Transform& orphan = static_cast<Transform&>(*m_Component[i].second.Get());
        orphan.SetParent(nullptr, Transform::kWorldPositionStays);
        m_Component.erase(m_Component.begin() + i);
        GameObject* holder = CreateNewGameObject(kAwakeInstantiateOrCreateFromCode, GetMemoryLabel());
        if (holder)
        {
            holder->SetName("!! ORPHAN TRANSFORM !!");
            holder->AddComponentInternal(orphan);
        }
        VOREL_ERROR_OBJECT("Object has multiple transform components. Created dummy GameObject and added transform to it!",
                           GetInstanceID());
    }

    // 4. No transform at all.
    if (!haveTransform)
    {
        VOREL_ERROR_OBJECT("Transform component could not be found on game object. Adding one!", GetInstanceID());
        std::string error;
        if (!AddComponentToGameObject(*this, ClassID::Transform, nullptr, error))
            VOREL_ERROR_OBJECT(error, GetInstanceID());
    }

    RefreshMessageMask();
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

GameObject* GameObject::Internal_CreateGameObject(const char* name)
{
    return CreateGameObject(name ? name : "New Game Object", true, 0, {"Transform"});
}

Component* GameObject::AddComponent(GameObject& gameObject, const char* className)
{
    std::string error;
    Component* component = AddComponentToGameObjectByName(gameObject, className, error);
    if (!component)
        VOREL_LOG_ENTRY(error, kLogModeLog, gameObject.GetInstanceID());
    return component;
}

Component* GameObject::Internal_AddComponentWithType(GameObject& gameObject, void* scriptingClass)
{
    ComponentScripting* scripting = GetComponentScripting();
    if (!scripting || !scriptingClass)
        return nullptr;
    int classID;
    ScriptingClassPtr scriptClass = nullptr;
    ScriptingClassPtr behaviourBase = scripting->GetClassForClassID(ClassID::MonoBehaviour);
    if (behaviourBase && scripting->IsSubclassOf(scriptingClass, behaviourBase))
    {
        classID = ClassID::MonoBehaviour;
        scriptClass = scriptingClass;
    }
    else
        classID = StringToClassID(scripting->GetClassName(scriptingClass).c_str());
    std::string error;
    Component* component = AddComponentToGameObject(gameObject, classID, scriptClass, error);
    if (!component)
        VOREL_LOG_ENTRY(error, kLogModeLog, gameObject.GetInstanceID());
    return component;
}
