// A session of processes over the lossy relay: a server process with a moving scene view, three
// buffered calls and an instantiated prefab, and three client processes (one instantiates a prefab
// of its own, one joins late). Every process reports what it saw in one summary line.

#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"
#include "Platform/NetworkKit/TestSupport/LossyRelay.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

using namespace NetworkKit;
using namespace NetworkManagerTest;

namespace NetworkSession
{
const int kPasses = 8;
const int kPassHoldMS = 3000;
const NetworkAssetGUID kCrate{{11, 12, 13, 14}};
const NetworkViewID kMoverID = NetworkViewID::MakeScene(1);

// The mover's pose at each pass.
void PoseOf(int pass, Vector3f& position, Quaternionf& rotation)
{
    position = Vector3f(0.5f * pass + 0.125f, -0.25f * pass, 3.0f + 0.001f * pass);
    const float angle = 0.3f * float(pass);
    rotation = Quaternionf(0, std::sin(angle / 2), 0, std::cos(angle / 2));
}

bool AtPose(Transform& transform, int pass)
{
    Vector3f position;
    Quaternionf rotation;
    PoseOf(pass, position, rotation);
    const Vector3f p = transform.GetLocalPosition();
    const Quaternionf q = transform.GetLocalRotation();
    const float e = 1e-5f;
    return std::fabs(p.x - position.x) < e && std::fabs(p.y - position.y) < e && std::fabs(p.z - position.z) < e &&
           std::fabs(q.y - rotation.y) < 1e-4f && std::fabs(q.w - rotation.w) < 1e-4f;
}

std::string IDsOf(Transform& root)
{
    std::string text;
    GameObject& gameObject = root.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == NetworkView::kClassID)
            text += (text.empty() ? "" : ":") +
                    std::to_string(static_cast<NetworkView&>(gameObject.GetComponentAtIndex(i)).GetViewID().id);
    for (int i = 0; i < root.GetChildrenCount(); ++i)
        text += "/" + IDsOf(*root.GetChild(i));
    return text;
}

// What a process saw: the calls "Note" in order and the instantiated hierarchies' view IDs.
class SessionBridge : public NetworkScriptBridge
{
public:
    bool SerializeScriptState(Behaviour&, DeltaStatePacker&, const NetworkMessageInfo&) override { return false; }
    bool InvokeRPC(GameObject&, const char*, BitStream& stream, const SystemAddress&, const NetworkViewID&, uint64_t,
                   NetworkView&) override
    {
        int32_t note = -1;
        stream.Read(note);
        notes += (notes.empty() ? "" : ",") + std::to_string(note);
        return true;
    }
    void SendOnNetworkInstantiate(Transform& root, const SystemAddress&, uint64_t) override { crates.insert(IDsOf(root)); }
    std::string notes;
    std::set<std::string> crates;
};

struct Scene
{
    SessionBridge bridge;
    GameObject* mover = nullptr;
    GameObject* crate = nullptr;
    explicit Scene(NetworkManager& manager)
    {
        SetNetworkScriptBridge(&bridge);
        manager.SetDebugLevel(0);
        manager.RegisterRPC("Note", &NetworkManager::ReceiveRPC);
        mover = CreateGameObjectWithComponents("Mover", {"Transform", "NetworkView"});
        View(mover).SetViewID(kMoverID);
        // The prefab: a root and a child, each with a reliable view.
        crate = CreateGameObjectWithComponents("Crate", {"Transform", "NetworkView"});
        GameObject* lid = CreateGameObjectWithComponents("Lid", {"Transform", "NetworkView"});
        lid->GetTransformPtr()->SetParent(crate->GetTransformPtr());
        manager.AddPrefab(kCrate, *crate);
    }
    ~Scene() { SetNetworkScriptBridge(nullptr); }
    static NetworkView& View(GameObject* gameObject)
    {
        return *static_cast<NetworkView*>(gameObject->QueryComponentExactClass(NetworkView::kClassID));
    }
    Transform& Mover() { return *mover->GetTransformPtr(); }
    std::string Crates() const
    {
        std::string text;
        for (const std::string& ids : bridge.crates)
            text += (text.empty() ? "" : "|") + ids;
        return text;
    }
};

