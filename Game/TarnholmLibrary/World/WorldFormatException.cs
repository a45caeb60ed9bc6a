using System;

namespace Tarnholm
{
    /// <summary>A save or transfer image that cannot be read: wrong identifier, bad lengths or contents.</summary>
    public class WorldFormatException : FormatException
    {
        public WorldFormatException(string message) : base(message)
        {
        }

        public WorldFormatException(string message, Exception inner) : base(message, inner)
        {
        }
    }
}
