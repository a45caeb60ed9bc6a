using System;

namespace VorelEngine
{
    // The script API's formatting routine: the class library's composite formatting, used by the
    // value types' text forms.
    public sealed class EngineStringFormat
    {
        public static string Format(string format, params object[] args)
        {
            return String.Format(format, args);
        }
    }
}
