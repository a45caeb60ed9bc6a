namespace Tarnholm.Rules
{
    /// <summary>
    /// Field keys of the tagged format that several rule, condition and action classes share; a key
    /// spelled once here cannot drift between the writer of one class and the reader of another.
    /// </summary>
    public static class RuleKeys
    {
        /// <summary>Every offset of an action or a condition.</summary>
        public const string Offset = "offset";
        /// <summary>A tile type: the tile definition's own type and every rule class naming a type.</summary>
        public const string TileType = "tileType";
        /// <summary>The guard of an action and the inner condition of a negation.</summary>
        public const string Condition = "condition";
        /// <summary>The operands of the all/any conditions.</summary>
        public const string Conditions = "conditions";
        public const string Trigger = "trigger";
        /// <summary>The actions of a tile rule and of an action list.</summary>
        public const string Actions = "actions";
        /// <summary>The nested actions of the sequence and select actions.</summary>
        public const string NestedActions = "nestedActions";
        /// <summary>The rules of a rule set.</summary>
        public const string Rules = "rules";
    }
}
