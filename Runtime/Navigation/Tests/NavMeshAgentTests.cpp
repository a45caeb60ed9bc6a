// The agent component: defaults, stored form and clamps; joining the crowd; destinations, stopping
// and re-paths; the write-back of position and yaw; path queries; the messages of an agent without
// a slot; damaged values and transforms.

#include "Runtime/Navigation/Tests/NavComponentTestSupport.h"

#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"

#include <cmath>
#include <functional>
#include <map>

using namespace navcomponent;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

float YawOf(const NavMeshAgent& agent)
{
    const Quaternionf q = agent.GetGameObject().QueryComponent<Transform>()->GetRotation();
    return 2.0f * std::atan2(q.y, q.w);
}

TEST(NavMeshAgentForm, DefaultsAndGoldenBytesWithTheAlignmentAfterTheFlags)
{
    Owned<NavMeshAgent> agent(Produce<NavMeshAgent>());
    agent->Reset();
    StoredBytes golden;
    golden.Ref(0).U8(1).Align();
    golden.F32(0.5f).F32(3.5f).F32(8.0f).I32(50).F32(120.0f).F32(0.0f).U8(1).U8(1).U8(1).Align();
    golden.F32(2.0f).F32(0.0f).U32(0xFFFFFFFFu).I32(4);
    EXPECT_EQ(golden.data, WriteObjectBytes(*agent));
    EXPECT_TRUE(agent->GetUpdatePosition());
    EXPECT_TRUE(agent->GetUpdateRotation());
    EXPECT_EQ(-1, agent->GetCrowdIndex());
    EXPECT_EQ(kInf, agent->GetDestination().x);

    StoredBytes stored;
    stored.Ref(0).U8(1).Align();
    stored.F32(1.5f).F32(2.0f).F32(4.0f).I32(10).F32(90.0f).F32(0.25f).U8(0).U8(1).U8(0).Align();
    stored.F32(3.0f).F32(0.5f).U32(5).I32(2);
    ASSERT_TRUE(ReadObjectBytes(*agent, stored.data));
    EXPECT_EQ(1.5f, agent->GetRadius());
    EXPECT_EQ(10, agent->GetAvoidancePriority());
    EXPECT_FALSE(agent->GetAutoTraverseOffMeshLink());
    EXPECT_FALSE(agent->GetAutoRepath());
    EXPECT_EQ(5u, agent->GetWalkableMask());
    EXPECT_EQ(stored.data, WriteObjectBytes(*agent));
}

struct ClampCase
{
    const char* name;
    std::function<void(NavMeshAgent&)> set;
    std::function<float(const NavMeshAgent&)> get;
    float expected;
};

class NavMeshAgentClamps : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(NavMeshAgentClamps, SettersStoreTheClampedValueAndRefuseNaN)
{
    Owned<NavMeshAgent> agent(Produce<NavMeshAgent>());
    agent->Reset();
    GetParam().set(*agent);
    EXPECT_EQ(GetParam().expected, GetParam().get(*agent));
}

