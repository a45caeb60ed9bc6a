using System;

namespace VorelEngine
{
    // Marks an internal call whose native body neither blocks, takes a lock nor calls managed code:
    // the generated table registers it as a raw call, which skips the runtime's transition.
    [AttributeUsage(AttributeTargets.Method | AttributeTargets.Property, Inherited = false)]
    internal sealed class RawInternalCallAttribute : Attribute
    {
    }

    // Names the native record that a value type crossing an internal call has on the engine side.
    [AttributeUsage(AttributeTargets.Assembly, AllowMultiple = true)]
    internal sealed class SharedRecordAttribute : Attribute
    {
        public SharedRecordAttribute(Type managedType, string nativeName)
        {
            ManagedType = managedType;
            NativeName = nativeName;
        }

        public Type ManagedType { get; private set; }
        public string NativeName { get; private set; }
    }
}
