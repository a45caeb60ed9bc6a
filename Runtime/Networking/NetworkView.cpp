#include "Runtime/Networking/NetworkView.h"

#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>
#include <optional>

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
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && gameObject->IsActiveInHierarchy())
        SetupSceneViewID();
    if ((int(mode) & kAwakeDidLoadFromDisk) && m_ViewID.type == 1)
        m_ViewID.SetLevelPrefix(uint32_t(manager->GetLevelPrefix()));
}

void NetworkView::SetupSceneViewID()
{
    // Scene IDs are given while a scene is edited, never while the world plays.
    NetworkManager* manager = Manager();
    if (!manager || IsWorldPlaying())
        return;
    if (m_ViewID == NetworkViewID::Unassigned())
    {
        m_ViewID = manager->GetFreeSceneViewID();
        manager->NetworkInfo("Allocating scene view ID to new object");
    }
    else
        m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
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

namespace
{
const float kPositionThreshold = 0.00001f;
const float kRotationThreshold = 0.0001f;
const float kAnimationThreshold = 0.01f;

// A rotation that cannot be normalised (zero or not finite) becomes the identity.
Quaternionf NormalizedOrIdentity(const Quaternionf& rotation)
{
    const float length =
        std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
    if (!(length > 1e-6f) || !std::isfinite(length))
        return Quaternionf(0, 0, 0, 1);
    return Quaternionf(rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length);
}

void SerializeTransform(Transform& transform, DeltaStatePacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionThreshold);
    packer.Serialize(rotation, kRotationThreshold);
    packer.Serialize(scale, kPositionThreshold);
    if (packer.IsReading())
        transform.SetLocalTRS(position, NormalizedOrIdentity(rotation), scale);
}

void SerializeRigidbody(IPhysics& physics, Component& body, DeltaStatePacker& packer)
{
    RigidbodyState state{};
    state.rotation[3] = 1.0f;
    physics.GetRigidbodyState(body, state);
    Quaternionf rotation(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]);
    packer.Serialize(state.position, kPositionThreshold);
    packer.Serialize(rotation, kRotationThreshold);
    packer.Serialize(state.velocity, kPositionThreshold);
    packer.Serialize(state.angularVelocity, kPositionThreshold);
    if (!packer.IsReading())
        return;
    rotation = NormalizedOrIdentity(rotation);
    state.rotation[0] = rotation.x, state.rotation[1] = rotation.y, state.rotation[2] = rotation.z;
    state.rotation[3] = rotation.w;
    physics.SetRigidbodyState(body, state);
}

void SerializeAnimation(IAnimationStateNetworkProvider& provider, Component& animation, DeltaStatePacker& packer)
{
    const int count = provider.GetNetworkAnimationStateCount(animation);
    if (count <= 0)
        return;
    std::vector<AnimationStateNetworkRecord> states(size_t(count), AnimationStateNetworkRecord{});
    provider.GetNetworkAnimationStates(animation, states.data(), count);
    for (AnimationStateNetworkRecord& state : states)
    {
        bool enabled = state.enabled != 0;
        packer.Serialize(enabled);
        packer.Serialize(state.weight, kAnimationThreshold);
        packer.Serialize(state.time, kAnimationThreshold);
        state.enabled = enabled ? 1 : 0;
    }
    if (packer.IsReading())
        provider.SetNetworkAnimationStates(animation, states.data(), count);
}
} // namespace

NetworkView::ObservedKind NetworkView::Classify(Component* observed) const
{
    if (!observed)
        return kObservedNone;
    // A transform (the common case) is no rigid body: its exact class is tested first.
    if (observed->GetClassID() == ClassID::Transform)
        return kObservedTransform;
    if (observed->IsDerivedFromClassID(ClassID::Rigidbody) && GetPhysicsModule())
        return kObservedRigidbody;
    if (observed->GetClassID() == ClassID::Animation && GetAnimationStateNetworkProvider())
        return kObservedAnimation;
    if (observed->IsDerivedFromClassID(ClassID::MonoBehaviour) && GetNetworkScriptBridge())
        return kObservedScript;
    return kObservedUnsupported;
}