const ClampCase kClampCases[] = {
    {"NegativeSpeed", [](NavMeshAgent& a) { a.SetSpeed(-1.0f); }, [](const NavMeshAgent& a) { return a.GetSpeed(); }, 0.0f},
    {"HugeSpeed", [](NavMeshAgent& a) { a.SetSpeed(1e20f); }, [](const NavMeshAgent& a) { return a.GetSpeed(); }, 999999986991104.0f},
    {"NaNSpeed", [](NavMeshAgent& a) { a.SetSpeed(std::nanf("")); }, [](const NavMeshAgent& a) { return a.GetSpeed(); }, 3.5f},
    {"ZeroRadius", [](NavMeshAgent& a) { a.SetRadius(0.0f); }, [](const NavMeshAgent& a) { return a.GetRadius(); }, 0.00001f},
    {"NaNRadius", [](NavMeshAgent& a) { a.SetRadius(std::nanf("")); }, [](const NavMeshAgent& a) { return a.GetRadius(); }, 0.5f},
    {"NegativeHeight", [](NavMeshAgent& a) { a.SetHeight(-3.0f); }, [](const NavMeshAgent& a) { return a.GetHeight(); }, 0.00001f},
    {"Priority150", [](NavMeshAgent& a) { a.SetAvoidancePriority(150); }, [](const NavMeshAgent& a) { return float(a.GetAvoidancePriority()); }, 99.0f},
    {"AvoidanceType99", [](NavMeshAgent& a) { a.SetObstacleAvoidanceType(99); }, [](const NavMeshAgent& a) { return float(a.GetObstacleAvoidanceType()); }, 4.0f},
    {"NegativeAcceleration", [](NavMeshAgent& a) { a.SetAcceleration(-2.0f); }, [](const NavMeshAgent& a) { return a.GetAcceleration(); }, 0.0f},
    {"InfiniteAngularSpeed", [](NavMeshAgent& a) { a.SetAngularSpeed(kInf); }, [](const NavMeshAgent& a) { return a.GetAngularSpeed(); }, 120.0f},
    {"NaNBaseOffset", [](NavMeshAgent& a) { a.SetBaseOffset(std::nanf("")); }, [](const NavMeshAgent& a) { return a.GetBaseOffset(); }, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Values, NavMeshAgentClamps, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST(NavMeshAgentForm, DamagedFloatsTakeTheirDefaults)
{
    const uint32_t nan = 0x7FC00000u, inf = 0x7F800000u;
    StoredBytes stored;
    stored.Ref(0).U8(1).Align();
    stored.U32(nan).U32(inf).U32(nan).I32(-7).U32(nan).U32(inf).U8(1).U8(1).U8(1).Align();
    stored.U32(0xFF800000u).U32(nan).U32(1).I32(99);
    Owned<NavMeshAgent> agent(Produce<NavMeshAgent>());
    ASSERT_TRUE(ReadObjectBytes(*agent, stored.data));
    EXPECT_EQ(0.5f, agent->GetRadius());
    EXPECT_EQ(3.5f, agent->GetSpeed());
    EXPECT_EQ(8.0f, agent->GetAcceleration());
    EXPECT_EQ(0, agent->GetAvoidancePriority());
    EXPECT_EQ(120.0f, agent->GetAngularSpeed());
    EXPECT_EQ(0.0f, agent->GetStoppingDistance());
    EXPECT_EQ(2.0f, agent->GetHeight());
    EXPECT_EQ(0.0f, agent->GetBaseOffset());
    EXPECT_EQ(4, agent->GetObstacleAvoidanceType());
}

class AgentWorld : public NavWorld
{
protected:
    void SetUp() override
    {
        NavWorld::SetUp();
        LoadScene(OpenFloor());
    }
    // Frames until the predicate holds (at most limit); the frames run.
    int RunUntil(const std::function<bool()>& done, int limit = 600)
    {
        int n = 0;
        while (n < limit && !done())
        {
            Frame();
            ++n;
        }
        return n;
    }
};

TEST_F(AgentWorld, JoiningTakesASlotAtTheBaseOfTheTransform)
{
    GameObject* go = MakeObject("Agent", Vector3f(3, 1.5f, 3));
    go->Activate(false);
    NavMeshAgent* agent = Add<NavMeshAgent>(*go);
    agent->SetBaseOffset(1.5f);
    agent->SetRadius(0.25f);
    go->Activate(true);
    ASSERT_GE(agent->GetCrowdIndex(), 0);
    EXPECT_NEAR(0.0f, Simulated(*agent).y, 1e-4f);
    EXPECT_NEAR(3.0f, Simulated(*agent).x, 1e-4f);
    EXPECT_EQ(0.25f, SlotOf(*agent).params.radius);
    EXPECT_EQ(99 - 50, SlotOf(*agent).params.priority);
    EXPECT_EQ(kCrowdAvoidance | kCrowdAutoTraverseLinks | kCrowdAutoBraking, SlotOf(*agent).params.updateFlags);
    // The area costs come from the layer table.
    EXPECT_EQ(2.0f, agent->GetLayerCost(2));
    agent->SetEnabled(false);
    EXPECT_EQ(-1, agent->GetCrowdIndex());
    EXPECT_EQ(-1, agent->GetManagerIndex());
}

TEST_F(AgentWorld, JoiningFailuresWarnAndANonPlayingWorldStaysSilent)
{
    {
        LogRecorder log;
        NavMeshAgent* far = MakeAgent(Vector3f(100, 0, 100));
        EXPECT_EQ(-1, far->GetCrowdIndex());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Failed to create agent because it is not close enough to the NavMesh", log.Entries()[0].message);
        EXPECT_EQ(far->GetInstanceID(), log.Entries()[0].instanceID);
        EXPECT_NE(-1, far->GetManagerIndex()) << "stays registered";
    }
    {
        SetIsWorldPlaying(false);
        LogRecorder log;
        NavMeshAgent* idle = MakeAgent(Vector3f(2, 0, 2));
        EXPECT_EQ(-1, idle->GetCrowdIndex());
        EXPECT_TRUE(log.Messages().empty());
        SetIsWorldPlaying(true);
    }
    UnloadScene();
    LogRecorder log;
    NavMeshAgent* none = MakeAgent(Vector3f(2, 0, 2));
    EXPECT_EQ(-1, none->GetCrowdIndex());
    EXPECT_EQ(std::vector<std::string>{"Failed to create agent because there is no valid NavMesh"}, log.Messages());
}

TEST_F(AgentWorld, ADestinationInThePreviousPolygonMovesTheTargetWithoutANewSearch)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent->SetDestination(Vector3f(13, 0, 13)));
    const NavMeshPolyRef target = agent->GetTargetPolygon();
    EXPECT_TRUE(agent->PathPending());
    Frames(3);
    ASSERT_FALSE(agent->PathPending());
    ASSERT_TRUE(agent->SetDestination(Vector3f(14, 0, 14)));
    EXPECT_EQ(target, agent->GetTargetPolygon());
    Frame();
    EXPECT_FALSE(agent->PathPending());
    EXPECT_NEAR(14.0f, agent->GetPathEndPosition().x, 1e-3f);
    EXPECT_EQ(0, agent->GetPathStatus());
}

