using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Rules
{
    /// <summary>Base of the actions that address one cell: the rule's position plus <see cref="offset"/>.</summary>
    public abstract class OffsetAction : RuleAction
    {
        public TilePosition offset;

        protected OffsetAction()
        {
        }

        protected OffsetAction(TilePosition offset)
        {
            this.offset = offset;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeTilePosition(ref offset, RuleKeys.Offset);
        }

        /// <summary>The addressed cell of the rule at (x, y, z); false when it lies outside the world.</summary>
        protected bool Target(TileManager store, int x, int y, int z, out int cx, out int cy, out int cz)
        {
            cx = x + offset.x;
            cy = y + offset.y;
            cz = z + offset.z;
            return store.IsValidTile(cx, cy, cz);
        }

        /// <summary>The centre of the addressed cell, inside the world or not.</summary>
        protected Vector3 TargetCentre(int x, int y, int z)
        {
            return TileUtils.TileToVector3(x + offset.x, y + offset.y, z + offset.z);
        }
    }

    /// <summary>
    /// Base of the actions that change the addressed cell and do nothing when it lies outside the world.
    /// </summary>
    public abstract class CellAction : OffsetAction
    {
        protected CellAction()
        {
        }

        protected CellAction(TilePosition offset) : base(offset)
        {
        }

        public sealed override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            int cx, cy, cz;
            if (Target(store, x, y, z, out cx, out cy, out cz))
                ExecuteOnCell(store, cx, cy, cz);
        }

        /// <summary>Changes the addressed cell (x, y, z), which lies inside the world.</summary>
        protected abstract void ExecuteOnCell(TileManager store, int x, int y, int z);
    }

    /// <summary>Sets the cell to a tile type, when it lies inside the world.</summary>
    public class SetTileTypeAction : CellAction
    {
        public byte tileType;

        public SetTileTypeAction()
        {
        }

        public SetTileTypeAction(TilePosition offset, byte tileType) : base(offset)
        {
            this.tileType = tileType;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeByte(ref tileType, RuleKeys.TileType);
        }

        protected override void ExecuteOnCell(TileManager store, int x, int y, int z)
        {
            store.SetTileType(x, y, z, tileType);
        }
    }

    /// <summary>Sets or clears the burning flag of the cell, when it lies inside the world.</summary>
    public class SetBurningAction : CellAction
    {
        public bool burning = true;

        public SetBurningAction()
        {
        }

        public SetBurningAction(TilePosition offset, bool burning) : base(offset)
        {
            this.burning = burning;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeBool(ref burning, RuleSupport.DynamicKey);
        }

        protected override void ExecuteOnCell(TileManager store, int x, int y, int z)
        {
            store.SetTileBurning(x, y, z, burning);
        }
    }

    /// <summary>Destroys the cell (its destroy rules run, then it is emptied), when it lies inside.</summary>
    public class DestroyTileAction : CellAction
    {
        public DestroyTileAction()
        {
        }

        public DestroyTileAction(TilePosition offset) : base(offset)
        {
        }

        protected override void ExecuteOnCell(TileManager store, int x, int y, int z)
        {
            store.DestroyTile(x, y, z);
        }
    }

    /// <summary>Damages the cell by a fixed amount, when it lies inside the world.</summary>
    public class DamageTileAction : CellAction
    {
        public int damage;

        public DamageTileAction()
        {
        }

        public DamageTileAction(TilePosition offset, int damage) : base(offset)
        {
            this.damage = damage;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeInt(ref damage, RuleSupport.DamageKey);
        }

        protected override void ExecuteOnCell(TileManager store, int x, int y, int z)
        {
            store.DamageTile(x, y, z, damage);
        }
    }

    /// <summary>Queues a tile update of the cell, when it lies inside the world.</summary>
    public class QueueUpdateAction : CellAction
    {
        public QueueUpdateAction()
        {
        }

        public QueueUpdateAction(TilePosition offset) : base(offset)
        {
        }

        protected override void ExecuteOnCell(TileManager store, int x, int y, int z)
        {
            store.QueueTileUpdate(x, y, z);
        }
    }

    /// <summary>
    /// Makes the cell dynamic (with a mover that lets it fall, and a timeout in ticks, -1 for none), or
    /// releases its dynamic tile; nothing when the cell lies outside the world.
    /// </summary>
    public class SetDynamicAction : OffsetAction
    {
        public bool dynamic = true;
        public bool withMover = true;
        public int timeout = -1;

        public SetDynamicAction()
        {
        }

        public SetDynamicAction(TilePosition offset, bool dynamic, bool withMover, int timeout) : base(offset)
        {
            this.dynamic = dynamic;
            this.withMover = withMover;
            this.timeout = timeout;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeBool(ref dynamic, RuleSupport.DynamicKey);
            serializer.SerializeBool(ref withMover, "withMover");
            serializer.SerializeInt(ref timeout, "timeout");
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            int cx, cy, cz;
            if (!Target(store, x, y, z, out cx, out cy, out cz))
                return;
            if (dynamic)
                store.SetTileDynamic(cx, cy, cz, true, withMover, timeout);
            else if (store.IsTileDynamic(cx, cy, cz))
                RuleSupport.ReleaseDynamicTile(store, cx, cy, cz);
        }
    }
}
