namespace Tarnholm.Log
{
    /// <summary>Severity of a line in the library's message log; the member name starts every line.</summary>
    public enum LogLevel
    {
        Info = 0,
        Warning = 1,
        Error = 2,
    }
}
