using System;

namespace Tarnholm.Serialization
{
    /// <summary>A tagged object image that cannot be read, or an object graph that cannot be written.</summary>
    public class TaggedFormatException : FormatException
    {
        public TaggedFormatException(string message) : base(message)
        {
        }

        public TaggedFormatException(string message, Exception inner) : base(message, inner)
        {
        }
    }
}
