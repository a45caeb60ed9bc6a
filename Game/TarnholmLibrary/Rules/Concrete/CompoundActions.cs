using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Rules
{
    /// <summary>Runs every nested action whose condition holds, in order, even after one changed the tile.</summary>
    public class SequenceAction : RuleAction
    {
        public RuleAction[] actions;

        public SequenceAction()
        {
        }

        public SequenceAction(params RuleAction[] actions)
        {
            this.actions = actions;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeObjectArray(ref actions, RuleKeys.NestedActions);
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            if (actions == null)
                return;
            foreach (RuleAction action in actions)
                if (action != null && action.CheckCondition(store, tile, x, y, z))
                    action.Execute(store, tile, x, y, z);
        }
    }

    /// <summary>
    /// Runs exactly one nested action: scanning from the last to the first (from a random start when
    /// <see cref="random"/> is set), the first whose condition holds. Nothing when none holds.
    /// </summary>
    public class SelectAction : RuleAction
    {
        public RuleAction[] actions;
        public bool random;
        RandomSource source = new RandomSource();

        public SelectAction()
        {
        }

        public SelectAction(RuleAction[] actions, bool random)
        {
            this.actions = actions;
            this.random = random;
        }

        /// <summary>Replaces the clock-seeded source of the random start (tests pass a seeded one).</summary>
        public void UseRandom(RandomSource randomSource)
        {
            source = randomSource ?? new RandomSource();
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeObjectArray(ref actions, RuleKeys.NestedActions);
            serializer.SerializeBool(ref random, "random");
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            int n = actions == null ? 0 : actions.Length;
            if (n == 0)
                return;
            int start = random ? source.NextInt(n) : 0;
            for (int k = n - 1; k >= 0; k--)
            {
                RuleAction action = actions[(start + k) % n];
                if (action != null && action.CheckCondition(store, tile, x, y, z))
                {
                    action.Execute(store, tile, x, y, z);
                    return;
                }
            }
        }
    }
}
