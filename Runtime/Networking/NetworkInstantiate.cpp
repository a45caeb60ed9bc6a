// The network manager's networked objects: instantiation of registered prefabs on every peer with
// matching view IDs, destruction everywhere, the lookup of views, scene view IDs, and the view-ID
// batches the server hands to its clients, all over the four built-in RPCs.

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkView.h"

#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/CloneObject.h"
#include "Runtime/Objects/Transform.h"

using namespace NetworkKit;

namespace
{
const char kInstantiateRPC[] = "__RPCNetworkInstantiate";
const char kDestroyRPC[] = "__RPCNetworkDestroy";
const char kRequestBatchRPC[] = "__RPCRequestViewIDBatch";
const char kReceiveBatchRPC[] = "__RPCReceiveViewIDBatch";
const uint8_t kWholeGameObject = 255;
// The smallest compact view ID takes 16 bits.
const BitSize_t kMinViewIDBits = 16;

// The parameter bits of a built-in call, bounded by its length.
void WrapParameters(BitStream& stream, RPCParameters& parameters)
{
    stream.SetWriteOffset(parameters.numberOfBitsOfData);
}

// The parameters of a network instantiation as they travel.
struct InstantiateHeader
{
    int group = 0;
    NetworkAssetGUID guid;
    uint8_t componentIndex = kWholeGameObject;
    Vector3f position;
    Quaternionf rotation;
};

void SerializeHeader(DeltaStatePacker& packer, InstantiateHeader& header)
{
    packer.Serialize(header.group);
    for (uint32_t& word : header.guid.data)
        packer.Serialize(word);
    char index = char(header.componentIndex);
    packer.Serialize(index);
    header.componentIndex = uint8_t(index);
    packer.Serialize(header.position);
    packer.Serialize(header.rotation);
}

int CountOrAssign(Transform& transform, const NetworkViewID* ids, int count, bool assign, int next)
{
    GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), ClassID::NetworkView))
            continue;
        if (assign && next < count)
            static_cast<NetworkView&>(gameObject.GetComponentAtIndex(i)).SetViewID(ids[next]);
        ++next;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            next = CountOrAssign(*child, ids, count, assign, next);
    return next;
}

void DestroyGameObjectOf(NetworkView& view)
{
    if (GameObject* gameObject = view.GetGameObjectPtr())
        DestroyObjectImmediate(gameObject, false);
}
} // namespace

void NetworkManager::RegisterBuiltinRPCs()
{
    m_Peer->RegisterAsRemoteProcedureCall(kInstantiateRPC, &RPCNetworkInstantiate);
    m_Peer->RegisterAsRemoteProcedureCall(kDestroyRPC, &RPCNetworkDestroy);
    m_Peer->RegisterAsRemoteProcedureCall(kRequestBatchRPC, &RPCRequestViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kReceiveBatchRPC, &RPCReceiveViewIDBatch);
}

void NetworkManager::AddPrefab(const NetworkAssetGUID& guid, GameObject& prefab)
{
    m_AssetToPrefab[guid] = PPtr<GameObject>(&prefab);
    m_PrefabLookup[prefab.GetInstanceID()] = guid;
}

