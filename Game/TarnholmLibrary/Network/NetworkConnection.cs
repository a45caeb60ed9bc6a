using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;

namespace Tarnholm.Network
{
    /// <summary>
    /// One TCP stream of the multiplayer protocol: a one-byte hello, then frames of an int32
    /// little-endian length, the type byte and the payload. Everything runs on the main thread from
    /// <see cref="Update"/>; the socket never blocks. Sends are queued and leave as one buffer per update;
    /// at most the given number of received frames reach the message listener per update. Errors of a
    /// step are thrown as <see cref="NetworkException"/>; the owner then closes the connection.
    /// The class library's pool threads complete the asynchronous connect (polled here) and the
    /// disconnect after a rejected hello (which only sets a flag); nothing else leaves the main thread.
    /// </summary>
    public sealed class NetworkConnection
    {
        /// <summary>Largest frame a server accepts from a client: requests are short texts.</summary>
        public const int ServerFrameLimit = 32768;
        /// <summary>Largest frame a client accepts once it has the world (tile updates are split below it).</summary>
        public const int ClientFrameLimit = 1048576;
        public const byte HelloByte = 1;
        /// <summary>Sent, unframed, to a peer whose first byte is not the hello.</summary>
        public const string RejectionText = "This is a Tarnholm world server; the connection is closed.\n";
        public const int RejectionLingerSeconds = 20;
        /// <summary>Default bound on bytes queued for a peer that does not read; past it the connection fails.</summary>
        public const long DefaultMaxPendingBytes = 48L << 20;

        const int StagingSize = 16384;
        // A reused send buffer larger than this is released after it has been sent (the world image).
        const int KeptSendBufferSize = 1 << 16;
        static readonly double TicksToSeconds = 1.0 / Stopwatch.Frequency;

        NetworkStats stats;
        Socket socket;
        IMessageListener messageListener;
        readonly List<NetworkMessage> outgoing = new List<NetworkMessage>();
        long queuedBytes;
        byte[] sendBuffer;
        readonly List<ArraySegment<byte>> sendSegments = new List<ArraySegment<byte>> { default(ArraySegment<byte>) };
        int sendLength;
        int sendOffset;
        byte[] receiveBuffer;
        int receiveOffset;
        // The frame header being received: the length, then the type byte.
        readonly byte[] header = new byte[5];
        int headerFill;
        int frameLength;
        int receiveType;
        byte[] staging;
        int stagingStart, stagingEnd;
        NetworkServer statusListener;
        int playerId = -1;
        bool acceptedSide;
        bool awaitingHello;
        bool rejected;
        volatile bool disconnected;
        int maxFrameLength = ClientFrameLimit;
        long maxPendingBytes = DefaultMaxPendingBytes;
        bool overflowed;
        long startTicks;
        long lastReceiveTicks;
        // When the first byte of the frame being received was taken; 0 between frames.
        long frameStartTicks;
        // Queued messages stay queued (a join's broadcasts wait behind its world image).
        bool holding;
        string failure;
        string remote = "?";

        // Client connect in progress (host name resolution, then the TCP connect), polled by Update.
        string connectHost;
        int connectPort;
        long connectDeadline;
        IAsyncResult resolving;
        IAsyncResult connecting;
        Socket connectingSocket;

        public int PlayerId { get { return playerId; } set { playerId = value; } }
        public bool IsAcceptedSide { get { return acceptedSide; } }
        public bool IsAwaitingHello { get { return awaitingHello; } }
        public bool IsRejected { get { return rejected; } }
        public bool IsDisconnected { get { return disconnected; } }
        /// <summary>True while a client's connect has not completed.</summary>
        public bool IsConnecting { get { return connectHost != null; } }
        public string RemoteAddress { get { return remote; } }
        public IMessageListener MessageListener { get { return messageListener; } }

        /// <summary>Largest received frame length accepted; larger lengths fail the step.</summary>
        public int MaxFrameLength
        {
            get { return maxFrameLength; }
            set
            {
                if (value < 1)
                    throw new ArgumentOutOfRangeException("value");
                maxFrameLength = value;
            }
        }

        public long MaxPendingBytes { get { return maxPendingBytes; } set { maxPendingBytes = value; } }

        /// <summary>Bytes queued or in the send buffer and not yet taken by the socket.</summary>
        public long PendingBytes { get { return queuedBytes + (sendLength - sendOffset); } }

        public int QueuedMessageCount { get { return outgoing.Count; } }

        /// <summary>Seconds since the connection was set up.</summary>
        public double Age { get { return (Stopwatch.GetTimestamp() - startTicks) * TicksToSeconds; } }

