#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
VOREL_IMPLEMENT_ABSTRACT_CLASS(Behaviour, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass)

void Behaviour::InitializeClass() { CreateBehaviourManagers(); }
void Behaviour::CleanupClass() { DestroyBehaviourManagers(); }

void Behaviour::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    ApplyEnabledState(IsActiveInHierarchy());
}

void Behaviour::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    ApplyEnabledState(IsActiveInHierarchy());
}

void Behaviour::ApplyEnabledState(bool gameObjectActive)
{
    if (gameObjectActive)
    {
        if (m_AddedToManager == m_Enabled)
            return;
        if (m_Enabled)
        {
            m_AddedToManager = 1;
            AddToManager();
        }
        else
        {
            m_AddedToManager = 0;
            RemoveFromManager();
        }
    }
    else if (m_AddedToManager)
    {
        m_AddedToManager = 0;
        RemoveFromManager();
    }
}

void Behaviour::RemoveFromManagersIfAdded(int)
{
    if (!m_AddedToManager)
        return;
    m_AddedToManager = 0;
    RemoveFromManager();
}