// Server: three buffered notes and one crate before anyone joins, then the passes of the mover
// (every 1.5 s) once the first two clients are in; ends after the given departures.
int RunSessionServer(const std::vector<std::string>& args)
{
    NetworkManager& manager = FreshManager();
    if (manager.InitializeServer(8, 0, false) != 0)
        return 2;
    Scene scene(manager);
    for (int note = 0; note < 3; ++note)
    {
        BitStream call;
        kMoverID.Write(call);
        uint8_t mode = kRPCAll | kRPCBuffered;
        call.WriteBits(&mode, 3, true);
        call.Write(int32_t(note));
        manager.SendRemoteCall("Note", mode, call, kMoverID, 0);
    }
    if (!manager.Instantiate(*scene.crate, Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), 0))
        return 3;
    KitChildReport("PORT " + std::to_string(manager.GetLocalPort()));
    const int departures = args.empty() ? 3 : std::stoi(args[0]);
    PumpUntil([&] { return manager.GetConnectionCount() >= 2; }, 30000);
    for (int pass = 0; pass < kPasses; ++pass)
    {
        Vector3f position;
        Quaternionf rotation;
        PoseOf(pass, position, rotation);
        scene.Mover().SetLocalTRS(position, rotation, Vector3f(1, 1, 1));
        // Long enough for a state lost twice on the lossy line to be resent before the next pass
        // (the resend timeout doubles), so a loaded client still sees every pass on its own.
        PumpUntil([] { return false; }, kPassHoldMS);
    }
    int left = 0;
    size_t seen = 0;
    PumpUntil([&] {
        for (; seen < Received().size(); ++seen)
            left += Received()[seen].name == "OnPlayerDisconnected";
        return left >= departures;
    }, 40000);
    KitChildReport("SUMMARY notes=" + scene.bridge.notes + " crates=" + scene.Crates());
    manager.Disconnect(100, false);
    return 0;
}

// Client: connects to 127.0.0.1:<port>, instantiates a crate of its own when asked, reports each
// pass of the mover it reaches ("REACHED <pass>") and, before leaving after the given
// milliseconds, its summary.
int RunSessionClient(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return 2;
    NetworkManager& manager = FreshManager();
    Scene scene(manager);
    if (!ConnectAsClient(manager, std::stoi(args[0]), 30000))
        return 4;
    if (args[2] == "1" && !manager.Instantiate(*scene.crate, Vector3f(7, 8, 9), Quaternionf(0, 0, 0, 1), 0))
        return 5;
    // Allocating past the minimum of free IDs asks the server for batches.
    const uint64_t freeAtStart = manager.GetViewIDAllocator().FreeIDs();
    for (int i = 0; i < 60; ++i)
        if (manager.AllocateViewID() == NetworkViewID::Unassigned())
            return 6;
    std::string reached;
    int next = 0;
    PumpUntil([&] {
        for (int pass = next; pass < kPasses; ++pass)
            if (AtPose(scene.Mover(), pass))
            {
                KitChildReport("REACHED " + std::to_string(pass));
                reached += (reached.empty() ? "" : ",") + std::to_string(pass);
                next = pass + 1;
                break;
            }
        return false;
    }, std::stoi(args[1]));
    const bool batchesArrived = manager.GetViewIDAllocator().GetRequestedBatches() == 0 &&
                                manager.GetViewIDAllocator().FreeIDs() >= freeAtStart - 60 + 50;
    KitChildReport("SUMMARY reached=" + reached + " notes=" + scene.bridge.notes + " crates=" + scene.Crates() +
                   " batches=" + (batchesArrived ? "arrived" : "missing"));
    manager.Disconnect(1500, false);
    return 0;
}

const NetworkViewID kDrifterID = NetworkViewID::MakeScene(2);

// Server: an unreliable view that moves through the passes every 100 ms once a client is in, then
// rests at the last pose until the client leaves.
int RunDriftServer(const std::vector<std::string>&)
{
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(0);
    if (manager.InitializeServer(8, 0, false) != 0)
        return 2;
    GameObject* drifter = CreateGameObjectWithComponents("Drifter", {"Transform", "NetworkView"});
    NetworkView& view = Scene::View(drifter);
    view.SetStateSynchronization(2);
    view.SetEnabled(false);
    view.SetEnabled(true);
    view.SetViewID(kDrifterID);
    KitChildReport("PORT " + std::to_string(manager.GetLocalPort()));
    PumpUntil([&] { return manager.GetConnectionCount() >= 1; }, 30000);
    for (int pass = 0; pass < kPasses; ++pass)
    {
        Vector3f position;
        Quaternionf rotation;
        PoseOf(pass, position, rotation);
        drifter->GetTransformPtr()->SetLocalTRS(position, rotation, Vector3f(1, 1, 1));
        PumpUntil([] { return false; }, 100);
    }
    KitChildReport("STOPPED");
    PumpUntil([&] { return manager.GetConnectionCount() == 0; }, 30000);
    manager.Disconnect(100, false);
    return 0;
}

