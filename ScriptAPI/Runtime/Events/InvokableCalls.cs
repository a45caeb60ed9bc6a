using System;
using System.Reflection;

namespace VorelEngine.Events
{
    public delegate void ListenerAction();
    public delegate void ListenerAction<T0>(T0 arg0);
    public delegate void ListenerAction<T0, T1>(T0 arg0, T1 arg1);
    public delegate void ListenerAction<T0, T1, T2>(T0 arg0, T1 arg1, T2 arg2);
    public delegate void ListenerAction<T0, T1, T2, T3>(T0 arg0, T1 arg1, T2 arg2, T3 arg3);

    // One runtime call of an event: a delegate chain that Invoke calls with an argument array.
    public abstract class BaseInvokableCall
    {
        internal const string kArgumentCountMessage = "The event's argument array has the wrong size. Expected size is ";

        protected BaseInvokableCall()
        {
        }

        protected BaseInvokableCall(object target, MethodInfo function)
        {
            if (target == null)
                throw new ArgumentNullException("target");
            if (function == null)
                throw new ArgumentNullException("function");
        }

        public abstract bool Find(object targetObj, MethodInfo method);
        public abstract void Invoke(object[] args);

        // Null always passes; any other argument must be a T.
        protected static void ValidateArgument<T>(object arg)
        {
            if (arg != null && !(arg is T))
                throw new ArgumentException(EngineStringFormat.Format("An argument of the event is of the wrong type. Type:{0} Expected:{1}",
                    new object[] { arg.GetType(), typeof(T) }));
        }

        // A static method, or a target that is not a null reference (a plain reference test: a
        // destroyed engine object that is still referenced is called).
        protected static bool AllowInvoke(Delegate @delegate)
        {
            return @delegate.Method.IsStatic || (object)@delegate.Target != null;
        }

        internal static void CheckCount(object[] args, int count)
        {
            if (args == null || args.Length != count)
                throw new ArgumentException(kArgumentCountMessage + count);
        }
    }

    public class ActionCall : BaseInvokableCall
    {
        protected ListenerAction listener;

        public ActionCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            listener = (ListenerAction)Delegate.Combine(listener, Delegate.CreateDelegate(typeof(ListenerAction), target, theFunction));
        }

        public ActionCall(ListenerAction action) { listener = (ListenerAction)Delegate.Combine(listener, action); }

        public event ListenerAction Listener
        {
            add { listener = (ListenerAction)Delegate.Combine(listener, value); }
            remove { listener = (ListenerAction)Delegate.Remove(listener, value); }
        }

        public override void Invoke(object[] args)
        {
            if (listener != null && AllowInvoke(listener))
                listener();
        }