TEST_F(AgentWorld, ADestinationOffTheMeshKeepsThePathButIsRemembered)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent->SetDestination(Vector3f(13, 0, 13)));
    Frames(3);
    const Vector3f before = agent->GetDestination();
    EXPECT_FALSE(agent->SetDestination(Vector3f(100, 0, 100)));
    EXPECT_EQ(before, agent->GetDestination());
    EXPECT_EQ(Vector3f(100, 0, 100), agent->GetRequestedDestination());
    EXPECT_NEAR(13.0f, agent->GetPathEndPosition().z, 1e-3f);
}

TEST_F(AgentWorld, AnAgentStopsWithinItsStoppingDistanceAndWalksWhenTheDestinationMoves)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    agent->SetStoppingDistance(3.0f);
    ASSERT_TRUE(agent->SetDestination(Vector3f(13, 0, 2)));
    RunUntil([&] { return SlotOf(*agent).stopped != 0; });
    ASSERT_EQ(1, SlotOf(*agent).stopped);
    EXPECT_LT(agent->GetRemainingDistance(), 3.0f);
    EXPECT_GT(agent->GetRemainingDistance(), 1.0f);
    Frames(60);
    const float x = Position(*agent).x;
    EXPECT_LT(x, 11.0f);
    ASSERT_TRUE(agent->SetDestination(Vector3f(2, 0, 13)));
    Frames(90);
    EXPECT_EQ(0, SlotOf(*agent).stopped);
    EXPECT_GT(Position(*agent).z, 4.0f);
}

