namespace Tarnholm.Log
{
    /// <summary>
    /// Told of every line of the message log, on the main thread, after the line has been added.
    /// Receives the message as it was given, without the level prefix.
    /// </summary>
    public interface ILogListener
    {
        void OnLog(LogLevel level, string message);
    }
}
