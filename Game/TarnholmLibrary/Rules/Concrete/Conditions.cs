using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Rules
{
    /// <summary>Base of the conditions over a list of operands, tested in order.</summary>
    public abstract class CompoundCondition : RuleCondition
    {
        public RuleCondition[] conditions;

        protected CompoundCondition()
        {
        }

        protected CompoundCondition(RuleCondition[] conditions)
        {
            this.conditions = conditions;
        }

        public override void Serialize(Serializer serializer)
        {
            serializer.SerializeObjectArray(ref conditions, RuleKeys.Conditions);
        }

        /// <summary>Tests the operands in order up to the first whose verdict is <paramref name="verdict"/>; true when one is found.</summary>
        protected bool FindOperand(TileManager store, Tile tile, int x, int y, int z, bool verdict)
        {
            RuleSupport.CountCondition(store);
            if (conditions != null)
                foreach (RuleCondition condition in conditions)
                    if (condition != null && condition.Evaluate(store, tile, x, y, z) == verdict)
                        return true;
            return false;
        }
    }

    /// <summary>True when every operand holds, tested in order up to the first false one; true when empty.</summary>
    public class AllConditions : CompoundCondition
    {
        public AllConditions()
        {
        }

        public AllConditions(params RuleCondition[] conditions) : base(conditions)
        {
        }

        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            return !FindOperand(store, tile, x, y, z, false);
        }
    }

    /// <summary>True when some operand holds, tested in order up to the first true one; false when empty.</summary>
    public class AnyCondition : CompoundCondition
    {
        public AnyCondition()
        {
        }

        public AnyCondition(params RuleCondition[] conditions) : base(conditions)
        {
        }

        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            return FindOperand(store, tile, x, y, z, true);
        }
    }

    /// <summary>True when the inner condition is false (an absent inner condition counts as true).</summary>
    public class NotCondition : RuleCondition
    {
        public RuleCondition condition;

        public NotCondition()
        {
        }

        public NotCondition(RuleCondition condition)
        {
            this.condition = condition;
        }

        public override void Serialize(Serializer serializer)
        {
            serializer.SerializeObject(ref condition, RuleKeys.Condition);
        }

        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            RuleSupport.CountCondition(store);
            return condition != null && !condition.Evaluate(store, tile, x, y, z);
        }
    }

    /// <summary>Base of the conditions on the cell at an offset from the rule's cell.</summary>
    public abstract class OffsetCondition : RuleCondition
    {
        public TilePosition offset;

        protected OffsetCondition()
        {
        }

        protected OffsetCondition(TilePosition offset)
        {
            this.offset = offset;
        }

        public override void Serialize(Serializer serializer)
        {
            serializer.SerializeTilePosition(ref offset, RuleKeys.Offset);
        }

        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            RuleSupport.CountCondition(store);
            int cx = x + offset.x, cy = y + offset.y, cz = z + offset.z;
            return store.IsValidTile(cx, cy, cz) && Holds(store, cx, cy, cz);
        }

        /// <summary>The verdict on the addressed cell, which lies inside the world.</summary>
        protected abstract bool Holds(TileManager store, int cx, int cy, int cz);
    }

    /// <summary>True when the cell at the offset lies inside the world and its type is flammable.</summary>
    public class NeighbourFlammableCondition : OffsetCondition
    {
        public NeighbourFlammableCondition()
        {
        }

        public NeighbourFlammableCondition(TilePosition offset) : base(offset)
        {
        }

        protected override bool Holds(TileManager store, int cx, int cy, int cz)
        {
            return store.GetDefinition(store.GetTileType(cx, cy, cz)).flammable;
        }
    }

    /// <summary>True when the cell at the offset lies inside the world and is burning.</summary>
    public class NeighbourBurningCondition : OffsetCondition
    {
        public NeighbourBurningCondition()
        {
        }

        public NeighbourBurningCondition(TilePosition offset) : base(offset)
        {
        }

        protected override bool Holds(TileManager store, int cx, int cy, int cz)
        {
            return store.GetTile(cx, cy, cz).IsBurning();
        }
    }

    /// <summary>True when the cell at the offset lies inside the world and has the given type.</summary>
    public sealed class NeighbourTypeCondition : OffsetCondition
    {
        public byte tileType;

        public NeighbourTypeCondition()
        {
        }

        public NeighbourTypeCondition(TilePosition offset, byte tileType) : base(offset)
        {
            this.tileType = tileType;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeByte(ref tileType, RuleKeys.TileType);
        }

        // The commonest condition of update actions: the record is read in place. The tile store's
        // action runs test it themselves, the same way.
        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            RuleSupport.CountCondition(store);
            return store.NeighbourIs(this, x, y, z);
        }

        protected override bool Holds(TileManager store, int cx, int cy, int cz)
        {
            return store.GetTileType(cx, cy, cz) == tileType;
        }
    }

    /// <summary>True when at least minCount of the six face neighbours lie inside and have the given type.</summary>
    public class NeighbourCountCondition : RuleCondition
    {
        public int minCount;
        public byte tileType;

        public NeighbourCountCondition()
        {
        }

        public NeighbourCountCondition(int minCount, byte tileType)
        {
            this.minCount = minCount;
            this.tileType = tileType;
        }

        public override void Serialize(Serializer serializer)
        {
            serializer.SerializeInt(ref minCount, "minCount");
            serializer.SerializeByte(ref tileType, RuleKeys.TileType);
        }

        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            RuleSupport.CountCondition(store);
            if (minCount <= 0)
                return true;
            int count = 0;
            foreach (TilePosition o in TileOffsetTable.Get(1))
            {
                int cx = x + o.x, cy = y + o.y, cz = z + o.z;
                if (store.IsValidTile(cx, cy, cz) && store.GetTileType(cx, cy, cz) == tileType && ++count >= minCount)
                    return true;
            }
            return false;
        }
    }
}