TEST_F(AgentWorld, StopWithUpdatesThenResumeTurnsPositionUpdatingOn)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent->SetDestination(Vector3f(13, 0, 2)));
    Frames(10);
    agent->Stop(true);
    EXPECT_FALSE(agent->GetUpdatePosition());
    const Vector3f held = Position(*agent);
    Frames(10);
    EXPECT_EQ(held, Position(*agent));
    agent->Resume();
    EXPECT_TRUE(agent->GetUpdatePosition());
    Frames(10);
    EXPECT_GT(Position(*agent).x, held.x);
}

TEST_F(AgentWorld, WithoutPositionUpdatesTheTransformStaysAndTurningThemOnSnapsTheAgent)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    agent->SetUpdatePosition(false);
    ASSERT_TRUE(agent->SetDestination(Vector3f(13, 0, 2)));
    Frames(60);
    EXPECT_EQ(Vector3f(2, 0, 2), Position(*agent));
    EXPECT_GT(Simulated(*agent).x, 3.5f);
    agent->SetUpdatePosition(true);
    EXPECT_NEAR(2.0f, Simulated(*agent).x, 1e-4f);
}

TEST_F(AgentWorld, TheYawFollowsTheVelocityUnderTheTurnRateLimit)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(8, 0, 12));
    agent->SetAcceleration(1000.0f);
    Frames(3);
    EXPECT_NEAR(0.0f, YawOf(*agent), 1e-5f) << "an agent at rest keeps its rotation";
    // Straight behind it: a half turn at 120 degrees a second.
    ASSERT_TRUE(agent->SetDestination(Vector3f(8, 0, 1)));
    float previous = 0.0f;
    int frames = 0;
    const float step = 2.0f * 3.14159265f / 180.0f + 1e-4f;
    while (frames < 200 && std::fabs(std::fabs(YawOf(*agent)) - 3.14159265f) > 0.01f)
    {
        Frame();
        ++frames;
        const float yaw = YawOf(*agent);
        float change = std::fabs(yaw - previous);
        if (change > 3.14159265f)
            change = 2.0f * 3.14159265f - change;
        EXPECT_LE(change, step) << frames;
        previous = yaw;
    }
    EXPECT_GE(frames, 89) << "a half turn takes at least 1.5 s";
    EXPECT_LT(frames, 200);
}

