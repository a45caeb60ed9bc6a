using System;
using System.Net.Sockets;

namespace Tarnholm.Network
{
    /// <summary>
    /// A transport or protocol error of one connection: a broken stream, a frame the peer may not send,
    /// a request the server refuses. <see cref="SocketError"/> is <c>Success</c> when no socket call failed.
    /// </summary>
    public class NetworkException : Exception
    {
        readonly SocketError socketError;

        public NetworkException(string message) : base(message)
        {
            socketError = SocketError.Success;
        }

        public NetworkException(string message, SocketError socketError) : base(message)
        {
            this.socketError = socketError;
        }

        public NetworkException(string message, Exception inner) : base(message, inner)
        {
            var socket = inner as SocketException;
            socketError = socket != null ? socket.SocketErrorCode : SocketError.Success;
        }

        public SocketError SocketError { get { return socketError; } }
    }
}
