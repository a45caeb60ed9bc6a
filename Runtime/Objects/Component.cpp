#include "Runtime/Objects/Component.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Component)
VOREL_IMPLEMENT_CLASS(Component, nullptr, nullptr, nullptr)

GameObject* Component::GetGameObjectPtr() const { return m_GameObject.Get(); }

void Component::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    m_GameObject.Get();
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    RepairGameObjectLink();
}

void Component::RepairGameObjectLink()
{
    GameObject* gameObject = m_GameObject.Get();
    if (!gameObject || gameObject->GetComponentIndex(this) >= 0)
        return;
    if (!gameObject->AcceptsUnlistedComponent(*this))
    {
        VOREL_ERROR_OBJECT(FormatString("CheckConsistency: game object %s does not list component %s and its class "
                                        "rules refuse it. Detaching the component.",
                                        gameObject->GetName(), GetClassName()),
                           GetInstanceID());
        m_GameObject.Set(nullptr);
        return;
    }
    VOREL_ERROR_OBJECT(FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.",
                                    GetClassName()),
                       GetInstanceID());
    // Adding sends the list OnDidAddComponent: its class IDs are repaired first.
    gameObject->RepairRecordedClassIDs();
    gameObject->AddComponentInternal(*this);
    // The list it joined may now break the game object's own rules (a second transform): its
    // repair runs again over the new list.
    gameObject->CheckConsistency();
}

const char* Component::GetName() const
{
    if (GameObject* gameObject = m_GameObject.Get())
        return gameObject->GetName();
    return GetClassName();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SetName(name);
}

Transform* Component::GetTransformPtr() const
{
    GameObject* gameObject = m_GameObject.Get();
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}

bool Component::IsActiveInHierarchy() const
{
    GameObject* gameObject = m_GameObject.Get();
    return gameObject && gameObject->IsActiveInHierarchy();
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SendMessage(message, data);
}
