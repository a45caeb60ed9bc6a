using System;
using System.Collections;
using VorelEngine;

// Small script classes whose method caches the native tests build.
namespace Game
{
    public class Player : MonoBehaviour
    {
        void Update() { }
    }
}

namespace VorelTests.Caches
{
    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start() { yield return null; }
    }

    public class PlainStart : MonoBehaviour
    {
        void Start() { }
    }

    public class CoroutineUpdate : MonoBehaviour
    {
        IEnumerator Update() { yield return null; }
    }

    public class UpdateWithParameter : MonoBehaviour
    {
        void Update(int frame) { }
    }

    public class CollisionWithObject : MonoBehaviour
    {
        void OnCollisionEnter(object other) { }
    }

    public class CollisionWithInt : MonoBehaviour
    {
        void OnCollisionEnter(int other) { }
    }

    public class BaseWithUpdate : MonoBehaviour
    {
        public static int Calls;
        protected void Update() { Calls += 1; }
    }

    public class DerivedRedeclaring : BaseWithUpdate
    {
        new void Update() { Calls += 100; }
    }

    public class DerivedWithoutUpdate : BaseWithUpdate
    {
    }

    public abstract class AbstractScript : MonoBehaviour
    {
    }

    public interface IScript
    {
    }

    public class GenericScript<T> : MonoBehaviour
    {
    }

    public class GenericUser
    {
        public GenericScript<int> Instance;
    }

    public class Neither
    {
    }

    public class Asset : ScriptableObject
    {
    }

    public class FiftyMethods : MonoBehaviour
    {
        void M00() { } void M01() { } void M02() { } void M03() { } void M04() { }
        void M05() { } void M06() { } void M07() { } void M08() { } void M09() { }
        void M10() { } void M11() { } void M12() { } void M13() { } void M14() { }
        void M15() { } void M16() { } void M17() { } void M18() { } void M19() { }
        void M20() { } void M21() { } void M22() { } void M23() { } void M24() { }
        void M25() { } void M26() { } void M27() { } void M28() { } void M29() { }
        void M30() { } void M31() { } void M32() { } void M33() { } void M34() { }
        void M35() { } void M36() { } void M37() { } void M38() { } void M39() { }
        void M40() { } void M41() { } void M42() { } void M43() { } void M44() { }
        void M45() { } void M46() { } void M47() { } void M48() { } void M49() { }
    }
}

namespace VorelTests.Dispatch
{
    public class Receiver : MonoBehaviour
    {
        public static float FloatValue;
        public static int IntValue;
        public static double DoubleValue;
        public static long LongValue;
        public static string Called = "";

        void TakesFloat(float v) { FloatValue = v; Called = "TakesFloat"; }
        void TakesInt(int v) { IntValue = v; Called = "TakesInt"; }
        void TakesDouble(double v) { DoubleValue = v; Called = "TakesDouble"; }
        void TakesLong(long v) { LongValue = v; Called = "TakesLong"; }
        void TakesTwo(int a, int b) { Called = "TakesTwo"; }
        void TakesComponent(Component c) { Called = "TakesComponent"; }
        void TakesVector(DispatchValue v) { Called = "TakesVector"; }
        void OnCollisionEnter(object o) { Called = "OnCollisionEnter"; }
    }

    public struct DispatchValue
    {
        public int X;
    }

    public struct OtherValue
    {
        public int X;
    }
}

namespace VorelTests.Dispatch
{
    // Receives engine messages of every parameter kind and keeps what it got.
    public class MessageReceiver : MonoBehaviour
    {
        public static string Called = "";
        public static object Value;
        public static int Steps;

