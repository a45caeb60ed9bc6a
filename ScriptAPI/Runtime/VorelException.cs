using System;
using System.Runtime.Serialization;

#pragma warning disable 0169 // the private field each class adds is not read

namespace VorelEngine
{
    // The engine's own exception ("VorelException" is raised by name from native code) and three
    // siblings of identical form.
    [Serializable]
    public class VorelException : Exception
    {
        private const int Result = unchecked((int)0x80004003);
        private string unused;

        public VorelException() : base(ExceptionTexts.DefaultMessage) { HResult = Result; }
        public VorelException(string message) : base(message) { HResult = Result; }
        public VorelException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected VorelException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class MissingComponentException : Exception
    {
        private const int Result = unchecked((int)0x80004003);
        private string unused;

        public MissingComponentException() : base(ExceptionTexts.DefaultMessage) { HResult = Result; }
        public MissingComponentException(string message) : base(message) { HResult = Result; }
        public MissingComponentException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected MissingComponentException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class UnassignedReferenceException : Exception
    {
        private const int Result = unchecked((int)0x80004003);
        private string unused;

        public UnassignedReferenceException() : base(ExceptionTexts.DefaultMessage) { HResult = Result; }
        public UnassignedReferenceException(string message) : base(message) { HResult = Result; }
        public UnassignedReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected UnassignedReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class MissingReferenceException : Exception
    {
        private const int Result = unchecked((int)0x80004003);
        private string unused;

        public MissingReferenceException() : base(ExceptionTexts.DefaultMessage) { HResult = Result; }
        public MissingReferenceException(string message) : base(message) { HResult = Result; }
        public MissingReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected MissingReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    internal static class ExceptionTexts
    {
        internal const string DefaultMessage = "A Vorel Runtime error occurred!";
    }
}
