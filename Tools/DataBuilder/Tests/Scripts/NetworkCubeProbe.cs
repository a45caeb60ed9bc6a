using System;
using System.Diagnostics;
using System.Globalization;
using System.Threading;
using VorelEngine;
using Debug = VorelEngine.Debug;

namespace DataBuilderTests
{
    // The networked cube's script. The run script sets its role in the environment (the player takes no
    // flags of ours): VOREL_NET_ROLE "server" or "client", VOREL_NET_PORT the port to listen on or to
    // dial, VOREL_NET_NAME the client's name and VOREL_NET_CLIENTS how many clients the server waits for.
    //
    // The server sends a buffered call once the first client is in, instantiates the prefab and moves
    // the cube for a while once every client is in, then tells the clients its final pose. A client
    // waits until its copy of the cube holds that pose (or 15 s pass), logs its pose and reports done;
    // the server acknowledges each report and quits when every client reported, once the clients hold
    // what it sent (quitting alone gives the connections a tenth of a second, and a lost acknowledgement
    // is resent later than that through the lossy line). The second client quits
    // once its report is acknowledged (a lossy line can lose the report, which the reliable channel
    // resends, and quitting before then would take it down unsent), or 15 s after the report; the first
    // client quits at its last frame. Each frame is held 10 ms of real time so the network gets time between the
    // frames of the virtual clock.
    public class NetworkCubeProbe : MonoBehaviour
    {
        public GameObject prefab;
        public int movingFrames = 90;

        private const double kSettleSeconds = 15;
        // The longest the server waits on leaving for its reliable messages to be acknowledged.
        private const int kLeaveMS = 10000;
        private string m_Role;
        private string m_Name;
        private int m_Clients;
        private int m_Port;
        private int m_Dialled;
        private int m_Connected;
        private int m_Done;
        private int m_MovedFrames = -1;
        private int m_QuitIn = -1;
        private bool m_Waiting;
        private bool m_Reported;
        private bool m_Heard;
        private Vector3 m_TargetPosition;
        private Quaternion m_TargetRotation;
        private readonly Stopwatch m_Since = new Stopwatch();

        private static string Text(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }

        private static string Pose(Transform t)
        {
            Vector3 p = t.position;
            Quaternion q = t.rotation;
            return Text(p.x) + " " + Text(p.y) + " " + Text(p.z) + " " + Text(q.x) + " " + Text(q.y) + " " + Text(q.z) + " " +
                   Text(q.w);
        }

        private void Start()
        {
            m_Role = Environment.GetEnvironmentVariable("VOREL_NET_ROLE") ?? "";
            m_Name = Environment.GetEnvironmentVariable("VOREL_NET_NAME") ?? "";
            int port = m_Port = int.Parse(Environment.GetEnvironmentVariable("VOREL_NET_PORT") ?? "0", CultureInfo.InvariantCulture);
            int.TryParse(Environment.GetEnvironmentVariable("VOREL_NET_CLIENTS") ?? "2", out m_Clients);
            if (m_Role == "server")
                Debug.Log("net server start " + Network.InitializeServer(m_Clients + 1, port, false));
            else if (m_Role == "client")
            {
                m_Dialled = 1;
                Debug.Log("net client start " + Network.Connect("127.0.0.1", port));
            }
            else
                Debug.Log("net role missing: set VOREL_NET_ROLE");
        }

        private void OnServerInitialized() { Debug.Log("net OnServerInitialized " + Network.player + " " + Network.isServer); }
        private void OnConnectedToServer() { Debug.Log("net OnConnectedToServer " + Network.isClient + " " + Network.peerType); }
        // The lossy link can lose every packet of one attempt: a client dials again, as a player would,
        // up to three times in all.
        private void OnFailedToConnect(NetworkConnectionError error)
        {
            Debug.Log("net OnFailedToConnect " + error);
            if (m_Role == "client" && m_Dialled < 3)
            {
                ++m_Dialled;
                Debug.Log("net client dials again " + Network.Connect("127.0.0.1", m_Port));
            }
        }
        private void OnDisconnectedFromServer(NetworkDisconnection how) { Debug.Log("net OnDisconnectedFromServer " + how); }
        private void OnPlayerDisconnected(NetworkPlayer player) { Debug.Log("net OnPlayerDisconnected " + player); }

