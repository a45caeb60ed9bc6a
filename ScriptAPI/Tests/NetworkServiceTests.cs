using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    public class MasterServerListener : MonoBehaviour
    {
        public static readonly List<string> Rows = new List<string>();
        void OnMasterServerEvent(MasterServerEvent e) { Rows.Add("event " + (int)e); }
        void OnFailedToConnectToMasterServer(NetworkConnectionError error) { Rows.Add("failed " + (int)error); }
    }

    // The connection tester and the master server from scripts, against the test services of
    // Tools/NetServices in child processes on loopback addresses.
    [TestFixture]
    public class NetworkServiceTests
    {
        Process m_Service;
        GameObject m_Listener;

        // Starts the service and waits for the line naming its port.
        void StartService(params string[] args)
        {
            string folder = Path.GetDirectoryName(Process.GetCurrentProcess().MainModule.FileName);
            ProcessStartInfo start = new ProcessStartInfo(Path.Combine(folder, "NetServices"),
                                                          string.Join(" ", args) + " --time-limit 40 --verbose");
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.RedirectStandardError = true;
            m_Service = Process.Start(start);
            m_Service.ErrorDataReceived += (sender, e) => {};
            m_Service.BeginErrorReadLine();
            DateTime end = DateTime.UtcNow.AddSeconds(10);
            while (DateTime.UtcNow < end)
            {
                string line = m_Service.StandardOutput.ReadLine();
                if (line == null)
                    break;
                if (line.StartsWith("PORT "))
                {
                    // The rest of its output is drained so that its writes never block.
                    Process service = m_Service;
                    System.Threading.Tasks.Task.Run(() => service.StandardOutput.ReadToEnd());
                    return;
                }
            }
            Assert.Fail("the service did not start: " + string.Join(" ", args));
        }

        [SetUp]
        public void MakeListener()
        {
            MasterServerListener.Rows.Clear();
            m_Listener = new GameObject("Listener");
            m_Listener.AddComponent<MasterServerListener>();
        }

        [TearDown]
        public void StopService()
        {
            Network.Disconnect();
            VorelEngine.Object.DestroyImmediate(m_Listener);
            if (m_Service != null)
            {
                if (!m_Service.HasExited)
                    m_Service.Kill();
                m_Service.WaitForExit(5000);
                m_Service.Dispose();
                m_Service = null;
            }
        }

        [Test]
        public void TestConnectionAgainstTheLoopbackTester()
        {
            int port = NetworkScriptTests.FreeUdpPort();
            StartService("--role", "tester", "--address", "127.0.0.41", "--port", port.ToString(), "--second-address", "127.0.0.98");
            Network.connectionTesterIP = "127.0.0.41";
            Network.connectionTesterPort = port;
            Assert.AreEqual("127.0.0.41", Network.connectionTesterIP);
            Assert.AreEqual(port, Network.connectionTesterPort);
            ConnectionTesterStatus status = Network.TestConnection(true);
            Assert.AreEqual(ConnectionTesterStatus.Undetermined, status);
            Assert.IsTrue(Session.RunUntil(() => (status = Network.TestConnection()) != ConnectionTesterStatus.Undetermined, 20));
            // The loopback sees no NAT.
            Assert.AreEqual(ConnectionTesterStatus.PublicIPIsConnectable, status);
        }

        [Test]
        public void RegisterAndListAHostOnTheLoopbackMasterServer()
        {
            int port = NetworkScriptTests.FreeUdpPort();
            StartService("--role", "master", "--address", "127.0.0.42", "--port", port.ToString());
            int serverPort = NetworkScriptTests.FreeUdpPort();
            Assert.AreEqual(NetworkConnectionError.NoError, Network.InitializeServer(8, serverPort, false));
            MasterServer.ipAddress = "127.0.0.42";
            MasterServer.port = port;
            Assert.AreEqual("127.0.0.42", MasterServer.ipAddress);
            Assert.AreEqual(port, MasterServer.port);
            MasterServer.RegisterHost("vorel-script-test", "Game of scripts", "a comment");
            Assert.IsTrue(Session.RunUntil(() => MasterServerListener.Rows.Contains("event 3"), 20), string.Join("|", MasterServerListener.Rows.ToArray()));
            MasterServer.RequestHostList("vorel-script-test");
            Assert.IsTrue(Session.RunUntil(() => MasterServerListener.Rows.Contains("event 4"), 20), string.Join("|", MasterServerListener.Rows.ToArray()));
            HostData[] hosts = MasterServer.PollHostList();
            Assert.AreEqual(1, hosts.Length);
            HostData host = hosts[0];
            Assert.AreEqual("vorel-script-test", host.gameType);
            Assert.AreEqual("Game of scripts", host.gameName);
            Assert.AreEqual("a comment", host.comment);
            Assert.AreEqual(serverPort, host.port);
            // A server that is not dedicated counts itself as a player.
            Assert.AreEqual(9, host.playerLimit);
            Assert.AreEqual(1, host.connectedPlayers);
            Assert.IsFalse(host.passwordProtected);
            Assert.IsNotNull(host.ip);
            Assert.Greater(host.ip.Length, 0);
            Assert.IsNotEmpty(host.guid);
            MasterServer.ClearHostList();
            Assert.AreEqual(0, MasterServer.PollHostList().Length);
            MasterServer.UnregisterHost();
        }
    }
}
