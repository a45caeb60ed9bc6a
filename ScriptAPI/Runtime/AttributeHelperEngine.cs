using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;

namespace VorelEngine
{
    // A game object may carry only one component of a class that declares it.
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class OnlyOnePerGameObject : Attribute
    {
    }

    // Component types that a class needs beside itself.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequiresComponents : Attribute
    {
        public Type type0;
        public Type type1;
        public Type type2;

        public RequiresComponents(Type requiredComponent) { type0 = requiredComponent; }
        public RequiresComponents(Type requiredComponent, Type requiredComponent2)
        {
            type0 = requiredComponent;
            type1 = requiredComponent2;
        }
        public RequiresComponents(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            type0 = requiredComponent;
            type1 = requiredComponent2;
            type2 = requiredComponent3;
        }
    }

    // Marks a class as an editor script.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class EditorOnlyScript : Attribute
    {
    }

    // Attribute queries the engine makes about script classes; the walks stop at the script
    // behaviour base class and never look at it or above.
    internal class AttributeHelperEngine
    {
        private const string BehaviourBaseName = "VorelEngine.MonoBehaviour";

        private static bool IsBehaviourBase(Type type)
        {
            return type.FullName == BehaviourBaseName && type.Assembly == typeof(AttributeHelperEngine).Assembly;
        }

        public static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Stack<Type> types = new Stack<Type>();
            while (type != null && !IsBehaviourBase(type))
            {
                types.Push(type);
                type = type.BaseType;
            }
            while (types.Count > 0)
            {
                Type candidate = types.Pop();
                if (candidate.GetCustomAttributes(typeof(OnlyOnePerGameObject), false).Length != 0)
                    return candidate;
            }
            return null;
        }

        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> result = null;
            while (klass != null && !IsBehaviourBase(klass))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(RequiresComponents), false);
                Type baseType = klass.BaseType;
                foreach (RequiresComponents attribute in attributes)
                {
                    if (result == null && attributes.Length == 1 && baseType != null && IsBehaviourBase(baseType))
                        return new Type[] { attribute.type0, attribute.type1, attribute.type2 };
                    if (result == null)
                        result = new List<Type>();
                    if (attribute.type0 != null)
                        result.Add(attribute.type0);
                    if (attribute.type1 != null)
                        result.Add(attribute.type1);
                    if (attribute.type2 != null)
                        result.Add(attribute.type2);
                }
                klass = baseType;
            }
            return result == null ? null : result.ToArray();
        }

        public static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && !IsBehaviourBase(klass))
            {
                if (klass.GetCustomAttributes(typeof(EditorOnlyScript), false).Length > 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }

    // The reflection call path of the single-argument message send.
    internal class SetupCoroutine
    {
        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = variable == null ? null : new object[] { variable };
            return behaviour.GetType().InvokeMember(name,
                BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance,
                null, behaviour, args, null, null, null);
        }

        public static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = variable == null ? null : new object[] { variable };
            return klass.InvokeMember(name,
                BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static,
                null, null, args, null, null, null);
        }
    }
}