        private void OnPlayerConnected(NetworkPlayer player)
        {
            Debug.Log("net OnPlayerConnected " + player);
            if (++m_Connected == 1)
            {
                networkView.RPC("Announce", RPCMode.AllBuffered, "buffered before the second client", 42);
                Debug.Log("net server sent the buffered call");
            }
            if (m_Connected == m_Clients)
            {
                VorelEngine.Object clone = Network.Instantiate(prefab, new Vector3(1.6f, -0.9f, 0.5f), Quaternion.identity, 0);
                Debug.Log("net server instantiated " + (clone != null));
                m_MovedFrames = 0;
            }
        }

        [RPC]
        private void Announce(string text, int number, NetworkMessageInfo info)
        {
            Debug.Log("net Announce " + text + " " + number + " from " + info.sender);
        }

        [RPC]
        private void Stopped(Vector3 position, Quaternion rotation)
        {
            m_TargetPosition = position;
            m_TargetRotation = rotation;
            m_Waiting = true;
            m_Since.Start();
        }

        [RPC]
        private void Done(string name, NetworkMessageInfo info)
        {
            Debug.Log("net Done " + name + " from " + info.sender);
            networkView.RPC("Heard", info.sender);
            if (++m_Done == m_Clients)
                m_QuitIn = 30;
        }

        [RPC]
        private void Heard()
        {
            m_Heard = true;
            Debug.Log("net server heard " + m_Name + " after " +
                      m_Since.Elapsed.TotalSeconds.ToString("F2", CultureInfo.InvariantCulture) + " s");
        }

        private bool HoldsTarget()
        {
            Vector3 p = transform.position - m_TargetPosition;
            float dot = Mathf.Abs(Quaternion.Dot(transform.rotation, m_TargetRotation));
            return Mathf.Abs(p.x) <= 1e-5f && Mathf.Abs(p.y) <= 1e-5f && Mathf.Abs(p.z) <= 1e-5f && dot >= 1 - 1e-5f;
        }

        private void Update()
        {
            Thread.Sleep(10);
            if (m_MovedFrames >= 0 && m_MovedFrames < movingFrames)
            {
                float t = ++m_MovedFrames * 0.05f;
                transform.position = new Vector3(1.4f * Mathf.Sin(t), 0.4f * Mathf.Cos(t * 1.5f), 0.3f * Mathf.Sin(t * 0.7f));
                transform.rotation = Quaternion.Euler(m_MovedFrames * 2.5f, m_MovedFrames * 4f, m_MovedFrames * 1.5f);
                if (m_MovedFrames == movingFrames)
                {
                    Debug.Log("net server pose " + Pose(transform));
                    networkView.RPC("Stopped", RPCMode.Others, transform.position, transform.rotation);
                }
            }
            if (m_Waiting && !m_Reported && (HoldsTarget() || m_Since.Elapsed.TotalSeconds > kSettleSeconds))
            {
                m_Reported = true;
                Debug.Log("net client pose " + m_Name + " " + Pose(transform) + " after " +
                          m_Since.Elapsed.TotalSeconds.ToString("F2", CultureInfo.InvariantCulture) + " s");
                networkView.RPC("Done", RPCMode.Server, m_Name);
                Debug.Log("net client done " + m_Name + " frame " + Time.frameCount);
                m_Since.Reset();
                m_Since.Start();
            }
            if (m_Reported && m_Name != "client1" && m_QuitIn < 0 &&
                (m_Heard || m_Since.Elapsed.TotalSeconds > kSettleSeconds))
                m_QuitIn = 30;
            if (m_QuitIn > 0 && --m_QuitIn == 0)
            {
                Debug.Log("net quits " + (m_Role == "server" ? "server" : m_Name));
                if (m_Role == "server")
                    Network.Disconnect(kLeaveMS);
                Application.Quit();
            }
        }
    }
}
