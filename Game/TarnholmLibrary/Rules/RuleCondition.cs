using Tarnholm.Serialization;
using Tarnholm.Tiles;

namespace Tarnholm.Rules
{
    /// <summary>
    /// Guard of a rule action. Conditions are immutable after loading and shared by every tile of a
    /// definition. <c>tile</c> is the cell's value when the rule run began; other cells are read live
    /// from the store. The base condition always holds and stores nothing.
    /// </summary>
    public class RuleCondition : ISerializable, IAcyclicRecord
    {
        public virtual void Serialize(Serializer serializer)
        {
        }

        public virtual bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            return true;
        }
    }
}
