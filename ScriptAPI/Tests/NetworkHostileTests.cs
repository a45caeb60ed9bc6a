using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The script of the hostile-peer tests' view (scene ID 1) on the server and the honest client.
    public class HostileTarget : MonoBehaviour
    {
        public static readonly List<string> Rows = new List<string>();
        public static int TakeIntCalls;
        public static int FrameCalls;

        [RPC] void TakeInts(int[] values) { Rows.Add("TakeInts " + values.Length); }
        [RPC] void TakeVectors(Vector3[] values) { Rows.Add("TakeVectors " + values.Length); }
        [RPC] void TakeString(string value) { Rows.Add("TakeString"); }
        [RPC] void TakeInt(int value) { ++TakeIntCalls; ++FrameCalls; }
        [RPC] void TakeBytes(byte[] values) { Rows.Add("TakeBytes " + values.Length + " " + values[values.Length - 1]); }
        [RPC] void Seq(int value, NetworkMessageInfo info) { Rows.Add("Seq " + value + " from " + info.sender.index); }
        [RPC] void Finish() { Rows.Add("Finish"); }

        public static NetworkView MakeView()
        {
            NetworkView view = Session.MakeView("Hostile target", 1);
            view.gameObject.AddComponent<HostileTarget>();
            return view;
        }
    }

    // The honest client of the hostile-peer tests, in its own process: sends Seq 0 to 149 to the
    // server, one a frame, then waits for the server's Finish and leaves.
    [TestFixture, Explicit]
    public class NetworkHonestClientRole
    {
        [Test]
        public void Play()
        {
            int port = int.Parse(Environment.GetEnvironmentVariable(Session.PortVariable));
            HostileTarget.Rows.Clear();
            SessionScript.Rows.Clear();
            NetworkView view = HostileTarget.MakeView();
            Assert.AreEqual(NetworkConnectionError.NoError, Network.Connect("127.0.0.1", port));
            Assert.IsTrue(Session.RunUntil(() => SessionScript.Rows.Contains("OnConnectedToServer"), 20), string.Join("|", SessionScript.Rows.ToArray()));
            int next = 0;
            Assert.IsTrue(Session.RunUntil(() =>
            {
                if (next < NetworkHostileTests.HonestCalls)
                {
                    view.RPC("Seq", RPCMode.Server, next++);
                    System.Threading.Thread.Sleep(15);
                }
                return HostileTarget.Rows.Contains("Finish");
            }, 60), "no Finish from the server");
            Assert.AreEqual(NetworkHostileTests.HonestCalls, next);
            CollectionAssert.DoesNotContain(SessionScript.Rows, "OnDisconnectedFromServer");
            Network.Disconnect();
        }
    }

    // A hostile client process (NetServices --role rpc-attacker) sends hand-made script RPCs to this
    // server while an honest client process plays: each refused attack is logged, nothing of it is
    // invoked, and the honest client's calls all arrive, in order.
    [TestFixture]
    public class NetworkHostileTests
    {
        public const int HonestCalls = 150;
        const string Unreadable = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration.";

        static Process Start(string file, string arguments, int port)
        {
            ProcessStartInfo start = new ProcessStartInfo(file, arguments);
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.RedirectStandardError = true;
            start.EnvironmentVariables[Session.PortVariable] = port.ToString();
            return Process.Start(start);
        }

        static int MostInAFrame;

        static bool RunFramesUntil(Func<bool> condition, double seconds)
        {
            DateTime end = DateTime.UtcNow.AddSeconds(seconds);
            while (!condition())
            {
                if (DateTime.UtcNow > end)
                    return false;
                HostileTarget.FrameCalls = 0;
                TestCalls.RunPlayerLoopFrames(1);
                MostInAFrame = Math.Max(MostInAFrame, HostileTarget.FrameCalls);
                System.Threading.Thread.Sleep(5);
            }
            return true;
        }

        // attack, calls it sends, the refusal logged for each (null: none), whether it is logged
        // against the view, rows the attack leaves (beside the honest calls).
        [TestCase("counts", 4, Unreadable, true, new string[0])]
        [TestCase("string", 1, Unreadable, true, new string[0])]
        [TestCase("modes", 2, "no sender writes the mode", true, new string[0])]
        [TestCase("relay", 2, "Couldn't relay RPC call 'TakeInt' because the player", false, new string[0])]
        [TestCase("unknown", 1, "Unknown RPC NoScriptDeclaresThis", false, new string[0])]
        [TestCase("huge", 2, Unreadable, true, new[] {"TakeBytes 1000000 185"})]
        [TestCase("flood", 10000, null, false, new string[0])]
        public void AHostileClientsCallsAreRefusedWhileAnHonestClientPlays(string attack, int calls, string refusal,
                                                                           bool againstTheView, string[] attackRows)
        {
            int port = NetworkScriptTests.FreeUdpPort();
            HostileTarget.Rows.Clear();
            HostileTarget.TakeIntCalls = 0;
            MostInAFrame = 0;
            SessionScript.Rows.Clear();
            NetworkView view = HostileTarget.MakeView();
            string xml = Path.Combine(Path.GetTempPath(), "vorel-network-" + Guid.NewGuid().ToString("N") + ".xml");
            string folder = Path.GetDirectoryName(Process.GetCurrentProcess().MainModule.FileName);
            Process honest = null, attacker = null;
            System.Threading.Tasks.Task<string> honestOutput = null, attackerOutput = null, attackerErrors = null;
            try
            {
                Assert.AreEqual(NetworkConnectionError.NoError, Network.InitializeServer(8, port, false));
                LifecycleCalls.StartLogCapture();
                honest = Start("/proc/self/exe", "\"" + typeof(NetworkHostileTests).Assembly.Location + "\" \"" + xml +
                               "\" -run=VorelTests.NetworkHonestClientRole", port);
                honestOutput = honest.StandardOutput.ReadToEndAsync();
                honest.StandardError.ReadToEndAsync();
                Assert.IsTrue(RunFramesUntil(() => HostileTarget.Rows.Exists(r => r.StartsWith("Seq ")), 30), "the honest client sent nothing");
                attacker = Start(Path.Combine(folder, "NetServices"), "--role rpc-attacker --target-port " + port + " --hostile " + attack +
                                 " --linger 1 --time-limit 40", port);
                attackerOutput = attacker.StandardOutput.ReadToEndAsync();
                attackerErrors = attacker.StandardError.ReadToEndAsync();
                Process running = attacker;
                Assert.IsTrue(RunFramesUntil(() => running.HasExited && HostileTarget.Rows.Contains("Seq " + (HonestCalls - 1) + " from 1"), 40),
                              "the attacker or the honest client did not finish");
                // The attacker lingered a second after sending, with frames running: everything but
                // the end of a flood has been handled.
                if (attack == "flood")
                    RunFramesUntil(() => HostileTarget.TakeIntCalls == calls, 10);
                Assert.AreEqual(0, attacker.ExitCode, attackerErrors.Result);
                StringAssert.Contains("SENT " + calls, attackerOutput.Result);

                List<string> honestRows = HostileTarget.Rows.FindAll(r => r.StartsWith("Seq "));
                List<string> expected = new List<string>();
                for (int i = 0; i < HonestCalls; ++i)
                    expected.Add("Seq " + i + " from 1");
                CollectionAssert.AreEqual(expected, honestRows);
                CollectionAssert.AreEqual(attackRows, HostileTarget.Rows.FindAll(r => !r.StartsWith("Seq ")));
                CollectionAssert.DoesNotContain(SessionScript.Rows, "OnPlayerDisconnected 1");
                if (refusal != null)
                {
                    int refused = calls - attackRows.Length;
                    Assert.AreEqual(refused, LifecycleCalls.CapturedLogCount(refusal, -1), refusal);
                    if (againstTheView)
                        Assert.AreEqual(view.GetInstanceID(), LifecycleCalls.CapturedLogContext(refusal));
                    Assert.AreEqual(0, HostileTarget.TakeIntCalls);
                }
                else
                {
                    // The flood: every call runs, at most a frame's packet bound of them in one frame.
                    Assert.AreEqual(calls, HostileTarget.TakeIntCalls);
                    Assert.LessOrEqual(MostInAFrame, 1024);
                }

                view.RPC("Finish", RPCMode.Others);
                Process client = honest;
                Assert.IsTrue(RunFramesUntil(() => client.HasExited, 30), "the honest client did not leave");
                Assert.AreEqual(0, honest.ExitCode, honestOutput.Result);
            }
            finally
            {
                foreach (Process process in new[] {honest, attacker})
                    if (process != null)
                    {
                        if (!process.HasExited)
                            process.Kill();
                        process.WaitForExit();
                        process.Dispose();
                    }
                Network.Disconnect();
                VorelEngine.Object.DestroyImmediate(view.gameObject);
                if (File.Exists(xml))
                    File.Delete(xml);
            }
        }
    }
}
