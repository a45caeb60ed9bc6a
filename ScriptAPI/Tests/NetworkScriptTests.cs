using System;
using System.Collections.Generic;
using System.Net;
using System.Net.Sockets;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The receiver of the RPC tests: every call is recorded as a row.
    public class RpcReceiver : MonoBehaviour
    {
        public static readonly List<string> Rows = new List<string>();
        public static NetworkMessageInfo LastInfo;
        public static object[] LastValues;

        [RPC] void TakeIntInfo(int value, NetworkMessageInfo info) { Rows.Add("TakeIntInfo " + value); LastInfo = info; }
        [RPC] void TakeInt(int value) { Rows.Add("TakeInt " + value); }
        [RPC] void TakeIntFloat(int value, float other) { Rows.Add("TakeIntFloat"); }
        [RPC] void TakeByte(byte value) { Rows.Add("TakeByte"); }
        [RPC] void TakeStrings(string[] values) { Rows.Add("TakeStrings"); }
        [RPC] void TakeString(string value) { Rows.Add("TakeString"); LastValues = new object[] {value}; }
        [RPC] void Throws(int value) { Rows.Add("Throws"); throw new InvalidOperationException("thrown by the RPC"); }
        void NotMarked(int value) { Rows.Add("NotMarked"); }
        [RPC] void TakeInts(int[] values) { Rows.Add("TakeInts " + string.Join(",", Array.ConvertAll(values, v => v.ToString()))); }
        [RPC] void TakeVectors(Vector3[] values) { Rows.Add("TakeVectors " + values.Length); }

        // Sends a call to all from inside a call: the inner call runs while the outer one's arguments are held.
        [RPC]
        void Relay(string text, int[] values)
        {
            Rows.Add("Relay " + text + " " + values.Length);
            networkView.RPC("TakeString", RPCMode.All, "first " + text);
            networkView.RPC("TakeString", RPCMode.All, "inner " + text);
            Rows.Add("Relay still " + text + " " + values[values.Length - 1]);
        }

        [RPC]
        void Values(bool b, int i, float f, string s, NetworkPlayer p, NetworkViewID id, Vector3 v, Quaternion q)
        {
            Rows.Add("Values");
            LastValues = new object[] {b, i, f, s, p, id, v, q};
        }

        [RPC]
        void Arrays(bool[] b, byte[] y, int[] i, float[] f, NetworkPlayer[] p, NetworkViewID[] id, Vector3[] v, Quaternion[] q)
        {
            Rows.Add("Arrays");
            LastValues = new object[] {b, y, i, f, p, id, v, q};
        }
    }

    // A second script declaring one of the receiver's calls, with another parameter type.
    public class SecondRpcReceiver : MonoBehaviour
    {
        [RPC] void TakeInt(int value) { RpcReceiver.Rows.Add("Second TakeInt " + value); }
    }

    public class MismatchedRpcReceiver : MonoBehaviour
    {
        [RPC] void TakeInt(float value) { RpcReceiver.Rows.Add("Mismatched"); }
    }

    // A script whose state is written and read through OnSerializeNetworkView.
    public class StateScript : MonoBehaviour
    {
        public int i = 7;
        public float f = 1.5f;
        public bool b = true;
        public Vector3 v = new Vector3(1, 2, 3);
        public Quaternion q = new Quaternion(0, 0, 0, 1);
        public char c = 'x';
        public short s = -3;
        public int boolAsInt = 5;
        public BitStream Kept;
        public bool ThrowAfterInt;
        public bool RawBool;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            Kept = stream;
            stream.Serialize(ref i);
            if (ThrowAfterInt)
                throw new InvalidOperationException("thrown while serializing");
            stream.Serialize(ref f);
            stream.Serialize(ref b);
            stream.Serialize(ref v);
            stream.Serialize(ref q);
            stream.Serialize(ref c);
            stream.Serialize(ref s);
            if (RawBool)
            {
                object[] value = {boolAsInt};
                typeof(BitStream).GetMethod("Serializeb", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                    .Invoke(stream, value);
                boolAsInt = (int)value[0];
            }
        }
    }

    public class InstantiateListener : MonoBehaviour
    {
        public static readonly List<string> Rows = new List<string>();
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Rows.Add(gameObject.name + " " + info.timestamp + " " + info.sender.index + " " + (info.networkView == null));
        }
    }

    [TestFixture]
    public class NetworkScriptTests
    {
        // A script class nested in another class (its runtime name joins the two with '/').
        public class NestedRpcReceiver : MonoBehaviour
        {
            [RPC] void TakeNested(int value) { RpcReceiver.Rows.Add("TakeNested " + value); }
        }

        GameObject m_Object;
        NetworkView m_View;

        internal static int FreeUdpPort()
        {
            using (UdpClient probe = new UdpClient(new IPEndPoint(IPAddress.Loopback, 0)))
                return ((IPEndPoint)probe.Client.LocalEndPoint).Port;
        }

        [SetUp]
        public void StartServer()
        {
            RpcReceiver.Rows.Clear();
            RpcReceiver.LastValues = null;
            m_Object = new GameObject("Rpc target");
            m_View = m_Object.AddComponent<NetworkView>();
            m_Object.AddComponent<RpcReceiver>();
            Assert.AreEqual(NetworkConnectionError.NoError, Network.InitializeServer(8, FreeUdpPort(), false));
            m_View.viewID = Network.AllocateViewID();
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void StopServer()
        {
            Network.Disconnect();
            if (m_Object != null)
                VorelEngine.Object.DestroyImmediate(m_Object);
        }

        static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, -1); }

        [Test]
        public void AServerStartedFromAScriptIsTheServer()
        {
            Assert.IsTrue(Network.isServer);
            Assert.IsFalse(Network.isClient);
            Assert.AreEqual(NetworkPeerType.Server, Network.peerType);
            Assert.AreEqual(0, Network.player.index);
            Assert.IsTrue(m_View.isMine);
            Assert.AreEqual(0, m_View.owner.index);
            Assert.AreSame(m_View, NetworkView.Find(m_View.viewID));
            Assert.AreSame(m_View, m_Object.networkView);
        }

        [Test]
        public void AModeAllCallRunsTheSendersCopyWithTheInfoFilled()
        {
            m_View.RPC("TakeIntInfo", RPCMode.All, 41);
            CollectionAssert.AreEqual(new[] {"TakeIntInfo 41"}, RpcReceiver.Rows);
            // Its own address is not in its player table.
            Assert.AreEqual(-1, RpcReceiver.LastInfo.sender.index);
            Assert.AreEqual(m_View.viewID, RpcReceiver.LastInfo.networkView.viewID);
            Assert.GreaterOrEqual(RpcReceiver.LastInfo.timestamp, 0.0);
        }

        [Test]
        public void ModesWithoutTheSenderDoNotRunItsCopy()
        {
            m_View.RPC("TakeInt", RPCMode.Others, 1);
            m_View.RPC("TakeInt", RPCMode.Server, 2);
            m_View.RPC("TakeInt", RPCMode.OthersBuffered, 3);
            CollectionAssert.IsEmpty(RpcReceiver.Rows);
            Assert.AreEqual(0, Logged("failed"));
        }

        [TestCase("TakeInt", new object[] {1, 2, 3},
                  "Sending RPC 'TakeInt' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 1 but got 3 parameters.")]
        [TestCase("TakeIntFloat", new object[] {1},
                  "Sending RPC 'TakeIntFloat' failed because the number of supplied parameters doesn't match the RPC declaration. Expected 2 but got 1 parameters.")]
        [TestCase("TakeIntInfo", new object[] {1, 2}, "Sending RPC failed because 'TakeIntInfo' parameter 1 didn't match the RPC declaration.")]
        [TestCase("TakeInt", new object[] {null}, "Sending RPC failed because 'TakeInt' parameter 0 was null")]
        [TestCase("TakeInt", new object[] {1.5f}, "Sending RPC failed because 'TakeInt' parameter 0 didn't match the RPC declaration. Expected 'System.Int32' but got 'System.Single'")]
        [TestCase("TakeByte", new object[] {(byte)1}, "Sending RPC failed because 'TakeByte' parameter 0 (System.Byte) is not supported.")]
        [TestCase("NotMarked", new object[] {1}, "does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration")]
        [TestCase("NoSuchMethod", new object[] {1}, "RPC call failed because the function 'NoSuchMethod' does not exist in the any script attached to'Rpc target'")]
        public void ARefusedCallIsLoggedAndNothingRuns(string name, object[] args, string message)
        {
            m_View.RPC(name, RPCMode.All, args);
            CollectionAssert.IsEmpty(RpcReceiver.Rows);
            Assert.AreEqual(1, Logged(message), message);
            Assert.AreEqual(m_View.GetInstanceID(), LifecycleCalls.CapturedLogContext(message));
        }

        // Argument bytes as a hostile peer may send them: each is refused with the mismatch message,
        // nothing is invoked and nothing is read past the payload.
        [TestCase("TakeInts", new byte[] {0xFF, 0xFF, 0xFF, 0xFF})]                              // count -1
        [TestCase("TakeInts", new byte[] {0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})]                  // count 2^31 - 1
        [TestCase("TakeVectors", new byte[] {0x15, 0x55, 0x55, 0x56, 1, 2, 3, 4, 5, 6, 7, 8})]   // count x 12 wraps to 8 in 32 bits
        [TestCase("TakeInts", new byte[] {0, 0, 0, 3, 1, 0, 0, 0, 2, 0, 0, 0})]                  // 3 elements, 2 present
        [TestCase("TakeInts", new byte[] {0, 0})]                                                // no whole count
        [TestCase("TakeString", new byte[] {0xFF, 0xFF, 0x41})]                                  // a length beyond the bytes
        [TestCase("TakeInt", new byte[] {1, 2})]                                                 // a short int
        public void AnArrivingCallThatCannotBeReadIsRefused(string name, byte[] payload)
        {
            Assert.IsFalse(NetworkCalls.InvokeArriving(m_View, name, payload));
            CollectionAssert.IsEmpty(RpcReceiver.Rows);
            Assert.AreEqual(1, Logged("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '" +
                                      name + "' of 'RpcReceiver'."));
        }

        [Test]
        public void AnArrivingArrayIsReadInHostOrder()
        {
            Assert.IsTrue(NetworkCalls.InvokeArriving(m_View, "TakeInts", new byte[] {0, 0, 0, 2, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
            CollectionAssert.AreEqual(new[] {"TakeInts 1,-1"}, RpcReceiver.Rows);
            Assert.IsTrue(NetworkCalls.InvokeArriving(m_View, "TakeInts", new byte[] {0, 0, 0, 0}));
            CollectionAssert.AreEqual(new[] {"TakeInts 1,-1", "TakeInts "}, RpcReceiver.Rows);
        }

        // What a server reads of a call before passing it on: the same refusals as an invocation,
        // a name no script of the view declares refused too, and nothing runs either way.
        [TestCase("TakeInts", new byte[] {0xFF, 0xFF, 0xFF, 0xFF}, false)]
        [TestCase("TakeInts", new byte[] {0, 0, 0, 3, 1, 0, 0, 0, 2, 0, 0, 0}, false)]
        [TestCase("TakeString", new byte[] {0xFF, 0xFF, 0x41}, false)]
        [TestCase("TakeInt", new byte[] {1, 2}, false)]
        [TestCase("Relay", new byte[] {0}, false)]
        [TestCase("NotDeclaredByAnyScript", new byte[] {0, 0, 0, 1}, false)]
        [TestCase("TakeInt", new byte[] {0, 0, 0, 7}, true)]
        [TestCase("TakeInts", new byte[] {0, 0, 0, 2, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true)]
        public void AServerReadsACallItPassesOnWithoutRunningIt(string name, byte[] payload, bool readable)
        {
            Assert.AreEqual(readable, NetworkCalls.ReadArriving(m_View, name, payload));
            CollectionAssert.IsEmpty(RpcReceiver.Rows);
            Assert.AreEqual(readable ? 0 : 1, Logged(name), name);
        }

        [Test]
        public void AStringArrayIsNotSupported()
        {
            m_View.RPC("TakeStrings", RPCMode.All, new object[] {new string[] {"a"}});
            CollectionAssert.IsEmpty(RpcReceiver.Rows);
            Assert.AreEqual(1, Logged("Sending RPC failed because 'TakeStrings' parameter 0 (System.String[]) is not supported."));
        }

        [Test]
        public void NoConnectionRefusesTheCall()
        {
            Network.Disconnect();
            m_View.RPC("TakeInt", RPCMode.All, 1);
            CollectionAssert.IsEmpty(RpcReceiver.Rows);
            Assert.AreEqual(1, Logged("Can't send RPC function since no connection was started."));
        }

        [Test]
        public void EveryValueTypeArrivesEqual()
        {
            NetworkViewID id = m_View.viewID;
            NetworkPlayer player = Network.player;
            Vector3 v = new Vector3(1.25f, -2.5f, 1e6f);
            Quaternion q = new Quaternion(0.5f, -0.5f, 0.5f, -0.5f);
            m_View.RPC("Values", RPCMode.All, true, -123456, 3.25f, "grüße", player, id, v, q);
            CollectionAssert.AreEqual(new[] {"Values"}, RpcReceiver.Rows);
            CollectionAssert.AreEqual(new object[] {true, -123456, 3.25f, "grüße", player, id, v, q}, RpcReceiver.LastValues);
        }

        [Test]
        public void EveryArrayTypeArrivesEqual()
        {
            object[] sent = {
                new bool[] {true, false, true}, new byte[] {1, 2, 255}, new int[] {int.MinValue, 0, int.MaxValue},
                new float[] {-1.5f, 0f}, new NetworkPlayer[] {Network.player}, new NetworkViewID[] {m_View.viewID, NetworkViewID.unassigned},
                new Vector3[] {new Vector3(1, 2, 3)}, new Quaternion[0]
            };
            m_View.RPC("Arrays", RPCMode.All, sent);
            CollectionAssert.AreEqual(new[] {"Arrays"}, RpcReceiver.Rows);
            for (int i = 0; i < sent.Length; ++i)
                CollectionAssert.AreEqual((Array)sent[i], (Array)RpcReceiver.LastValues[i], "argument " + i);
        }

        [Test]
        public void ALongStringLogsTheLimitAndArrivesCut()
        {
            // 5,000 bytes of UTF-8, two-byte characters first.
            string text = new string('é', 100) + new string('a', 4800);
            m_View.RPC("TakeString", RPCMode.All, text);
            Assert.AreEqual(1, Logged("Strings sent via RPC calls may not be larger than 4096 UTF8 characters"));
            CollectionAssert.AreEqual(new[] {"TakeString"}, RpcReceiver.Rows);
            Assert.AreEqual(text.Substring(0, 100 + 3895), (string)RpcReceiver.LastValues[0]);
        }

        [Test]
        public void ACallSentFromInsideACallRunsWithinItAndBothKeepTheirArguments()
        {
            for (int round = 0; round < 3; ++round)
            {
                RpcReceiver.Rows.Clear();
                m_View.RPC("Relay", RPCMode.All, "outer" + round, new int[] {1, 2, 300 + round});
                CollectionAssert.AreEqual(new[] {"Relay outer" + round + " 3", "TakeString", "TakeString", "Relay still outer" + round + " " + (300 + round)},
                                          RpcReceiver.Rows);
                Assert.AreEqual("inner outer" + round, RpcReceiver.LastValues[0]);
            }
            Assert.AreEqual(0, Logged("failed"));
        }

        [Test]
        public void ANestedScriptClassReceivesItsCalls()
        {
            m_Object.AddComponent<NestedRpcReceiver>();
            m_View.RPC("TakeNested", RPCMode.All, 5);
            CollectionAssert.AreEqual(new[] {"TakeNested 5"}, RpcReceiver.Rows);
            Assert.AreEqual(0, Logged("failed"));
        }

        [Test]
        public void TwoScriptsDeclaringTheCallAreBothChecked()
        {
            m_Object.AddComponent<SecondRpcReceiver>();
            m_View.RPC("TakeInt", RPCMode.All, 9);
            CollectionAssert.AreEqual(new[] {"TakeInt 9", "Second TakeInt 9"}, RpcReceiver.Rows);

            RpcReceiver.Rows.Clear();
            m_Object.AddComponent<MismatchedRpcReceiver>();
            m_View.RPC("TakeInt", RPCMode.All, 9);
            CollectionAssert.IsEmpty(RpcReceiver.Rows);
            Assert.AreEqual(1, Logged("Sending RPC failed because 'TakeInt' parameter 0 didn't match the RPC declaration."));
        }

        [Test]
        public void AnExceptionInTheCallIsLoggedAgainstTheBehaviourAndTheNextCallRuns()
        {
            m_View.RPC("Throws", RPCMode.All, 1);
            m_View.RPC("TakeInt", RPCMode.All, 2);
            CollectionAssert.AreEqual(new[] {"Throws", "TakeInt 2"}, RpcReceiver.Rows);
            Assert.AreEqual(1, Logged("thrown by the RPC"));
        }

        [Test]
        public void TheViewIDTypeHasItsValueSemantics()
        {
            NetworkViewID unassigned = NetworkViewID.unassigned;
            Assert.AreEqual(0, unassigned.GetHashCode());
            NetworkViewID id = m_View.viewID;
            Assert.AreNotEqual(unassigned, id);
            Assert.IsTrue(id == m_View.viewID);
            Assert.IsFalse(id.Equals(5));
            Assert.AreEqual(id.GetHashCode(), m_View.viewID.GetHashCode());
            StringAssert.StartsWith("AllocatedID: ", id.ToString());
            Assert.IsNull(NetworkView.Find(unassigned));
            NetworkPlayer none = NetworkPlayer.unassigned;
            Assert.AreEqual("-1", none.ToString());
            Assert.IsTrue(none.Equals(NetworkPlayer.unassigned));
            Assert.IsFalse(none.Equals(-1));
        }

        [Test]
        public void ConnectionsListsNoPlayerOnAFreshServer()
        {
            Assert.AreEqual(0, Network.connections.Length);
            Assert.AreEqual(0, MasterServer.PollHostList().Length);
        }

        [Test]
        public void TheFacilitatorAddressReadsWithItsPort()
        {
            Network.natFacilitatorIP = "127.0.0.9:4321";
            Assert.AreEqual("127.0.0.9:4321", Network.natFacilitatorIP);
            Assert.AreEqual(4321, Network.natFacilitatorPort);
            Network.natFacilitatorPort = 50005;
            Assert.AreEqual("127.0.0.9:50005", Network.natFacilitatorIP);
        }

        [Test]
        public void APingOfTheLoopbackIsDoneWithinASecondAndItsReleaseIsCounted()
        {
            int before = NetworkCalls.LivePingRecords();
            Ping ping = new Ping("127.0.0.1");
            Assert.AreEqual(before + 1, NetworkCalls.LivePingRecords());
            Assert.AreEqual("127.0.0.1", ping.ip);
            DateTime end = DateTime.UtcNow.AddSeconds(1);
            while (!ping.isDone && DateTime.UtcNow < end)
                System.Threading.Thread.Sleep(5);
            Assert.IsTrue(ping.isDone);
            Assert.GreaterOrEqual(ping.time, 0);
            ping.DestroyPing();
            Assert.IsFalse(ping.isDone);
            Assert.AreEqual(-1, ping.time);
            Assert.AreEqual(before, NetworkCalls.LivePingRecords());
            ping.DestroyPing();
            Assert.AreEqual(before, NetworkCalls.LivePingRecords());
        }

        static void DropPing() { new Ping("127.0.0.1"); }

        [Test]
        public void ADroppedPingIsReleasedOnceThroughTheDeferredQueue()
        {
            int before = NetworkCalls.LivePingRecords();
            DropPing();
            Assert.AreEqual(before + 1, NetworkCalls.LivePingRecords());
            for (int i = 0; i < 10 && NetworkCalls.LivePingRecords() > before; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                LifecycleCalls.DrainDeferredReleases();
            }
            Assert.AreEqual(before, NetworkCalls.LivePingRecords());
            LifecycleCalls.DrainDeferredReleases();
            Assert.AreEqual(before, NetworkCalls.LivePingRecords());
        }

        [Test]
        public void ScriptStateIsWrittenAndReadThroughTheStream()
        {
            StateScript writer = m_Object.AddComponent<StateScript>();
            writer.boolAsInt = 5;
            byte[] state = NetworkCalls.WriteScriptState(writer);
            Assert.Greater(state.Length, 0);
            // The stream is unbound after the call.
            NullReferenceException thrown = Assert.Throws<NullReferenceException>(() => writer.Kept.Serialize(ref writer.i));
            Assert.AreEqual("CHECK_PTR", thrown.Message);

            GameObject other = new GameObject("Reader");
            try
            {
                StateScript reader = other.AddComponent<StateScript>();
                reader.i = 0; reader.f = 0; reader.b = false; reader.v = Vector3.zero; reader.q = new Quaternion(1, 0, 0, 0);
                reader.c = 'a'; reader.s = 0;
                Assert.IsTrue(NetworkCalls.ReadScriptState(reader, state));
                Assert.AreEqual(new object[] {7, 1.5f, true, new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1), 'x', (short)-3},
                                new object[] {reader.i, reader.f, reader.b, reader.v, reader.q, reader.c, reader.s});

                // A state shorter than the script reads: the ok flag clears, the values past it stay.
                reader.i = 0; reader.s = 99;
                byte[] shortState = new byte[4];
                Array.Copy(state, shortState, 4);
                Assert.IsFalse(NetworkCalls.ReadScriptState(reader, shortState));
                Assert.AreEqual(7, reader.i);
                Assert.AreEqual(99, reader.s);
            }
            finally
            {
                VorelEngine.Object.DestroyImmediate(other);
            }
        }

        [Test]
        public void SerializebStoresOneForAnyNonZeroIntAlsoWhenWriting()
        {
            StateScript writer = m_Object.AddComponent<StateScript>();
            writer.RawBool = true;
            writer.boolAsInt = 5;
            NetworkCalls.WriteScriptState(writer);
            Assert.AreEqual(1, writer.boolAsInt);
        }

        [Test]
        public void AnExceptionWhileSerializingIsLoggedAndKeepsWhatWasWritten()
        {
            StateScript writer = m_Object.AddComponent<StateScript>();
            writer.ThrowAfterInt = true;
            byte[] state = NetworkCalls.WriteScriptState(writer);
            Assert.AreEqual(new byte[] {0, 0, 0, 7}, state);
            Assert.AreEqual(1, Logged("thrown while serializing"));
        }

        [Test]
        public void OnNetworkInstantiateRunsOnEveryScriptOfTheHierarchy()
        {
            InstantiateListener.Rows.Clear();
            GameObject child = new GameObject("Child");
            child.transform.parent = m_Object.transform;
            m_Object.AddComponent<InstantiateListener>();
            child.AddComponent<InstantiateListener>();
            NetworkCalls.SendOnNetworkInstantiate(m_Object, 2500);
            CollectionAssert.AreEqual(new[] {"Rpc target 2.5 -1 True", "Child 2.5 -1 True"}, InstantiateListener.Rows);
        }

        [Test]
        public void AStreamKeptAfterItsCallRaisesCheckPtr()
        {
            StateScript script = m_Object.AddComponent<StateScript>();
            m_View.observed = script;
            Assert.AreSame(script, m_View.observed);
            m_View.stateSynchronization = NetworkStateSynchronization.ReliableDeltaCompressed;
            Assert.AreEqual(NetworkStateSynchronization.ReliableDeltaCompressed, m_View.stateSynchronization);
            m_View.group = 3;
            Assert.AreEqual(3, m_View.group);
            BitStream made = new BitStream();
            NullReferenceException thrown = Assert.Throws<NullReferenceException>(() => made.Serialize(ref script.i));
            Assert.AreEqual("CHECK_PTR", thrown.Message);
        }
    }
}