// The write-back notifies once a frame: each receiver on an agent's object and below it hears one
// notification per frame, sent while the agent class's own handler is off; the handler is on again
// afterwards (a transform moved by code moves the agent), and a paused frame sends nothing.
TEST_F(AgentWorld, TheWriteBackNotifiesEachReceiverOncePerFrameWithTheAgentsOwnHandlerOff)
{
    auto addReceiver = [](GameObject& go) {
        std::string error;
        Component* receiver = AddComponentToGameObject(go, ClassID::Light, nullptr, error);
        EXPECT_NE(nullptr, receiver) << error;
        return receiver ? receiver->GetInstanceID() : 0;
    };
    NavMeshAgent* first = MakeAgent(Vector3f(2, 0, 2), "First");
    NavMeshAgent* second = MakeAgent(Vector3f(2, 0, 12), "Second");
    GameObject* child = MakeObject("Child", Vector3f(2, 1, 2));
    child->QueryComponent<Transform>()->SetParent(first->GetGameObject().QueryComponent<Transform>());
    const int onFirst = addReceiver(first->GetGameObject());
    const int onChild = addReceiver(*child);
    const int onSecond = addReceiver(second->GetGameObject());
    ASSERT_TRUE(first->SetDestination(Vector3f(12, 0, 2)));
    ASSERT_TRUE(second->SetDestination(Vector3f(12, 0, 12)));
    Frames(2);
    const int message = Messages::OnTransformChanged.messageID;
    for (int frame = 0; frame < 5; ++frame)
    {
        TransformNotices().clear();
        Frame();
        std::map<int, int> heard;
        for (const TransformNotice& notice : TransformNotices())
        {
            ++heard[notice.receiver];
            EXPECT_FALSE(notice.agentHandlerOn) << frame;
            EXPECT_EQ(kPositionChanged, notice.mask & kPositionChanged) << frame;
        }
        EXPECT_EQ(1, heard[onFirst]) << frame;
        EXPECT_EQ(1, heard[onChild]) << frame;
        EXPECT_EQ(1, heard[onSecond]) << frame;
        EXPECT_EQ(3u, TransformNotices().size()) << frame;
        EXPECT_TRUE(GetMessageHandlerRegistry().HasMessageCallback(ClassID::NavMeshAgent, message));
    }
    EXPECT_GT(Position(*first).x, 2.01f) << "the agent walked";

    TransformNotices().clear();
    first->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(6, 0, 3));
    EXPECT_NEAR(6.0f, Simulated(*first).x, 1e-3f) << "its own handler hears a move by code";
    ASSERT_FALSE(TransformNotices().empty());
    EXPECT_TRUE(TransformNotices().front().agentHandlerOn);

    Time::SetTimeScale(GetTimeManager(), 0.0f);
    TransformNotices().clear();
    Frames(3);
    EXPECT_TRUE(TransformNotices().empty()) << "a paused frame writes nothing";
}

// A receiver of the write-back's notification destroys other agents at once (as an immediate
// destruction from a handler does): the write-back goes on with the agents left, and no crowd slot
// or list entry of a destroyed agent stays behind.
TEST_F(AgentWorld, AgentsDestroyedByAReceiverDuringTheWriteBackLeaveNoSlot)
{
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 4; ++i)
        agents.push_back(MakeAgent(Vector3f(2, 0, 2 + 3.0f * float(i))));
    std::string error;
    Component* receiver = AddComponentToGameObject(agents[0]->GetGameObject(), ClassID::Light, nullptr, error);
    ASSERT_NE(nullptr, receiver) << error;
    for (NavMeshAgent* agent : agents)
        ASSERT_TRUE(agent->SetDestination(Vector3f(14, 0, Position(*agent).z)));
    Frames(2);
    // The first agent's notification takes the second and the last agent with it.
    std::vector<int> doomed = {agents[1]->GetGameObject().GetInstanceID(), agents[3]->GetGameObject().GetInstanceID()};
    const int heardBy = receiver->GetInstanceID();
    TransformNoticeReaction() = [&](const TransformNotice& notice) {
        if (notice.receiver != heardBy)
            return;
        for (int id : doomed)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
    };
    const Vector3f before = Position(*agents[2]);
    Frame();
    TransformNoticeReaction() = nullptr;
    EXPECT_EQ(2u, manager.GetAgents().size());
    int slots = 0;
    for (int i = 0; i < Crowd().GetAgentCapacity(); ++i)
        slots += Crowd().GetAgent(i) && Crowd().GetAgent(i)->active;
    EXPECT_EQ(2, slots);
    Frames(5);
    EXPECT_GT(Position(*agents[2]).x, before.x) << "the agent after the destroyed one is still written back";
    EXPECT_GE(agents[0]->GetCrowdIndex(), 0);
}

TEST_F(AgentWorld, ScaleChangesResizeTheSlotAtOnceAndZeroScaleGivesTheMinimum)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(4, 0, 4));
    Transform& transform = *agent->GetGameObject().QueryComponent<Transform>();
    transform.SetLocalScale(Vector3f(2, 3, -4));
    EXPECT_FLOAT_EQ(2.0f, SlotOf(*agent).params.radius);
    EXPECT_FLOAT_EQ(6.0f, SlotOf(*agent).params.height);
    transform.SetLocalScale(Vector3f(0, 0, 0));
    EXPECT_EQ(0.00001f, SlotOf(*agent).params.radius);
    EXPECT_EQ(0.00001f, SlotOf(*agent).params.height);
}

