using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A component that can be enabled and disabled.
    public class Behaviour : Component
    {
    }

    // The base of script components.
    public class MonoBehaviour : Behaviour
    {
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
    }

    // The base of script objects that are not components.
    public class ScriptableObject : Object
    {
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
    public class AsyncOperation : YieldInstruction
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