int NetworkManager::AssignViewIDs(Transform& root, const NetworkViewID* ids, int count, bool assign)
{
    return CountOrAssign(root, ids, count, assign && ids, 0);
}

Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kDisconnected)
    {
        VOREL_ERROR("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* gameObject = nullptr;
    uint8_t componentIndex = kWholeGameObject;
    if (GameObject* asGameObject = dynamic_cast<GameObject*>(&prefab))
        gameObject = asGameObject;
    else if (Component* component = dynamic_cast<Component*>(&prefab))
    {
        gameObject = component->GetGameObjectPtr();
        if (gameObject)
            for (int i = 0; i < gameObject->GetComponentCount() && i < kWholeGameObject; ++i)
                if (&gameObject->GetComponentAtIndex(i) == component)
                    componentIndex = uint8_t(i);
    }
    if (!gameObject)
    {
        VOREL_ERROR(FormatString("The prefab '%s' reference must be a component or game object.", prefab.GetName()).c_str());
        return nullptr;
    }
    auto found = m_PrefabLookup.find(gameObject->GetInstanceID());
    if (found == m_PrefabLookup.end() || !gameObject->GetTransformPtr())
    {
        VOREL_ERROR(FormatString("The object %s must be a prefab in the project view.", prefab.GetName()).c_str());
        return nullptr;
    }
    const int count = AssignViewIDs(*gameObject->GetTransformPtr(), nullptr, 0, false);
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        id = AllocateViewID();

    BitStream stream;
    {
        DeltaStatePacker packer(stream, false);
        InstantiateHeader header;
        header.group = group;
        header.guid = found->second;
        header.componentIndex = componentIndex;
        header.position = position;
        header.rotation = rotation;
        SerializeHeader(packer, header);
        int written = count;
        packer.Serialize(written);
        for (NetworkViewID& id : ids)
            packer.Serialize(id);
    }
    SendRemoteCall(kInstantiateRPC, kRPCAll | kRPCBuffered, stream, ids.empty() ? NetworkViewID::Unassigned() : ids[0],
                   group);
    stream.ResetReadPointer();
    bool malformed = false;
    return InstantiateFromStream(stream, GetLocalSystemAddress(), m_Peer->GetTime(), malformed);
}

Object* NetworkManager::InstantiateFromStream(BitStream& stream, const SystemAddress& sender, RakNetTime timestamp)
{
    bool malformed = false;
    return InstantiateFromStream(stream, sender, timestamp, malformed);
}

Object* NetworkManager::InstantiateFromStream(BitStream& stream, const SystemAddress& sender, RakNetTime timestamp,
                                              bool& malformed)
{
    malformed = false;
    DeltaStatePacker packer(stream, true);
    InstantiateHeader header;
    SerializeHeader(packer, header);
    int count = 0;
    packer.Serialize(count);
    // The count is bounded by what the stream can still hold before anything is allocated.
    if (!packer.IsOk() || count < 0 || BitSize_t(count) > stream.GetNumberOfUnreadBits() / kMinViewIDBits)
    {
        malformed = true;
        NetworkError("Network.Instantiate received malformed parameters");
        return nullptr;
    }
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    if (!packer.IsOk())
    {
        malformed = true;
        NetworkError("Network.Instantiate received malformed parameters");
        return nullptr;
    }
    // On a server a client names only IDs of its own batches.
    if (m_PeerType == kServer && sender != GetLocalSystemAddress())
    {
        const int player = GetPlayerIDFromAddress(sender);
        for (const NetworkViewID& id : ids)
            if (id.type != 0 || m_Allocator.FindOwner(id) != player)
            {
                malformed = true;
                NetworkError(FormatString("Network.Instantiate from player %d names view ID %s it does not own", player,
                                          id.ToString().c_str()));
                return nullptr;
            }
    }
    auto prefab = m_AssetToPrefab.find(header.guid);
    GameObject* gameObject = prefab == m_AssetToPrefab.end() ? nullptr : prefab->second;
    if (!gameObject)
    {
        VOREL_ERROR("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Object* source = gameObject;
    if (header.componentIndex != kWholeGameObject)
    {
        if (int(header.componentIndex) >= gameObject->GetComponentCount())
        {
            malformed = true;
            VOREL_ERROR("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &gameObject->GetComponentAtIndex(int(header.componentIndex));
    }
    // A client's call names one view ID per network view of the prefab: any other count would make
    // a clone whose views it does not own, or none, at the cost of a clone each.
    if (m_PeerType == kServer && sender != GetLocalSystemAddress())
    {
        Transform* prefabRoot = gameObject->GetTransformPtr();
        const int views = prefabRoot ? AssignViewIDs(*prefabRoot, nullptr, 0, false) : 0;
        if (views != count)
        {
            malformed = true;
            NetworkError(FormatString("Network.Instantiate from player %d names %d view IDs for a prefab with %d network views",
                                      GetPlayerIDFromAddress(sender), count, views));
            return nullptr;
        }
    }
    TempRemapTable table;
    Object* clone = InstantiateObjectWithTransform(*source, header.position, header.rotation, table);
    if (!clone)
        return nullptr;
    GameObject* cloneObject = dynamic_cast<GameObject*>(clone);
    if (!cloneObject)
        cloneObject = static_cast<Component*>(clone)->GetGameObjectPtr();
    Transform* root = cloneObject ? cloneObject->GetTransformPtr() : nullptr;
    if (root)
    {
        const int views = AssignViewIDs(*root, ids.data(), count, true);
        if (views != count)
            NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    AwakeClonedObjects(table);
    if (root)
        if (NetworkScriptBridge* bridge = GetNetworkScriptBridge())
            bridge->SendOnNetworkInstantiate(*root, sender, timestamp);
    return clone;
}

void NetworkManager::RPCNetworkInstantiate(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    WrapParameters(stream, *parameters);
    int32_t group = 0;
    if (!stream.Read(group))
    {
        manager->RefuseSender(ID_RPC, parameters->sender);
        return;
    }
    if (!manager->MayReceiveGroup(parameters->sender, group))
    {
        manager->NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    stream.ResetReadPointer();
    bool malformed = false;
    manager->InstantiateFromStream(stream, parameters->sender, parameters->remoteTimestamp, malformed);
    if (malformed)
    {
        manager->RefuseSender(ID_RPC, parameters->sender);
        return;
    }
    stream.ResetReadPointer();
    manager->RelayRemoteCall(kInstantiateRPC, kRPCAll | kRPCBuffered, NetworkViewID::Unassigned(), group,
                             parameters->remoteTimestamp, parameters->sender, stream);
}

void NetworkManager::Destroy(const NetworkViewID& requested)
{
    // A copy: the caller's ID may live in the view destroyed below.
    const NetworkViewID viewID = requested;
    if (m_DebugLevel > 0)
        VOREL_LOG(FormatString("Destroying object with view ID '%s'", viewID.ToString().c_str()).c_str());
    NetworkView* view = FindViewByID(viewID);
    if (!view)
    {
        VOREL_ERROR("Couldn't destroy object because the associate network view was not found");
        return;
    }
    const int group = view->GetGroup();
    DestroyGameObjectOf(*view);
    BitStream stream;
    viewID.Write(stream);
    if (m_PeerType == kClient)
    {
        if (!m_Players.empty())
            SendRemoteCallToTarget(kDestroyRPC, m_Players.front(), stream, group);
    }
    else
        BroadcastRPC(kDestroyRPC, stream, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, nullptr, group);
}

void NetworkManager::RPCNetworkDestroy(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    WrapParameters(stream, *parameters);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        manager->RefuseSender(ID_RPC, parameters->sender);
        return;
    }
    manager->NetworkLog(FormatString("Network destroying view ID '%s'", viewID.ToString().c_str()));
    int group = 0;
    if (NetworkView* view = manager->FindView(viewID))
    {
        group = view->GetGroup();
        DestroyGameObjectOf(*view);
    }
    else
        VOREL_ERROR(FormatString("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                                 viewID.ToString().c_str())
                        .c_str());
    if (manager->IsServer())
    {
        stream.ResetReadPointer();
        manager->BroadcastRPC(kDestroyRPC, stream, HIGH_PRIORITY, parameters->sender, nullptr, group);
    }
}

void NetworkManager::DestroyPlayerObjects(int playerID)
{
    if (m_PeerType == kClient && playerID != m_PlayerID)
    {
        VOREL_ERROR(FormatString("A client can only destroy his own player objects, %d is a remote player", playerID).c_str());
        return;
    }
    NetworkInfo(FormatString("Destroying objects belonging to player %d", playerID));
    int destroyed = 0;
    NetworkViewListNode* lists[] = {&m_SynchronizedViews, &m_UnsynchronizedViews};
    for (NetworkViewListNode* list : lists)
    {
        // The list is moved aside whole; each view goes back before it is looked at, so that views
        // destroyed meanwhile leave both lists without disturbing the walk.
        NetworkViewListNode aside;
        aside.SpliceBack(*list);
        while (!aside.IsEmpty())
        {
            NetworkViewListNode* node = aside.First();
            list->PushBack(*node);
            NetworkView* view = node->GetOwner();
            if (m_Allocator.FindOwner(view->GetViewID()) == playerID)
            {
                Destroy(view->GetViewID());
                ++destroyed;
            }
        }
    }
    if (destroyed == 0)
        VOREL_LOG(FormatString("No objects for the given player ID were deleted %d", playerID).c_str());
}

NetworkView* NetworkManager::FindViewByID(const NetworkViewID& viewID)
{
    NetworkViewListNode* lists[] = {&m_SynchronizedViews, &m_UnsynchronizedViews};
    for (NetworkViewListNode* list : lists)
        for (NetworkViewListNode* node = list->First(); node != list; node = node->Next())
            if (node->GetOwner()->GetViewID() == viewID)
                return node->GetOwner();
    VOREL_ERROR(FormatString("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str()).c_str());
    return nullptr;
}

NetworkViewID NetworkManager::GetFreeSceneViewID()
{
    uint32_t largest = 0;
    for (NetworkViewListNode* node = m_AllViews.First(); node != &m_AllViews; node = node->Next())
    {
        const NetworkViewID& id = node->GetOwner()->GetViewID();
        if (id.type == 1 && id.id > largest)
            largest = id.id;
    }
    return NetworkViewID::MakeScene(largest + 1);
}

NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView* view, const NetworkViewID& viewID)
{
    bool valid = viewID.type == 1 && viewID.id != 0;
    NetworkViewListNode* lists[] = {&m_SynchronizedViews, &m_UnsynchronizedViews};
    for (NetworkViewListNode* list : lists)
        for (NetworkViewListNode* node = list->First(); valid && node != list; node = node->Next())
            if (node->GetOwner() != view && node->GetOwner()->GetViewID() == viewID)
                valid = false;
    if (valid)
        return viewID;
    VOREL_LOG(FormatString("Fixing invalid scene view ID %s", viewID.ToString().c_str()).c_str());
    return GetFreeSceneViewID();
}

NetworkViewID NetworkManager::AllocateViewID()
{
    const int batches = m_Allocator.BatchesToRequest();
    if (batches > 0)
    {
        if (m_PeerType == kClient)
        {
            m_Allocator.SetRequestedBatches(m_Allocator.GetRequestedBatches() + batches);
            BitStream empty;
            for (int i = 0; i < batches; ++i)
                if (!m_Peer->RPC(kRequestBatchRPC, &empty, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                 AddressOrGUID(m_ServerAddress), false, nullptr))
                    NetworkError("Failed to request view id batch");
        }
        else if (m_PeerType == kServer)
            for (int i = 0; i < batches; ++i)
            {
                const int batch = m_Allocator.AssignBatch(m_PlayerID);
                if (batch >= 0)
                    m_Allocator.AddServerBatch(batch);
            }
    }
    const NetworkViewID id = m_Allocator.Allocate();
    if (id == NetworkViewID::Unassigned())
        NetworkError("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                     "increase the minimum client NetworkViewID count.");
    NetworkInfo(FormatString("Allocating view ID %s.\n", id.ToString().c_str()));
    return id;
}

int NetworkManager::UnusedRequestedBatches(int playerID)
{
    auto found = m_BatchRequests.find(playerID);
    if (found == m_BatchRequests.end())
        return 0;
    const uint32_t size = uint32_t(m_Allocator.GetBatchSize() > 0 ? m_Allocator.GetBatchSize() : 1);
    std::vector<int>& batches = found->second.batches;
    // A batch counts as used once a view carries one of its IDs; used batches are forgotten.
    for (size_t i = 0; i < batches.size();)
    {
        bool used = false;
        for (NetworkViewListNode* node = m_AllViews.First(); !used && node != &m_AllViews; node = node->Next())
        {
            const NetworkViewID& id = node->GetOwner()->GetViewID();
            used = id.type == 0 && id.id / size == uint32_t(batches[i]);
        }
        if (used)
            batches.erase(batches.begin() + long(i));
        else
            ++i;
    }
    return int(batches.size());
}

void NetworkManager::RPCRequestViewIDBatch(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    const SystemAddress sender = parameters->sender;
    if (!manager->IsServer())
    {
        manager->RefuseSender(ID_RPC, sender);
        return;
    }
    const NetworkPlayerEntry* player = manager->FindPlayerByAddress(sender);
    if (!player)
    {
        VOREL_ERROR("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int playerID = player->playerID;
    BatchRequests& record = manager->m_BatchRequests[playerID];
    // One client may not make the server hand out every view ID.
    const int unused = manager->UnusedRequestedBatches(playerID);
    if (unused >= kMaxUnusedRequestedBatches)
    {
        VOREL_ERROR(FormatString("Too many view ID batches requested by player %d", playerID).c_str());
        if (unused + ++record.refused >= kMaxBatchRequests)
            manager->RefuseSender(ID_RPC, sender);
        return;
    }
    record.refused = 0;
    const int batch = manager->m_Allocator.AssignBatch(playerID);
    const uint32_t size = uint32_t(manager->m_Allocator.GetBatchSize());
    if (batch < 0 || uint64_t(batch + 1) * size > NetworkViewID::kMaxAllocatedID)
    {
        VOREL_ERROR("Failed to send RPC batch to client!");
        return;
    }
    record.batches.push_back(batch);
    BitStream reply;
    reply.Write(uint32_t(batch));
    if (manager->SendRPCTo(kReceiveBatchRPC, reply, *player, HIGH_PRIORITY, nullptr))
        manager->NetworkLog(FormatString("Sent batch %d of size %d to %d\n", batch, int(size), playerID));
    else
        VOREL_ERROR("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    WrapParameters(stream, *parameters);
    uint32_t batch = 0;
    const uint32_t size = uint32_t(manager->m_Allocator.GetBatchSize());
    if (manager->IsServer())
    {
        manager->RefuseSender(ID_RPC, parameters->sender);
        return;
    }
    // Only the server answers, only a request, and only with a batch the compact form can carry.
    if (!manager->IsClient() || parameters->sender != manager->m_ServerAddress || !stream.Read(batch) ||
        manager->m_Allocator.GetRequestedBatches() <= 0 || uint64_t(batch + 1) * size > NetworkViewID::kMaxAllocatedID)
    {
        VOREL_ERROR("Failed receiving RPC batch index");
        return;
    }
    manager->m_Allocator.AddClientBatch(int(batch));
    manager->m_Allocator.SetRequestedBatches(manager->m_Allocator.GetRequestedBatches() - 1);
}
