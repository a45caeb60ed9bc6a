// Through the lossy relay (10% loss, 100 ms each way with 30 ms jitter, 5% duplicates, so
// datagrams also overtake each other): reliable-ordered messages arrive complete, once and in
// order; unreliable-sequenced ones never older after newer; reliable ones complete and once; the
// average ping is the relay's round trip; a blackout shorter than the timeout costs no connection;
// with every datagram dropped both sides report the connection lost once.

#include "Platform/NetworkKit/Tests/KitTestSupport.h"
#include "Platform/NetworkKit/TestSupport/LossyRelay.h"

#include <gtest/gtest.h>

#include <map>

using namespace kittest;

namespace
{
LossyRelaySettings Lossy()
{
    LossyRelaySettings s;
    s.lossPercent = 10;
    s.delayMS = 100;
    s.jitterMS = 30;
    s.duplicatePercent = 5;
    s.seed = 4242;
    return s;
}

struct RelayPair
{
    PeerPtr server, client;
    std::unique_ptr<LossyRelay> relay;
    SystemAddress serverSeen; // the server as the client addresses it: the relay

    bool Start(const LossyRelaySettings& settings)
    {
        server = StartPeer("127.0.0.1");
        client = StartPeer("127.0.0.2");
        if (!server || !client)
            return false;
        server->SetOccasionalPing(true);
        client->SetOccasionalPing(true);
        relay.reset(new LossyRelay(PortOf(*server), settings));
        if (!relay->IsRunning() || !client->Connect("127.0.0.1", relay->Port(), nullptr, 0))
            return false;
        serverSeen = SystemAddress("127.0.0.1", relay->Port());
        return WaitForID(*client, ID_CONNECTION_REQUEST_ACCEPTED, 15) && WaitForID(*server, ID_NEW_INCOMING_CONNECTION, 5);
    }
};

TEST(KitRelay, ReliabilityClassesKeepTheirPromises)
{
    RelayPair pair;
    ASSERT_TRUE(pair.Start(Lossy()));
    const uint32_t kOrdered = 10000, kSequenced = 2000, kReliable = 2000;
    for (uint32_t i = 0; i < kOrdered; ++i)
    {
        const std::vector<char> m = SequencedMessage(1, i);
        ASSERT_TRUE(pair.client->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverSeen, false));
        if (i < kSequenced)
        {
            const std::vector<char> s = SequencedMessage(2, i);
            ASSERT_TRUE(pair.client->Send(s.data(), int(s.size()), HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 1, pair.serverSeen, false));
        }
        if (i < kReliable)
        {
            const std::vector<char> r = SequencedMessage(3, i);
            ASSERT_TRUE(pair.client->Send(r.data(), int(r.size()), HIGH_PRIORITY, RELIABLE, 0, pair.serverSeen, false));
        }
    }
    uint32_t nextOrdered = 0;
    bool ordered = true;
    int64_t lastSequenced = -1;
    bool sequencedNeverOlder = true;
    int sequencedArrived = 0;
    std::vector<int> reliableSeen(kReliable, 0);
    int reliableArrived = 0;
    ReceiveUntil(*pair.server, [&](Packet& p) {
        uint32_t tag, sequence;
        if (!ParseSequenced(p, tag, sequence))
            return false;
        if (tag == 1)
        {
            ordered = ordered && sequence == nextOrdered;
            nextOrdered = sequence + 1;
        }
        else if (tag == 2)
        {
            sequencedNeverOlder = sequencedNeverOlder && int64_t(sequence) > lastSequenced;
            lastSequenced = sequence;
            ++sequencedArrived;
        }
        else if (tag == 3 && sequence < kReliable)
        {
            ++reliableSeen[sequence];
            ++reliableArrived;
        }
        return nextOrdered == kOrdered && reliableArrived >= int(kReliable);
    }, 90);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(nextOrdered, kOrdered);
    EXPECT_TRUE(sequencedNeverOlder);
    EXPECT_GT(sequencedArrived, 0);
    EXPECT_EQ(std::count(reliableSeen.begin(), reliableSeen.end(), 1), long(kReliable));
    // Nothing more arrives: no late duplicates of the reliable classes.
    int late = 0;
    ReceiveUntil(*pair.server, [&](Packet& p) {
        uint32_t tag, sequence;
        late += ParseSequenced(p, tag, sequence) && tag != 2;
        return false;
    }, 1.0);
    EXPECT_EQ(late, 0);
    EXPECT_GT(pair.relay->DroppedCount(), 0u);
}

