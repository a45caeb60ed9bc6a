using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using NUnit.Framework;
using Tarnholm.Log;
using Tarnholm.Network;

namespace Tarnholm.Tests
{
    /// <summary>Loopback peers, bounded pumping and log capture for the network tests.</summary>
    public static class NetworkTesting
    {
        /// <summary>
        /// Steps until done holds, at most the given seconds and 200,000 rounds; true when it held. The bound is
        /// generous because it is only reached when the condition never holds: a loaded machine may be slow to hold it.
        /// </summary>
        public static bool Pump(Func<bool> done, Action step, double seconds = 60)
        {
            var clock = Stopwatch.StartNew();
            for (int round = 0; round < 200000 && clock.Elapsed.TotalSeconds < seconds; round++)
            {
                step();
                if (done())
                    return true;
                Thread.Sleep(1);
            }
            return done();
        }

        /// <summary>A blocking raw socket connected to the loopback port, with a receive timeout.</summary>
        public static Socket RawPeer(int port)
        {
            var socket = new Socket(AddressFamily.InterNetwork, SocketType.Stream, ProtocolType.Tcp);
            socket.ReceiveTimeout = 60000;
            socket.Connect(new IPEndPoint(IPAddress.Loopback, port));
            socket.NoDelay = true;
            return socket;
        }

        public static byte[] Header(int length, int type = -1)
        {
            var list = new List<byte>(BitConverter.GetBytes(length));
            if (!BitConverter.IsLittleEndian)
                list.Reverse();
            if (type >= 0)
                list.Add((byte)type);
            return list.ToArray();
        }

        /// <summary>Reads exactly count bytes (or fewer if the peer closes first).</summary>
        public static byte[] ReadExactly(Socket socket, int count)
        {
            var bytes = new byte[count];
            int have = 0;
            while (have < count)
            {
                int got = socket.Receive(bytes, have, count - have, SocketFlags.None);
                if (got == 0)
                    break;
                have += got;
            }
            if (have < count)
                Array.Resize(ref bytes, have);
            return bytes;
        }
    }

    /// <summary>Records log lines while a test runs.</summary>
    public sealed class LogRecorder : ILogListener, IDisposable
    {
        public readonly List<string> Lines = new List<string>();
        readonly ILogListener previous;

        public LogRecorder()
        {
            previous = StaticInfoHolder.GetInstance().Listener;
            StaticInfoHolder.GetInstance().Listener = this;
        }

        public void OnLog(LogLevel level, string message)
        {
            Lines.Add(level + " " + message);
        }

        public bool Contains(string text)
        {
            return Lines.Exists(l => l.Contains(text));
        }

        public void Dispose()
        {
            StaticInfoHolder.GetInstance().Listener = previous;
        }
    }

    [TestFixture]
    public class NetworkTransportTests
    {
        sealed class Recorder : IServerListener, IMessageListener
        {
            public readonly List<NetworkConnection> Connected = new List<NetworkConnection>();
            public readonly List<NetworkConnection> Disconnected = new List<NetworkConnection>();
            public readonly List<NetworkMessage> Messages = new List<NetworkMessage>();
            public int NextPlayerId;

            public void OnClientConnected(NetworkConnection connection)
            {
                connection.PlayerId = NextPlayerId++;
                Connected.Add(connection);
            }

            public void OnClientDisconnected(NetworkConnection connection) { Disconnected.Add(connection); }
            public void OnMessage(NetworkConnection connection, NetworkMessage message) { Messages.Add(message); }
        }

        NetworkServer server;
        Recorder recorder;
        LogRecorder log;
        readonly List<Socket> peers = new List<Socket>();

        [SetUp]
        public void SetUp()
        {
            recorder = new Recorder();
            server = new NetworkServer();
            server.Start(IPAddress.Loopback, 0, recorder, recorder);
            log = new LogRecorder();
        }

