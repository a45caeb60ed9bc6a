using System;
using System.Collections.Generic;
using System.Net;
using System.Net.Sockets;
using Tarnholm.Log;

namespace Tarnholm.Network
{
    /// <summary>
    /// Accepts clients on a listening port and keeps their connections; stepped by <see cref="Update"/>
    /// on the main thread. A client that breaks the protocol, sends no hello in time, stays silent too
    /// long or stops reading is dropped with a line in the library log; the others are served on.
    /// </summary>
    public sealed class NetworkServer
    {
        public const int DefaultPort = 9999;
        public const int FramesPerUpdate = 999;
        public const int DefaultMaxConnections = 16;
        public const double DefaultHelloTimeout = 10;
        public const double DefaultIdleTimeout = 60;
        public const double DefaultFrameTimeout = 10;
        const int Backlog = 16;

        Socket listener;
        List<NetworkConnection> connections;
        // Connections whose OnClientConnected has completed: only they are reported gone.
        readonly HashSet<NetworkConnection> reported = new HashSet<NetworkConnection>();
        IServerListener serverListener;
        IMessageListener messageListener;

        /// <summary>Connections beyond this many are closed as soon as they are accepted.</summary>
        public int MaxConnections { get; set; }
        /// <summary>Seconds a new connection may take to send its hello.</summary>
        public double HelloTimeout { get; set; }
        /// <summary>Seconds a connection may go without sending anything.</summary>
        public double IdleTimeout { get; set; }
        /// <summary>Seconds a frame may take from its first byte to its last, however steadily its bytes trickle in.</summary>
        public double FrameTimeout { get; set; }
        public long MaxPendingBytesPerConnection { get; set; }

        public NetworkServer()
        {
            MaxConnections = DefaultMaxConnections;
            HelloTimeout = DefaultHelloTimeout;
            IdleTimeout = DefaultIdleTimeout;
            FrameTimeout = DefaultFrameTimeout;
            MaxPendingBytesPerConnection = NetworkConnection.DefaultMaxPendingBytes;
        }

        public bool IsRunning { get { return listener != null; } }

        /// <summary>The port actually listened on (the one chosen by the system when started with 0).</summary>
        public int LocalPort { get { return listener == null ? 0 : ((IPEndPoint)listener.LocalEndPoint).Port; } }

        public IList<NetworkConnection> Connections
        {
            get { return connections == null ? (IList<NetworkConnection>)new NetworkConnection[0] : connections.AsReadOnly(); }
        }

        /// <summary>Listens on every local address at the port.</summary>
        public void Start(int port, IServerListener serverListener, IMessageListener messageListener)
        {
            Start(IPAddress.Any, port, serverListener, messageListener);
        }

        public void Start(IPAddress address, int port, IServerListener serverListener, IMessageListener messageListener)
        {
            if (listener != null)
                throw new InvalidOperationException("the server is already started");
            connections = new List<NetworkConnection>();
            this.serverListener = serverListener;
            this.messageListener = messageListener;
            var socket = new Socket(address.AddressFamily, SocketType.Stream, ProtocolType.Tcp);
            try
            {
                socket.Bind(new IPEndPoint(address, port));
                socket.Listen(Backlog);
                socket.Blocking = false;
            }
            catch
            {
                socket.Close();
                throw;
            }
            listener = socket;
        }

        /// <summary>Accepts at most one client, steps every connection and drops the finished and failed ones.</summary>
        public void Update()
        {
            if (listener == null)
                return;
            AcceptOne();
            List<NetworkConnection> dropped = null;
            // Message handlers may broadcast but never change the list, so an index loop is safe.
            for (int i = 0; i < connections.Count; i++)
            {
                NetworkConnection connection = connections[i];
                bool keep;
                try
                {
                    keep = connection.Update(FramesPerUpdate);
                    if (keep)
                        CheckDeadlines(connection);
                }
                catch (Exception e)
                {
                    StaticInfoHolder.LogLevel2("network: dropped " + connection + ": " + Describe(e));
                    keep = false;
                }
                if (!keep)
                {
                    if (dropped == null)
                        dropped = new List<NetworkConnection>();
                    dropped.Add(connection);
                }
            }
            if (dropped != null)
                foreach (NetworkConnection connection in dropped)
                    Drop(connection);
        }

