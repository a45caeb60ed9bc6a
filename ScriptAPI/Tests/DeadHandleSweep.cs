using System;
using System.Linq;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Calls every public property and method a component class and its named bases declare on a
    // destroyed component, with default arguments: each must raise NullReferenceException.
    public static class DeadHandleSweep
    {
        // Answers the number of members called.
        public static int AssertEveryMemberRaises(Component dead, Type type, params Type[] bases)
        {
            int members = 0;
            Func<Type, object> defaultOf = t => t.IsValueType ? Activator.CreateInstance(t) : null;
            foreach (PropertyInfo property in type.GetProperties(BindingFlags.Public | BindingFlags.Instance))
            {
                if (property.DeclaringType != type && !bases.Contains(property.DeclaringType))
                    continue;
                if (property.CanRead)
                    AssertRaises(() => property.GetValue(dead, null), type.Name + ".get_" + property.Name);
                if (property.CanWrite)
                    AssertRaises(() => property.SetValue(dead, defaultOf(property.PropertyType), null), type.Name + ".set_" + property.Name);
                ++members;
            }
            foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.Instance))
            {
                if (method.IsSpecialName || (method.DeclaringType != type && !bases.Contains(method.DeclaringType)))
                    continue;
                object[] arguments = method.GetParameters().Select(p => defaultOf(p.ParameterType)).ToArray();
                AssertRaises(() => method.Invoke(dead, arguments), type.Name + "." + method);
                ++members;
            }
            return members;
        }

        private static void AssertRaises(Action call, string what)
        {
            try
            {
                call();
            }
            catch (TargetInvocationException e)
            {
                Assert.IsInstanceOf<NullReferenceException>(e.InnerException, what);
                return;
            }
            Assert.Fail(what + " raised nothing");
        }
    }
}
