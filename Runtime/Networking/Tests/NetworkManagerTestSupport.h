#pragma once

// The network manager's test bench: the object model with the manager class, a recorder of the
// six connection messages on every active game object's Transform, scripted kit peers that speak
// the engine's messages, and bounded pumps. All traffic stays on 127.0.0.1.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"

#include <functional>
#include <string>
#include <vector>

class MasterServerInterface;

namespace NetworkManagerTest
{
struct ReceivedMessage
{
    std::string name;
    int value;
    bool operator==(const ReceivedMessage& o) const { return name == o.name && value == o.value; }
};
std::ostream& operator<<(std::ostream& out, const ReceivedMessage& message);

// The messages the recorder game object received, in order.
std::vector<ReceivedMessage>& Received();
bool HasMessage(const std::string& name, int value);

// The manager of slot 13, created once for the process and disconnected with its settings reset
// before every use.
NetworkManager& FreshManager();
// The master-server interface of slot 14, created once and reset (BeforeQuit, real clock).
::MasterServerInterface& FreshMasterServer();

// A kit peer of the test: bound to 127.0.0.1 on a free port.
class ScriptedPeer
{
public:
    explicit ScriptedPeer(int maxConnections = 8, const char* host = "127.0.0.1");
    ~ScriptedPeer();
    NetworkKit::RakPeerInterface& Peer() { return *m_Peer; }
    int Port() const;
    NetworkKit::SystemAddress Address() const;
    bool Send(NetworkKit::BitStream& stream, const NetworkKit::SystemAddress& target);
    bool SendBytes(const std::vector<uint8_t>& bytes, const NetworkKit::SystemAddress& target);
    // Takes every waiting packet (bytes and sender).
    struct Received
    {
        std::vector<uint8_t> bytes;
        NetworkKit::SystemAddress sender;
    };
    std::vector<Received> Drain();
    std::vector<Received>& Log() { return m_Log; }

private:
    NetworkKit::RakPeerInterface* m_Peer;
    std::vector<Received> m_Log;
};

// Runs the manager's frame update and drains the peers until the condition holds (at most the
// given milliseconds of real time, 5 ms apart). Answers the condition.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds, std::vector<ScriptedPeer*> peers = {});
// Connects the manager to a loopback port and pumps until it is a client, dialling again each time
// an attempt fails (a lossy line can lose every packet of one attempt's window): a player would
// retry too. Answers whether it became a client within the given milliseconds.
bool ConnectAsClient(NetworkManager& manager, int port, int milliseconds);
// The first logged packet of the peer whose first byte is the ID, or null.
const ScriptedPeer::Received* FindPacket(ScriptedPeer& peer, int id);

std::vector<uint8_t> RequestClientInit(uint32_t version = 1);
// The peer connected to the server's address and introduced (the server's client init received):
// "" when both happened within 3 s each, else the step that did not.
std::string JoinAsClient(ScriptedPeer& peer, const NetworkKit::SystemAddress& server);
} // namespace NetworkManagerTest

// The child roles of the session tests ("sessionserver", "sessionclient"); 1 for another role.
int RunNetworkSessionRole(const std::string& role, const std::vector<std::string>& args);
// The child roles of the service tests ("gameserver"); 1 for another role.
int RunNetworkServiceRole(const std::string& role, const std::vector<std::string>& args);