TEST_F(AgentWorld, ANaNPositionIsRefusedAndAPausedFrameMovesNothing)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(4, 0, 4));
    ASSERT_TRUE(agent->SetDestination(Vector3f(12, 0, 4)));
    Frames(10);
    const Vector3f simulated = Simulated(*agent);
    Transform& transform = *agent->GetGameObject().QueryComponent<Transform>();
    const Vector3f placed = transform.GetPosition();
    Time::SetTimeScale(GetTimeManager(), 0.0f);
    Frames(5);
    EXPECT_EQ(simulated, Simulated(*agent));
    EXPECT_EQ(placed, transform.GetPosition());
    Time::SetTimeScale(GetTimeManager(), 1.0f);

    transform.SetPosition(Vector3f(std::nanf(""), 0, 0));
    EXPECT_EQ(simulated, Simulated(*agent));
}

// The tile under a walking agent is replaced: with auto repath the agent asks for a new path, the
// crowd finds its start polygon again on the new tile and it reaches the destination, on its own
// or re-placed by the manager (as a carving refresh does it); without auto repath it stops with an
// invalid path.
struct RepathCase
{
    const char* name;
    bool autoRepath;
    bool replacedByManager;
};

class AgentRepath : public AgentWorld, public ::testing::WithParamInterface<RepathCase>
{
};

TEST_P(AgentRepath, AReplacedTileRepathsWithAutoRepathAndStopsWithout)
{
    const RepathCase& c = GetParam();
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    agent->SetAutoRepath(c.autoRepath);
    ASSERT_TRUE(agent->SetDestination(Vector3f(14, 0, 14)));
    Frames(10);
    // The tile is replaced under the agent: every reference of its corridor goes bad.
    const std::vector<uint8_t> blob = WriteSet(OpenFloor());
    ASSERT_EQ(kNavMeshSuccess, Mesh()->ReloadTileFromSet(blob.data(), blob.size(), 0));
    if (c.replacedByManager)
    {
        CountingCarving carving;
        carving.recarve = true;
        manager.SetCarving(&carving);
        Frame();
        manager.SetCarving(nullptr);
        EXPECT_EQ(1, carving.updates);
    }
    Frames(400);
    if (c.autoRepath)
    {
        EXPECT_LT(Magnitude(Position(*agent) - Vector3f(14, 0, 14)), 0.5f);
        EXPECT_EQ(0, agent->GetPathStatus());
    }
    else
    {
        EXPECT_EQ(2, agent->GetPathStatus());
        EXPECT_GT(Magnitude(Position(*agent) - Vector3f(14, 0, 14)), 2.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Tiles, AgentRepath,
                         ::testing::Values(RepathCase{"OnItsOwn", true, false}, RepathCase{"ReplacedByTheManager", true, true},
                                           RepathCase{"WithoutAutoRepath", false, false}),
                         [](const ::testing::TestParamInfo<RepathCase>& info) { return std::string(info.param.name); });

TEST_F(AgentWorld, PathQueriesSampleCalculateSetAndCopyThePath)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    NavMeshPath path;
    ASSERT_TRUE(agent->CalculatePolygonPath(Vector3f(14, 0, 2), path));
    ASSERT_GT(path.polygonCount, 1);
    ASSERT_TRUE(agent->SetPath(path));
    EXPECT_EQ(path.polygons[path.polygonCount - 1], agent->GetTargetPolygon());
    Frame();
    NavMeshHit hit;
    EXPECT_FALSE(agent->SamplePathPosition(0xFFFFFFFFu, 100.0f, hit)) << "a clear path ends before the distance";
    EXPECT_TRUE(agent->HasPath());
    NavMeshPath copy;
    agent->CopyPathTo(copy);
    EXPECT_EQ(path.polygons[path.polygonCount - 1], copy.polygons[copy.polygonCount - 1]);
    EXPECT_EQ(0, copy.status);
    EXPECT_NEAR(14.0f, copy.target.x, 1e-3f);
    // A sample along the path stops at the distance.
    EXPECT_FALSE(agent->SamplePathPosition(0xFFFFFFFFu, 3.0f, hit));
    EXPECT_EQ(3.0f, hit.distance);
    Frames(300);
    EXPECT_LT(Magnitude(Position(*agent) - Vector3f(14, 0, 2)), 0.5f);

    NavMeshPath invalid;
    EXPECT_FALSE(agent->SetPath(invalid));
}

// A path computed before the mesh changed is refused and leaves the agent idle; a copy of the
// agent's own path is stamped with the mesh's current counter and taken back.
TEST_F(AgentWorld, APathOfAnEarlierMeshStateIsRefused)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    NavMeshPath path;
    ASSERT_TRUE(agent->CalculatePolygonPath(Vector3f(14, 0, 14), path));
    Mesh()->AdvanceChangeCounter();
    EXPECT_FALSE(agent->SetPath(path));
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(NavMeshPath::kInvalid, agent->GetPathStatus());

    ASSERT_TRUE(agent->CalculatePolygonPath(Vector3f(14, 0, 14), path));
    ASSERT_TRUE(agent->SetPath(path));
    NavMeshPath copy;
    agent->CopyPathTo(copy);
    EXPECT_EQ(Mesh()->GetChangeCounter(), copy.timestamp);
    EXPECT_TRUE(agent->SetPath(copy));
    EXPECT_EQ(path.polygons[path.polygonCount - 1], agent->GetTargetPolygon());
}

