#pragma once

// The outside services of multiplayer games, as test hosts on the network kit: the NAT
// facilitator, the relay proxy, the connection tester with its NAT-type detection and the master
// server. Each role checks every message it
// receives (sizes, counts, senders), refuses a malformed one with one log line and closes that
// connection, logs one line per message when verbose, and ends on SIGINT/SIGTERM or after its
// time limit. Nothing in the engine names these hosts.

#include "Platform/NetworkKit/NetworkTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace NetworkKit
{
class RakPeerInterface;
} // namespace NetworkKit

namespace NetServices
{
struct Options
{
    std::string role;
    // The address the role binds (a loopback address in the tests) and its port.
    std::string address = "127.0.0.1";
    // -1: the role's default port; 0: a free port, reported as "PORT <n>" (the connection tester's:
    // a free port whose next port is free too).
    int port = -1;
    // The connection tester's second address (its probes of another host).
    std::string secondAddress;
    bool verbose = false;
    double timeLimitSeconds = 120.0;
    // Damaged replies for the tests of the clients' input checks ("" none).
    std::string hostile;
    // Master server: rows put into a table before it listens ("Seed <i>" hosts), plus one row with
    // a 20-byte address cell and one without a GUID when seedMalformed.
    std::string seedType;
    int seedRows = 0;
    bool seedMalformed = false;
    // Master server: every new connection gets a redirect (201) to "host:port,host:port" (the new
    // master server, the new facilitator) and a text message (202).
    std::string redirect;
    std::string message;
    // Facilitator: how far ahead of its instruction both sides start punching.
    int punchDelayMS = 300;
    // Proxy: the size of the relay-port pool, and the password connections must give.
    int relayPorts = 8;
    std::string password;
    // Lossy link: the server port it forwards to and the link's faults (percent, milliseconds each
    // way, the generator's seed).
    int targetPort = 0;
    double lossPercent = 10;
    int delayMS = 100;
    int jitterMS = 30;
    double duplicatePercent = 0;
    uint32_t seed = 4242;
    // RPC attacker: the attack (--hostile), the scene view ID its calls name and how long it stays
    // connected after sending.
    uint32_t sceneViewID = 1;
    double lingerSeconds = 1.0;
};

// Parses "--role R --address A --port P --second-address B --verbose --time-limit S --hostile H";
// false (with the reason) for an unknown or incomplete option.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// Runs the role until a signal or the time limit; answers the exit status. The role prints
// "PORT <n>" once it listens.
int RunFacilitator(const Options& options);
int RunProxy(const Options& options);
int RunConnectionTester(const Options& options);
int RunMasterServer(const Options& options);
// The tests' lossy UDP link in front of a server on 127.0.0.1:targetPort (not a kit peer: it
// forwards datagrams); prints "PORT <n>" for the clients to dial.
int RunLossyLink(const Options& options);
// The script RPC tests' hostile client: connects to 127.0.0.1:targetPort, sends the calls of the
// attack named by hostile ("counts", "string", "modes", "relay", "unknown", "flood", "huge"),
// prints "SENT <n>", lingers and leaves.
int RunRPCAttacker(const Options& options);

// Logging shared by the roles: one line to standard error, flushed.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints "PORT <n>" on standard output at once.
void ReportPort(int port);
// Installs the signal handlers and the deadline; Running() is false once either fires.
void StartClock(double timeLimitSeconds);
bool Running();

// A peer of the role listening on the options' address and port for up to maxConnections; null,
// with one log line naming the role, when it cannot listen.
NetworkKit::RakPeerInterface* StartListening(const Options& options, unsigned short maxConnections, const char* role);
// Serves until Running() is false: every received packet goes to handle and is freed; afterPass
// (when given) runs once a pass and answers whether it did work; a pass without work sleeps 2 ms.
// Shuts the peer down at the end.
void ServePackets(NetworkKit::RakPeerInterface& peer, const std::function<void(NetworkKit::Packet&)>& handle,
                  const std::function<bool()>& afterPass = nullptr);
} // namespace NetServices
