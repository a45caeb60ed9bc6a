using Tarnholm.Serialization;

namespace Tarnholm.Rules
{
    /// <summary>
    /// The rules of one tile definition in one flat array (its length is the rule count). At most one
    /// rule runs per trigger: the first one bound to it.
    /// </summary>
    public class TileRuleSet : ISerializable, IAcyclicRecord
    {
        public TileRule[] rules;

        public TileRule Find(RuleTrigger trigger)
        {
            if (rules == null)
                return null;
            for (int i = 0; i < rules.Length; i++)
            {
                TileRule rule = rules[i];
                if (rule != null && rule.trigger == trigger)
                    return rule;
            }
            return null;
        }

        public void Add(TileRule rule)
        {
            rules = ArrayAppend.Append(rules, rule);
        }

        public void Serialize(Serializer serializer)
        {
            serializer.SerializeObjectArray(ref rules, RuleKeys.Rules);
        }
    }
}
