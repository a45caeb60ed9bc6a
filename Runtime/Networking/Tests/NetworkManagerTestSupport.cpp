#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"
#include "Runtime/Networking/MasterServerInterface.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <chrono>
#include <ostream>
#include <thread>

using namespace NetworkKit;

namespace NetworkManagerTest
{
std::ostream& operator<<(std::ostream& out, const ReceivedMessage& message)
{
    return out << message.name << "(" << message.value << ")";
}

std::vector<ReceivedMessage>& Received()
{
    static std::vector<ReceivedMessage> messages;
    return messages;
}

namespace
{
GameObject*& Recorder()
{
    static GameObject* recorder = nullptr;
    return recorder;
}
} // namespace

bool HasMessage(const std::string& name, int value)
{
    for (const ReceivedMessage& message : Received())
        if (message.name == name && message.value == value)
            return true;
    return false;
}

namespace
{
// Only the recorder's Transform records: the scene objects of a test get the broadcast too.
template<const MessageIdentifier& Message>
void Record(Object* receiver, int, MessageData& data)
{
    if (Recorder() && receiver != Recorder()->GetTransformPtr())
        return;
    Received().push_back(ReceivedMessage{Message.name, int(data.data)});
}

// A behaviour of a class whose module these tests do not bring up (the legacy animation, scripts).
template<int ID>
class StandInBehaviour : public Behaviour
{
public:
    StandInBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    int GetClassID() const override { return ID; }
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(StandInBehaviour), label)) StandInBehaviour(label, mode);
    }
};

void RegisterStandIns()
{
    if (!HasClassImplementation(ClassID::Animation))
        RegisterClassImplementation(ClassImplementation{ClassID::Animation, sizeof(StandInBehaviour<ClassID::Animation>),
                                                        &StandInBehaviour<ClassID::Animation>::Produce, nullptr, nullptr,
                                                        nullptr});
    if (!HasClassImplementation(ClassID::MonoBehaviour))
        RegisterClassImplementation(ClassImplementation{ClassID::MonoBehaviour,
                                                        sizeof(StandInBehaviour<ClassID::MonoBehaviour>),
                                                        &StandInBehaviour<ClassID::MonoBehaviour>::Produce, nullptr,
                                                        nullptr, nullptr});
}

class NetworkingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        RegisterNetworkManagerClass();
        // The time manager steps the physics of the rigid-body views.
        RegisterPlayerManagerClasses();
        AddModuleClassRegistrationHook(&RegisterStandIns);
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
#define VOREL_RECORD_NETWORK_MESSAGE(name)                                                               \
    RegisterMessageHandler(ClassID::Transform, Messages::name, &Record<Messages::name>, Messages::name.parameterCode);
        VOREL_RECORD_NETWORK_MESSAGE(OnServerInitialized)
        VOREL_RECORD_NETWORK_MESSAGE(OnPlayerConnected)
        VOREL_RECORD_NETWORK_MESSAGE(OnConnectedToServer)
        VOREL_RECORD_NETWORK_MESSAGE(OnPlayerDisconnected)
        VOREL_RECORD_NETWORK_MESSAGE(OnDisconnectedFromServer)
        VOREL_RECORD_NETWORK_MESSAGE(OnFailedToConnect)
        VOREL_RECORD_NETWORK_MESSAGE(OnFailedToConnectToMasterServer)
        VOREL_RECORD_NETWORK_MESSAGE(OnDisconnectedFromMasterServer)
        VOREL_RECORD_NETWORK_MESSAGE(OnMasterServerEvent)
#undef VOREL_RECORD_NETWORK_MESSAGE
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
        {
            SetManagerPtrInContext(ManagerSlot::MasterServerInterface, nullptr);
            DestroyObjectImmediate(masterServer, true);
        }
        if (NetworkManager* manager = GetNetworkManagerPtr())
        {
            SetManagerPtrInContext(ManagerSlot::NetworkManager, nullptr);
            DestroyObjectImmediate(manager, true);
        }
        if (Recorder())
            DestroyGameObjectHierarchy(*Recorder());
        CleanupObjectModel();
        RunStaticCleanupCallbacks();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new NetworkingEnvironment);
} // namespace

