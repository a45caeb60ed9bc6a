#include "Runtime/Networking/NetworkView.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

using NetworkKit::SystemAddress;

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_ManagerNode(this), m_AllViewsNode(this)
{
}

NetworkView::~NetworkView()
{
    m_ManagerNode.Unlink();
    m_AllViewsNode.Unlink();
}

void NetworkView::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    NetworkManager* manager = Manager();
    if (!manager)
        return;
    manager->GetAllViews().PushBack(m_AllViewsNode);
    if ((int(mode) & kAwakeDidLoadFromDisk) && m_ViewID.type == 1)
        m_ViewID.SetLevelPrefix(uint32_t(manager->GetLevelPrefix()));
}

void NetworkView::Reset()
{
    Super::Reset();
    if (GetObserved())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Component* transform = gameObject ? gameObject->QueryComponentExactClass(ClassID::Transform) : nullptr;
    SetObserved(transform);
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = Manager();
    if (!manager)
        return;
    if (m_StateSynchronization != 0)
        manager->GetSynchronizedViews().PushBack(m_ManagerNode);
    else
        manager->GetUnsynchronizedViews().PushBack(m_ManagerNode);
}

void NetworkView::RemoveFromManager() { m_ManagerNode.Unlink(); }

Component* NetworkView::GetObserved() const { return m_Observed; }

void NetworkView::SetObserved(Component* component) { m_Observed = component; }

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = Manager();
    if (manager)
    {
        manager->NetworkLog(FormatString("Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                                         m_ViewID.ToString().c_str(), viewID.ToString().c_str()));
        const int owner = manager->GetViewIDAllocator().FindOwner(viewID);
        if (owner == manager->GetPlayerID())
            m_OwnerAddress = manager->GetPeer()->GetInternalID(NetworkKit::UNASSIGNED_SYSTEM_ADDRESS, 0);
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetPlayerAddress(owner);
        else
            m_OwnerAddress = SystemAddress(0u, 0);
        const size_t indices = manager->GetInitIndices().size();
        if (m_Scope.size() < indices)
            m_Scope.resize(indices, true);
    }
    m_ViewID = viewID;
}

void NetworkView::SetGroup(int group)
{
    if (unsigned(group) > 31u)
    {
        VOREL_ERROR_OBJECT("Groups must be between 0 and 31.", GetInstanceID());
        return;
    }
    m_Group = group;
}

bool NetworkView::SetScope(int playerID, bool inScope)
{
    NetworkManager* manager = Manager();
    NetworkPlayerEntry* player = manager ? manager->FindPlayer(playerID) : nullptr;
    if (player && player->initIndex != -1)
    {
        SetScopeByIndex(player->initIndex, inScope);
        return true;
    }
    VOREL_ERROR_OBJECT(FormatString("Player index %d not found when setting scope in network view %s", playerID,
                                    m_ViewID.ToString().c_str())
                           .c_str(),
                       GetInstanceID());
    return false;
}

void NetworkView::SetScopeByIndex(int index, bool inScope)
{
    if (index < 0)
        return;
    NetworkManager* manager = Manager();
    const char* what = inScope ? "in" : "out of";
    if (size_t(index) < m_Scope.size())
    {
        m_Scope[size_t(index)] = inScope;
        if (manager)
            manager->NetworkInfo(FormatString("Scope index %d is now %s scope for %s", index, what, m_ViewID.ToString().c_str()));
        return;
    }
    m_Scope.resize(size_t(index) + 1, false);
    m_Scope[size_t(index)] = inScope;
    if (manager)
        manager->NetworkInfo(FormatString("New scope index %d is now %s scope for %s", index, what, m_ViewID.ToString().c_str()));
}

bool NetworkView::IsInScope(int index)
{
    if (index < 0)
        return false;
    if (size_t(index) < m_Scope.size())
        return m_Scope[size_t(index)];
    SetScopeByIndex(index, true);
    return true;
}

void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    if (size_t(index) < m_InitialStateSent.size())
    {
        m_InitialStateSent[size_t(index)] = sent;
        if (NetworkManager* manager = Manager())
            manager->NetworkInfo(FormatString("Initial state being sent to index %d", index));
        return;
    }
    if (!sent)
        return;
    m_InitialStateSent.resize(size_t(index) + 1, false);
    m_InitialStateSent[size_t(index)] = true;
}

void NetworkView::ResetForConnection()
{
    std::vector<bool>().swap(m_InitialStateSent);
    m_OwnerAddress = SystemAddress(0u, 0);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
VOREL_IMPLEMENT_CLASS(NetworkView, nullptr, nullptr, nullptr)

