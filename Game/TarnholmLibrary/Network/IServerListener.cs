namespace Tarnholm.Network
{
    /// <summary>
    /// Told by <see cref="NetworkServer.Update"/> (main thread) when a client's hello has been accepted and
    /// when a client that was reported connected has gone. A client whose <see cref="OnClientConnected"/>
    /// throws is dropped without <see cref="OnClientDisconnected"/>: the listener undoes its own work.
    /// </summary>
    public interface IServerListener
    {
        void OnClientConnected(NetworkConnection connection);
        void OnClientDisconnected(NetworkConnection connection);
    }
}
