using System;

namespace VorelEngine
{
    // A component that can be enabled and disabled.
    public class Behaviour : Component
    {
    }

    // The base of script components.
    public class MonoBehaviour : Behaviour
    {
    }

    // The base of script objects that are not components.
    public class ScriptableObject : Object
    {
    }

    // An asset holding a text.
    public class TextAsset : Object
    {
    }

    // The base of the values a coroutine yields to wait for something.
    public class YieldInstruction
    {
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
