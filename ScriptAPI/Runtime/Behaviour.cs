using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A component that can be enabled and disabled.
    public class Behaviour : Component
    {
        // Disabling sends OnDisable, enabling OnEnable (while the game object is active).
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The base of script components.
    public class MonoBehaviour : Behaviour
    {
        // The native behaviour is made by the object model when the script component is added.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();

        // A plain log entry, as Debug.Log.
        public void LogMessage(object message)
        {
            Debug.Log(message);
        }

        // Whether the GUI runs the layout pass before this behaviour's OnGUI (default true).
        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Starts a coroutine from an enumerator; null when it finished in its first step.
        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return StartCoroutine_Auto(routine);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine_Auto(IEnumerator routine);

        // Calls the method of that name and starts a coroutine when it returns an enumerator.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine(string methodName, object value);

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine(string methodName);

        public void StopCoroutine(IEnumerator routine)
        {
            StopCoroutine_Auto(routine);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine_Auto(IEnumerator routine);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAllCoroutines();

        // Calls the parameterless method of that name after the delay in seconds (0: in the next
        // delayed-call pass).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Invoke(string methodName, float time);

        // The same, then every repeatRate seconds (0: once). Other rates up to 0.00001 raise.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InvokeRepeating(string methodName, float time, float repeatRate);

        public void CancelInvoke()
        {
            Internal_CancelInvokeAll();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CancelInvoke(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_CancelInvokeAll();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsInvoking(string methodName);

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_IsInvokingAll();
    }

    // The base of script objects that are not components.
    public class ScriptableObject : Object
    {
        // Binds a native object to an instance made by `new` (a warning tells to use CreateInstance).
        public ScriptableObject()
        {
            Internal_CreateScriptableObject(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateScriptableObject(ScriptableObject self);

        // By script class name; null (after an error) when there is no such ScriptableObject script.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ScriptableObject CreateInstance(string className);

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern ScriptableObject CreateInstanceFromType(Type type);

        // Marks the object changed; only checks that it still exists in the player.
        public void SetDirty() { INTERNAL_CALL_SetDirty(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetDirty(ScriptableObject self);
    }

    // An asset holding a text.
    public class TextAsset : Object
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A copy of the raw bytes of the text.
        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public override string ToString()
        {
            return text;
        }
    }

    // The base of the values a coroutine yields to wait for something.
    public class YieldInstruction
    {
    }

    // A running coroutine: yield it from another coroutine to wait until it ends. The engine's record
    // is released when the handle is collected.
    public sealed class Coroutine : YieldInstruction
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        private Coroutine()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();

        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }

    // An operation that completes over several frames; yield it from a coroutine to wait for it.
    public partial class AsyncOperation : YieldInstruction
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        protected AsyncOperation()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();

        ~AsyncOperation()
        {
            InternalDestroy();
        }
    }

    // Suspends a coroutine for the given time in seconds of game time.
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    // Resumes a coroutine after the next fixed step.
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    // Resumes a coroutine after the frame was rendered.
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // Marks an image effect whose output is in the low dynamic range.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }

    // Marks an image effect that runs before transparent geometry.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }
}
