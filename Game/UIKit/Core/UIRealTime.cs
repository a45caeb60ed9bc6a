using VorelEngine;

namespace Tarnholm.UIKit
{
    // The kit's clock: real time, independent of the engine's time scale, so UI motion goes on
    // while the game is paused. One hidden component, made on first use and kept across scene
    // loads, samples the real time once per frame; its "Update" runs before every other script
    // (execution order -1000), so every behaviour of a frame reads that frame's delta.
    public class UIRealTime : MonoBehaviour
    {
        // Real time at the last update, and the time that update covered (0 to 1 second).
        public float realTime;
        public float realDelta;

        public const string kObjectName = "UIRealTime";
        public const int kExecutionOrder = -1000;
        const int kHideInHierarchy = 1;

        // Cleared by the clock's "OnDestroy", so the reads (every animated behaviour makes them in
        // every frame) test a reference instead of calling the engine's equality.
        static UIRealTime s_Instance;

        public static float GetTime()
        {
            if (ReferenceEquals(s_Instance, null))
                Spawn();
            return s_Instance.realTime;
        }

        public static float GetDeltaTime()
        {
            if (ReferenceEquals(s_Instance, null))
                Spawn();
            return s_Instance.realDelta;
        }

        public static void Spawn()
        {
            var holder = new GameObject(kObjectName);
            holder.hideFlags = kHideInHierarchy;
            DontDestroyOnLoad(holder);
            s_Instance = holder.AddComponent<UIRealTime>();
            s_Instance.realTime = Time.realtimeSinceStartup;
        }

        void OnDestroy()
        {
            if (ReferenceEquals(s_Instance, this))
                s_Instance = null;
        }

        void Update()
        {
            float now = Time.realtimeSinceStartup;
            realDelta = Mathf.Clamp01(now - realTime);
            realTime = now;
        }
    }
}