        /// <summary>Seconds since the first byte of the frame still being received; 0 between frames.</summary>
        public double FrameSeconds
        {
            get { return frameStartTicks == 0 ? 0 : (Stopwatch.GetTimestamp() - frameStartTicks) * TicksToSeconds; }
        }

        /// <summary>While true, queued messages are kept and nothing new is packed for the socket.</summary>
        public bool HoldingOutgoing { get { return holding; } set { holding = value; } }

        /// <summary>Seconds since bytes last arrived from the peer.</summary>
        public double IdleSeconds { get { return (Stopwatch.GetTimestamp() - lastReceiveTicks) * TicksToSeconds; } }

        /// <summary>
        /// Sets up an accepted stream (or, from <see cref="Connect"/>, a client's own): no player yet,
        /// awaiting the hello, Nagle off, non-blocking.
        /// </summary>
        public void Init(Socket client, NetworkServer statusListener, IMessageListener messageListener)
        {
            if (client == null)
                throw new ArgumentNullException("client");
            socket = client;
            this.statusListener = statusListener;
            this.messageListener = messageListener;
            playerId = -1;
            awaitingHello = true;
            rejected = false;
            stats = NetworkStats.Instance;
            socket.NoDelay = true;
            socket.Blocking = false;
            acceptedSide = true;
            maxFrameLength = ServerFrameLimit;
            startTicks = lastReceiveTicks = Stopwatch.GetTimestamp();
            try
            {
                remote = socket.RemoteEndPoint.ToString();
            }
            catch (SocketException)
            {
                remote = "?";
            }
        }

        /// <summary>
        /// Starts connecting to the host without blocking: <see cref="Update"/> completes the connect,
        /// sends the hello and from then on exchanges frames. A connect that fails, or has not completed
        /// within the timeout, makes <see cref="Update"/> throw.
        /// </summary>
        public void Connect(string hostName, int port, IMessageListener listener, double timeoutSeconds)
        {
            if (hostName == null)
                throw new ArgumentNullException("hostName");
            if (port < 1 || port > 65535)
                throw new ArgumentOutOfRangeException("port");
            messageListener = listener;
            stats = NetworkStats.Instance;
            connectHost = hostName;
            connectPort = port;
            maxFrameLength = ClientFrameLimit;
            remote = hostName + ":" + port;
            startTicks = Stopwatch.GetTimestamp();
            connectDeadline = startTicks + (long)(timeoutSeconds * Stopwatch.Frequency);
            IPAddress address;
            if (IPAddress.TryParse(hostName, out address))
                StartTcpConnect(new[] { address });
            else
                resolving = Dns.BeginGetHostAddresses(hostName, null, null);
        }

        void StartTcpConnect(IPAddress[] addresses)
        {
            if (addresses.Length == 0)
                throw new NetworkException("the host name " + connectHost + " has no address");
            IPAddress address = Array.Find(addresses, a => a.AddressFamily == AddressFamily.InterNetwork) ?? addresses[0];
            connectingSocket = new Socket(address.AddressFamily, SocketType.Stream, ProtocolType.Tcp);
            connecting = connectingSocket.BeginConnect(address, connectPort, null, null);
        }

        // One poll of the connect; true once the stream is up.
        bool StepConnect()
        {
            try
            {
                if (resolving != null)
                {
                    if (!resolving.IsCompleted)
                        return CheckConnectDeadline();
                    IAsyncResult done = resolving;
                    resolving = null;
                    StartTcpConnect(Dns.EndGetHostAddresses(done));
                }
                if (!connecting.IsCompleted)
                    return CheckConnectDeadline();
                connectingSocket.EndConnect(connecting);
            }
            catch (SocketException e)
            {
                AbandonConnect();
                throw new NetworkException("cannot connect to " + remote + ": " + e.SocketErrorCode, e);
            }
            Socket connected = connectingSocket;
            connectingSocket = null;
            connecting = null;
            connectHost = null;
            int limit = maxFrameLength;
            Init(connected, null, messageListener);
            acceptedSide = false;
            awaitingHello = false;
            maxFrameLength = limit;
            EnsureSendCapacity(1);
            sendBuffer[0] = HelloByte;
            sendLength = 1;
            sendOffset = 0;
            return true;
        }

        bool CheckConnectDeadline()
        {
            if (Stopwatch.GetTimestamp() > connectDeadline)
            {
                AbandonConnect();
                throw new NetworkException("cannot connect to " + remote + ": no answer in time", SocketError.TimedOut);
            }
            return false;
        }

