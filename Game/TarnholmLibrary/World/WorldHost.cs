using Tarnholm.Objects;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm
{
    // The world as the tile store and the sector manager see it.
    public sealed partial class World : ITileStoreHost, ISectorWorld
    {
        bool ITileStoreHost.RunsTileUpdates
        {
            get { return operations == null || operations.RunsTileUpdates; }
        }

        void ITileStoreHost.OnTileChanged(int x, int y, int z, bool lightOnly)
        {
            if (operations != null)
                operations.OnTileChanged(x, y, z, lightOnly);
        }

        void ITileStoreHost.OnLightChanged(int[] cells, int count)
        {
            if (operations != null)
                operations.OnLightChanged(cells, count);
        }

        bool ITileStoreHost.ApplyTileDamage(int x, int y, int z, Tile tile, TileDefinition definition, int amount)
        {
            return operations.ApplyTileDamage(x, y, z, tile, definition, amount);
        }

        int ITileStoreHost.NextObjectId()
        {
            return operations.NextObjectId();
        }

        IDynamicTile ITileStoreHost.CreateDynamicTile(int x, int y, int z, int id, bool withMover)
        {
            var tile = new DynamicTile(this, x, y, z, true, id);
            if (withMover)
                tile.AddComponent(new DynamicTileMover());
            return tile;
        }

        void ITileStoreHost.ObjectCreated(IDynamicTile tile)
        {
            IObjectViewListener listener = ObjectViewListener;
            if (listener != null)
                listener.ObjectCreated((WorldObject)tile);
        }

        void ITileStoreHost.ObjectRemoved(IDynamicTile tile)
        {
            IObjectViewListener listener = ObjectViewListener;
            if (listener != null)
                listener.ObjectRemoved((WorldObject)tile);
        }

        bool ISectorWorld.TryGetViewerPosition(out Vector3 position)
        {
            Players.Player player = playerManager == null ? null : playerManager.LocalPlayer;
            if (player == null)
            {
                position = default(Vector3);
                return false;
            }
            position = player.position;
            return true;
        }
    }
}