struct WithoutSlotCase
{
    const char* word;
    std::function<void(NavMeshAgent&)> call;
};

class AgentWithoutSlot : public ::testing::TestWithParam<WithoutSlotCase>
{
};

TEST_P(AgentWithoutSlot, LogsTheOperationAndAnswersNothing)
{
    Owned<NavMeshAgent> agent(Produce<NavMeshAgent>());
    agent->Reset();
    LogRecorder log;
    GetParam().call(*agent);
    EXPECT_EQ(std::vector<std::string>{std::string("\"") + GetParam().word +
                                       "\" can only be called on an active agent that has been placed on a NavMesh."},
              log.Messages());
}

const WithoutSlotCase kWithoutSlotCases[] = {
    {"SetDestination", [](NavMeshAgent& a) { EXPECT_FALSE(a.SetDestination(Vector3f(1, 0, 1))); }},
    {"GetRemainingDistance", [](NavMeshAgent& a) { EXPECT_EQ(kInf, a.GetRemainingDistance()); }},
    {"CalculatePolygonPath", [](NavMeshAgent& a) { NavMeshPath p; EXPECT_FALSE(a.CalculatePolygonPath(Vector3f(1, 0, 1), p)); }},
    {"SetPath", [](NavMeshAgent& a) { EXPECT_FALSE(a.SetPath(NavMeshPath())); }},
    {"ResetPath", [](NavMeshAgent& a) { a.ResetPath(); }},
    {"DistanceToEdge", [](NavMeshAgent& a) { NavMeshHit h; EXPECT_FALSE(a.FindClosestEdge(h)); }},
    {"Raycast", [](NavMeshAgent& a) { NavMeshHit h; EXPECT_FALSE(a.Raycast(Vector3f(1, 0, 1), h)); }},
    {"SamplePathPosition", [](NavMeshAgent& a) { NavMeshHit h; EXPECT_FALSE(a.SamplePathPosition(1, 1.0f, h)); }},
    {"Move", [](NavMeshAgent& a) { a.Move(Vector3f(1, 0, 0)); }},
    {"Stop", [](NavMeshAgent& a) { a.Stop(true); EXPECT_TRUE(a.GetUpdatePosition()); }},
    {"Resume", [](NavMeshAgent& a) { a.Resume(); }},
    {"CompleteOffMeshLink", [](NavMeshAgent& a) { a.CompleteOffMeshLink(); }},
    {"SetLayerCost", [](NavMeshAgent& a) { a.SetLayerCost(3, 2.0f); }},
    {"GetLayerCost", [](NavMeshAgent& a) { EXPECT_EQ(0.0f, a.GetLayerCost(3)); }},
};

