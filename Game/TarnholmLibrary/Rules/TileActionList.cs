using Tarnholm.Serialization;

namespace Tarnholm.Rules
{
    /// <summary>
    /// An ordered list of rule actions (a tile definition's update actions). The array stays null until
    /// the first action is added.
    /// </summary>
    public class TileActionList : ISerializable, IAcyclicRecord
    {
        public RuleAction[] actions;

        public void Add(RuleAction action)
        {
            actions = ArrayAppend.Append(actions, action);
        }

        public void Serialize(Serializer serializer)
        {
            serializer.SerializeObjectArray(ref actions, RuleKeys.Actions);
        }
    }
}