        [TearDown]
        public void TearDown()
        {
            foreach (Socket peer in peers)
                peer.Close();
            peers.Clear();
            server.Stop();
            log.Dispose();
        }

        Socket Peer(bool hello = true)
        {
            Socket peer = NetworkTesting.RawPeer(server.LocalPort);
            peers.Add(peer);
            if (hello)
            {
                peer.Send(new byte[] { NetworkConnection.HelloByte });
                int before = recorder.Connected.Count;
                Assert.IsTrue(NetworkTesting.Pump(() => recorder.Connected.Count > before, server.Update), "the client is never connected");
            }
            return peer;
        }

        void PumpUntilDropped(int connectionsLeft)
        {
            Assert.IsTrue(NetworkTesting.Pump(() => server.Connections.Count == connectionsLeft, server.Update),
                "the connection is not dropped; log: " + string.Join(" | ", log.Lines));
        }

        [Test]
        public void FieldsSplitAtEveryCommaAndTheFrameFormRoundTrips()
        {
            var message = new NetworkMessage(MessageType.UseItemRequest, Encoding.UTF8.GetBytes("a,,b"));
            Assert.AreEqual(3, message.FieldCount);
            Assert.AreEqual("", message.GetField(1));
            Assert.AreEqual("b", message.GetField(2));
            NetworkMessage back = NetworkMessage.FromFrameBytes(message.ToFrameBytes());
            Assert.AreEqual(MessageType.UseItemRequest, back.Type);
            CollectionAssert.AreEqual(message.Payload, back.Payload);
            // The text form is the same in every culture (the suite also runs under tr_TR).
            Assert.AreEqual("-1.5", NetworkMessage.FormatFloat(-1.5f));
            Assert.AreEqual(1234567f, new NetworkMessage(3, new[] { NetworkMessage.FormatFloat(1234567f) }).GetFloat(0));
        }

        [TestCase(32768, true)]
        [TestCase(32769, false)]
        [TestCase(0, false)]
        [TestCase(-1, false)]
        [TestCase(0x7FFFFFFF, false)]
        public void ServerFrameLengthLimit(int length, bool accepted)
        {
            Socket good = Peer();
            Socket peer = Peer();
            peer.Send(NetworkTesting.Header(length));
            if (accepted)
            {
                var body = new byte[length];
                body[0] = MessageType.Unused;
                peer.Send(body);
                Assert.IsTrue(NetworkTesting.Pump(() => recorder.Messages.Count == 1, server.Update));
                Assert.AreEqual(length - 1, recorder.Messages[0].Payload.Length);
                Assert.AreEqual(2, server.Connections.Count);
                return;
            }
            PumpUntilDropped(1);
            Assert.IsTrue(log.Contains("frame length " + length), string.Join(" | ", log.Lines));
            Assert.AreEqual(1, recorder.Disconnected.Count);
            // The other client is still served.
            good.Send(NetworkTesting.Header(1, MessageType.Unused));
            Assert.IsTrue(NetworkTesting.Pump(() => recorder.Messages.Count == 1, server.Update));
        }

        [TestCase(9)]
        [TestCase(255)]
        public void UnknownMessageTypeDropsTheClient(int type)
        {
            Socket peer = Peer();
            peer.Send(NetworkTesting.Header(3, type));
            peer.Send(new byte[2]);
            PumpUntilDropped(0);
            Assert.IsTrue(log.Contains("message type " + type), string.Join(" | ", log.Lines));
            Assert.AreEqual(0, recorder.Messages.Count);
        }

        [Test]
        public void HeaderArrivingAloneIsCompletedLater()
        {
            Socket peer = Peer();
            byte[] frame = { 6, 0, 0, 0, MessageType.Unused, 1, 2, 3, 4, 5 };
            peer.Send(frame, 0, 2, SocketFlags.None);
            for (int i = 0; i < 20; i++)
                server.Update();
            peer.Send(frame, 2, 3, SocketFlags.None);
            for (int i = 0; i < 20; i++)
                server.Update();
            Assert.AreEqual(0, recorder.Messages.Count);
            peer.Send(frame, 5, 5, SocketFlags.None);
            Assert.IsTrue(NetworkTesting.Pump(() => recorder.Messages.Count == 1, server.Update));
            CollectionAssert.AreEqual(new byte[] { 1, 2, 3, 4, 5 }, recorder.Messages[0].Payload);
            Assert.AreEqual(1, server.Connections.Count);
        }

