using System;
using System.Collections.Generic;
using System.Reflection;

namespace VorelEngine.Events
{
    public enum ListenerArgumentMode
    {
        EventDefined = 0,
        NoArgument = 1,
        ObjectArgument = 2,
        IntArgument = 3,
        FloatArgument = 4,
        StringArgument = 5
    }

    // The fixed argument of a persistent call, stored with it.
    [Serializable]
    public class ListenerArguments
    {
        [SerializeField] private Object m_ObjectArgument;
        [SerializeField] private string m_ObjectArgumentAssemblyTypeName;
        [SerializeField] private int m_IntArgument;
        [SerializeField] private float m_FloatArgument;
        [SerializeField] private string m_StringArgument;

        // Setting the object also records its run-time type's assembly-qualified name ("" for a
        // value that is null under the engine-object rules).
        public Object objectArgument
        {
            get { return m_ObjectArgument; }
            set
            {
                m_ObjectArgument = value;
                m_ObjectArgumentAssemblyTypeName = value != null ? value.GetType().AssemblyQualifiedName : String.Empty;
            }
        }

        public string objectArgumentTypeName
        {
            get { return m_ObjectArgumentAssemblyTypeName; }
            set { m_ObjectArgumentAssemblyTypeName = value; }
        }

        public int intArgument { get { return m_IntArgument; } set { m_IntArgument = value; } }
        public float floatArgument { get { return m_FloatArgument; } set { m_FloatArgument = value; } }
        public string stringArgument { get { return m_StringArgument; } set { m_StringArgument = value; } }
    }

    // A listener stored with the scene or asset: a target engine object, a method name, how the
    // argument is chosen and the fixed argument.
    [Serializable]
    public class PersistentCall
    {
        [SerializeField] private Object m_Target;
        [SerializeField] private string m_MethodName;
        [SerializeField] private ListenerArgumentMode m_Mode = ListenerArgumentMode.EventDefined;
        [SerializeField] private ListenerArguments m_Arguments = new ListenerArguments();
        [SerializeField] private bool m_Enabled = true;

        public Object targetObject { get { return m_Target; } }
        public string methodName { get { return m_MethodName; } }
        public ListenerArgumentMode argumentMode { get { return m_Mode; } set { m_Mode = value; } }
        public ListenerArguments arguments { get { return m_Arguments; } }
        public bool enabled { get { return m_Enabled; } set { m_Enabled = value; } }

        public bool IsValid() { return targetObject != null && !String.IsNullOrEmpty(methodName); }

        public BaseInvokableCall GetRuntimeCall(ScriptEventBase theEvent)
        {
            if (!m_Enabled || theEvent == null)
                return null;
            MethodInfo method = theEvent.FindMethod(this);
            if (method == null)
                return null;
            switch (m_Mode)
            {
                case ListenerArgumentMode.EventDefined: return theEvent.GetDelegate(m_Target, method);
                case ListenerArgumentMode.NoArgument: return new ActionCall(m_Target, method);
                case ListenerArgumentMode.ObjectArgument: return GetObjectCall(m_Target, method, m_Arguments);
                case ListenerArgumentMode.IntArgument: return new CachedArgumentCall<int>(m_Target, method, m_Arguments.intArgument);
                case ListenerArgumentMode.FloatArgument: return new CachedArgumentCall<float>(m_Target, method, m_Arguments.floatArgument);
                case ListenerArgumentMode.StringArgument: return new CachedArgumentCall<string>(m_Target, method, m_Arguments.stringArgument);
                default: return null;
            }
        }

        // The stored type name, or VorelEngine.Object when it is empty or no longer resolves.
        internal static Type ArgumentType(ListenerArguments arguments)
        {
            Type type = typeof(Object);
            if (!String.IsNullOrEmpty(arguments.objectArgumentTypeName))
                type = Type.GetType(arguments.objectArgumentTypeName, false) ?? typeof(Object);
            return type;
        }

        private static BaseInvokableCall GetObjectCall(Object target, MethodInfo method, ListenerArguments arguments)
        {
            Type type = ArgumentType(arguments);
            Type callType = typeof(CachedArgumentCall<>).MakeGenericType(type);
            ConstructorInfo constructor = callType.GetConstructor(new Type[] { typeof(Object), typeof(MethodInfo), type });
            MethodInfo convert = typeof(PersistentCall).GetMethod("AsArgumentType", BindingFlags.NonPublic | BindingFlags.Static);
            object argument = convert.MakeGenericMethod(type).Invoke(null, new object[] { arguments.objectArgument });
            return constructor.Invoke(new object[] { target, method, argument }) as BaseInvokableCall;
        }

        private static T AsArgumentType<T>(Object value) where T : class
        {
            return value as T;
        }

        public void RegisterPersistentListener(Object ttarget, string mmethodName)
        {
            m_Target = ttarget;
            m_MethodName = mmethodName;
        }

