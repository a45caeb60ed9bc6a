using System;
using Tarnholm.Tiles;

namespace Tarnholm.Generators
{
    /// <summary>
    /// The fixed world of the preset game mode: storeys every eight rows, each with a floor and walls
    /// one row higher than the storey below, under a ceiling with lamps on a three-tile grid. Needs
    /// the tile types named <see cref="WallTileName"/> and <see cref="AccentTileName"/>.
    /// </summary>
    public sealed class PresetWorldGenerator : OneStepGenerator
    {
        public const string WallTileName = "Brick";
        public const string AccentTileName = "Lamp";

        readonly TilePosition startPosition;

        /// <summary>Takes the world it will fill, whose sizes are already set.</summary>
        public PresetWorldGenerator(World world)
        {
            if (world == null)
                throw new ArgumentNullException("world");
            startPosition = new TilePosition(4, world.SizeY - 5, 4);
        }

        /// <summary>Where the preset mode puts the player: (4, sizeY - 5, 4).</summary>
        public TilePosition StartPosition { get { return startPosition; } }

        public override string ToString()
        {
            return "Building the halls";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            byte wallType = FindType(tiles, WallTileName);
            byte accentType = FindType(tiles, AccentTileName);
            int sizeX = world.SizeX, sizeY = world.SizeY, sizeZ = world.SizeZ;
            for (int k = 0; k < sizeY / 8; k++)
            {
                int floor = 8 * k;
                for (int x = 0; x < sizeX; x++)
                    for (int z = 0; z < sizeZ; z++)
                        tiles.SetTileType(x, floor, z, wallType);
                // Storey k has k wall rows: 8k up to 9k - 1.
                for (int y = floor; y < 9 * k; y++)
                {
                    for (int z = 0; z < sizeZ; z++)
                    {
                        tiles.SetTileType(0, y, z, wallType);
                        tiles.SetTileType(sizeX - 1, y, z, wallType);
                    }
                    for (int x = 0; x < sizeX; x++)
                    {
                        tiles.SetTileType(x, y, 0, wallType);
                        tiles.SetTileType(x, y, sizeZ - 1, wallType);
                    }
                }
            }
            for (int x = 0; x < sizeX; x++)
                for (int z = 0; z < sizeZ; z++)
                    tiles.SetTileType(x, sizeY - 1, z, x % 3 == 0 && z % 3 == 0 ? accentType : wallType);
            return true;
        }

        // A configuration without the tile cannot build this world: say which tile is missing.
        static byte FindType(TileManager tiles, string name)
        {
            var definition = tiles.GetDefinitionByName(name);
            if (definition == null)
                throw new InvalidOperationException("The preset world needs a tile type named \"" + name + "\"");
            return definition.type;
        }
    }
}