        [Test]
        public void HeaderThenCloseDropsTheClient()
        {
            Socket peer = Peer();
            peer.Send(NetworkTesting.Header(100));
            peer.Shutdown(SocketShutdown.Send);
            PumpUntilDropped(0);
            Assert.IsTrue(log.Contains("closed"), string.Join(" | ", log.Lines));
            Assert.AreEqual(1, recorder.Disconnected.Count);
        }

        [Test]
        public void WrongHelloIsRejectedWithTheTextAndNeverReported()
        {
            Socket peer = Peer(false);
            peer.Send(new byte[] { 2 });
            Assert.IsTrue(NetworkTesting.Pump(() => server.Connections.Count == 1 && server.Connections[0].IsRejected, server.Update));
            byte[] expected = Encoding.UTF8.GetBytes(NetworkConnection.RejectionText);
            CollectionAssert.AreEqual(expected, NetworkTesting.ReadExactly(peer, expected.Length));
            PumpUntilDropped(0);
            Assert.AreEqual(0, recorder.Connected.Count);
            Assert.AreEqual(0, recorder.Disconnected.Count);
        }

        [Test]
        public void MissingHelloAndSilenceMeetTheirDeadlines()
        {
            server.HelloTimeout = 0.2;
            server.IdleTimeout = 0.4;
            Peer(false);
            PumpUntilDropped(0);
            Assert.IsTrue(log.Contains("no hello"), string.Join(" | ", log.Lines));
            Peer();
            PumpUntilDropped(0);
            Assert.IsTrue(log.Contains("nothing received"), string.Join(" | ", log.Lines));
            Assert.AreEqual(1, recorder.Disconnected.Count);
        }

        // One byte every 20 ms keeps the idle deadline from ever running out; the frame's own deadline does not wait.
        // The frame deadline is wide enough that a descheduled test on a loaded machine still completes the
        // patient peer's frame in time, and far below the idle deadline that would otherwise drop the trickler.
        [Test]
        public void FrameTricklingInMustCompleteWithinTheFrameDeadline()
        {
            server.IdleTimeout = 120;
            server.FrameTimeout = 3;
            Socket patient = Peer();
            Socket trickler = Peer();
            // A complete frame delivered in two halves well inside the deadline is fine.
            patient.Send(NetworkTesting.Header(3, MessageType.Unused));
            var clock = Stopwatch.StartNew();
            while (clock.Elapsed.TotalSeconds < 0.1)
                server.Update();
            patient.Send(new byte[] { 1, 2 });
            Assert.IsTrue(NetworkTesting.Pump(() => recorder.Messages.Count == 1, server.Update));

            byte[] frame = NetworkTesting.Header(400, MessageType.Unused);
            clock.Restart();
            int sent = 0;
            while (server.Connections.Count == 2 && clock.Elapsed.TotalSeconds < 60)
            {
                trickler.Send(new byte[] { sent < frame.Length ? frame[sent] : (byte)0 });
                sent++;
                for (int i = 0; i < 20; i++)
                {
                    server.Update();
                    Thread.Sleep(1);
                }
            }
            Assert.AreEqual(1, server.Connections.Count, "the trickling peer is still connected");
            Assert.GreaterOrEqual(clock.Elapsed.TotalSeconds, 3.0, "dropped before its frame deadline");
            Assert.Less(clock.Elapsed.TotalSeconds, 60.0, "dropped only by the idle deadline");
            Assert.IsTrue(log.Contains("not completed within 3 s"), string.Join(" | ", log.Lines));
            Assert.AreEqual(0.0, server.Connections[0].FrameSeconds, "between frames no frame is timed");
        }

