#pragma once

// Class 148: the component that names its game object across the peers of a session by a view ID,
// observes one component whose state it synchronises (0 off, 1 reliable deltas, 2 unreliable),
// belongs to one of 32 groups and keeps, per player initialization index, whether the player is in
// its scope and whether it has been sent the initial state. Loaded views are in the manager's
// all-views list; enabled ones in its synchronised or unsynchronised list. Main thread only.

#include "Platform/NetworkKit/NetworkTypes.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class NetworkView : public Behaviour
{
    VOREL_OBJECT_CLASS(NetworkView, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Logs the change, takes the owner's address from the allocator's owner of the ID and puts
    // every current initialization index in scope.
    void SetViewID(const NetworkViewID& viewID);
    Component* GetObserved() const;
    void SetObserved(Component* component);
    // A plain field: list membership follows at the next enable.
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    int GetGroup() const { return m_Group; }
    // Groups 0 to 31; any other value is logged and the group stays.
    void SetGroup(int group);
    const NetworkKit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // Scope by player ID (false, logged, when the player is unknown or has no index) or index.
    bool SetScope(int playerID, bool inScope);
    void SetScopeByIndex(int index, bool inScope);
    // An index beyond the scope bits is put in scope (the bits in between out of scope).
    bool IsInScope(int index);
    void SetInitialStateSent(int index, bool sent);
    bool IsInitialStateSent(int index) const
    {
        return index >= 0 && size_t(index) < m_InitialStateSent.size() && m_InitialStateSent[size_t(index)];
    }
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    // Forgets the initial states sent and the owner (the manager disconnects).
    void ResetForConnection();

    // Empties the stream and writes the state message: byte 133 for a client through the proxy,
    // the time stamp, the message ID (127 or 128), the compact view ID, then the observed
    // component's state (a rigid body's through the physics module, a transform's, an
    // animation's states through the animation module, a script's through the script bridge),
    // recorded into newState and compared with the base when they are given. Answers whether any
    // value was written.
    bool PackState(NetworkKit::BitStream& stream, DynamicArray<uint8_t>* newState, const uint8_t* base,
                   int baseLength, uint8_t messageID);
    // Applies a state message to the observed component, the stream positioned after the view
    // ID. A reliable view ignores updates (127) until it has received an initial state (128).
    void ReceiveState(NetworkKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // Sends the state to the players that are targets (broadcast: every player but the given
    // address; else the one at it; a client sends only to the server): an initial state (128) to
    // those that have not had one, else an update (127) when anything changed. Relayed players
    // get it through the proxy with the 134 header.
    void SendState(const NetworkKit::SystemAddress& address, bool broadcast);
    // Server: every player except the owner.
    void BroadcastState() { SendState(m_OwnerAddress, true); }

    NetworkViewListNode& GetManagerNode() { return m_ManagerNode; }
    NetworkViewListNode& GetAllViewsNode() { return m_AllViewsNode; }

private:
    enum ObservedKind
    {
        kObservedNone,
        kObservedRigidbody,
        kObservedTransform,
        kObservedAnimation,
        kObservedScript,
        kObservedUnsupported
    };
    ObservedKind Classify(Component* observed) const;
    // Serializes the observed component's state in either direction; answers the packer's
    // wrote-data flag.
    bool SerializeObserved(ObservedKind kind, Component& observed, DeltaStatePacker& packer,
                           const NetworkMessageInfo& info);
    // Gives a scene view a scene ID no other view uses (before the world plays).
    void SetupSceneViewID();
    void SendToTargets(NetworkManager& manager, const NetworkKit::BitStream& message,
                       const std::vector<NetworkPlayerEntry>& targets, NetworkKit::PacketReliability reliability,
                       bool initial);
    NetworkManager* Manager() const { return GetNetworkManagerPtr(); }

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    NetworkKit::SystemAddress m_OwnerAddress{0u, 0};
    int m_Group = 0;
    int m_StateSynchronization = 1;
    DynamicArray<uint8_t> m_LastSentState;
    DynamicArray<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    NetworkViewListNode m_ManagerNode;
    NetworkViewListNode m_AllViewsNode;
    bool m_InitialStateReceived = false;
};

// The stored form of a view ID: the ID and the type; the level prefix is not stored.
struct NetworkViewIDTransfer
{
    NetworkViewID* viewID;
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(viewID->id, "m_ID");
        transfer.Transfer(viewID->type, "m_Type");
    }
};

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    NetworkViewIDTransfer viewID{&m_ViewID};
    transfer.Transfer(viewID, "m_ViewID", 16u);
}
