using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The default value of an optional parameter, kept as the text it was declared with.
    [AttributeUsage(AttributeTargets.Parameter)]
    public sealed class ParameterDefaultAttribute : Attribute
    {
        private readonly object m_Value;

        public ParameterDefaultAttribute(string value)
        {
            m_Value = value;
        }

        public object Value
        {
            get { return m_Value; }
        }

        public override bool Equals(object obj)
        {
            ParameterDefaultAttribute other = obj as ParameterDefaultAttribute;
            if (other == null)
                return false;
            if (m_Value == null)
                return other.m_Value == null;
            return m_Value.Equals(other.m_Value);
        }

        // A null value hashes by the attribute's identity.
        public override int GetHashCode()
        {
            return m_Value == null ? RuntimeHelpers.GetHashCode(this) : m_Value.GetHashCode();
        }
    }

    // Marks a parameter whose overload only fills in defaults.
    [AttributeUsage(AttributeTargets.Parameter)]
    public sealed class ConvenienceOverloadAttribute : Attribute
    {
    }

    // The base of the attributes that decorate script fields; orderIndex orders several on one field.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public abstract class PropertyAttribute : Attribute
    {
        public int orderIndex { get; set; }
    }

    // A context-menu entry on a field: the label shown and the name of the method it runs.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = true)]
    public sealed class ContextMenuItemAttribute : PropertyAttribute
    {
        public readonly string name;
        public readonly string function;

        public ContextMenuItemAttribute(string name, string function)
        {
            this.name = name;
            this.function = function;
        }
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class TooltipAttribute : PropertyAttribute
    {
        public readonly string tooltip;

        public TooltipAttribute(string tooltip)
        {
            this.tooltip = tooltip;
        }
    }

    // Space before a field, in pixels.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = true)]
    public sealed class SpaceAttribute : PropertyAttribute
    {
        public readonly float height;

        public SpaceAttribute(float height)
        {
            this.height = height;
        }
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = true)]
    public sealed class HeaderAttribute : PropertyAttribute
    {
        public readonly string header;

        public HeaderAttribute(string header)
        {
            this.header = header;
        }
    }

    // The bounds of a number field, kept as given (neither checked nor ordered).
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class RangeAttribute : PropertyAttribute
    {
        public readonly float min;
        public readonly float max;

        public RangeAttribute(float min, float max)
        {
            this.min = min;
            this.max = max;
        }
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class MultilineAttribute : PropertyAttribute
    {
        public readonly int lines;

        public MultilineAttribute()
        {
            lines = 3;
        }

        public MultilineAttribute(int lines)
        {
            this.lines = lines;
        }
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class TextAreaAttribute : PropertyAttribute
    {
        public readonly int minLines;
        public readonly int maxLines;

        public TextAreaAttribute()
        {
            minLines = 3;
            maxLines = 3;
        }

        public TextAreaAttribute(int minLines, int maxLines)
        {
            this.minLines = minLines;
            this.maxLines = maxLines;
        }
    }

    // Marks the component class whose object is selected in place of its children.
    [AttributeUsage(AttributeTargets.Class, Inherited = true)]
    public sealed class SelectionBaseAttribute : Attribute
    {
    }
}
