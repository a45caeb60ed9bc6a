using System;
using System.Collections.Generic;
using System.Reflection;

namespace VorelEngine.Events
{
    // An event that scripts and serialized records connect listeners to. The records' runtime
    // calls are built when the engine has loaded the event (OnAfterDeserialize) and rebuilt when a
    // record is switched on or off here.
    [Serializable]
    public abstract class ScriptEventBase : ISerializationCallbackReceiver
    {
        private const string kSeparator = " ";

        private ListenerCallList m_Calls;
        [SerializeField] private PersistentCallList m_PersistentCalls;
        [SerializeField] private string m_TypeName;

        protected ScriptEventBase()
        {
            m_Calls = new ListenerCallList();
            m_PersistentCalls = new PersistentCallList();
            m_TypeName = GetType().AssemblyQualifiedName;
        }

        public virtual void OnBeforeSerialize()
        {
        }

        public virtual void OnAfterDeserialize()
        {
            m_PersistentCalls.Initialize(m_Calls, this);
            m_TypeName = GetType().AssemblyQualifiedName;
        }

        protected abstract MethodInfo FindEventTypedMethod(string name, object targetObj);
        protected internal abstract BaseInvokableCall GetDelegate(object target, MethodInfo theFunction);

        internal PersistentCallList persistentCalls { get { return m_PersistentCalls; } }

        internal MethodInfo FindMethod(PersistentCall call)
        {
            Type argumentType = PersistentCall.ArgumentType(call.arguments);
            return FindMethod(call.methodName, call.targetObject, call.argumentMode, argumentType);
        }

        internal MethodInfo FindMethod(string name, object listener, ListenerArgumentMode mode, Type argumentType)
        {
            switch (mode)
            {
                case ListenerArgumentMode.EventDefined: return FindEventTypedMethod(name, listener);
                case ListenerArgumentMode.NoArgument: return FindMethodInTypeChain(listener, name, new Type[0]);
                case ListenerArgumentMode.ObjectArgument:
                    return FindMethodInTypeChain(listener, name, new Type[] { argumentType ?? typeof(Object) });
                case ListenerArgumentMode.IntArgument: return FindMethodInTypeChain(listener, name, new Type[] { typeof(int) });
                case ListenerArgumentMode.FloatArgument: return FindMethodInTypeChain(listener, name, new Type[] { typeof(float) });
                case ListenerArgumentMode.StringArgument: return FindMethodInTypeChain(listener, name, new Type[] { typeof(string) });
                default: return null;
            }
        }

        public int GetPersistentEventCount() { return m_PersistentCalls.Count; }

        public Object GetPersistentTarget(int index)
        {
            return index >= 0 && index < m_PersistentCalls.Count ? m_PersistentCalls.GetListener(index).targetObject : null;
        }

        public string GetPersistentMethodName(int index)
        {
            return index >= 0 && index < m_PersistentCalls.Count ? m_PersistentCalls.GetListener(index).methodName : String.Empty;
        }

        public void SetPersistentListenerOff(int index) { SetPersistentListenerEnabled(index, false); }
        public void SetPersistentListenerOn(int index) { SetPersistentListenerEnabled(index, true); }

        private void SetPersistentListenerEnabled(int index, bool enabled)
        {
            if (index >= 0 && index < m_PersistentCalls.Count)
                m_PersistentCalls.GetListener(index).enabled = enabled;
            RebuildPersistentCalls();
        }

        private void RebuildPersistentCalls()
        {
            m_Calls.ClearPersistent();
            m_PersistentCalls.Initialize(m_Calls, this);
        }

        protected void AddListener(object targetObj, MethodInfo method) { m_Calls.AddListener(GetDelegate(targetObj, method)); }
        internal void AddCall(BaseInvokableCall call) { m_Calls.AddListener(call); }
        protected void RemoveListener(object targetObj, MethodInfo method) { m_Calls.RemoveListener(targetObj, method); }
        public void RemoveAllListeners() { m_Calls.ClearRuntime(); }
        protected void Invoke(object[] parameters) { m_Calls.Invoke(parameters); }

        // The first method of that name and exactly these parameter types, public or not, found
        // walking from the object's run-time type towards (not including) the root object type.
        // The class library's default binder also accepts widened parameters (a float parameter for
        // an int, an Object parameter for a component); such a match is no match here, since the
        // call built on it could not bind its delegate.
        public static MethodInfo FindMethodInTypeChain(object obj, string functionName, Type[] argumentTypes)
        {
            for (Type type = obj.GetType(); type != null && type != typeof(object); type = type.BaseType)
            {
                MethodInfo method = type.GetMethod(functionName, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic,
                                                   null, argumentTypes, null);
                if (method != null && HasParameterTypes(method, argumentTypes))
                    return method;
            }
            return null;
        }

        private static bool HasParameterTypes(MethodInfo method, Type[] argumentTypes)
        {
            ParameterInfo[] parameters = method.GetParameters();
            if (parameters.Length != argumentTypes.Length)
                return false;
            for (int i = 0; i < parameters.Length; i++)
                if (parameters[i].ParameterType != argumentTypes[i])
                    return false;
            return true;
        }

        // The assembly-qualified name of the event's run-time type, as stored.
        internal string typeName { get { return m_TypeName; } }