        public override bool Find(object targetObj, MethodInfo method)
        {
            return listener != null && listener.Target == targetObj && listener.Method == method;
        }
    }

    public class ActionCall<T0> : BaseInvokableCall
    {
        protected ListenerAction<T0> listener;

        public ActionCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            listener = (ListenerAction<T0>)Delegate.Combine(listener, Delegate.CreateDelegate(typeof(ListenerAction<T0>), target, theFunction));
        }

        public ActionCall(ListenerAction<T0> action) { listener = (ListenerAction<T0>)Delegate.Combine(listener, action); }

        public event ListenerAction<T0> Listener
        {
            add { listener = (ListenerAction<T0>)Delegate.Combine(listener, value); }
            remove { listener = (ListenerAction<T0>)Delegate.Remove(listener, value); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 1);
            ValidateArgument<T0>(args[0]);
            if (listener != null && AllowInvoke(listener))
                listener((T0)args[0]);
        }

        public override bool Find(object targetObj, MethodInfo method)
        {
            return listener != null && listener.Target == targetObj && listener.Method == method;
        }
    }

    public class ActionCall<T0, T1> : BaseInvokableCall
    {
        protected ListenerAction<T0, T1> listener;

        public ActionCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            listener = (ListenerAction<T0, T1>)Delegate.Combine(listener,
                Delegate.CreateDelegate(typeof(ListenerAction<T0, T1>), target, theFunction));
        }

        public ActionCall(ListenerAction<T0, T1> action) { listener = (ListenerAction<T0, T1>)Delegate.Combine(listener, action); }

        public event ListenerAction<T0, T1> Listener
        {
            add { listener = (ListenerAction<T0, T1>)Delegate.Combine(listener, value); }
            remove { listener = (ListenerAction<T0, T1>)Delegate.Remove(listener, value); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 2);
            ValidateArgument<T0>(args[0]);
            ValidateArgument<T1>(args[1]);
            if (listener != null && AllowInvoke(listener))
                listener((T0)args[0], (T1)args[1]);
        }

        public override bool Find(object targetObj, MethodInfo method)
        {
            return listener != null && listener.Target == targetObj && listener.Method == method;
        }
    }

    public class ActionCall<T0, T1, T2> : BaseInvokableCall
    {
        protected ListenerAction<T0, T1, T2> listener;

        public ActionCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            listener = (ListenerAction<T0, T1, T2>)Delegate.Combine(listener,
                Delegate.CreateDelegate(typeof(ListenerAction<T0, T1, T2>), target, theFunction));
        }

        public ActionCall(ListenerAction<T0, T1, T2> action)
        {
            listener = (ListenerAction<T0, T1, T2>)Delegate.Combine(listener, action);
        }

        public event ListenerAction<T0, T1, T2> Listener
        {
            add { listener = (ListenerAction<T0, T1, T2>)Delegate.Combine(listener, value); }
            remove { listener = (ListenerAction<T0, T1, T2>)Delegate.Remove(listener, value); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 3);
            ValidateArgument<T0>(args[0]);
            ValidateArgument<T1>(args[1]);
            ValidateArgument<T2>(args[2]);
            if (listener != null && AllowInvoke(listener))
                listener((T0)args[0], (T1)args[1], (T2)args[2]);
        }

        public override bool Find(object targetObj, MethodInfo method)
        {
            return listener != null && listener.Target == targetObj && listener.Method == method;
        }
    }

    public class ActionCall<T0, T1, T2, T3> : BaseInvokableCall
    {
        protected ListenerAction<T0, T1, T2, T3> listener;

        public ActionCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            listener = (ListenerAction<T0, T1, T2, T3>)Delegate.Combine(listener,
                Delegate.CreateDelegate(typeof(ListenerAction<T0, T1, T2, T3>), target, theFunction));
        }

        public ActionCall(ListenerAction<T0, T1, T2, T3> action)
        {
            listener = (ListenerAction<T0, T1, T2, T3>)Delegate.Combine(listener, action);
        }

        public event ListenerAction<T0, T1, T2, T3> Listener
        {
            add { listener = (ListenerAction<T0, T1, T2, T3>)Delegate.Combine(listener, value); }
            remove { listener = (ListenerAction<T0, T1, T2, T3>)Delegate.Remove(listener, value); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 4);
            ValidateArgument<T0>(args[0]);
            ValidateArgument<T1>(args[1]);
            ValidateArgument<T2>(args[2]);
            ValidateArgument<T3>(args[3]);
            if (listener != null && AllowInvoke(listener))
                listener((T0)args[0], (T1)args[1], (T2)args[2], (T3)args[3]);
        }

        public override bool Find(object targetObj, MethodInfo method)
        {
            return listener != null && listener.Target == targetObj && listener.Method == method;
        }
    }

    // A one-argument call that always passes the argument fixed at construction.
    public class CachedArgumentCall<T> : ActionCall<T>
    {
        private readonly object[] cachedArgs = new object[1];

        public CachedArgumentCall(Object target, MethodInfo theFunction, T argument) : base(target, theFunction)
        {
            cachedArgs[0] = argument;
        }

        public override void Invoke(object[] args) { base.Invoke(cachedArgs); }
    }
}
