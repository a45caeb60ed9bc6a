namespace Tarnholm.Serialization
{
    /// <summary>
    /// A record that the tagged serializer can write and rebuild. <see cref="Serialize"/> serves both
    /// directions: it calls one typed operation of the serializer per field, with a fixed field name,
    /// base class fields first. It must not branch on the mode. A class needs a public parameterless
    /// constructor and must be registered with <see cref="Serializer.RegisterType"/>.
    /// </summary>
    public interface ISerializable
    {
        void Serialize(Serializer serializer);
    }

    /// <summary>
    /// Implemented by records whose fields must satisfy invariants. The serializer calls
    /// <see cref="Validate"/> on every object it rebuilt, after the whole graph is bound, so that a
    /// record read from outside bytes passes the same checks as one built in code.
    /// </summary>
    public interface IValidatedRecord
    {
        /// <summary>Throws <see cref="TaggedFormatException"/> when the fields are inconsistent.</summary>
        void Validate();
    }

    /// <summary>
    /// Marks records that may not be part of a reference cycle (rules, conditions and actions are
    /// evaluated recursively: a cycle would recurse without end).
    /// </summary>
    public interface IAcyclicRecord
    {
    }
}