bool NetworkView::SerializeObserved(ObservedKind kind, Component& observed, DeltaStatePacker& packer,
                                    const NetworkMessageInfo& info)
{
    switch (kind)
    {
    case kObservedRigidbody: SerializeRigidbody(*GetPhysicsModule(), observed, packer); break;
    case kObservedTransform: SerializeTransform(static_cast<Transform&>(observed), packer); break;
    case kObservedAnimation: SerializeAnimation(*GetAnimationStateNetworkProvider(), observed, packer); break;
    case kObservedScript:
    {
        // The script runs only while its game object is active.
        GameObject* gameObject = observed.GetGameObjectPtr();
        if (gameObject && gameObject->IsActiveInHierarchy())
            GetNetworkScriptBridge()->SerializeScriptState(static_cast<Behaviour&>(observed), packer, info);
        break;
    }
    default: return false;
    }
    return packer.HasChanged();
}

bool NetworkView::PackState(NetworkKit::BitStream& stream, DynamicArray<uint8_t>* newState, const uint8_t* base,
                            int baseLength, uint8_t messageID)
{
    Component* observed = GetObserved();
    const ObservedKind kind = Classify(observed);
    NetworkManager* manager = Manager();
    stream.Reset();
    if (manager && manager->GetUseProxy() && manager->IsClient())
        stream.Write(uint8_t(NetworkKit::ID_RELAY_FROM_CLIENT));
    stream.Write(uint8_t(NetworkKit::ID_TIMESTAMP));
    stream.Write(uint64_t(manager && manager->GetPeer() ? manager->GetPeer()->GetTime() : NetworkKit::GetTime()));
    stream.Write(messageID);
    m_ViewID.Write(stream);
    if (kind == kObservedNone)
        return false;
    if (kind == kObservedUnsupported)
    {
        VOREL_ERROR_OBJECT(FormatString("Network View synchronization of  %s is not supported. Pack the state manually "
                                        "from a script.",
                                        observed->GetClassName())
                               .c_str(),
                           GetInstanceID());
        return false;
    }
    std::optional<DeltaStatePacker> packer;
    if (newState)
        packer.emplace(stream, newState, base, base ? baseLength : 0, false);
    else
        packer.emplace(stream, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    const bool wrote = SerializeObserved(kind, *observed, *packer, info);
    if (newState)
        newState->resize_uninitialized(size_t(packer->GetNewStateSize()));
    return wrote;
}

void NetworkView::ReceiveState(NetworkKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager* manager = Manager();
    if (messageID == 128)
    {
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (m_StateSynchronization == 1 && !m_InitialStateReceived)
    {
        VOREL_ERROR_OBJECT(FormatString("Received state update for view ID %s but no initial state has ever been sent. "
                                        "Ignoring message.\n",
                                        m_ViewID.ToString().c_str())
                               .c_str(),
                           GetInstanceID());
        return;
    }
    const bool reliable = m_StateSynchronization == 1;
    DynamicArray<uint8_t> newState;
    if (reliable)
        newState.resize(m_LastReceivedState.size(), 0);
    std::optional<DeltaStatePacker> packerSlot;
    if (reliable)
        packerSlot.emplace(stream, &newState, m_LastReceivedState.data(), int(m_LastReceivedState.size()), true);
    else
        packerSlot.emplace(stream, true);
    DeltaStatePacker& packer = *packerSlot;
    Component* observed = GetObserved();
    const ObservedKind kind = Classify(observed);
    switch (kind)
    {
    case kObservedRigidbody:
    case kObservedTransform:
    case kObservedAnimation:
    case kObservedScript:
        SerializeObserved(kind, *observed, packer, info);
        break;
    case kObservedUnsupported:
        VOREL_ERROR_OBJECT("Network View synchronization error. Received packet but the observed class is not supported "
                           "as a synchronization type",
                           GetInstanceID());
        break;
    case kObservedNone:
        VOREL_LOG_OBJECT("Receiving state for an object whose network view exists but the observed object no longer "
                         "exists",
                         GetInstanceID());
        break;
    }
    if (manager)
        manager->NetworkLog(FormatString("Received state update for view ID %s\n", m_ViewID.ToString().c_str()));
    if (reliable)
    {
        newState.resize_uninitialized(size_t(packer.GetNewStateSize()));
        m_LastReceivedState.swap(newState);
    }
}

void NetworkView::SendToTargets(NetworkManager& manager, const NetworkKit::BitStream& message,
                                const std::vector<NetworkPlayerEntry>& targets, NetworkKit::PacketReliability reliability,
                                bool initial)
{
    NetworkKit::RakPeerInterface* peer = manager.GetPeer();
    for (const NetworkPlayerEntry& player : targets)
    {
        if (player.relayed)
        {
            NetworkKit::BitStream relay;
            relay.Write(uint8_t(NetworkKit::ID_RELAY_FROM_SERVER));
            relay.Write(player.address);
            relay.Write(reinterpret_cast<const char*>(message.GetData()), message.GetNumberOfBytesUsed());
            if (!peer->Send(&relay, NetworkKit::HIGH_PRIORITY, reliability, 0, NetworkKit::AddressOrGUID(manager.GetProxyAddress()), false))
                manager.NetworkError(initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
            manager.NetworkLog(FormatString(initial ? "Sending initial state relay message through proxy, destination is %s"
                                                    : "Sending state update relay message through proxy, destination is %s",
                                            player.address.ToString().c_str()));
        }
        else if (!peer->Send(&message, NetworkKit::HIGH_PRIORITY, reliability, 0, NetworkKit::AddressOrGUID(player.address), false))
            manager.NetworkError(initial ? "Failed to send initial update" : "Failed to send state update");
    }
}

void NetworkView::SendState(const SystemAddress& address, bool broadcast)
{
    NetworkManager* manager = Manager();
    if (!manager || !manager->GetPeer())
        return;
    const std::vector<NetworkPlayerEntry> players = manager->GetPlayers();
    std::vector<NetworkPlayerEntry> updates, initials;
    for (const NetworkPlayerEntry& player : players)
    {
        const bool addressed = broadcast ? player.address != address : player.address == address;
        const bool target = manager->IsClient() || (addressed && manager->MaySendToGroup(player.address, m_Group));
        if (!target || player.initIndex < 0 || !IsInScope(player.initIndex))
            continue;
        if (IsInitialStateSent(player.initIndex))
            updates.push_back(player);
        else
        {
            initials.push_back(player);
            SetInitialStateSent(player.initIndex, true);
        }
    }
    const bool reliable = m_StateSynchronization == 1;
    const char* broadcastText = broadcast ? "on" : "off";
    NetworkKit::BitStream message;
    if (!updates.empty())
    {
        DynamicArray<uint8_t> newState;
        if (PackState(message, reliable ? &newState : nullptr, reliable ? m_LastSentState.data() : nullptr,
                      int(m_LastSentState.size()), 127))
        {
            SendToTargets(*manager, message, updates,
                          reliable ? NetworkKit::RELIABLE_ORDERED : NetworkKit::UNRELIABLE_SEQUENCED, false);
            manager->NetworkLog(FormatString("Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                                             m_ViewID.ToString().c_str()));
            if (reliable)
                m_LastSentState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        DynamicArray<uint8_t> newState;
        PackState(message, reliable ? &newState : nullptr, nullptr, 0, 128);
        SendToTargets(*manager, message, initials, NetworkKit::RELIABLE_ORDERED, true);
        manager->NetworkLog(FormatString("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                                         broadcastText, m_ViewID.ToString().c_str()));
        if (reliable)
            m_LastSentState.swap(newState);
    }
}

void NetworkView::ResetForConnection()
{
    std::vector<bool>().swap(m_InitialStateSent);
    m_OwnerAddress = SystemAddress(0u, 0);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
VOREL_IMPLEMENT_CLASS(NetworkView, nullptr, nullptr, nullptr)

