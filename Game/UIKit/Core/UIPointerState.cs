using VorelEngine;

namespace Tarnholm.UIKit
{
    // The input the event camera's events came from: handlers read it to tell a mouse hover from
    // a touch or a key navigation.
    public enum UIInputScheme
    {
        Mouse = 0,
        Touch = 1,
        // Keyboard and gamepad navigation.
        Gamepad = 2,
    }

    // How an event camera finds the object under a screen point.
    public enum UIHitMode
    {
        // The nearest physics hit.
        PhysicsNearest = 0,
        // Every physics hit, the highest widget depth first.
        WidgetDepth = 1,
        // A 2D collider where the ray meets the plane z = 0.
        Flat2D = 2,
    }

    // Whether the release of the current press may count as a click. Behaviours set NoClick on
    // the active pointer to suppress it; once off, the press cannot switch it on again.
    public enum UIClickPolicy
    {
        NoClick = 0,
        ClickAlways = 1,
        ClickIfStill = 2,
    }

    // One pointer of the event camera: a mouse button, a finger or the confirm keys. The event
    // camera advances it every frame from the pointer's position and its target under it.
    public class UIPointerState
    {
        // The camera that was active when the press began; active again while the press lasts.
        public Camera pressCamera;
        public GameObject previousTarget;
        public GameObject target;
        public GameObject pressTarget;
        public GameObject dragTarget;
        // Screen pixels.
        public Vector2 position;
        public Vector2 previousPosition;
        public Vector2 frameDelta;
        // Movement since the press.
        public Vector2 pressTravel;
        // Real time of the last click.
        public float lastClickTime;
        public UIClickPolicy clickPolicy = UIClickPolicy.ClickAlways;
        // Made and not processed yet: the first frame of a finger counts as its press.
        public bool freshTouch = true;
        public bool pressActive;
        public bool dragActive;
    }
}
