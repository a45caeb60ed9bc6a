using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The event camera: turns the mouse, the touches, the keys and the gamepad axes into the UI
    // events the kit's behaviours answer. Every enabled event camera joins one list (highest camera
    // depth first); only the first enabled, active one polls input, once per frame in "Update",
    // and hit-tests through all of them (UICameraEvents.cs). Each pointer's history gives hover,
    // press, click, double-click, drag, drop, scroll, key and tooltip events, sent by name to one
    // object at a time. Main thread only; the static state is shared by all event cameras.
    public partial class UICamera : MonoBehaviour
    {
        public const int kExecutionOrder = -100;

        // Pointer ids of the mouse buttons (-1 - n) and of the confirm keys.
        public const int kKeyPointerId = -100;

        const int kPlatformThisDevice = 8;
        const float kDoubleClickSeconds = 0.35f;
        const float kAxisRepeatSeconds = 0.25f;
        const float kAxisThreshold = 0.75f;
        const float kMouseProbeSeconds = 0.02f;
        const int kPhaseBegan = 0, kPhaseEnded = 3, kPhaseCancelled = 4;

        public string wheelAxis = "Mouse ScrollWheel";
        public string stepAxisY = "Vertical";
        public string stepAxisX = "Horizontal";
        public GameObject tooltipTarget;
        public Camera ownCamera;
        public UIHitMode hitMode = UIHitMode.WidgetDepth;
        public int hitLayers = -1;
        public bool showDebugOverlay;
        public bool acceptMouse = true;
        public bool acceptTouch = true;
        public bool multiTouch = true;
        public bool acceptKeys = true;
        public bool acceptGamepad = true;
        public bool tooltipStaysOnMove = true;
        public float tooltipWait = 1f;
        public float mouseDragPixels = 4f;
        public float mouseClickPixels = 10f;
        public float touchDragPixels = 40f;
        public float touchClickPixels = 40f;
        // 0 or less: the camera's far minus near clip distance.
        public float rayLength = -1f;
        public KeyCode confirmKeyA = KeyCode.Return;
        public KeyCode confirmKeyB = KeyCode.JoystickButton0;
        public KeyCode backKeyA = KeyCode.Escape;
        public KeyCode backKeyB = KeyCode.JoystickButton1;
        // Real time at which the pending tooltip shows; 0 when none is pending.
        public float tooltipDueTime;
        public float nextMouseProbeTime;

        public static UIList<UICamera> eventCameras = new UIList<UICamera>();
        public static Action screenSizeChanged;
        // Runs every frame after the pointers were polled.
        public static Action customInputHook;
        public static bool tooltipsEnabled = true;
        public static Vector2 lastPointerPosition;
        public static RaycastHit lastRayHit;
        // Meaningful while events are delivered: the camera whose update runs, the camera of the
        // hit or of the press, the pointer, its id and the key being processed.
        public static UICamera activeInstance;
        public static Camera activeCamera;
        public static UIInputScheme inputScheme = UIInputScheme.Mouse;
        public static int activePointerId = -1;
        public static KeyCode activeKey = KeyCode.None;
        public static UIPointerState activePointer;
        public static bool textInputFocused;
        // Receives a copy of every event, and is the ray target when nothing else is.
        public static GameObject catchAllTarget;
        public static GameObject missTarget;
        public static GameObject selection;
        // The object the selection moves to at the end of the frame.
        public static GameObject pendingSelection;
        public static UIInputScheme pendingScheme = UIInputScheme.Gamepad;
        public static UIPointerState[] mousePointers = { new UIPointerState(), new UIPointerState(), new UIPointerState() };
        public static GameObject hoverOwner;
        public static UIPointerState keyPointer = new UIPointerState();
        public static float nextAxisStepTime;
        public static Dictionary<int, UIPointerState> touchPointers = new Dictionary<int, UIPointerState>();
        public static int lastScreenWidth, lastScreenHeight;
        public static bool dragEventInProgress;
        public static GameObject rayTarget;

        // Boxed once: the bool events are the most frequent ones.
        static readonly object s_True = true;
        static readonly object s_False = false;
        // Touch pointer ids seen in this frame, and those to release; reused every frame.
        static readonly List<int> s_SeenTouchIds = new List<int>();
        static readonly List<int> s_IdScratch = new List<int>();

        static object Boxed(bool value) { return value ? s_True : s_False; }

        static float Now() { return UIRealTime.GetTime(); }

        // ---- engine messages

        void Awake()
        {
            lastScreenWidth = Screen.width;
            lastScreenHeight = Screen.height;
            // Touch-first platforms (8 is this system's own, which also has no keys or gamepad
            // navigation) and gamepad-only ones.
            int platform = Application.platform;
            if (platform == 11 || platform == kPlatformThisDevice || platform == 21 || platform == 22)
            {
                acceptMouse = false;
                acceptTouch = true;
                if (platform == kPlatformThisDevice)
                    acceptKeys = acceptGamepad = false;
            }
            else if (platform == 9 || platform == 10)
            {
                acceptMouse = acceptTouch = acceptKeys = false;
                acceptGamepad = true;
            }
            Vector3 mouse = Input.mousePosition;
            var at = new Vector2(mouse.x, mouse.y);
            mousePointers[0].position = at;
            for (int i = 1; i < 3; ++i)
            {
                mousePointers[i].position = at;
                mousePointers[i].previousPosition = at;
            }
            lastPointerPosition = at;
        }

        void Update()
        {
            if (!HandlesEvents())
                return;
            activeInstance = this;
            if (acceptTouch)
                PollTouches();
            else if (acceptMouse)
                PollMouse();
            if (customInputHook != null)
                customInputHook();
            if (acceptMouse && selection != null)
            {
                if (backKeyA != KeyCode.None && Input.GetKeyDown(backKeyA))
                    BackToNothing(backKeyA);
                else if (backKeyB != KeyCode.None && Input.GetKeyDown(backKeyB))
                    BackToNothing(backKeyB);
            }
            if (selection == null)
                textInputFocused = false;
            else
                PollKeysAndGamepad();
            if (acceptMouse && hoverOwner != null)
            {
                float scroll = string.IsNullOrEmpty(wheelAxis) ? 0f : Input.GetAxis(wheelAxis);
                if (scroll != 0f)
                    Notify(hoverOwner, UIMessages.Scrolled, scroll);
                if (tooltipsEnabled && tooltipDueTime != 0f &&
                    (tooltipDueTime < Now() || Input.GetKey(KeyCode.LeftShift) || Input.GetKey(KeyCode.RightShift)))
                {
                    tooltipTarget = hoverOwner;
                    SetTooltipShown(true);
                }
            }
            activeInstance = null;
        }

        void BackToNothing(KeyCode key)
        {
            inputScheme = UIInputScheme.Gamepad;
            activeKey = key;
            SetSelectedObject(null);
        }

        void LateUpdate()
        {
            if (!HandlesEvents())
                return;
            int width = Screen.width, height = Screen.height;
            if (width == lastScreenWidth && height == lastScreenHeight)
                return;
            lastScreenWidth = width;
            lastScreenHeight = height;
            if (screenSizeChanged != null)
                screenSizeChanged();
        }

        // A paused application or one that lost the focus keeps no pointer pressed.
        void OnApplicationPause(bool paused)
        {
            if (paused && HandlesEvents())
                ReleaseAllPointers();
        }

        void OnApplicationFocus(bool focused)
        {
            if (!focused && HandlesEvents())
                ReleaseAllPointers();
        }

        // ---- polling

        void HideTooltip()
        {
            if (tooltipTarget != null)
                SetTooltipShown(false);
        }

        // The mouse hit test of this frame: into rayTarget, the miss target on a miss, the
        // catch-all target when that leaves nothing.
        void ProbeAt(Vector2 position)
        {
            nextMouseProbeTime = Now() + kMouseProbeSeconds;
            if (!CastAt(new Vector3(position.x, position.y, 0f), ref lastRayHit))
                rayTarget = missTarget;
            if (rayTarget == null)
                rayTarget = catchAllTarget;
        }

        public void PollMouse()
        {
            Vector3 mouse = Input.mousePosition;
            var at = new Vector2(mouse.x, mouse.y);
            lastPointerPosition = at;
            UIPointerState first = mousePointers[0];
            first.frameDelta = at - first.position;
            first.position = at;
            bool moved = first.frameDelta.sqrMagnitude > 0.001f;
            for (int i = 1; i < 3; ++i)
            {
                mousePointers[i].position = first.position;
                mousePointers[i].frameDelta = first.frameDelta;
            }

            bool anyDown = false, anyHeld = false;
            for (int button = 0; button < 3; ++button)
            {
                if (Input.GetMouseButtonDown(button))
                {
                    inputScheme = UIInputScheme.Mouse;
                    anyDown = anyHeld = true;
                }
                else if (Input.GetMouseButton(button))
                {
                    inputScheme = UIInputScheme.Mouse;
                    anyHeld = true;
                }
            }

            if (anyHeld || moved || nextMouseProbeTime < Now())
            {
                ProbeAt(at);
                for (int i = 0; i < 3; ++i)
                    mousePointers[i].target = rayTarget;
            }

            bool hoverChanged = first.previousTarget != first.target;
            if (hoverChanged)
                inputScheme = UIInputScheme.Mouse;

            if (anyHeld)
                tooltipDueTime = 0f;
            else if (moved && (!tooltipStaysOnMove || hoverChanged))
            {
                if (tooltipDueTime != 0f)
                    tooltipDueTime = Now() + tooltipWait;
                else if (tooltipTarget != null)
                    SetTooltipShown(false);
            }

            if ((anyDown || !anyHeld) && hoverOwner != null && hoverChanged)
            {
                inputScheme = UIInputScheme.Mouse;
                HideTooltip();
                Notify(hoverOwner, UIMessages.HoverChanged, s_False);
                hoverOwner = null;
            }

            for (int button = 0; button < 3; ++button)
            {
                bool pressed = Input.GetMouseButtonDown(button);
                bool released = Input.GetMouseButtonUp(button);
                if (pressed || released)
                    inputScheme = UIInputScheme.Mouse;
                UIPointerState pointer = mousePointers[button];
                activePointer = pointer;
                activePointerId = -1 - button;
                activeKey = KeyCode.Mouse0 + button;
                if (pressed)
                    pointer.pressCamera = activeCamera;
                else if (pointer.pressTarget != null)
                    activeCamera = pointer.pressCamera;
                AdvancePointer(pressed, released);
                activeKey = KeyCode.None;
            }
            activePointer = null;

            if (!anyHeld && hoverChanged)
            {
                inputScheme = UIInputScheme.Mouse;
                tooltipDueTime = Now() + tooltipWait;
                hoverOwner = first.target;
                Notify(hoverOwner, UIMessages.HoverChanged, s_True);
            }
            first.previousTarget = first.target;
            mousePointers[1].previousTarget = mousePointers[2].previousTarget = first.previousTarget;
        }

        public void PollTouches()
        {
            inputScheme = UIInputScheme.Touch;
            int count = Input.touchCount;
            if (!multiTouch && count > 1)
                count = 1;
            s_SeenTouchIds.Clear();
            for (int i = 0; i < count; ++i)
            {
                Touch touch = Input.GetTouch(i);
                activePointerId = multiTouch ? touch.touchId : 1;
                s_SeenTouchIds.Add(activePointerId);
                UIPointerState pointer = GetTouchPointer(activePointerId);
                activePointer = pointer;
                bool pressed = touch.phase == kPhaseBegan || pointer.freshTouch;
                bool released = touch.phase == kPhaseCancelled || touch.phase == kPhaseEnded;
                pointer.freshTouch = false;
                pointer.frameDelta = pressed ? Vector2.zero : touch.position - pointer.position;
                pointer.position = touch.position;
                ProbeAt(pointer.position);
                pointer.previousTarget = pointer.target;
                pointer.target = rayTarget;
                lastPointerPosition = pointer.position;
                if (pressed)
                    pointer.pressCamera = activeCamera;
                else if (pointer.pressTarget != null)
                    activeCamera = pointer.pressCamera;
                if (touch.tapCount > 1)
                    pointer.lastClickTime = Now();
                AdvancePointer(pressed, released);
                if (released)
                    ForgetTouch(activePointerId);
                pointer.previousTarget = null;
                activePointer = null;
            }
            ReleaseVanishedTouches();
            if (count == 0 && acceptMouse)
                PollMouse();
        }

        // A finger that left the touches without an ended or cancelled phase is released without a
        // click, as ReleaseAllPointers releases it; otherwise its press would last forever.
        void ReleaseVanishedTouches()
        {
            if (touchPointers.Count == s_SeenTouchIds.Count)
                return;
            s_IdScratch.Clear();
            foreach (KeyValuePair<int, UIPointerState> entry in touchPointers)
                if (!s_SeenTouchIds.Contains(entry.Key))
                    s_IdScratch.Add(entry.Key);
            UIPointerState remembered = activePointer;
            for (int i = 0; i < s_IdScratch.Count; ++i)
            {
                int id = s_IdScratch[i];
                UIPointerState pointer;
                if (!touchPointers.TryGetValue(id, out pointer))
                    continue;
                if (pointer.pressActive || pointer.pressTarget != null)
                    ReleaseTouchWithoutClick(pointer, id);
                ForgetTouch(id);
            }
            activePointer = remembered;
        }

        // A release outside the frame's polling: where the finger was last, without movement (a
        // stale delta or the cleared previous target would start a drag).
        void ReleaseTouchWithoutClick(UIPointerState pointer, int id)
        {
            activePointer = pointer;
            activePointerId = id;
            inputScheme = UIInputScheme.Touch;
            pointer.clickPolicy = UIClickPolicy.NoClick;
            pointer.frameDelta = Vector2.zero;
            pointer.previousTarget = pointer.target;
            AdvancePointer(false, true);
            pointer.previousTarget = null;
        }

        // The left mouse button as touch 1.
        public void PollMouseAsTouch()
        {
            bool pressed = Input.GetMouseButtonDown(0);
            bool released = Input.GetMouseButtonUp(0);
            if (!pressed && !released && !Input.GetMouseButton(0))
                return;
            activePointerId = 1;
            UIPointerState pointer = mousePointers[0];
            activePointer = pointer;
            pointer.freshTouch = pressed;
            Vector3 mouse = Input.mousePosition;
            var at = new Vector2(mouse.x, mouse.y);
            pointer.frameDelta = pressed ? Vector2.zero : at - pointer.position;
            pointer.position = at;
            ProbeAt(at);
            pointer.previousTarget = pointer.target;
            pointer.target = rayTarget;
            lastPointerPosition = at;
            if (pressed)
                pointer.pressCamera = activeCamera;
            else if (pointer.pressTarget != null)
                activeCamera = pointer.pressCamera;
            AdvancePointer(pressed, released);
            if (released)
                ForgetTouch(1);
            pointer.previousTarget = null;
            activePointer = null;
        }

        static bool WentDown(KeyCode key) { return key != KeyCode.None && Input.GetKeyDown(key); }

        static bool WentUp(KeyCode key) { return key != KeyCode.None && Input.GetKeyUp(key); }

        public void PollKeysAndGamepad()
        {
            activePointerId = kKeyPointerId;
            activePointer = keyPointer;
            bool down = false, up = false;
            if (WentDown(confirmKeyA)) { down = true; activeKey = confirmKeyA; }
            if (WentDown(confirmKeyB)) { down = true; activeKey = confirmKeyB; }
            if (WentUp(confirmKeyA)) { up = true; activeKey = confirmKeyA; }
            if (WentUp(confirmKeyB)) { up = true; activeKey = confirmKeyB; }
            if (down || up)
            {
                inputScheme = UIInputScheme.Gamepad;
                keyPointer.previousTarget = keyPointer.target;
                keyPointer.target = selection;
                AdvancePointer(down, up);
                keyPointer.previousTarget = null;
            }

            int vertical = 0, horizontal = 0;
            if (acceptKeys)
            {
                if (textInputFocused)
                {
                    vertical = StepFromKeys(KeyCode.UpArrow, KeyCode.DownArrow);
                    horizontal = StepFromKeys(KeyCode.RightArrow, KeyCode.LeftArrow);
                }
                else
                {
                    vertical = StepFromKeyPairs(KeyCode.W, KeyCode.UpArrow, KeyCode.S, KeyCode.DownArrow);
                    horizontal = StepFromKeyPairs(KeyCode.D, KeyCode.RightArrow, KeyCode.A, KeyCode.LeftArrow);
                }
            }
            if (acceptGamepad)
            {
                if (!string.IsNullOrEmpty(stepAxisY))
                    vertical += StepFromAxis(stepAxisY);
                if (!string.IsNullOrEmpty(stepAxisX))
                    horizontal += StepFromAxis(stepAxisX);
            }
            if (vertical != 0)
                SendKey(vertical > 0 ? KeyCode.UpArrow : KeyCode.DownArrow);
            if (horizontal != 0)
                SendKey(horizontal > 0 ? KeyCode.RightArrow : KeyCode.LeftArrow);
            if (acceptKeys && Input.GetKeyDown(KeyCode.Tab))
            {
                activeKey = KeyCode.Tab;
                SendKey(KeyCode.Tab);
            }
            if (WentDown(backKeyA))
            {
                activeKey = backKeyA;
                SendKey(KeyCode.Escape);
            }
            if (WentDown(backKeyB))
            {
                activeKey = backKeyB;
                SendKey(KeyCode.Escape);
            }
            activePointer = null;
            activeKey = KeyCode.None;
        }

        static void SendKey(KeyCode key)
        {
            inputScheme = UIInputScheme.Gamepad;
            Notify(selection, UIMessages.KeyPressed, key);
        }

        public static int StepFromKeys(KeyCode up, KeyCode down)
        {
            if (Input.GetKeyDown(up))
                return 1;
            return Input.GetKeyDown(down) ? -1 : 0;
        }

        public static int StepFromKeyPairs(KeyCode up1, KeyCode up2, KeyCode down1, KeyCode down2)
        {
            if (Input.GetKeyDown(up1) || Input.GetKeyDown(up2))
                return 1;
            return Input.GetKeyDown(down1) || Input.GetKeyDown(down2) ? -1 : 0;
        }

        // +1 or -1 while the axis is pushed past 0.75 either way, repeated at most every 0.25 s
        // (one repeat time for both axes).
        public static int StepFromAxis(string axisName)
        {
            float now = Now();
            if (!(nextAxisStepTime < now) || string.IsNullOrEmpty(axisName))
                return 0;
            float value = Input.GetAxis(axisName);
            if (value > kAxisThreshold)
            {
                nextAxisStepTime = now + kAxisRepeatSeconds;
                return 1;
            }
            if (value < -kAxisThreshold)
            {
                nextAxisStepTime = now + kAxisRepeatSeconds;
                return -1;
            }
            return 0;
        }

        // ---- the pointer's rules

        // Press, drag, release, click and drop of activePointer for this frame.
        public void AdvancePointer(bool pressed, bool released)
        {
            UIPointerState p = activePointer;
            bool wasMouse = inputScheme == UIInputScheme.Mouse;
            float drag = wasMouse ? mouseDragPixels : touchDragPixels;
            float click = wasMouse ? mouseClickPixels : touchClickPixels;
            float dragSq = drag * drag, clickSq = click * click;

            if (pressed)
            {
                HideTooltip();
                p.pressActive = true;
                if (p.pressTarget != null)
                    Notify(p.pressTarget, UIMessages.PressChanged, s_False);
                p.pressTarget = p.dragTarget = p.target;
                p.clickPolicy = UIClickPolicy.ClickIfStill;
                p.pressTravel = Vector2.zero;
                p.dragActive = false;
                Notify(p.pressTarget, UIMessages.PressChanged, s_True);
                if (p.pressTarget != selection)
                {
                    HideTooltip();
                    inputScheme = UIInputScheme.Touch;
                    SetSelectedObject(null);
                }
            }
            else if (p.pressTarget != null && (p.frameDelta.sqrMagnitude != 0f || p.previousTarget != p.target))
            {
                p.pressTravel += p.frameDelta;
                float travelSq = p.pressTravel.sqrMagnitude;
                bool justStarted = false;
                if (!p.dragActive && p.previousTarget != p.target)
                {
                    // Onto another object before the drag distance: the drag starts at once.
                    p.dragActive = true;
                    p.frameDelta = p.pressTravel;
                    dragEventInProgress = true;
                    Notify(p.dragTarget, UIMessages.DragBegan, null);
                    Notify(p.previousTarget, UIMessages.DragEntered, p.dragTarget);
                    dragEventInProgress = false;
                }
                else if (!p.dragActive && travelSq > dragSq)
                {
                    justStarted = true;
                    p.dragActive = true;
                    p.frameDelta = p.pressTravel;
                }
                if (p.dragActive)
                {
                    HideTooltip();
                    dragEventInProgress = true;
                    bool wasNoClick = p.clickPolicy == UIClickPolicy.NoClick;
                    if (justStarted)
                    {
                        Notify(p.dragTarget, UIMessages.DragBegan, null);
                        Notify(p.target, UIMessages.DragEntered, p.dragTarget);
                    }
                    else if (p.previousTarget != p.target)
                    {
                        Notify(p.previousTarget, UIMessages.DragExited, p.dragTarget);
                        Notify(p.target, UIMessages.DragEntered, p.dragTarget);
                    }
                    Notify(p.dragTarget, UIMessages.Dragged, p.frameDelta);
                    p.previousTarget = p.target;
                    dragEventInProgress = false;
                    // A handler cannot switch a click back on once it was off.
                    if (wasNoClick || (p.clickPolicy == UIClickPolicy.ClickIfStill && travelSq > clickSq))
                        p.clickPolicy = UIClickPolicy.NoClick;
                }
            }

            if (released)
            {
                p.pressActive = false;
                HideTooltip();
                if (p.pressTarget != null)
                {
                    if (p.dragActive)
                    {
                        Notify(p.previousTarget, UIMessages.DragExited, p.dragTarget);
                        Notify(p.dragTarget, UIMessages.DragEnded, null);
                    }
                    Notify(p.pressTarget, UIMessages.PressChanged, s_False);
                    if (wasMouse)
                        Notify(p.target, UIMessages.HoverChanged, s_True);
                    hoverOwner = p.target;
                    bool isClick = p.dragTarget == p.target ||
                                   (inputScheme != UIInputScheme.Gamepad && p.clickPolicy != UIClickPolicy.NoClick &&
                                    p.pressTravel.sqrMagnitude < dragSq);
                    if (isClick)
                    {
                        SelectAtOnce(p.pressTarget);
                        if (p.clickPolicy != UIClickPolicy.NoClick && p.pressTarget == p.target)
                        {
                            float now = Now();
                            Notify(p.pressTarget, UIMessages.Clicked, null);
                            if (now < p.lastClickTime + kDoubleClickSeconds)
                                Notify(p.pressTarget, UIMessages.DoubleClicked, null);
                            p.lastClickTime = now;
                        }
                    }
                    else if (p.dragActive)
                        Notify(p.target, UIMessages.Dropped, p.dragTarget);
                }
                p.dragActive = false;
                p.pressTarget = null;
                p.dragTarget = null;
            }
        }

        public void SetTooltipShown(bool shown)
        {
            tooltipDueTime = 0f;
            Notify(tooltipTarget, UIMessages.TooltipRequested, Boxed(shown));
            if (!shown)
                tooltipTarget = null;
        }

        // Releases every pressed pointer without a click.
        public void ReleaseAllPointers()
        {
            UIPointerState remembered = activePointer;
            if (acceptTouch)
            {
                // Ids first: a handler may add or forget pointers while the releases run.
                s_IdScratch.Clear();
                foreach (KeyValuePair<int, UIPointerState> entry in touchPointers)
                    if (entry.Value.pressTarget != null)
                        s_IdScratch.Add(entry.Key);
                for (int i = 0; i < s_IdScratch.Count; ++i)
                {
                    UIPointerState pointer;
                    if (!touchPointers.TryGetValue(s_IdScratch[i], out pointer))
                        continue;
                    ReleaseTouchWithoutClick(pointer, s_IdScratch[i]);
                }
                for (int i = 0; i < s_IdScratch.Count; ++i)
                    ForgetTouch(s_IdScratch[i]);
            }
            if (acceptMouse)
            {
                for (int button = 0; button < 3; ++button)
                {
                    UIPointerState pointer = mousePointers[button];
                    if (pointer.pressTarget == null)
                        continue;
                    activePointer = pointer;
                    activePointerId = -1 - button;
                    activeKey = KeyCode.Mouse0 + button;
                    inputScheme = UIInputScheme.Mouse;
                    pointer.clickPolicy = UIClickPolicy.NoClick;
                    AdvancePointer(false, true);
                }
                activeKey = KeyCode.None;
            }
            if (acceptGamepad && keyPointer.pressTarget != null)
            {
                activePointer = keyPointer;
                activePointerId = kKeyPointerId;
                inputScheme = UIInputScheme.Gamepad;
                keyPointer.previousTarget = keyPointer.target;
                keyPointer.target = selection;
                keyPointer.clickPolicy = UIClickPolicy.NoClick;
                AdvancePointer(false, true);
                keyPointer.previousTarget = null;
            }
            activePointer = remembered;
        }

        public static UIPointerState GetMousePointer(int button) { return mousePointers[button]; }

        // Negative ids are the mouse buttons; a finger's pointer is made on first use.
        public static UIPointerState GetTouchPointer(int id)
        {
            if (id < 0)
                return mousePointers[-id - 1];
            UIPointerState pointer;
            if (!touchPointers.TryGetValue(id, out pointer))
            {
                pointer = new UIPointerState();
                touchPointers.Add(id, pointer);
            }
            return pointer;
        }

        public static void ForgetTouch(int id) { touchPointers.Remove(id); }
    }
}
