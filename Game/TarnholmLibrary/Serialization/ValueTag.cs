namespace Tarnholm.Serialization
{
    /// <summary>The byte in front of every field record of a tagged image; it says what payload follows.</summary>
    public enum ValueTag : byte
    {
        Int32 = 0,
        Byte = 1,
        Float = 2,
        String = 3,
        Vector3 = 4,
        TilePosition = 5,
        Bool = 6,
        ByteArray = 50,
        IntArray = 51,
        ObjectArray = 80,
        Object = 100,
        EndOfObject = 101,
        Null = 200,
    }
}