        void AcceptOne()
        {
            Socket client;
            try
            {
                if (!listener.Poll(0, SelectMode.SelectRead))
                    return;
                client = listener.Accept();
            }
            catch (SocketException e)
            {
                if (e.SocketErrorCode != SocketError.WouldBlock)
                    StaticInfoHolder.LogLevel2("network: accept failed: " + e.SocketErrorCode);
                return;
            }
            if (connections.Count >= MaxConnections)
            {
                StaticInfoHolder.LogLevel2("network: refused " + Describe(client) + ": " + MaxConnections + " connections are open");
                client.Close();
                return;
            }
            try
            {
                var connection = new NetworkConnection();
                connection.Init(client, this, messageListener);
                connection.MaxPendingBytes = MaxPendingBytesPerConnection;
                connections.Add(connection);
            }
            catch (SocketException e)
            {
                StaticInfoHolder.LogLevel2("network: cannot set up " + Describe(client) + ": " + e.SocketErrorCode);
                client.Close();
            }
        }

        void CheckDeadlines(NetworkConnection connection)
        {
            if (connection.IsRejected)
                return;
            if (connection.IsAwaitingHello)
            {
                if (connection.Age > HelloTimeout)
                    throw new NetworkException("no hello within " + Seconds(HelloTimeout) + " s");
            }
            else if (connection.IdleSeconds > IdleTimeout)
                throw new NetworkException("nothing received for " + Seconds(IdleTimeout) + " s");
            else if (connection.FrameSeconds > FrameTimeout)
                throw new NetworkException("a frame was not completed within " + Seconds(FrameTimeout) + " s of its first byte");
        }

        void Drop(NetworkConnection connection)
        {
            try
            {
                connection.Close();
            }
            catch (Exception e)
            {
                StaticInfoHolder.LogLevel2("network: closing " + connection + " failed: " + Describe(e));
            }
            connections.Remove(connection);
            if (!reported.Remove(connection) || serverListener == null)
                return;
            try
            {
                serverListener.OnClientDisconnected(connection);
            }
            catch (Exception e)
            {
                StaticInfoHolder.LogLevel2("network: disconnect of " + connection + " failed: " + Describe(e));
            }
        }

        /// <summary>Called by a connection once its hello byte has been read.</summary>
        internal void OnHelloChecked(NetworkConnection connection, byte hello)
        {
            if (connection.IsRejected)
            {
                StaticInfoHolder.LogLevel2("network: rejected " + connection + ": its first byte is " + hello + ", not the hello");
                return;
            }
            if (serverListener == null)
                return;
            serverListener.OnClientConnected(connection);
            reported.Add(connection);
        }

        /// <summary>Queues the message for every connection that has a player other than the excluded one (-1 excludes nobody).</summary>
        public void Broadcast(NetworkMessage message, int excludedPlayerId)
        {
            if (connections == null)
                return;
            foreach (NetworkConnection connection in connections)
                if (connection.PlayerId >= 0 && connection.PlayerId != excludedPlayerId)
                    connection.Send(message);
        }

        /// <summary>Queues the message for the first connection of that player, if any.</summary>
        public void SendTo(NetworkMessage message, int playerId)
        {
            if (connections == null)
                return;
            foreach (NetworkConnection connection in connections)
                if (connection.PlayerId == playerId)
                {
                    connection.Send(message);
                    return;
                }
        }

        /// <summary>Closes every connection and the listening socket.</summary>
        public void Stop()
        {
            if (connections != null)
            {
                foreach (NetworkConnection connection in connections)
                {
                    try
                    {
                        connection.Close();
                    }
                    catch (Exception e)
                    {
                        StaticInfoHolder.LogLevel2("network: closing " + connection + " failed: " + Describe(e));
                    }
                }
                connections.Clear();
            }
            reported.Clear();
            if (listener != null)
            {
                listener.Close();
                listener = null;
            }
        }

        // Log text is the same in every culture.
        static string Seconds(double seconds)
        {
            return seconds.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        static string Describe(Socket socket)
        {
            try
            {
                return socket.RemoteEndPoint.ToString();
            }
            catch (SocketException)
            {
                return "a client";
            }
        }

        /// <summary>One line for the log: error messages may quote a peer's text, which is escaped.</summary>
        internal static string Describe(Exception e)
        {
            var network = e as NetworkException;
            if (network != null)
                return LogText.Escape(e.Message);
            var socket = e as SocketException;
            if (socket != null)
                return "socket error " + socket.SocketErrorCode;
            return e.GetType().Name + ": " + LogText.Escape(e.Message);
        }
    }
}