INSTANTIATE_TEST_SUITE_P(Operations, AgentWithoutSlot, ::testing::ValuesIn(kWithoutSlotCases),
                         [](const ::testing::TestParamInfo<WithoutSlotCase>& info) { return std::string(info.param.word); });

TEST_F(AgentWorld, ALayerIndexOutOfRangeIsRefusedAndTheSlotQueriesAnswerNeutrallyWithoutOne)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    LogRecorder log;
    agent->SetLayerCost(32, 5.0f);
    EXPECT_EQ(0.0f, agent->GetLayerCost(32));
    EXPECT_EQ((std::vector<std::string>{"Index out of bounds", "Index out of bounds"}), log.Messages());
    agent->SetLayerCost(3, 5.0f);
    EXPECT_EQ(5.0f, agent->GetLayerCost(3));

    Owned<NavMeshAgent> bare(Produce<NavMeshAgent>());
    bare->Reset();
    NavMeshPath path;
    path.polygonCount = 3;
    path.status = 0;
    bare->CopyPathTo(path);
    EXPECT_EQ(0, path.polygonCount);
    EXPECT_EQ(2, path.status);
    EXPECT_EQ(2, bare->GetPathStatus());
    EXPECT_EQ(Vector3f(0, 0, 0), bare->GetVelocity());
    EXPECT_FALSE(bare->HasPath());
}

// A scene loaded from a file awakes its settings (which create the asset's mesh and hand it to the
// manager) before the asset, whose own after-load step builds the mesh again: the manager goes on
// with the rebuilt mesh, its agents and links on it.
TEST_F(AgentWorld, AnAssetRebuiltAfterTheSettingsKeepsTheManagerAndItsAgentsOnTheMesh)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    OffMeshLink* link = MakeLink(Vector3f(3, 0, 3), Vector3f(9, 0, 9));
    ASSERT_GE(agent->GetCrowdIndex(), 0);
    asset->AfterLoad(kAwakeDidLoadFromDisk);
    ASSERT_NE(nullptr, Mesh());
    EXPECT_EQ(Mesh(), manager.GetTiledNavMesh());
    EXPECT_GE(agent->GetCrowdIndex(), 0);
    Frame();
    EXPECT_NE(0u, link->GetDynamicConnection());
    ASSERT_TRUE(agent->SetDestination(Vector3f(12, 0, 12)));
    Frames(5);
    EXPECT_GT(Position(*agent).x, 2.0f);
}

TEST_F(AgentWorld, AgentsDestroyedWithTheirMeshLeaveNoSlot)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    OffMeshLink* link = MakeLink(Vector3f(3, 0, 3), Vector3f(9, 0, 9));
    ASSERT_GE(agent->GetCrowdIndex(), 0);
    ASSERT_NE(0u, link->GetDynamicConnection());
    UnloadScene();
    EXPECT_EQ(-1, agent->GetCrowdIndex());
    EXPECT_EQ(0u, link->GetDynamicConnection());
    DestroyGameObjectHierarchy(agent->GetGameObject());
    DestroyGameObjectHierarchy(link->GetGameObject());
    EXPECT_TRUE(manager.GetAgents().empty());
    EXPECT_TRUE(manager.GetOffMeshLinks().empty());
    Frame();
}
} // namespace
