using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The collider of a terrain: a height field of its terrain data's heights, and, while playing,
    // an upright capsule for every tree whose prefab carries a capsule collider.
    public sealed class TerrainCollider : Collider
    {
        public extern TerrainData terrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
