// Peers in child processes: a server and three clients, each its own process; every client sends
// 1,000 reliable-ordered messages, the server forwards each to the other clients, and each client
// checks the others' sequences complete and in order. A killed client is reported lost once and
// the others' sequences stay complete. The role runner below is what the children run.

#include "Platform/NetworkKit/Tests/KitTestSupport.h"
#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"

#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

using namespace kittest;

namespace
{
const unsigned char kGo = ID_USER_PACKET_ENUM + 1;

// server <clients>: accepts the clients, forwards every message to the other clients, prints
// "LOST <n>" once every client has gone (or after 60 s) and exits 0.
int RunServer(const std::vector<std::string>& args)
{
    const int clients = std::atoi(args.at(0).c_str());
    PeerPtr server = StartPeer("127.0.0.1", 8, 8);
    if (!server)
        return 2;
    server->SetTimeoutTime(2000, UNASSIGNED_SYSTEM_ADDRESS);
    KitChildReport("PORT " + std::to_string(PortOf(*server)));
    int joined = 0, gone = 0, lost = 0;
    const double end = Now() + 60;
    while (Now() < end && !(joined == clients && gone == clients))
    {
        Packet* p = server->Receive();
        if (!p)
        {
            Thread::Sleep(0.001);
            continue;
        }
        const unsigned char id = p->data[0];
        if (id == ID_NEW_INCOMING_CONNECTION && ++joined == clients)
        {
            // Everyone is here: the clients may start, so no one misses another's first messages.
            const char go = char(kGo);
            server->Send(&go, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, true);
        }
        else if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
        {
            ++gone;
            lost += id == ID_CONNECTION_LOST;
        }
        else if (id == ID_USER_PACKET_ENUM)
            server->Send(reinterpret_cast<const char*>(p->data), int(p->length), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                         p->systemAddress, true);
        server->DeallocatePacket(p);
    }
    KitChildReport("LOST " + std::to_string(lost));
    server->Shutdown(100);
    return 0;
}

// client <port> <tag> <messages> <tags to check...>: sends its messages, then waits until every
// checked tag's sequence is complete; prints "CHECKED <tag> <count> <inOrder>" per tag.
int RunClient(const std::vector<std::string>& args)
{
    const int port = std::atoi(args.at(0).c_str());
    const uint32_t tag = uint32_t(std::atoi(args.at(1).c_str()));
    const uint32_t messages = uint32_t(std::atoi(args.at(2).c_str()));
    std::set<uint32_t> checked;
    for (size_t i = 3; i < args.size(); ++i)
        checked.insert(uint32_t(std::atoi(args[i].c_str())));
    const std::string host = "127.0.0." + std::to_string(10 + tag);
    PeerPtr client = StartPeer(host.c_str(), 2, 0);
    if (!client || !client->Connect("127.0.0.1", uint16_t(port), nullptr, 0))
        return 2;
    if (!WaitForID(*client, ID_CONNECTION_REQUEST_ACCEPTED, 10))
        return 3;
    const SystemAddress server("127.0.0.1", uint16_t(port));
    KitChildReport("CONNECTED");
    if (!WaitForID(*client, kGo, 30))
        return 4;
    std::map<uint32_t, uint32_t> next;
    std::map<uint32_t, bool> inOrder;
    for (uint32_t t : checked)
        inOrder[t] = true;
    uint32_t sent = 0;
    auto complete = [&] {
        for (uint32_t t : checked)
            if (next[t] < messages)
                return false;
        return true;
    };
    const double end = Now() + 60;
    while (Now() < end && (sent < messages || !complete()))
    {
        // A slow sender (messages of 0 rate) is the process the test kills.
        if (sent < messages)
        {
            const std::vector<char> m = SequencedMessage(tag, sent, 32);
            if (client->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false))
                ++sent;
        }
        while (Packet* p = client->Receive())
        {
            uint32_t from, sequence;
            if (ParseSequenced(*p, from, sequence) && checked.count(from))
            {
                if (sequence != next[from])
                {
                    if (inOrder[from])
                        KitChildReport("GAP " + std::to_string(from) + " " + std::to_string(next[from]) + " " + std::to_string(sequence));
                    inOrder[from] = false;
                }
                next[from] = sequence + 1;
            }
            client->DeallocatePacket(p);
        }
        if (messages > 100000)
            Thread::Sleep(0.005);
        else if (sent % 50 == 0 || sent >= messages)
            Thread::Sleep(0.001);
    }
    for (uint32_t t : checked)
        KitChildReport("CHECKED " + std::to_string(t) + " " + std::to_string(next[t]) + " " + (inOrder[t] ? "1" : "0"));
    client->Shutdown(300);
    return 0;
}