        void AbandonConnect()
        {
            connectHost = null;
            resolving = null;
            connecting = null;
            if (connectingSocket != null)
            {
                connectingSocket.Close();
                connectingSocket = null;
            }
        }

        /// <summary>Queues the message; nothing reaches the socket before the next update.</summary>
        public void Send(NetworkMessage message)
        {
            Queue(outgoing.Count, message);
        }

        /// <summary>Queues the message ahead of every message still queued.</summary>
        public void SendFirst(NetworkMessage message)
        {
            Queue(0, message);
        }

        void Queue(int at, NetworkMessage message)
        {
            if (message == null)
                throw new ArgumentNullException("message");
            outgoing.Insert(at, message);
            queuedBytes += 5 + message.Payload.Length;
            if (PendingBytes > maxPendingBytes)
                overflowed = true;
        }

        /// <summary>Makes the next <see cref="Update"/> throw with the reason, so that the owner drops the connection.</summary>
        public void Fail(string reason)
        {
            if (failure == null)
                failure = reason ?? "failed";
        }

        /// <summary>
        /// One step. Returns false when the connection is finished and should be dropped (a rejected
        /// client whose disconnect has completed); throws <see cref="NetworkException"/> on any error.
        /// </summary>
        public bool Update(int maxFrames)
        {
            if (connectHost != null && !StepConnect())
                return true;
            if (socket == null)
                throw new NetworkException("the connection is closed");
            if (failure != null)
                throw new NetworkException(failure);
            if (acceptedSide && awaitingHello)
            {
                CheckHello();
                return true;
            }
            if (rejected)
                return !disconnected;
            if (overflowed)
                throw new NetworkException("the peer does not read: " + PendingBytes + " bytes are waiting");
            Flush();
            Receive(maxFrames);
            return true;
        }

        void CheckHello()
        {
            byte[] one = header;
            SocketError error;
            int got = socket.Receive(one, 0, 1, SocketFlags.None, out error);
            if (error == SocketError.WouldBlock)
                return;
            if (error != SocketError.Success)
                throw new NetworkException("receive failed: " + error, error);
            if (got == 0)
                throw new NetworkException("the peer closed the connection before its hello");
            if (got != 1)
                return;
            lastReceiveTicks = Stopwatch.GetTimestamp();
            awaitingHello = false;
            rejected = one[0] != HelloByte;
            if (statusListener != null)
                statusListener.OnHelloChecked(this, one[0]);
            if (!rejected)
                return;
            byte[] text = Encoding.UTF8.GetBytes(RejectionText);
            SendSome(text, 0, text.Length, out error);
            socket.LingerState = new LingerOption(true, RejectionLingerSeconds);
            Socket closing = socket;
            // Shutting down and closing with lingering may wait: a pool thread does it and sets the flag.
            ThreadPool.QueueUserWorkItem(_ =>
            {
                try
                {
                    closing.Shutdown(SocketShutdown.Both);
                }
                catch (SocketException)
                {
                }
                catch (ObjectDisposedException)
                {
                }
                closing.Close();
                disconnected = true;
            });
        }

        void EnsureSendCapacity(int needed)
        {
            if (sendBuffer == null || sendBuffer.Length < needed)
                sendBuffer = new byte[Math.Max(needed, 4096)];
        }

        // Packs the queue into one buffer of frames, then gives the socket as much of it as it takes.
        void Flush()
        {
            if (sendLength == 0 && outgoing.Count > 0 && !holding)
            {
                if (queuedBytes > int.MaxValue)
                    throw new NetworkException("more than 2 GB queued for one update");
                EnsureSendCapacity((int)queuedBytes);
                int at = 0;
                foreach (NetworkMessage message in outgoing)
                {
                    stats.CountSent(message.Type);
                    byte[] payload = message.Payload;
                    int length = payload.Length + 1;
                    sendBuffer[at] = (byte)length;
                    sendBuffer[at + 1] = (byte)(length >> 8);
                    sendBuffer[at + 2] = (byte)(length >> 16);
                    sendBuffer[at + 3] = (byte)(length >> 24);
                    sendBuffer[at + 4] = (byte)message.Type;
                    Buffer.BlockCopy(payload, 0, sendBuffer, at + 5, payload.Length);
                    at += 5 + payload.Length;
                }
                outgoing.Clear();
                queuedBytes = 0;
                sendLength = at;
                sendOffset = 0;
            }
            if (sendLength == 0)
                return;
            SocketError error;
            int sent = SendSome(sendBuffer, sendOffset, sendLength - sendOffset, out error);
            if (error == SocketError.WouldBlock || error == SocketError.IOPending || error == SocketError.NoBufferSpaceAvailable)
                sent = 0;
            else if (error != SocketError.Success)
                throw new NetworkException("send failed: " + error, error);
            if (sent < 0)
                throw new NetworkException("the socket reported a negative byte count");
            sendOffset += sent;
            if (sendOffset == sendLength)
            {
                sendLength = 0;
                sendOffset = 0;
                if (sendBuffer.Length > KeptSendBufferSize)
                    sendBuffer = null;
            }
        }