        void OnLevelWasLoaded(int level) { Called = "OnLevelWasLoaded"; Value = level; }
        void OnApplicationPause(bool paused) { Called = "OnApplicationPause"; Value = paused; }
        void OnJointBreak(float force) { Called = "OnJointBreak"; Value = force; }
        void OnTriggerEnter(object other) { Called = "OnTriggerEnter"; Value = other; }
        void OnCollisionStay(object collision) { Called = "OnCollisionStay"; Value = collision; }
        void OnCollisionEnter2D(object collision) { Called = "OnCollisionEnter2D"; Value = collision; }
        void OnControllerColliderHit(Receiver hit) { Called = "OnControllerColliderHit"; Value = hit; }
        void OnWillRenderObject() { Called = "OnWillRenderObject"; }
        IEnumerator OnBecameVisible() { Called = "OnBecameVisible"; yield return null; Steps += 1; }
        object OnBecameInvisible() { Called = "OnBecameInvisible"; return "not an enumerator"; }
    }

    // What the GUI stand-ins and the native GUI rows were called with, in order.
    public static class GUITrace
    {
        public static string Text = "";
        public static bool Handle;
    }

    // Stands in for the GUI's managed begin and end while the script API has none.
    public static class GUIUtilityStandIn
    {
        static void BeginGUI(int mode, int instanceID, int layout) { GUITrace.Text += "BeginGUI(" + mode + "," + instanceID + "," + layout + ");"; }
        static void EndGUI(int layout) { GUITrace.Text += "EndGUI(" + layout + ");"; }
        static bool EndGUIFromException(Exception e) { GUITrace.Text += "EndGUIFromException(" + e.Message + ");"; return GUITrace.Handle; }
    }

    public class GUIReceiver : MonoBehaviour
    {
        public static bool Throw;
        void OnGUI()
        {
            GUITrace.Text += "OnGUI;";
            if (Throw)
                throw new InvalidOperationException("gui failed");
        }
        void OnRenderObject() { GUITrace.Text += "OnRenderObject;"; }
        void Start() { GUITrace.Text += "Start;"; }
    }
}

namespace VorelTests.Dispatch
{
    // Stands in for the script API's download class in the coroutine wait on a download.
    public class DownloadStandIn
    {
    }

    public class Downloader : MonoBehaviour
    {
        public static string Trace = "";

        public IEnumerator Fetch(object download)
        {
            Trace += "before;";
            yield return download;
            Trace += "after;";
        }
    }
}

// One class per message the message mask reads.
namespace VorelTests.Masks
{
    public class None : MonoBehaviour { void Update() { } }
    public class CollisionStay : MonoBehaviour { void OnCollisionStay(object c) { } }
    public class CollisionEnter : MonoBehaviour { void OnCollisionEnter(object c) { } }
    public class CollisionExit : MonoBehaviour { void OnCollisionExit(object c) { } }
    public class WillRenderObject : MonoBehaviour { void OnWillRenderObject() { } }
    public class AnimatorMove : MonoBehaviour { void OnAnimatorMove() { } }
    public class AnimatorIK : MonoBehaviour { void OnAnimatorIK(int layer) { } }
    public class CollisionEnter2D : MonoBehaviour { void OnCollisionEnter2D(object c) { } }
    public class CollisionExit2D : MonoBehaviour { void OnCollisionExit2D(object c) { } }
    public class CollisionStay2D : MonoBehaviour { void OnCollisionStay2D(object c) { } }
    public class All : MonoBehaviour
    {
        void OnCollisionStay(object c) { }
        void OnCollisionEnter(object c) { }
        void OnWillRenderObject() { }
        void OnAnimatorMove() { }
        void OnAnimatorIK(int layer) { }
        void OnCollisionExit2D(object c) { }
    }
}

namespace VorelTests.Dispatch
{
    public class AudioFiltering : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels) { }
    }
}

namespace VorelTests.Dispatch
{
    public class ImageEffect : MonoBehaviour
    {
        void Start() { GUITrace.Text += "Start;"; }

        [ImageEffectTransformsToLDR]
        void OnRenderImage(object source, object destination)
        {
            GUITrace.Text += "OnRenderImage(" + (source == null) + "," + (destination == null) + ");";
        }
    }

    public class OpaqueImageEffect : MonoBehaviour
    {
        [ImageEffectOpaque]
        void OnRenderImage(object source, object destination) { }
    }
}
