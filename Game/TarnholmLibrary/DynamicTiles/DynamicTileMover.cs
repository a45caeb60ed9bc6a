using System.Runtime.CompilerServices;
using Tarnholm.Objects;
using Tarnholm.Utils;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// Makes an attached dynamic tile fall under gravity, moving its record through the tile store cell
    /// by cell, and runs the tile's rest rules when it lands on a solid tile (not when a player stops it).
    /// Sub-steps of at most 0.05 s and at most half a cell each, so no row is skipped.
    /// </summary>
    public sealed class DynamicTileMover : WorldObjectComponent
    {
        public const float StepLength = 0.05f;

        DynamicTile dynamicTile;
        public float verticalSpeed;
        public bool falling = true;

        public DynamicTile Tile { get { return dynamicTile; } }

        public override void OnAttach(WorldObject newOwner)
        {
            dynamicTile = (DynamicTile)newOwner;
        }

        public override void OnDetach()
        {
            dynamicTile = null;
        }

        public override void Update(float deltaTime)
        {
            float remaining = deltaTime;
            while (remaining > 0f && dynamicTile != null && dynamicTile.world != null)
            {
                float step;
                if (remaining > StepLength)
                {
                    step = StepLength;
                    remaining -= StepLength;
                }
                else
                {
                    step = remaining;
                    remaining = 0f;
                }
                Step(step);
            }
        }

        public bool IsSolidBelow(int y)
        {
            TilePosition p = dynamicTile.tilePosition;
            if (y == p.y)
                return false;
            TileManager tiles = dynamicTile.world.TileManager;
            return tiles.IsValidTile(p.x, y, p.z) && tiles.Definitions[tiles.tiles[tiles.Index(p.x, y, p.z)].type].solid;
        }

        public bool IsPlayerBelow(int y)
        {
            TilePosition p = dynamicTile.tilePosition;
            return dynamicTile.world.PlayerManager.IsTileOccupiedByPlayer(p.x, y, p.z);
        }

        public void Step(float dt)
        {
            DynamicTile t = dynamicTile;
            TileManager tiles = t.world.TileManager;
            Vector3 at = t.position;
            TilePosition cell = RoundedCell(at);
            int below = TileUtils.RoundToInt(at.y - 0.5f - 0.01f);
            if (below < 0)
            {
                Land(cell);
                tiles.ExecuteRestRules(cell.x, cell.y, cell.z);
                return;
            }
            // IsSolidBelow and IsPlayerBelow, read straight from the store.
            TilePosition p = t.tilePosition;
            bool solid = below != p.y && (uint)p.x < (uint)tiles.sizeX && (uint)below < (uint)tiles.sizeY &&
                (uint)p.z < (uint)tiles.sizeZ && tiles.Definitions[tiles.tiles[tiles.Index(p.x, below, p.z)].type].solid;
            bool player = t.world.PlayerManager.IsTileOccupiedByPlayer(p.x, below, p.z);
            if (solid || player)
            {
                if (!falling)
                    return;
                Land(cell);
                if (!player)
                    tiles.ExecuteRestRules(cell.x, cell.y, cell.z);
                return;
            }
            falling = true;
            bool liquid = tiles.IsValidTile(cell.x, cell.y, cell.z) &&
                tiles.Definitions[tiles.tiles[tiles.Index(cell.x, cell.y, cell.z)].type].liquid;
            if (liquid)
            {
                verticalSpeed += -5f * dt;
                if (verticalSpeed < -3f)
                    verticalSpeed = -3f;
            }
            else
            {
                verticalSpeed += -20f * dt;
                if (verticalSpeed < -20f)
                    verticalSpeed = -20f;
            }
            float dy = verticalSpeed * dt;
            if (dy > 0.5f)
                dy = 0.5f;
            else if (dy < -0.5f)
                dy = -0.5f;
            // The fall moves along y only: x and z round to the cell's own again.
            Vector3 moved = new Vector3(at.x + 0f, at.y + dy, at.z + 0f);
            t.position = moved;
            int nextY = TileUtils.RoundToInt(moved.y);
            roundedY = moved.y;
            roundedCell.y = nextY;
            if (nextY != cell.y && tiles.IsValidTile(cell.x, nextY, cell.z))
                tiles.MoveTile(cell.x, cell.y, cell.z, cell.x, nextY, cell.z);
        }

        // The last position rounded and its cell: a falling tile's x and z stay as they are, and its
        // next step starts where the last one ended.
        float roundedX = float.NaN, roundedY = float.NaN, roundedZ = float.NaN;
        TilePosition roundedCell;

        // TileUtils.RoundToTilePosition(p), each axis rounded only when it differs from the last. Once
        // per sub-step of every falling tile: inlined.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        TilePosition RoundedCell(Vector3 p)
        {
            if (p.x != roundedX)
            {
                roundedCell.x = TileUtils.RoundToInt(p.x);
                roundedX = p.x;
            }
            if (p.y != roundedY)
            {
                roundedCell.y = TileUtils.RoundToInt(p.y);
                roundedY = p.y;
            }
            if (p.z != roundedZ)
            {
                roundedCell.z = TileUtils.RoundToInt(p.z);
                roundedZ = p.z;
            }
            return roundedCell;
        }

        void Land(TilePosition cell)
        {
            verticalSpeed = 0f;
            dynamicTile.position = TileUtils.TileToVector3(cell);
            falling = false;
        }
    }
}
