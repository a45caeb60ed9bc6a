using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Records the connection messages and the calls of a session: one row each.
    public class SessionScript : MonoBehaviour
    {
        public static readonly List<string> Rows = new List<string>();
        public static int StateReads;

        void OnServerInitialized(NetworkPlayer player) { Rows.Add("OnServerInitialized " + player.index); }
        void OnConnectedToServer() { Rows.Add("OnConnectedToServer"); }
        void OnPlayerConnected(NetworkPlayer player) { Rows.Add("OnPlayerConnected " + player.index); }
        void OnPlayerDisconnected(NetworkPlayer player) { Rows.Add("OnPlayerDisconnected " + player.index); }
        void OnFailedToConnect(NetworkConnectionError error) { Rows.Add("OnFailedToConnect " + (int)error); }

        [RPC] void Buffered(int value, NetworkMessageInfo info) { Rows.Add("Buffered " + value + " from " + info.sender.index); }
        [RPC] void FromClient(int value, NetworkMessageInfo info) { Rows.Add("FromClient " + value + " from " + info.sender.index); }
        [RPC] void Removed(int value) { Rows.Add("Removed " + value); }
        [RPC] void Targeted(int value, NetworkMessageInfo info) { Rows.Add("Targeted " + value + " from " + info.sender.index); }
        [RPC] void Answer(string text, Vector3[] points) { Rows.Add("Answer " + text + " " + points.Length + " " + points[1].y); }
    }

    // The observed script of the session's state test: the server writes, the client reads.
    public class SessionState : MonoBehaviour
    {
        public int number;
        public float real;
        public bool flag;
        public Vector3 position;
        public Quaternion rotation = Quaternion.identity;
        public NetworkViewID id;
        public char letter;
        public short small;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref number);
            stream.Serialize(ref real);
            stream.Serialize(ref flag);
            stream.Serialize(ref position);
            stream.Serialize(ref rotation);
            stream.Serialize(ref id);
            stream.Serialize(ref letter);
            stream.Serialize(ref small);
            if (stream.isReading)
                ++SessionScript.StateReads;
        }
    }

    static class Session
    {
        public const string PortVariable = "VOREL_NETWORK_TEST_PORT";

        // A view on a new game object with the scene ID `scene`, observing a SessionState.
        public static NetworkView MakeView(string name, int scene)
        {
            return MakeView(name, scene, NetworkStateSynchronization.ReliableDeltaCompressed);
        }

        public static NetworkView MakeView(string name, int scene, NetworkStateSynchronization synchronization)
        {
            GameObject gameObject = new GameObject(name);
            gameObject.AddComponent<SessionScript>();
            SessionState state = gameObject.AddComponent<SessionState>();
            NetworkView view = gameObject.AddComponent<NetworkView>();
            object id = NetworkViewID.unassigned;
            typeof(NetworkViewID).GetField("m_ID", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(id, scene);
            typeof(NetworkViewID).GetField("m_Type", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(id, 1);
            view.viewID = (NetworkViewID)id;
            view.observed = state;
            view.stateSynchronization = synchronization;
            return view;
        }

        // Runs frames until the condition holds or the seconds have passed.
        public static bool RunUntil(Func<bool> condition, double seconds)
        {
            DateTime end = DateTime.UtcNow.AddSeconds(seconds);
            while (!condition())
            {
                if (DateTime.UtcNow > end)
                    return false;
                TestCalls.RunPlayerLoopFrames(1);
                System.Threading.Thread.Sleep(5);
            }
            return true;
        }
    }

    // The server of the session tests, run in its own vorel_test_host process by the client test.
    [TestFixture, Explicit]
    public class NetworkServerRole
    {
        [Test]
        public void Serve()
        {
            int port = int.Parse(Environment.GetEnvironmentVariable(Session.PortVariable));
            SessionScript.Rows.Clear();
            NetworkView view = Session.MakeView("Session", 1);
            SessionState state = view.GetComponent<SessionState>();
            Assert.AreEqual(NetworkConnectionError.NoError, Network.InitializeServer(8, port, false));
            NetworkView second = Session.MakeView("Second", 2, NetworkStateSynchronization.Unreliable);
            Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("OnPlayerConnected 1"), 20), string.Join("|", SessionScript.Rows.ToArray()));
            view.RPC("Buffered", RPCMode.AllBuffered, 77);
            // Buffered, then removed from the buffer: a player joining later does not get it.
            second.RPC("Removed", RPCMode.OthersBuffered, 88);
            Network.RemoveRPCs(second.viewID);
            view.RPC("Targeted", Network.connections[0], 6);
            state.number = -5;
            state.real = 2.5f;
            state.flag = true;
            state.position = new Vector3(1, -2, 3.5f);
            state.rotation = new Quaternion(0, 0.6f, 0, 0.8f);
            state.id = view.viewID;
            state.letter = 'Q';
            state.small = -1234;
            SessionState unreliable = second.GetComponent<SessionState>();
            unreliable.number = 31;
            unreliable.position = new Vector3(-7, 8, 9);
            unreliable.small = 4321;
            Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Exists(r => r.StartsWith("FromClient")), 20));
            view.RPC("Answer", RPCMode.Others, "done", new Vector3[] {Vector3.zero, new Vector3(0, 4, 0)});
            Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("OnPlayerConnected 2"), 30));
            Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("OnPlayerDisconnected 1") &&
                                                 SessionScript.Rows.Contains("OnPlayerDisconnected 2"), 30));
            CollectionAssert.Contains(SessionScript.Rows, "OnServerInitialized 0");
            CollectionAssert.Contains(SessionScript.Rows, "Buffered 77 from -1");
            CollectionAssert.Contains(SessionScript.Rows, "FromClient 5 from 1");
            Network.Disconnect();
        }
    }

    // A client that joins after the server's buffered calls, run in its own process.
    [TestFixture, Explicit]
    public class NetworkLateClientRole
    {
        [Test]
        public void Join()
        {
            int port = int.Parse(Environment.GetEnvironmentVariable(Session.PortVariable));
            SessionScript.Rows.Clear();
            Session.MakeView("Session", 1);
            Session.MakeView("Second", 2, NetworkStateSynchronization.Unreliable);
            Assert.AreEqual(NetworkConnectionError.NoError, Network.Connect("127.0.0.1", port));
            Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("Buffered 77 from 0"), 20), string.Join("|", SessionScript.Rows.ToArray()));
            // The first client's call to this player, passed on by the server (which sends it).
            Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("Targeted 9 from 0"), 20), string.Join("|", SessionScript.Rows.ToArray()));
            CollectionAssert.DoesNotContain(SessionScript.Rows, "Removed 88");
            CollectionAssert.DoesNotContain(SessionScript.Rows, "Targeted 6 from 0");
            Network.Disconnect();
        }
    }

    [TestFixture]
    public class NetworkSessionTests
    {
        static Process StartRole(string role, int port, string xml)
        {
            ProcessStartInfo start = new ProcessStartInfo("/proc/self/exe",
                "\"" + typeof(NetworkSessionTests).Assembly.Location + "\" \"" + xml + "\" -run=VorelTests." + role);
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.RedirectStandardError = true;
            start.EnvironmentVariables[Session.PortVariable] = port.ToString();
            return Process.Start(start);
        }

        [Test]
        public void AClientConnectsCallsAndReceivesStateFromAServerProcess()
        {
            int port = NetworkScriptTests.FreeUdpPort();
            string xml = Path.Combine(Path.GetTempPath(), "vorel-network-" + Guid.NewGuid().ToString("N") + ".xml");
            SessionScript.Rows.Clear();
            SessionScript.StateReads = 0;
            NetworkView view = Session.MakeView("Session", 1);
            SessionState state = view.GetComponent<SessionState>();
            NetworkView second = Session.MakeView("Second", 2, NetworkStateSynchronization.Unreliable);
            using (Process server = StartRole("NetworkServerRole", port, xml))
            {
                System.Threading.Tasks.Task<string> output = server.StandardOutput.ReadToEndAsync();
                System.Threading.Tasks.Task<string> errors = server.StandardError.ReadToEndAsync();
                try
                {
                    // The server may not listen yet: a failed attempt is retried.
                    bool connected = false;
                    for (int attempt = 0; attempt < 20 && !connected; ++attempt)
                    {
                        SessionScript.Rows.Clear();
                        Assert.AreEqual(NetworkConnectionError.NoError, Network.Connect("127.0.0.1", port));
                        connected = Session.RunUntil(() => SessionScript.Rows.Contains("OnConnectedToServer"), 3);
                        if (!connected)
                            Network.Disconnect();
                    }
                    Assert.IsTrue(connected);
                    Assert.IsTrue(Network.isClient);
                    Assert.AreEqual(NetworkPeerType.Client, Network.peerType);
                    CollectionAssert.AreEqual(new[] {0}, Array.ConvertAll(Network.connections, p => p.index));
                    Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("Buffered 77 from 0"), 20), string.Join("|", SessionScript.Rows.ToArray()));
                    Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("Targeted 6 from 0"), 20), string.Join("|", SessionScript.Rows.ToArray()));
                    view.RPC("FromClient", RPCMode.Server, 5);
                    Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("Answer done 2 4"), 20), string.Join("|", SessionScript.Rows.ToArray()));
                    Assert.IsTrue(Session.RunUntil(() => state.small == -1234, 20));
                    Assert.AreEqual(-5, state.number);
                    Assert.AreEqual(2.5f, state.real);
                    Assert.IsTrue(state.flag);
                    Assert.AreEqual(new Vector3(1, -2, 3.5f), state.position);
                    Assert.AreEqual(new Quaternion(0, 0.6f, 0, 0.8f), state.rotation);
                    Assert.AreEqual(view.viewID, state.id);
                    Assert.AreEqual('Q', state.letter);
                    Assert.Greater(SessionScript.StateReads, 0);
                    SessionState unreliable = second.GetComponent<SessionState>();
                    Assert.IsTrue(Session.RunUntil(() => unreliable.small == 4321, 20));
                    Assert.AreEqual(31, unreliable.number);
                    Assert.AreEqual(new Vector3(-7, 8, 9), unreliable.position);

                    // A second client joins later and gets only the buffered call left in the buffer.
                    string lateXml = Path.Combine(Path.GetTempPath(), "vorel-network-" + Guid.NewGuid().ToString("N") + ".xml");
                    using (Process late = StartRole("NetworkLateClientRole", port, lateXml))
                    {
                        System.Threading.Tasks.Task<string> lateOutput = late.StandardOutput.ReadToEndAsync();
                        System.Threading.Tasks.Task<string> lateErrors = late.StandardError.ReadToEndAsync();
                        // This client keeps running frames while the other one joins, and calls it
                        // (player 2) through the server until it has left.
                        object target = NetworkPlayer.unassigned;
                        typeof(NetworkPlayer).GetField("index", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(target, 2);
                        DateTime next = DateTime.UtcNow;
                        Session.RunUntil(() =>
                        {
                            if (DateTime.UtcNow >= next)
                            {
                                view.RPC("Targeted", (NetworkPlayer)target, 9);
                                next = DateTime.UtcNow.AddSeconds(0.25);
                            }
                            return late.HasExited;
                        }, 40);
                        if (!late.HasExited)
                            late.Kill();
                        late.WaitForExit();
                        if (File.Exists(lateXml))
                            File.Delete(lateXml);
                        Assert.AreEqual(0, late.ExitCode, lateOutput.Result + lateErrors.Result);
                    }
                    // This client was connected when the call was made: it got it.
                    CollectionAssert.Contains(SessionScript.Rows, "Removed 88");
                }
                finally
                {
                    Network.Disconnect();
                    VorelEngine.Object.DestroyImmediate(view.gameObject);
                    VorelEngine.Object.DestroyImmediate(second.gameObject);
                    if (!server.WaitForExit(30000))
                        server.Kill();
                    if (File.Exists(xml))
                        File.Delete(xml);
                }
                Assert.AreEqual(0, server.ExitCode, output.Result + errors.Result);
            }
        }

        [Test]
        public void AFailedConnectReachesOnFailedToConnect()
        {
            SessionScript.Rows.Clear();
            GameObject listener = new GameObject("Listener");
            listener.AddComponent<SessionScript>();
            try
            {
                // Nothing listens on a free port of the loopback.
                Assert.AreEqual(NetworkConnectionError.NoError, Network.Connect("127.0.0.1", NetworkScriptTests.FreeUdpPort()));
                Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Exists(r => r.StartsWith("OnFailedToConnect")), 30));
                CollectionAssert.AreEqual(new[] {"OnFailedToConnect 15"}, SessionScript.Rows);
            }
            finally
            {
                Network.Disconnect();
                VorelEngine.Object.DestroyImmediate(listener);
            }
        }
    }
}