        void Receive(int maxFrames)
        {
            while (maxFrames > 0)
            {
                if (receiveBuffer == null)
                {
                    if (frameLength == 0)
                    {
                        if (!Fill(header, ref headerFill, 4))
                            return;
                        int length = header[0] | header[1] << 8 | header[2] << 16 | header[3] << 24;
                        if (length < 1)
                            throw new NetworkException("frame length " + length + " is not allowed: a frame holds at least its type byte");
                        if (length > maxFrameLength)
                            throw new NetworkException("frame length " + length + " is above the limit " + maxFrameLength);
                        frameLength = length;
                    }
                    if (!Fill(header, ref headerFill, 5))
                        return;
                    headerFill = 0;
                    receiveType = header[4];
                    if (receiveType >= MessageType.Count)
                        throw new NetworkException("message type " + receiveType + " is not part of the protocol");
                    receiveBuffer = new byte[frameLength - 1];
                    receiveOffset = 0;
                    frameLength = 0;
                }
                if (!Fill(receiveBuffer, ref receiveOffset, receiveBuffer.Length))
                    return;
                var message = new NetworkMessage(receiveType, receiveBuffer);
                receiveBuffer = null;
                frameStartTicks = 0;
                stats.CountReceived(message.Type);
                maxFrames--;
                if (messageListener != null)
                    messageListener.OnMessage(this, message);
            }
        }

        // Moves bytes into target[fill..need) from the staging buffer, then from the socket. Small reads go
        // through the staging buffer so that many short frames cost one socket call; long bodies are read
        // straight into place. False when the socket has nothing more for now.
        bool Fill(byte[] target, ref int fill, int need)
        {
            while (fill < need)
            {
                if (stagingStart < stagingEnd)
                {
                    int n = Math.Min(need - fill, stagingEnd - stagingStart);
                    Buffer.BlockCopy(staging, stagingStart, target, fill, n);
                    stagingStart += n;
                    fill += n;
                    MarkFrameStarted();
                    continue;
                }
                int got;
                if (need - fill >= StagingSize)
                {
                    got = ReceiveSome(target, fill, need - fill);
                    if (got == 0)
                        return false;
                    fill += got;
                    MarkFrameStarted();
                }
                else
                {
                    if (staging == null)
                        staging = new byte[StagingSize];
                    got = ReceiveSome(staging, 0, StagingSize);
                    if (got == 0)
                        return false;
                    stagingStart = 0;
                    stagingEnd = got;
                }
            }
            return true;
        }

        void MarkFrameStarted()
        {
            if (frameStartTicks == 0)
                frameStartTicks = Stopwatch.GetTimestamp();
        }

        // One non-blocking send of as much as the socket takes. The single-buffer Send of the class library
        // retries until everything is sent, spinning while the peer does not read; the buffer-list form
        // makes exactly one system call.
        int SendSome(byte[] buffer, int offset, int count, out SocketError error)
        {
            sendSegments[0] = new ArraySegment<byte>(buffer, offset, count);
            return socket.Send(sendSegments, SocketFlags.None, out error);
        }

        // Bytes read, 0 when the socket would block; a closed stream or a socket error throws.
        int ReceiveSome(byte[] buffer, int offset, int count)
        {
            SocketError error;
            int got = socket.Receive(buffer, offset, count, SocketFlags.None, out error);
            if (error == SocketError.WouldBlock)
                return 0;
            if (error != SocketError.Success)
                throw new NetworkException("receive failed: " + error, error);
            if (got < 0)
                throw new NetworkException("the socket reported a negative byte count");
            if (got == 0)
                throw new NetworkException("the peer closed the connection");
            lastReceiveTicks = Stopwatch.GetTimestamp();
            return got;
        }

        /// <summary>Closes the stream (an unfinished connect included); queued messages are dropped.</summary>
        public void Close()
        {
            AbandonConnect();
            if (socket != null)
            {
                if (!rejected)
                    socket.Close();
                socket = null;
            }
            outgoing.Clear();
            queuedBytes = 0;
            receiveBuffer = null;
            sendLength = sendOffset = 0;
        }

        public override string ToString()
        {
            return "connection " + remote + (playerId >= 0 ? " (player " + playerId + ")" : "");
        }
    }
}
