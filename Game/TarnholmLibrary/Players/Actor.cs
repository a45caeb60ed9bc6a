using System.IO;
using Tarnholm.Objects;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Players
{
    /// <summary>What a controller (touch controls, the network, a wander behaviour) asks an actor to do.</summary>
    public sealed class ActorMotion
    {
        /// <summary>Desired horizontal movement; a unit direction walks at full speed.</summary>
        public Vector3 move;
        /// <summary>Jump, or swim up, while set; the controller clears it.</summary>
        public bool jump;
        public bool flying;
        /// <summary>While flying: 1 rises, 2 sinks, anything else hovers.</summary>
        public int verticalCommand;
    }

    /// <summary>A player or creature: a world object with a body that moves through the tiles.</summary>
    public class Actor : WorldObject
    {
        public readonly ActorMotion motion = new ActorMotion();

        public Actor(World world, ObjectDefinition definition, int id) : base(world, definition, id)
        {
            AddComponent(new MovementComponent());
        }

        public ObjectDefinition ObjectDefinition { get { return (ObjectDefinition)definition; } }
    }

    /// <summary>An actor controlled by a person, on this device or another; carries an inventory.</summary>
    public class Player : Actor
    {
        public readonly ObjectList inventory;
        /// <summary>The tile the player stands in; kept current by the game's controller.</summary>
        public TilePosition tilePosition;

        public Player(World world, ObjectDefinition definition, int id) : base(world, definition, id)
        {
            inventory = new ObjectList(this);
        }

        public override void Serialize(BinaryWriter writer)
        {
            base.Serialize(writer);
            BinaryStreamUtils.WriteTilePosition(writer, tilePosition);
            inventory.Save(writer);
        }

        public override void Deserialize(BinaryReader reader)
        {
            base.Deserialize(reader);
            tilePosition = BinaryStreamUtils.ReadTilePosition(reader);
            inventory.Load(reader);
        }

        /// <summary>Puts the player on the first empty cell at or above its tile position (the top of the world at most).</summary>
        public void MoveAboveSolidTiles()
        {
            TileManager tiles = world.TileManager;
            int y = tilePosition.y;
            while (y < world.SizeY - 1 && tiles.IsValidTile(tilePosition.x, y, tilePosition.z) &&
                   tiles.GetTileType(tilePosition.x, y, tilePosition.z) != 0)
                y++;
            position = TileUtils.TileToVector3(tilePosition.x, y, tilePosition.z);
        }
    }
}
