using Tarnholm.Serialization;
using Tarnholm.Tiles;

namespace Tarnholm.Rules
{
    /// <summary>
    /// One verb of a tile rule, guarded by an optional condition. Called by the tile store on the main
    /// thread from inside its own operations; an action may change any cell, including its own (the
    /// store then stops the remaining actions of the list). Subclasses call the base
    /// <see cref="Serialize"/> first, so the condition is always the first field.
    /// </summary>
    public class RuleAction : ISerializable, IAcyclicRecord
    {
        public RuleCondition condition;

        public virtual void Serialize(Serializer serializer)
        {
            serializer.SerializeObject(ref condition, RuleKeys.Condition);
        }

        public virtual void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
        }

        /// <summary>True when there is no condition, else the condition's verdict.</summary>
        public bool CheckCondition(TileManager store, Tile tile, int x, int y, int z)
        {
            return condition == null || condition.Evaluate(store, tile, x, y, z);
        }

        public void SetCondition(RuleCondition value)
        {
            condition = value;
        }
    }
}