TEST(NetworkSessionProcesses, AnUnreliableViewConvergesToTheFinalPoseThroughATwentyPercentLoss)
{
    KitChildProcess server("driftserver", {});
    const int port = server.WaitForPort(20.0);
    ASSERT_GT(port, 0);
    LossyRelaySettings settings;
    settings.lossPercent = 20;
    settings.delayMS = 50;
    settings.seed = 2010;
    LossyRelay relay(uint16_t(port), settings);
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(0);
    GameObject* drifter = CreateGameObjectWithComponents("Drifter", {"Transform", "NetworkView"});
    NetworkView& view = Scene::View(drifter);
    view.SetStateSynchronization(2);
    view.SetViewID(kDrifterID);
    ASSERT_EQ(manager.Connect("127.0.0.1", relay.Port(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 20000));
    std::string line;
    ASSERT_TRUE(server.WaitForLine("STOPPED", line, 30.0));
    EXPECT_TRUE(PumpUntil([&] { return AtPose(*drifter->GetTransformPtr(), kPasses - 1); }, 10000));
    EXPECT_GT(relay.DroppedCount(), 0u);
    manager.Disconnect(500, false);
    DestroyObjectImmediate(drifter, false);
    EXPECT_EQ(server.WaitForExit(30.0), 0);
    FreshManager();
}

std::map<std::string, std::string> Fields(const std::string& summary)
{
    std::map<std::string, std::string> fields;
    std::istringstream words(summary);
    for (std::string word; words >> word;)
    {
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
            fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

TEST(NetworkSessionProcesses, AServerAndThreeClientsAgreeThroughALossyLine)
{
    KitChildProcess server("sessionserver", {"3"});
    const int port = server.WaitForPort(20.0);
    ASSERT_GT(port, 0);
    LossyRelaySettings settings;
    settings.lossPercent = 10;
    settings.delayMS = 100;
    settings.seed = 210;
    LossyRelay relay(uint16_t(port), settings);
    ASSERT_TRUE(relay.IsRunning());
    const std::string relayed = std::to_string(relay.Port());

    // The clients stay for all passes (the late one for the second half) and then leave.
    const std::string stay = std::to_string(kPasses * kPassHoldMS + 12000);
    KitChildProcess first("sessionclient", {relayed, stay, "1"});
    KitChildProcess second("sessionclient", {relayed, stay, "0"});
    std::string line;
    // The third joins while the mover is already moving.
    ASSERT_TRUE(first.WaitForLine("REACHED 3", line, 40.0));
    KitChildProcess late("sessionclient", {relayed, std::to_string(kPasses / 2 * kPassHoldMS + 6000), "0"});

    std::map<std::string, std::string> summaries[3];
    KitChildProcess* clients[] = {&first, &second, &late};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(clients[i]->WaitForLine("SUMMARY ", line, 60.0))
            << "client " << i << " ended with " << clients[i]->WaitForExit(1.0);
        summaries[i] = Fields(line);
    }
    ASSERT_TRUE(server.WaitForLine("SUMMARY ", line, 60.0));
    const std::map<std::string, std::string> serverSummary = Fields(line);

    // The first two saw every pass; the late one at least the last.
    EXPECT_EQ(summaries[0]["reached"], "0,1,2,3,4,5,6,7");
    EXPECT_EQ(summaries[1]["reached"], "0,1,2,3,4,5,6,7");
    const std::string lateReached = summaries[2]["reached"];
    ASSERT_FALSE(lateReached.empty());
    EXPECT_EQ(lateReached.back(), '7');
    // The buffered notes, complete and in order, also for the late joiner; the batches each client
    // asked for while allocating.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(summaries[i]["notes"], "0,1,2") << i;
        EXPECT_EQ(summaries[i]["batches"], "arrived") << i;
    }
    // Both crates (the server's and the first client's) with the same view IDs everywhere.
    const std::string crates = serverSummary.at("crates");
    EXPECT_NE(crates.find('|'), std::string::npos) << crates;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(summaries[i]["crates"], crates) << i;
    for (KitChildProcess* client : clients)
        EXPECT_EQ(client->WaitForExit(30.0), 0);
    EXPECT_EQ(server.WaitForExit(60.0), 0);
}
} // namespace NetworkSession

int RunNetworkSessionRole(const std::string& role, const std::vector<std::string>& args)
{
    if (role == "sessionserver")
        return NetworkSession::RunSessionServer(args);
    if (role == "sessionclient")
        return NetworkSession::RunSessionClient(args);
    if (role == "driftserver")
        return NetworkSession::RunDriftServer(args);
    return 1;
}