        public void UnregisterPersistentListener()
        {
            m_MethodName = String.Empty;
            m_Target = null;
        }
    }

    // The records of one event, in order.
    [Serializable]
    public class PersistentCallList
    {
        [SerializeField] private List<PersistentCall> m_Calls = new List<PersistentCall>();

        public int Count { get { return m_Calls.Count; } }
        public PersistentCall GetListener(int index) { return m_Calls[index]; }
        public IEnumerable<PersistentCall> GetListeners() { return m_Calls; }
        public void AddListener() { m_Calls.Add(new PersistentCall()); }
        public void AddListener(PersistentCall call) { m_Calls.Add(call); }
        public void RemoveListener(int index) { m_Calls.RemoveAt(index); }
        public void Clear() { m_Calls.Clear(); }

        public void RegisterEventPersistentListener(int index, Object targetObj, string methodName)
        {
            Register(index, targetObj, methodName, ListenerArgumentMode.EventDefined);
        }

        public void RegisterVoidPersistentListener(int index, Object targetObj, string methodName)
        {
            Register(index, targetObj, methodName, ListenerArgumentMode.NoArgument);
        }

        public void RegisterObjectPersistentListener(int index, Object targetObj, Object argument, string methodName)
        {
            PersistentCall call = Register(index, targetObj, methodName, ListenerArgumentMode.ObjectArgument);
            call.arguments.objectArgument = argument;
        }

        public void RegisterIntPersistentListener(int index, Object targetObj, int argument, string methodName)
        {
            Register(index, targetObj, methodName, ListenerArgumentMode.IntArgument).arguments.intArgument = argument;
        }

        public void RegisterFloatPersistentListener(int index, Object targetObj, float argument, string methodName)
        {
            Register(index, targetObj, methodName, ListenerArgumentMode.FloatArgument).arguments.floatArgument = argument;
        }

        public void RegisterStringPersistentListener(int index, Object targetObj, string argument, string methodName)
        {
            Register(index, targetObj, methodName, ListenerArgumentMode.StringArgument).arguments.stringArgument = argument;
        }

        private PersistentCall Register(int index, Object targetObj, string methodName, ListenerArgumentMode mode)
        {
            PersistentCall call = GetListener(index);
            call.RegisterPersistentListener(targetObj, methodName);
            call.argumentMode = mode;
            return call;
        }

        public void UnregisterPersistentListener(int index) { GetListener(index).UnregisterPersistentListener(); }

        // Every record whose target is equal under the engine-object rules (a destroyed target
        // equals null and every other destroyed handle of it) and whose method name matches.
        public void RemoveListeners(Object target, string methodName)
        {
            List<PersistentCall> matches = new List<PersistentCall>();
            for (int i = 0; i < m_Calls.Count; i++)
                if (m_Calls[i].targetObject == target && m_Calls[i].methodName == methodName)
                    matches.Add(m_Calls[i]);
            m_Calls.RemoveAll(matches.Contains);
        }

        // Appends the runtime call of every record that yields one; the list is not cleared first.
        public void Initialize(ListenerCallList invokableList, ScriptEventBase scriptEvent)
        {
            foreach (PersistentCall call in m_Calls)
            {
                BaseInvokableCall runtime = call.GetRuntimeCall(scriptEvent);
                if (runtime != null)
                    invokableList.AddPersistentInvokableCall(runtime);
            }
        }
    }

    // The runtime calls of one event: those built from the records, then those added by script.
    // Invoke reads the lengths again before every step, so calls added during a pass run in it.
    public class ListenerCallList
    {
        private readonly List<BaseInvokableCall> m_PersistentCalls = new List<BaseInvokableCall>();
        private readonly List<BaseInvokableCall> m_RuntimeCalls = new List<BaseInvokableCall>();

        public int Count { get { return m_PersistentCalls.Count + m_RuntimeCalls.Count; } }
        public void AddPersistentInvokableCall(BaseInvokableCall call) { m_PersistentCalls.Add(call); }
        public void AddListener(BaseInvokableCall call) { m_RuntimeCalls.Add(call); }

        public void RemoveListener(object targetObj, MethodInfo method)
        {
            List<BaseInvokableCall> matches = new List<BaseInvokableCall>();
            for (int i = 0; i < m_RuntimeCalls.Count; i++)
                if (m_RuntimeCalls[i].Find(targetObj, method))
                    matches.Add(m_RuntimeCalls[i]);
            m_RuntimeCalls.RemoveAll(matches.Contains);
        }

        public void ClearRuntime() { m_RuntimeCalls.Clear(); }
        public void ClearPersistent() { m_PersistentCalls.Clear(); }

        public void Invoke(object[] parameters)
        {
            for (int i = 0; i < m_PersistentCalls.Count; i++)
                m_PersistentCalls[i].Invoke(parameters);
            for (int i = 0; i < m_RuntimeCalls.Count; i++)
                m_RuntimeCalls[i].Invoke(parameters);
        }
    }
}
