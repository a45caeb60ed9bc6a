namespace Tarnholm.Network
{
    /// <summary>
    /// Receives every decoded message of a connection, on the main thread, inside
    /// <see cref="NetworkConnection.Update"/>. An exception thrown here is an error of that connection's step.
    /// </summary>
    public interface IMessageListener
    {
        void OnMessage(NetworkConnection connection, NetworkMessage message);
    }
}