TEST(KitChildRole, DISABLED_Run)
{
    const std::string role = KitChildRoleName();
    const std::vector<std::string> args = KitChildArguments();
    int code = 1;
    if (role == "server")
        code = RunServer(args);
    else if (role == "client")
        code = RunClient(args);
    std::fflush(stdout);
    std::_Exit(code);
}

// Expects "CHECKED <tag> <messages> 1" for each tag.
void ExpectComplete(KitChildProcess& client, const std::vector<int>& tags, int messages)
{
    for (size_t i = 0; i < tags.size(); ++i)
    {
        std::string line;
        ASSERT_TRUE(client.WaitForLine("CHECKED ", line, 60));
        int tag = 0, count = 0, ordered = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &tag, &count, &ordered), 3) << line;
        EXPECT_EQ(count, messages) << "tag " << tag;
        EXPECT_EQ(ordered, 1) << "tag " << tag;
    }
}

TEST(KitProcesses, ThreeClientsExchangeThroughAServer)
{
    KitChildProcess server("server", {"3"});
    const int port = server.WaitForPort(20);
    ASSERT_GT(port, 0);
    const std::string p = std::to_string(port);
    KitChildProcess a("client", {p, "1", "1000", "2", "3"});
    KitChildProcess b("client", {p, "2", "1000", "1", "3"});
    KitChildProcess c("client", {p, "3", "1000", "1", "2"});
    ExpectComplete(a, {2, 3}, 1000);
    ExpectComplete(b, {1, 3}, 1000);
    ExpectComplete(c, {1, 2}, 1000);
    EXPECT_EQ(a.WaitForExit(30), 0);
    EXPECT_EQ(b.WaitForExit(30), 0);
    EXPECT_EQ(c.WaitForExit(30), 0);
    std::string lost;
    ASSERT_TRUE(server.WaitForLine("LOST ", lost, 60));
    EXPECT_EQ(lost, "0");
    EXPECT_EQ(server.WaitForExit(30), 0);
}

TEST(KitProcesses, AKilledClientIsLostOnceAndTheOthersStayComplete)
{
    KitChildProcess server("server", {"3"});
    const int port = server.WaitForPort(20);
    ASSERT_GT(port, 0);
    const std::string p = std::to_string(port);
    // The victim sends far more than it gets to; the others check only each other.
    KitChildProcess victim("client", {p, "3", "100000000"});
    std::string line;
    ASSERT_TRUE(victim.WaitForLine("CONNECTED", line, 20));
    KitChildProcess a("client", {p, "1", "1000", "2"});
    KitChildProcess b("client", {p, "2", "1000", "1"});
    ASSERT_TRUE(a.WaitForLine("CONNECTED", line, 20));
    ASSERT_TRUE(b.WaitForLine("CONNECTED", line, 20));
    victim.Kill();
    ExpectComplete(a, {2}, 1000);
    ExpectComplete(b, {1}, 1000);
    EXPECT_EQ(a.WaitForExit(30), 0);
    EXPECT_EQ(b.WaitForExit(30), 0);
    std::string lost;
    ASSERT_TRUE(server.WaitForLine("LOST ", lost, 60));
    EXPECT_EQ(lost, "1");
    EXPECT_EQ(server.WaitForExit(30), 0);
}
} // namespace