        [Test]
        public void ConnectionsBeyondTheCapAreClosed()
        {
            server.MaxConnections = 3;
            for (int i = 0; i < 6; i++)
                Peer(false);
            for (int i = 0; i < 50; i++)
                server.Update();
            Assert.AreEqual(3, server.Connections.Count);
            Assert.IsTrue(log.Contains("3 connections are open"), string.Join(" | ", log.Lines));
        }

        [Test]
        public void ThreeMessagesOfOneUpdateLeaveAsThreeFrames()
        {
            Socket peer = Peer();
            NetworkConnection connection = server.Connections[0];
            for (int i = 0; i < 3; i++)
                connection.Send(new NetworkMessage(MessageType.PlayerLeft, new[] { i.ToString() }));
            Assert.AreEqual(3, connection.QueuedMessageCount);
            server.Update();
            Assert.AreEqual(0, connection.QueuedMessageCount);
            Assert.AreEqual(0, connection.PendingBytes);
            byte[] bytes = NetworkTesting.ReadExactly(peer, 18);
            CollectionAssert.AreEqual(new byte[] { 2, 0, 0, 0, 2, (byte)'0', 2, 0, 0, 0, 2, (byte)'1', 2, 0, 0, 0, 2, (byte)'2' }, bytes);
        }

        [Test]
        public void SendThatWouldBlockKeepsTheRestForLaterUpdates()
        {
            Socket peer = Peer();
            NetworkConnection connection = server.Connections[0];
            var payload = new byte[16 << 20];
            for (int i = 0; i < payload.Length; i++)
                payload[i] = (byte)(i * 7);
            connection.Send(new NetworkMessage(MessageType.WorldImage, payload));
            server.Update();
            Assert.Greater(connection.PendingBytes, 0, "16 MB should not fit the socket buffers of an idle peer");
            // Acknowledgements of bytes already in flight free send-buffer space for a while after the
            // first write: wait until the kernel takes nothing more over several updates.
            long pending = -1;
            for (int stable = 0, i = 0; stable < 5 && i < 200; i++)
            {
                System.Threading.Thread.Sleep(10);
                server.Update();
                stable = connection.PendingBytes == pending ? stable + 1 : 0;
                pending = connection.PendingBytes;
            }
            Assert.Greater(pending, 0, "16 MB should not fit the socket buffers of an idle peer");
            System.Threading.Thread.Sleep(20);
            server.Update();
            Assert.AreEqual(pending, connection.PendingBytes, "nothing more is taken while the peer reads nothing");
            var received = new byte[payload.Length + 5];
            int have = 0;
            Assert.IsTrue(NetworkTesting.Pump(() => have == received.Length, () =>
            {
                server.Update();
                while (peer.Available > 0 && have < received.Length)
                    have += peer.Receive(received, have, Math.Min(peer.Available, received.Length - have), SocketFlags.None);
            }, 20));
            Assert.AreEqual(0, connection.PendingBytes);
            for (int i = 0; i < payload.Length; i += 4099)
                Assert.AreEqual(payload[i], received[i + 5]);
        }

        [Test]
        public void PeerThatDoesNotReadIsDroppedWhenTooMuchWaits()
        {
            server.MaxPendingBytesPerConnection = 1 << 20;
            Peer();
            NetworkConnection connection = server.Connections[0];
            connection.MaxPendingBytes = 1 << 20;
            for (int i = 0; i < 40 && server.Connections.Count == 1; i++)
            {
                server.Broadcast(new NetworkMessage(MessageType.TileUpdates, new byte[256 << 10]), -1);
                server.Update();
            }
            Assert.AreEqual(0, server.Connections.Count);
            Assert.IsTrue(log.Contains("does not read"), string.Join(" | ", log.Lines));
        }

