using System;
using System.Globalization;
using System.Reflection;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A public field or property of a component, named by the component and the member's name,
    // read and written by reflection. Values are converted between strings, integers and floats
    // where needed; text is always read and written in the invariant culture, so a scene behaves
    // the same on every machine.
    [Serializable]
    public class UIPropertyReference
    {
        [SerializeField] Component targetComponent;
        [SerializeField] string memberName;
        [NonSerialized] FieldInfo fieldInfo;
        [NonSerialized] PropertyInfo propertyInfo;

        // References are compared by component and name, which can change: all share one hash.
        static readonly int s_HashCode = "UIPropertyReference".GetHashCode();

        public UIPropertyReference() { }

        public UIPropertyReference(Component target, string name)
        {
            targetComponent = target;
            memberName = name;
        }

        public Component GetTarget() { return targetComponent; }

        public void SetTarget(Component target)
        {
            targetComponent = target;
            Forget();
        }

        public string GetMemberName() { return memberName; }

        public void SetMemberName(string name)
        {
            memberName = name;
            Forget();
        }

        // Keeps the resolved member: for callers that set what they already resolved.
        public void Set(Component target, string name)
        {
            targetComponent = target;
            memberName = name;
        }

        public void Clear()
        {
            targetComponent = null;
            memberName = null;
        }

        public void Forget()
        {
            fieldInfo = null;
            propertyInfo = null;
        }

        // A live component (a destroyed one counts as none) and a name.
        public bool IsValid() { return targetComponent != null && !string.IsNullOrEmpty(memberName); }

        public bool IsEnabled()
        {
            if (targetComponent == null)
                return false;
            MonoBehaviour behaviour = targetComponent as MonoBehaviour;
            return behaviour == null || behaviour.enabled;
        }

        public bool Resolve()
        {
            fieldInfo = null;
            propertyInfo = null;
            if (IsValid())
            {
                Type type = targetComponent.GetType();
                fieldInfo = type.GetField(memberName);
                try
                {
                    propertyInfo = type.GetProperty(memberName);
                }
                catch (AmbiguousMatchException)
                {
                    // Indexers of one name: no single property to bind.
                }
            }
            return fieldInfo != null || propertyInfo != null;
        }

        bool ResolveWhenNeeded()
        {
            if (fieldInfo == null && propertyInfo == null && IsValid())
                Resolve();
            return fieldInfo != null || propertyInfo != null;
        }

        public Type GetMemberType()
        {
            ResolveWhenNeeded();
            if (propertyInfo != null)
                return propertyInfo.PropertyType;
            if (fieldInfo != null)
                return fieldInfo.FieldType;
            return typeof(void);
        }

        // Null when the member cannot be read or the component is gone.
        public object GetValue()
        {
            if (!ResolveWhenNeeded() || targetComponent == null)
                return null;
            if (propertyInfo != null)
                return propertyInfo.CanRead ? propertyInfo.GetValue(targetComponent, null) : null;
            return fieldInfo.GetValue(targetComponent);
        }

        // False (the member unchanged) when the member cannot be written or the value does not
        // convert to its type; the latter is logged while the game plays. Null is written only into
        // members that can hold it.
        public bool SetValue(object value)
        {
            if (!ResolveWhenNeeded() || targetComponent == null)
                return false;
            if (value == null && !GetMemberType().IsValueType)
            {
                try
                {
                    if (propertyInfo != null)
                    {
                        if (propertyInfo.CanWrite)
                            propertyInfo.SetValue(targetComponent, null, null);
                    }
                    else
                        fieldInfo.SetValue(targetComponent, null);
                }
                catch (Exception)
                {
                    return false;
                }
            }
            if (!Convert(ref value))
            {
                if (Application.isPlaying)
                    Debug.LogError("UIPropertyReference: cannot convert " + (value == null ? "null" : value.GetType().ToString()) +
                                   " to " + GetMemberType() + " for " + this);
                return false;
            }
            if (fieldInfo != null)
            {
                fieldInfo.SetValue(targetComponent, value);
                return true;
            }
            if (propertyInfo.CanWrite)
            {
                propertyInfo.SetValue(targetComponent, value, null);
                return true;
            }
            return false;
        }

        // The value converted to this member's type.
        bool Convert(ref object value)
        {
            if (ReferenceEquals(targetComponent, null))
                return false;
            Type to = GetMemberType();
            if (value == null)
                return !to.IsValueType && to != typeof(void) && Convert(ref value, to, to);
            return Convert(ref value, value.GetType(), to);
        }

        public static bool Convert(Type from, Type to)
        {
            object none = null;
            return Convert(ref none, from, to, false);
        }

        // The value's own type is the source type (the target type for null).
        public static bool Convert(ref object value, Type to) { return Convert(ref value, value == null ? to : value.GetType(), to); }

        public static bool Convert(ref object value, Type from, Type to) { return Convert(ref value, from, to, true); }

        // Without a value only the types are asked about.
        static bool Convert(ref object value, Type from, Type to, bool withValue)
        {
            if (to.IsAssignableFrom(from))
                return true;
            if (to == typeof(string))
            {
                if (withValue)
                    value = value == null ? "null" : TextOf(value);
                return true;
            }
            if (withValue && value == null)
                return false;
            if (to == typeof(int))
            {
                if (from == typeof(string))
                {
                    if (!withValue)
                        return true;
                    int parsed;
                    if (!int.TryParse((string)value, NumberStyles.Integer, CultureInfo.InvariantCulture, out parsed))
                        return false;
                    value = parsed;
                    return true;
                }
                if (from == typeof(float))
                {
                    if (withValue)
                        value = Mathf.RoundToInt((float)value);
                    return true;
                }
                return false;
            }
            if (to == typeof(float) && from == typeof(string))
            {
                if (!withValue)
                    return true;
                float parsed;
                if (!float.TryParse((string)value, NumberStyles.Float, CultureInfo.InvariantCulture, out parsed))
                    return false;
                value = parsed;
                return true;
            }
            return false;
        }

        static string TextOf(object value)
        {
            IFormattable formattable = value as IFormattable;
            return formattable != null ? formattable.ToString(null, CultureInfo.InvariantCulture) : value.ToString();
        }

        // Null equals a reference that is not valid.
        public override bool Equals(object other)
        {
            if (other == null)
                return !IsValid();
            UIPropertyReference reference = other as UIPropertyReference;
            if (reference == null)
                return false;
            return targetComponent == reference.targetComponent && memberName == reference.memberName;
        }

        public override int GetHashCode() { return s_HashCode; }

        public override string ToString() { return ToString(targetComponent, memberName); }

        // "Type.member", the type without its namespace; null without a component.
        public static string ToString(Component component, string name)
        {
            if (component == null)
                return null;
            string typeName = component.GetType().ToString();
            int dot = typeName.LastIndexOf('.');
            if (dot > 0)
                typeName = typeName.Substring(dot + 1);
            return string.IsNullOrEmpty(name) ? typeName + ".[no member]" : typeName + "." + name;
        }
    }
}
