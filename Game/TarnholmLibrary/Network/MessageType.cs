namespace Tarnholm.Network
{
    /// <summary>The message types of the multiplayer protocol: the type byte of every frame.</summary>
    public static class MessageType
    {
        public const int WorldImage = 0;
        public const int PlayerJoined = 1;
        public const int PlayerLeft = 2;
        public const int PlayerState = 3;
        /// <summary>Has no sender; both sides ignore it.</summary>
        public const int Unused = 4;
        public const int CreateTileRequest = 5;
        public const int ActivateTileRequest = 6;
        public const int UseItemRequest = 7;
        public const int TileUpdates = 8;
        /// <summary>Number of types; a type byte at or above it is a protocol error.</summary>
        public const int Count = 9;
    }
}