        public override string ToString() { return base.ToString() + kSeparator + GetType().FullName; }
    }

    [Serializable]
    public class ScriptEvent : ScriptEventBase
    {
        private readonly object[] m_InvokeArray = new object[0];

        public void AddListener(ListenerAction call) { AddCall(new ActionCall(call)); }
        public void RemoveListener(ListenerAction call) { RemoveListener(call.Target, call.Method); }
        protected override MethodInfo FindEventTypedMethod(string name, object targetObj) { return FindMethodInTypeChain(targetObj, name, new Type[0]); }
        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction) { return new ActionCall(target, theFunction); }
        public void Invoke() { Invoke(m_InvokeArray); }
    }

    [Serializable]
    public class ScriptEvent<T0> : ScriptEventBase
    {
        private readonly object[] m_InvokeArray = new object[1];
        private ArgumentBox<T0> m_Box0;

        public void AddListener(ListenerAction<T0> call) { AddCall(new ActionCall<T0>(call)); }
        public void RemoveListener(ListenerAction<T0> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindEventTypedMethod(string name, object targetObj)
        {
            return FindMethodInTypeChain(targetObj, name, new Type[] { typeof(T0) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction) { return new ActionCall<T0>(target, theFunction); }

        public void Invoke(T0 arg0)
        {
            m_InvokeArray[0] = m_Box0.Box(arg0);
            Invoke(m_InvokeArray);
        }
    }

    [Serializable]
    public class ScriptEvent<T0, T1> : ScriptEventBase
    {
        private readonly object[] m_InvokeArray = new object[2];
        private ArgumentBox<T0> m_Box0;
        private ArgumentBox<T1> m_Box1;

        public void AddListener(ListenerAction<T0, T1> call) { AddCall(new ActionCall<T0, T1>(call)); }
        public void RemoveListener(ListenerAction<T0, T1> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindEventTypedMethod(string name, object targetObj)
        {
            return FindMethodInTypeChain(targetObj, name, new Type[] { typeof(T0), typeof(T1) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new ActionCall<T0, T1>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1)
        {
            m_InvokeArray[0] = m_Box0.Box(arg0);
            m_InvokeArray[1] = m_Box1.Box(arg1);
            Invoke(m_InvokeArray);
        }
    }

    [Serializable]
    public class ScriptEvent<T0, T1, T2> : ScriptEventBase
    {
        private readonly object[] m_InvokeArray = new object[3];
        private ArgumentBox<T0> m_Box0;
        private ArgumentBox<T1> m_Box1;
        private ArgumentBox<T2> m_Box2;

        public void AddListener(ListenerAction<T0, T1, T2> call) { AddCall(new ActionCall<T0, T1, T2>(call)); }
        public void RemoveListener(ListenerAction<T0, T1, T2> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindEventTypedMethod(string name, object targetObj)
        {
            return FindMethodInTypeChain(targetObj, name, new Type[] { typeof(T0), typeof(T1), typeof(T2) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new ActionCall<T0, T1, T2>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1, T2 arg2)
        {
            m_InvokeArray[0] = m_Box0.Box(arg0);
            m_InvokeArray[1] = m_Box1.Box(arg1);
            m_InvokeArray[2] = m_Box2.Box(arg2);
            Invoke(m_InvokeArray);
        }
    }

    [Serializable]
    public class ScriptEvent<T0, T1, T2, T3> : ScriptEventBase
    {
        private readonly object[] m_InvokeArray = new object[4];
        private ArgumentBox<T0> m_Box0;
        private ArgumentBox<T1> m_Box1;
        private ArgumentBox<T2> m_Box2;
        private ArgumentBox<T3> m_Box3;

        public void AddListener(ListenerAction<T0, T1, T2, T3> call) { AddCall(new ActionCall<T0, T1, T2, T3>(call)); }
        public void RemoveListener(ListenerAction<T0, T1, T2, T3> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindEventTypedMethod(string name, object targetObj)
        {
            return FindMethodInTypeChain(targetObj, name, new Type[] { typeof(T0), typeof(T1), typeof(T2), typeof(T3) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new ActionCall<T0, T1, T2, T3>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1, T2 arg2, T3 arg3)
        {
            m_InvokeArray[0] = m_Box0.Box(arg0);
            m_InvokeArray[1] = m_Box1.Box(arg1);
            m_InvokeArray[2] = m_Box2.Box(arg2);
            m_InvokeArray[3] = m_Box3.Box(arg3);
            Invoke(m_InvokeArray);
        }
    }

    // The boxed form of an event argument, kept while the same value is passed again, so that an
    // event invoked with an unchanged integer, enumeration or boolean allocates nothing. Floats
    // are boxed every time: their equality joins 0 and -0.
    internal struct ArgumentBox<T>
    {
        private static readonly bool s_Reusable = typeof(T).IsEnum ||
            (typeof(T).IsPrimitive && typeof(T) != typeof(float) && typeof(T) != typeof(double));

        private T m_Value;
        private object m_Box;

        public object Box(T value)
        {
            if (s_Reusable && m_Box != null && EqualityComparer<T>.Default.Equals(m_Value, value))
                return m_Box;
            m_Value = value;
            m_Box = value;
            return m_Box;
        }
    }
}
