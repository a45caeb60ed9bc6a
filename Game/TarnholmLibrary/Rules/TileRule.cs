using Tarnholm.Serialization;

namespace Tarnholm.Rules
{
    /// <summary>The actions to run when <see cref="trigger"/> happens to a tile of the owning type.</summary>
    public class TileRule : ISerializable, IAcyclicRecord
    {
        public RuleAction[] actions;
        public RuleTrigger trigger;

        public TileRule()
        {
        }

        public TileRule(RuleTrigger trigger)
        {
            this.trigger = trigger;
        }

        /// <summary>Appends an action; the array is replaced by a copy one longer.</summary>
        public void AddAction(RuleAction action)
        {
            actions = ArrayAppend.Append(actions, action);
        }

        public void Serialize(Serializer serializer)
        {
            serializer.SerializeEnum(ref trigger, RuleKeys.Trigger);
            serializer.SerializeObjectArray(ref actions, RuleKeys.Actions);
        }
    }
}