        [Test]
        public void BroadcastReachesOnlyConnectionsWithAPlayer()
        {
            Peer();
            Peer();
            Peer(false);
            Assert.IsTrue(NetworkTesting.Pump(() => server.Connections.Count == 3, server.Update));
            server.Connections[1].PlayerId = 7;
            var message = new NetworkMessage(MessageType.PlayerLeft, new[] { "x" });
            server.Broadcast(message, -1);
            Assert.AreEqual(new[] { 1, 1, 0 }, new[] { server.Connections[0].QueuedMessageCount, server.Connections[1].QueuedMessageCount, server.Connections[2].QueuedMessageCount });
            server.Broadcast(message, 7);
            Assert.AreEqual(new[] { 2, 1, 0 }, new[] { server.Connections[0].QueuedMessageCount, server.Connections[1].QueuedMessageCount, server.Connections[2].QueuedMessageCount });
            server.SendTo(message, 7);
            Assert.AreEqual(2, server.Connections[1].QueuedMessageCount);
        }

        // ---- the client side of a connection, against a raw listening socket ----

        sealed class Messages : IMessageListener
        {
            public readonly List<NetworkMessage> Received = new List<NetworkMessage>();
            public void OnMessage(NetworkConnection connection, NetworkMessage message) { Received.Add(message); }
        }

        [TestCase(1048576, true)]
        [TestCase(1048577, false)]
        [TestCase(0, false)]
        public void ClientFrameLengthLimit(int length, bool accepted)
        {
            var listener = new Socket(AddressFamily.InterNetwork, SocketType.Stream, ProtocolType.Tcp);
            listener.Bind(new IPEndPoint(IPAddress.Loopback, 0));
            listener.Listen(1);
            var messages = new Messages();
            var client = new NetworkConnection();
            try
            {
                client.Connect("127.0.0.1", ((IPEndPoint)listener.LocalEndPoint).Port, messages, 5);
                Assert.IsTrue(client.IsConnecting);
                using (Socket peer = listener.Accept())
                {
                    peer.ReceiveTimeout = 60000;
                    Assert.IsTrue(NetworkTesting.Pump(() => !client.IsConnecting, () => client.Update(1)));
                    client.Update(1);
                    CollectionAssert.AreEqual(new byte[] { NetworkConnection.HelloByte }, NetworkTesting.ReadExactly(peer, 1));
                    peer.Send(NetworkTesting.Header(length));
                    if (!accepted)
                    {
                        var error = Assert.Throws<NetworkException>(() => NetworkTesting.Pump(() => false, () => client.Update(1), 60));
                        StringAssert.Contains("frame length " + length, error.Message);
                        return;
                    }
                    var body = new byte[length];
                    body[0] = MessageType.WorldImage;
                    peer.Send(body);
                    Assert.IsTrue(NetworkTesting.Pump(() => messages.Received.Count == 1, () => client.Update(1)));
                    Assert.AreEqual(length - 1, messages.Received[0].Payload.Length);
                }
            }
            finally
            {
                client.Close();
                listener.Close();
            }
        }

        [Test]
        public void ConnectToAClosedPortFailsWithTheSocketErrorName()
        {
            var probe = new Socket(AddressFamily.InterNetwork, SocketType.Stream, ProtocolType.Tcp);
            probe.Bind(new IPEndPoint(IPAddress.Loopback, 0));
            int port = ((IPEndPoint)probe.LocalEndPoint).Port;
            probe.Close();
            var client = new NetworkConnection();
            client.Connect("127.0.0.1", port, new Messages(), 5);
            NetworkException error = null;
            NetworkTesting.Pump(() => error != null, () =>
            {
                try
                {
                    client.Update(1);
                }
                catch (NetworkException e)
                {
                    error = e;
                }
            });
            Assert.IsNotNull(error);
            Assert.AreEqual(SocketError.ConnectionRefused, error.SocketError);
            StringAssert.Contains("ConnectionRefused", error.Message);
        }
    }
}