NetworkManager& FreshManager()
{
    static NetworkManager* manager = nullptr;
    if (!manager)
    {
        Recorder() = CreateGameObjectWithComponents("Network message recorder", {"Transform"});
        manager = static_cast<NetworkManager*>(CreateGameManagerFromCode(ClassID::NetworkManager));
        SetManagerPtrInContext(ManagerSlot::NetworkManager, manager);
    }
    manager->BeforeQuit();
    manager->SetDebugLevel(2);
    manager->SetSendRate(15.0f);
    manager->SetMinimumAllocatableViewIDs(100);
    Received().clear();
    return *manager;
}

MasterServerInterface& FreshMasterServer()
{
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (!masterServer)
    {
        masterServer = static_cast<MasterServerInterface*>(CreateGameManagerFromCode(ClassID::MasterServerInterface));
        SetManagerPtrInContext(ManagerSlot::MasterServerInterface, masterServer);
    }
    masterServer->BeforeQuit();
    masterServer->SetClockForTests(nullptr);
    Received().clear();
    return *masterServer;
}

ScriptedPeer::ScriptedPeer(int maxConnections, const char* host) : m_Peer(RakPeerInterface::GetInstance())
{
    SocketDescriptor descriptor(0, host);
    m_Peer->Startup(uint16_t(maxConnections), 1, &descriptor, 1);
    m_Peer->SetMaximumIncomingConnections(uint16_t(maxConnections));
}

ScriptedPeer::~ScriptedPeer() { RakPeerInterface::DestroyInstance(m_Peer); }

int ScriptedPeer::Port() const { return m_Peer->GetInternalID().port; }

SystemAddress ScriptedPeer::Address() const { return SystemAddress("127.0.0.1", uint16_t(Port())); }

bool ScriptedPeer::Send(BitStream& stream, const SystemAddress& target)
{
    return m_Peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(target), false);
}

bool ScriptedPeer::SendBytes(const std::vector<uint8_t>& bytes, const SystemAddress& target)
{
    return m_Peer->Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), HIGH_PRIORITY, RELIABLE_ORDERED,
                        0, AddressOrGUID(target), false);
}

std::vector<ScriptedPeer::Received> ScriptedPeer::Drain()
{
    std::vector<Received> packets;
    while (Packet* packet = m_Peer->Receive())
    {
        packets.push_back(Received{std::vector<uint8_t>(packet->data, packet->data + packet->length), packet->systemAddress});
        m_Peer->DeallocatePacket(packet);
    }
    m_Log.insert(m_Log.end(), packets.begin(), packets.end());
    return packets;
}

bool PumpUntil(const std::function<bool()>& condition, int milliseconds, std::vector<ScriptedPeer*> peers)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->FrameUpdate();
        if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
            masterServer->FrameUpdate();
        for (ScriptedPeer* peer : peers)
            peer->Drain();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ConnectAsClient(NetworkManager& manager, int port, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (manager.Connect("127.0.0.1", port, 0, "") != 0)
            return false;
        const size_t before = Received().size();
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        const auto failed = [&] {
            for (size_t i = before; i < Received().size(); ++i)
                if (Received()[i].name == "OnFailedToConnect")
                    return true;
            return false;
        };
        if (PumpUntil([&] { return manager.IsClient() || failed(); }, left > 0 ? left : 0) && manager.IsClient())
            return true;
    }
    return false;
}

const ScriptedPeer::Received* FindPacket(ScriptedPeer& peer, int id)
{
    for (const ScriptedPeer::Received& packet : peer.Log())
        if (!packet.bytes.empty() && packet.bytes[0] == id)
            return &packet;
    return nullptr;
}

std::vector<uint8_t> RequestClientInit(uint32_t version)
{
    return {ID_REQUEST_CLIENT_INIT, uint8_t(version >> 24), uint8_t(version >> 16), uint8_t(version >> 8), uint8_t(version)};
}

std::string JoinAsClient(ScriptedPeer& peer, const SystemAddress& server)
{
    peer.Peer().Connect("127.0.0.1", server.port, nullptr, 0);
    if (!PumpUntil([&] { return FindPacket(peer, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 3000, {&peer}))
        return "the connection was not accepted";
    peer.SendBytes(RequestClientInit(), server);
    if (!PumpUntil([&] { return FindPacket(peer, ID_CLIENT_INIT) != nullptr; }, 3000, {&peer}))
        return "no client init came back";
    return "";
}
} // namespace NetworkManagerTest
