using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.ExceptionServices;
using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A method to call when a UI event happens, in one of two forms: bound (a target component and
    // a method name, kept as data for scenes and resolved by reflection on first use, its
    // parameters supplied by UIEventCallbackParameter records) or raw (a delegate whose target is
    // not a component). Kit classes keep a List<UIEventCallback> per event and run it with
    // ExecuteList; an entry with removeAfterRun leaves its list after it has run once.
    [Serializable]
    public class UIEventCallback
    {
        public delegate void Handler();

        [SerializeField] MonoBehaviour targetComponent;
        [SerializeField] string targetMethod;
        [SerializeField] UIEventCallbackParameter[] parameterSources;
        public bool removeAfterRun;

        [NonSerialized] Handler cachedDelegate;
        [NonSerialized] MethodInfo cachedMethod;
        [NonSerialized] object[] arguments;
        [NonSerialized] bool raw;
        [NonSerialized] bool cached;

        // Entries are compared by target and method name, which can change: all share one hash.
        static readonly int s_HashCode = "UIEventCallback".GetHashCode();

        const BindingFlags kMethodLookup = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;

        public UIEventCallback() { }

        public UIEventCallback(Handler call) { Assign(call); }

        public UIEventCallback(MonoBehaviour target, string methodName) { Assign(target, methodName); }

        public MonoBehaviour GetTargetComponent() { return targetComponent; }

        public void SetTargetComponent(MonoBehaviour target)
        {
            targetComponent = target;
            ForgetResolution();
        }

        public string GetTargetMethod() { return targetMethod; }

        public void SetTargetMethod(string methodName)
        {
            targetMethod = methodName;
            ForgetResolution();
        }

        public UIEventCallbackParameter[] GetParameterSources()
        {
            if (!cached)
                Resolve();
            return parameterSources;
        }

        public bool IsUsable()
        {
            if (!cached)
                Resolve();
            return (raw && cachedDelegate != null) || (targetComponent != null && !string.IsNullOrEmpty(targetMethod));
        }

        public bool IsTargetEnabled()
        {
            if (!cached)
                Resolve();
            if (raw && cachedDelegate != null)
                return true;
            if (targetComponent == null)
                return false;
            return targetComponent.enabled;
        }

        public static string GetDelegateMethodName(Handler call)
        {
            return call == null || call.Method == null ? null : call.Method.Name;
        }

        public static bool IsDelegateValid(Handler call) { return call != null && call.Method != null; }

        public void Assign(Handler call)
        {
            Clear();
            if (IsDelegateValid(call))
                targetComponent = call.Target as MonoBehaviour;
            if (ReferenceEquals(targetComponent, null))
            {
                raw = true;
                cachedDelegate = call;
                targetMethod = null;
            }
            else
            {
                // Bound: found again by name, so that the entry can be stored and compared.
                targetMethod = call.Method.Name;
                raw = false;
            }
        }

        public void Assign(MonoBehaviour target, string methodName)
        {
            Clear();
            targetComponent = target;
            targetMethod = methodName;
        }

        public void Resolve()
        {
            cached = true;
            if (raw)
                return;
            if (cachedDelegate != null && ReferenceEquals(cachedDelegate.Target, targetComponent) &&
                cachedDelegate.Method.Name == targetMethod)
                return;
            if (targetComponent == null || string.IsNullOrEmpty(targetMethod))
                return;
            Type type = targetComponent.GetType();
            MethodInfo method;
            try
            {
                method = type.GetMethod(targetMethod, kMethodLookup);
            }
            catch (Exception e)
            {
                Debug.LogError("UIEventCallback: looking up " + type + "." + targetMethod + " failed: " + e.Message);
                return;
            }
            if (method == null)
            {
                Debug.LogError("UIEventCallback: no method " + targetMethod + " on " + type, targetComponent);
                return;
            }
            if (method.ContainsGenericParameters)
            {
                Debug.LogError("UIEventCallback: " + type + "." + targetMethod + " is generic; callbacks name plain methods",
                               targetComponent);
                return;
            }
            if (method.ReturnType != typeof(void))
            {
                Debug.LogError("UIEventCallback: " + type + "." + targetMethod + " returns " + method.ReturnType +
                               "; callbacks return nothing", targetComponent);
                return;
            }
            ParameterInfo[] parameters = method.GetParameters();
            if (parameters.Length == 0)
            {
                cachedDelegate = (Handler)Delegate.CreateDelegate(typeof(Handler), targetComponent, method);
                cachedMethod = null;
                arguments = null;
                parameterSources = null;
                return;
            }
            cachedDelegate = null;
            cachedMethod = method;
            if (parameterSources == null || parameterSources.Length != parameters.Length)
            {
                parameterSources = new UIEventCallbackParameter[parameters.Length];
                for (int i = 0; i < parameters.Length; ++i)
                    parameterSources[i] = new UIEventCallbackParameter();
            }
            for (int i = 0; i < parameters.Length; ++i)
            {
                if (parameterSources[i] == null)
                    parameterSources[i] = new UIEventCallbackParameter();
                parameterSources[i].parameterType = parameters[i].ParameterType;
            }
        }

        // True when something was called. Exceptions of the called method reach the caller
        // unwrapped; a parameter value of the wrong type is logged instead.
        public bool Run()
        {
            if (!cached)
                Resolve();
            if (cachedDelegate != null)
            {
                cachedDelegate();
                return true;
            }
            if (cachedMethod == null)
                return false;
            if (parameterSources == null || parameterSources.Length == 0)
            {
                Invoke(null);
                return true;
            }
            if (arguments == null || arguments.Length != parameterSources.Length)
                arguments = new object[parameterSources.Length];
            try
            {
                for (int i = 0; i < parameterSources.Length; ++i)
                    arguments[i] = parameterSources[i] == null ? null : parameterSources[i].GetValue();
                Invoke(arguments);
            }
            catch (ArgumentException)
            {
                Debug.LogError("UIEventCallback: " + cachedMethod.Name + " takes (" + ParameterTypeList() +
                               ") but was given (" + ArgumentTypeList() + ")", targetComponent);
            }
            finally
            {
                Array.Clear(arguments, 0, arguments.Length);
            }
            return true;
        }

        void Invoke(object[] values)
        {
            try
            {
                cachedMethod.Invoke(targetComponent, values);
            }
            catch (TargetInvocationException e)
            {
                ExceptionDispatchInfo.Capture(e.InnerException).Throw();
            }
        }

        string ParameterTypeList()
        {
            ParameterInfo[] parameters = cachedMethod.GetParameters();
            var types = new Type[parameters.Length];
            for (int i = 0; i < parameters.Length; ++i)
                types[i] = parameters[i].ParameterType;
            return TypeList(types);
        }

        string ArgumentTypeList()
        {
            var types = new Type[arguments.Length];
            for (int i = 0; i < arguments.Length; ++i)
                types[i] = arguments[i] == null ? null : arguments[i].GetType();
            return TypeList(types);
        }

        static string TypeList(Type[] types)
        {
            if (types.Length == 0)
                return "nothing";
            var text = new StringBuilder();
            for (int i = 0; i < types.Length; ++i)
            {
                if (i > 0)
                    text.Append(", ");
                text.Append(types[i] == null ? "null" : types[i].Name);
            }
            return text.ToString();
        }

        // removeAfterRun is kept.
        public void Clear()
        {
            targetComponent = null;
            targetMethod = null;
            parameterSources = null;
            cachedDelegate = null;
            cachedMethod = null;
            arguments = null;
            raw = false;
            cached = false;
        }

        void ForgetResolution()
        {
            cachedDelegate = null;
            cachedMethod = null;
            parameterSources = null;
            raw = false;
            cached = false;
        }

        // Null equals an entry that cannot be used; a delegate or another entry equals this one when
        // it names the same component (engine-object equality) and method. Raw entries equal only
        // the same delegate: two raw entries of different delegates are different entries.
        public override bool Equals(object other)
        {
            if (other == null)
                return !IsUsable();
            Handler call = other as Handler;
            if (call != null)
            {
                if (cachedDelegate != null && call.Equals(cachedDelegate))
                    return true;
                if (raw)
                    return false;
                MonoBehaviour target = call.Target as MonoBehaviour;
                return target == targetComponent && GetDelegateMethodName(call) == targetMethod;
            }
            UIEventCallback entry = other as UIEventCallback;
            if (entry == null)
                return false;
            if (raw || entry.raw)
                return raw && entry.raw && Equals(cachedDelegate, entry.cachedDelegate);
            return targetComponent == entry.targetComponent && targetMethod == entry.targetMethod;
        }

        public override int GetHashCode() { return s_HashCode; }

        public override string ToString()
        {
            if (!ReferenceEquals(targetComponent, null))
            {
                string typeName = targetComponent.GetType().ToString();
                int dot = typeName.LastIndexOf('.');
                if (dot >= 0)
                    typeName = typeName.Substring(dot + 1);
                return string.IsNullOrEmpty(targetMethod) ? typeName + ".[no method]" : typeName + "." + targetMethod;
            }
            return raw ? "[delegate]" : null;
        }

        // ---- callback lists ----

        // Lists of the entries that ran in each running ExecuteList (calls may nest): reused.
        static readonly Stack<List<UIEventCallback>> s_RanLists = new Stack<List<UIEventCallback>>();

        // Runs every entry once. Callbacks may add or remove entries while the list runs: an entry
        // added at the end runs in the same pass, an entry that moves into a removed one's place is
        // looked at in it, and an entry that already ran in this pass is not run again.
        public static void ExecuteList(List<UIEventCallback> list)
        {
            if (list == null)
                return;
            List<UIEventCallback> ran = s_RanLists.Count > 0 ? s_RanLists.Pop() : new List<UIEventCallback>();
            try
            {
                int i = 0;
                while (i < list.Count)
                {
                    UIEventCallback entry = list[i];
                    if (ReferenceEquals(entry, null))
                    {
                        ++i;
                        continue;
                    }
                    if (Ran(ran, entry))
                    {
                        if (entry.removeAfterRun)
                            list.RemoveAt(i);
                        else
                            ++i;
                        continue;
                    }
                    ran.Add(entry);
                    entry.Run();
                    if (i >= list.Count)
                        break;
                    if (!ReferenceEquals(list[i], entry))
                        continue;
                    if (entry.removeAfterRun)
                        list.RemoveAt(i);
                    else
                        ++i;
                }
            }
            finally
            {
                ran.Clear();
                s_RanLists.Push(ran);
            }
        }

        static bool Ran(List<UIEventCallback> ran, UIEventCallback entry)
        {
            for (int i = 0; i < ran.Count; ++i)
                if (ReferenceEquals(ran[i], entry))
                    return true;
            return false;
        }

        public static bool IsListValid(List<UIEventCallback> list)
        {
            if (list == null)
                return false;
            for (int i = 0; i < list.Count; ++i)
                if (list[i] != null && list[i].IsUsable())
                    return true;
            return false;
        }

        public static void SetList(List<UIEventCallback> list, Handler call)
        {
            if (list == null)
                return;
            list.Clear();
            list.Add(new UIEventCallback(call));
        }

        public static void SetList(List<UIEventCallback> list, UIEventCallback entry)
        {
            if (list == null)
                return;
            list.Clear();
            list.Add(entry);
        }

        public static void AddToList(List<UIEventCallback> list, Handler call) { AddToListWithMode(list, call, false); }

        // A delegate already present is not added again and keeps its own one-shot mode.
        public static void AddToListWithMode(List<UIEventCallback> list, Handler call, bool oneShot)
        {
            if (list == null)
            {
                Debug.LogWarning("UIEventCallback: cannot add a callback to a list that does not exist");
                return;
            }
            for (int i = 0, n = list.Count; i < n; ++i)
                if (list[i] != null && list[i].Equals(call))
                    return;
            list.Add(new UIEventCallback(call) { removeAfterRun = oneShot });
        }

        public static void AddCopyToList(List<UIEventCallback> list, UIEventCallback entry)
        {
            if (entry != null)
                AddCopyToListWithMode(list, entry, entry.removeAfterRun);
        }

        // The copy shares the source's parameter records (a new array of the same records).
        public static void AddCopyToListWithMode(List<UIEventCallback> list, UIEventCallback entry, bool oneShot)
        {
            if (entry == null)
                return;
            if (entry.raw || entry.targetComponent == null || string.IsNullOrEmpty(entry.targetMethod))
            {
                AddToListWithMode(list, entry.cachedDelegate, oneShot);
                return;
            }
            if (list == null)
            {
                Debug.LogWarning("UIEventCallback: cannot add a callback to a list that does not exist");
                return;
            }
            for (int i = 0; i < list.Count; ++i)
                if (list[i] != null && list[i].Equals(entry))
                    return;
            var copy = new UIEventCallback(entry.targetComponent, entry.targetMethod) { removeAfterRun = oneShot };
            if (entry.parameterSources != null && entry.parameterSources.Length > 0)
                copy.parameterSources = (UIEventCallbackParameter[])entry.parameterSources.Clone();
            list.Add(copy);
        }

        public static bool RemoveFromList(List<UIEventCallback> list, Handler call) { return RemoveFirstEqual(list, call); }

        public static bool RemoveEntryFromList(List<UIEventCallback> list, UIEventCallback entry) { return RemoveFirstEqual(list, entry); }

        // The first non-null entry that equals a delegate or an entry (UIEventCallback.Equals).
        static bool RemoveFirstEqual(List<UIEventCallback> list, object callback)
        {
            if (list == null)
                return false;
            for (int i = 0; i < list.Count; ++i)
                if (list[i] != null && list[i].Equals(callback))
                {
                    list.RemoveAt(i);
                    return true;
                }
            return false;
        }
    }

    // Where one parameter of a bound callback gets its value: a property or field of an object,
    // or the object itself when no member is named.
    [Serializable]
    public class UIEventCallbackParameter
    {
        public VorelEngine.Object sourceObject;
        public string memberName;
        // The bound method's parameter type; void until the callback is resolved.
        [NonSerialized] public Type parameterType = typeof(void);

        [NonSerialized] PropertyInfo cachedProperty;
        [NonSerialized] FieldInfo cachedField;
        [NonSerialized] bool cached;

        public UIEventCallbackParameter() { }

        public UIEventCallbackParameter(VorelEngine.Object source, string member)
        {
            sourceObject = source;
            memberName = member;
        }

        // Null once the source object is gone (a destroyed engine object counts as none).
        public object GetValue()
        {
            if (sourceObject == null)
                return null;
            if (!cached)
            {
                cached = true;
                if (!string.IsNullOrEmpty(memberName))
                {
                    Type type = sourceObject.GetType();
                    try
                    {
                        cachedProperty = type.GetProperty(memberName);
                    }
                    catch (AmbiguousMatchException)
                    {
                        // Indexers of one name: no single property; a field may still match.
                    }
                    if (cachedProperty == null)
                        cachedField = type.GetField(memberName);
                }
            }
            if (cachedProperty != null)
                return cachedProperty.GetValue(sourceObject, null);
            if (cachedField != null)
                return cachedField.GetValue(sourceObject);
            return sourceObject;
        }

        public Type GetValueType() { return sourceObject == null ? typeof(void) : sourceObject.GetType(); }
    }
}