TEST(KitRelay, AveragePingIsTheRelaysRoundTrip)
{
    LossyRelaySettings settings = Lossy();
    settings.lossPercent = 0;
    RelayPair pair;
    ASSERT_TRUE(pair.Start(settings));
    DrainIDs(*pair.client, 4.0);
    const int average = pair.client->GetAveragePing(pair.serverSeen);
    EXPECT_GE(average, 160);
    EXPECT_LE(average, 240);
    EXPECT_GE(pair.client->GetLastPing(pair.serverSeen), 100);
}

// A blackout shorter than the timeout (a radio's hiccup): each side keeps its connection, and what
// was sent before and during it arrives in order soon after the line returns. Unbounded resend
// waits doubled through the blackout either dropped the connection or kept the line idle seconds
// after it had come back, depending on where the doubling ended.
TEST(KitRelay, AConnectionOutlivesBlackoutsShorterThanItsTimeout)
{
    LossyRelaySettings settings = Lossy();
    settings.lossPercent = 0;
    settings.duplicatePercent = 0;
    RelayPair pair;
    ASSERT_TRUE(pair.Start(settings));
    uint32_t sent = 0, next = 0;
    bool ordered = true, lost = false;
    const auto take = [&](Packet& p) {
        uint32_t tag, sequence;
        lost = lost || (p.length && p.data[0] == ID_CONNECTION_LOST) || (p.length && p.data[0] == ID_DISCONNECTION_NOTIFICATION);
        if (ParseSequenced(p, tag, sequence) && tag == 1)
        {
            ordered = ordered && sequence == next;
            next = sequence + 1;
        }
        return next == sent;
    };
    const auto sendSome = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i, ++sent)
        {
            const std::vector<char> m = SequencedMessage(1, sent);
            ASSERT_TRUE(pair.client->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverSeen, false));
        }
    };
    sendSome(50);
    ASSERT_TRUE(ReceiveUntil(*pair.server, take, 10));
    for (const double blackout : {3.0, 5.0, 7.0})
    {
        SCOPED_TRACE(blackout);
        pair.relay->SetDropAll(true);
        sendSome(50);
        const double end = Now() + blackout;
        while (Now() < end)
        {
            ReceiveUntil(*pair.server, take, 0.05);
            for (const int id : DrainIDs(*pair.client, 0.05))
                lost = lost || id == ID_CONNECTION_LOST || id == ID_DISCONNECTION_NOTIFICATION;
        }
        sendSome(50);
        pair.relay->SetDropAll(false);
        // The longest resend wait, the relay's round trip and a margin for a loaded machine.
        EXPECT_TRUE(ReceiveUntil(*pair.server, take, 2.0)) << next << " of " << sent << " arrived";
        // The line stays up a while, as between a radio's hiccups: both sides' resends get through.
        const double up = Now() + 2.0;
        while (Now() < up)
        {
            ReceiveUntil(*pair.server, take, 0.05);
            for (const int id : DrainIDs(*pair.client, 0.05))
                lost = lost || id == ID_CONNECTION_LOST || id == ID_DISCONNECTION_NOTIFICATION;
        }
        EXPECT_FALSE(lost);
        EXPECT_TRUE(ordered);
    }
    EXPECT_TRUE(pair.client->IsConnected(pair.serverSeen, true, true));
    EXPECT_EQ(pair.server->NumberOfConnections(), 1);
}

TEST(KitRelay, WithEveryDatagramDroppedBothSidesReportTheLossOnce)
{
    RelayPair pair;
    ASSERT_TRUE(pair.Start(Lossy()));
    pair.client->SetTimeoutTime(2000, pair.serverSeen);
    // The server sees the client at the relay's upstream socket.
    pair.server->SetTimeoutTime(2000, pair.server->GetSystemAddressFromGuid(pair.client->GetMyGUID()));
    pair.relay->SetDropAll(true);
    // Both keep trying to talk meanwhile.
    const std::vector<char> m = SequencedMessage(1, 0);
    pair.client->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverSeen, false);
    std::vector<int> clientIDs, serverIDs;
    const double end = Now() + 12;
    while (Now() < end)
    {
        const std::vector<int> c = DrainIDs(*pair.client, 0.05), s = DrainIDs(*pair.server, 0.05);
        clientIDs.insert(clientIDs.end(), c.begin(), c.end());
        serverIDs.insert(serverIDs.end(), s.begin(), s.end());
    }
    EXPECT_EQ(std::count(clientIDs.begin(), clientIDs.end(), int(ID_CONNECTION_LOST)), 1);
    EXPECT_EQ(std::count(serverIDs.begin(), serverIDs.end(), int(ID_CONNECTION_LOST)), 1);
    EXPECT_FALSE(pair.client->IsConnected(pair.serverSeen, true, true));
    EXPECT_EQ(pair.server->NumberOfConnections(), 0);
}
} // namespace
