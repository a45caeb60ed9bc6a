using System;

namespace VorelEngine
{
    // The names of the rules that script-language tooling reads from ReturnTypeRuleAttribute.
    public enum ReturnTypeRule
    {
        SameAsFirstArgument,
        SameAsSecondArgument,
        ArrayOfFirstArgument,
        TypeOfFirstArgument
    }

    // Tells script-language tooling how a method's result type follows from its arguments; the
    // engine keeps the text and never evaluates it.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ReturnTypeRuleAttribute : Attribute
    {
        private readonly string m_Rule;

        public ReturnTypeRuleAttribute(ReturnTypeRule rule)
        {
            m_Rule = rule.ToString();
        }

        public ReturnTypeRuleAttribute(string rule)
        {
            m_Rule = rule;
        }

        public override string ToString()
        {
            return m_Rule;
        }
    }
}
