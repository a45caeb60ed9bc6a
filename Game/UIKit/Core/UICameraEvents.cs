using System;
using System.Collections;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The event camera's second half: the list of event cameras and the one that handles input,
    // the hit test through all of them, the delivery of events by message name (one at a time,
    // never nested), the selection switch at the end of the frame, and the queries handlers make
    // while an event is delivered.
    public partial class UICamera
    {
        // A hit with the event depth of the object it hit.
        public struct DepthEntry
        {
            public int eventDepth;
            public RaycastHit rayHit;
        }

        // The end-of-frame selection switch: run as a coroutine of the event camera that starts it.
        // One switch runs at a time and applies the last request; one that no longer runs (its
        // camera was disabled, or a press changed the selection directly) finishes without effect.
        public class SelectionSwitch : IEnumerator<object>
        {
            public object yieldedValue;
            public UICamera ownerCamera;
            public int step;

            public object Current { get { return yieldedValue; } }

            object IEnumerator.Current { get { return yieldedValue; } }

            public bool MoveNext()
            {
                switch (step)
                {
                    case 0:
                        yieldedValue = new WaitForEndOfFrame();
                        step = 1;
                        return true;
                    case 1:
                        step = -1;
                        if (runningSwitch == this)
                        {
                            runningSwitch = null;
                            ApplyPendingSelection(ownerCamera);
                        }
                        return false;
                    default:
                        return false;
                }
            }

            public void Dispose() { step = -1; }

            public void Reset() { throw new NotSupportedException("UICamera.SelectionSwitch cannot be reset"); }
        }

        public static DepthEntry scratchEntry;
        public static UIList<DepthEntry> candidateHits = new UIList<DepthEntry>();
        public static RaycastHit noHit;
        public static Plane flatPlane = new Plane(new Vector3(0f, 0f, -1f), 0f);
        public static bool notifying;

        // The switch that will apply pendingSelection.
        static SelectionSwitch runningSwitch;
        static readonly Comparison<DepthEntry> s_CompareEntries = CompareEntries;
        static readonly Comparison<UICamera> s_CompareByCameraDepth = CompareByCameraDepth;

        // ---- the list of event cameras

        void OnEnable()
        {
            eventCameras.Add(this);
            eventCameras.Sort(s_CompareByCameraDepth);
        }

        // A camera that leaves with a selection switch of its own pending hands the request to the
        // next listed camera (the coroutine of a deactivated camera never runs); with none left the
        // request is dropped.
        void OnDisable()
        {
            eventCameras.Remove(this);
            if (runningSwitch == null || !ReferenceEquals(runningSwitch.ownerCamera, this))
                return;
            GameObject wanted = pendingSelection;
            UIInputScheme scheme = pendingScheme;
            runningSwitch = null;
            pendingSelection = null;
            if (eventCameras.count > 0)
                RequestSelection(wanted, scheme);
        }

        void Start()
        {
            Camera own = GetOwnCamera();
            if (own == null)
                return;
            if (hitMode != UIHitMode.PhysicsNearest && own.transparencySortMode != TransparencySortMode.Orthographic)
                own.transparencySortMode = TransparencySortMode.Orthographic;
            // The engine sends no mouse messages of its own through this camera.
            if (Application.isPlaying)
                own.eventMask = 0;
            if (HandlesEvents())
                UIDebugOverlay.SetShowHoverPath(showDebugOverlay);
        }

        public Camera GetOwnCamera()
        {
            if (ownCamera == null)
                ownCamera = GetComponent<Camera>();
            return ownCamera;
        }

        // The list runs from the highest camera depth to the lowest.
        public static int CompareByCameraDepth(UICamera a, UICamera b)
        {
            float da = DepthOf(a), db = DepthOf(b);
            if (da < db)
                return 1;
            return da > db ? -1 : 0;
        }

        static float DepthOf(UICamera camera)
        {
            Camera own = camera.GetOwnCamera();
            return own != null ? own.depth : 0f;
        }

        public static UICamera GetActiveEventCamera()
        {
            for (int i = 0; i < eventCameras.count; ++i)
            {
                UICamera camera = eventCameras.items[i];
                if (UITools.IsBehaviourActive(camera))
                    return camera;
            }
            return null;
        }

        public bool HandlesEvents() { return GetActiveEventCamera() == this; }

        public static Camera GetHandlingCamera()
        {
            UICamera camera = GetActiveEventCamera();
            return camera != null ? camera.GetOwnCamera() : null;
        }

        public static UICamera FindEventCameraForLayer(int layer)
        {
            int mask = 1 << (layer & 31);
            for (int i = 0; i < eventCameras.count; ++i)
            {
                Camera own = eventCameras.items[i].GetOwnCamera();
                if (own != null && (own.cullingMask & mask) != 0)
                    return eventCameras.items[i];
            }
            return null;
        }

        // ---- the hit test

        // The object under a screen point, asking the event cameras in list order; on a hit
        // rayTarget names it and activeCamera the camera that found it.
        public static bool CastAt(Vector3 point, ref RaycastHit hit)
        {
            for (int i = 0; i < eventCameras.count; ++i)
            {
                UICamera c = eventCameras.items[i];
                if (!UITools.IsBehaviourActive(c))
                    continue;
                Camera eye = c.GetOwnCamera();
                if (eye == null)
                    continue;
                activeCamera = eye;
                Vector3 v = eye.ScreenToViewportPoint(point);
                // The negated tests also refuse NaN.
                if (!(v.x >= 0f && v.x <= 1f && v.y >= 0f && v.y <= 1f))
                    continue;
                Ray ray = eye.ScreenPointToRay(point);
                int mask = eye.cullingMask & c.hitLayers;
                float length = c.rayLength > 0f ? c.rayLength : eye.farClipPlane - eye.nearClipPlane;
                switch (c.hitMode)
                {
                    case UIHitMode.PhysicsNearest:
                        if (Physics.Raycast(ray, out hit, length, mask))
                        {
                            rayTarget = hit.collider.gameObject;
                            return true;
                        }
                        break;
                    case UIHitMode.WidgetDepth:
                        if (CastByWidgetDepth(ray, length, mask, ref hit))
                            return true;
                        break;
                    case UIHitMode.Flat2D:
                    {
                        // The first 2D collider where the ray meets the plane z = 0; the hit
                        // reports the viewport point.
                        float enter;
                        if (flatPlane.Raycast(ray, out enter))
                        {
                            Vector3 p = ray.GetPoint(enter);
                            Collider2D found = Physics2D.OverlapPoint(new Vector2(p.x, p.y), mask);
                            if (found != null)
                            {
                                hit = lastRayHit;
                                hit.point = v;
                                rayTarget = found.gameObject;
                                return true;
                            }
                        }
                        break;
                    }
                }
            }
            hit = noHit;
            return false;
        }

        static bool CastByWidgetDepth(Ray ray, float length, int mask, ref RaycastHit hit)
        {
            RaycastHit[] hits = Physics.RaycastAll(ray, length, mask);
            if (hits.Length == 1)
            {
                GameObject only = hits[0].collider.gameObject;
                if (!AcceptsHit(only, hits[0]) || !IsHitInsidePanels(hits[0]))
                    return false;
                hit = hits[0];
                rayTarget = only;
                return true;
            }
            if (hits.Length == 0)
                return false;
            for (int i = 0; i < hits.Length; ++i)
            {
                GameObject hitObject = hits[i].collider.gameObject;
                if (!AcceptsHit(hitObject, hits[i]))
                    continue;
                scratchEntry.eventDepth = UITools.GetHitDepthOf(hitObject);
                // No widget of its own and none enabled below.
                if (scratchEntry.eventDepth == int.MaxValue)
                    continue;
                scratchEntry.rayHit = hits[i];
                candidateHits.Add(scratchEntry);
            }
            candidateHits.Sort(s_CompareEntries);
            for (int i = 0; i < candidateHits.count; ++i)
            {
                if (!IsEntryInsidePanels(candidateHits.items[i]))
                    continue;
                hit = candidateHits.items[i].rayHit;
                rayTarget = hit.collider.gameObject;
                candidateHits.Clear();
                return true;
            }
            candidateHits.Clear();
            return false;
        }

        // A widget must be visible and pass its hit filter; an object without one must not sit in
        // a rectangle that has faded out.
        static bool AcceptsHit(GameObject hitObject, RaycastHit hit)
        {
            var widget = hitObject.GetComponent<UIWidget>();
            if (widget != null)
                return widget.IsVisible() && (widget.hitFilter == null || widget.hitFilter(hit.point));
            var rect = UITools.FindInParents<UIAnchoredRect>(hitObject);
            return rect == null || !(rect.finalAlpha < UIWidget.kAlphaThreshold);
        }

        // Every panel from the hit object's nearest one up must show the hit point.
        public static bool IsHitInsidePanels(RaycastHit hit)
        {
            for (UIPanel panel = UITools.FindInParents<UIPanel>(hit.collider.gameObject); panel != null; panel = panel.parentPanel)
                if (!panel.IsPointVisible(hit.point))
                    return false;
            return true;
        }

        public static bool IsEntryInsidePanels(DepthEntry entry) { return IsHitInsidePanels(entry.rayHit); }

        // Higher depth first.
        public static int CompareEntries(DepthEntry a, DepthEntry b) { return b.eventDepth.CompareTo(a.eventDepth); }

        // ---- delivery

        // Sends the event by name to the target (when active) and a copy to the catch-all target.
        // A call made while another delivery runs, from inside a handler, is dropped.
        public static void Notify(GameObject target, string messageName, object parameter)
        {
            if (notifying)
                return;
            notifying = true;
            // Cleared whatever the delivery throws: a set flag would drop every later event.
            try
            {
                if (UITools.IsGameObjectActive(target))
                {
                    target.SendMessage(messageName, parameter, SendMessageOptions.DontRequireReceiver);
                    if (catchAllTarget != null && catchAllTarget != target)
                        catchAllTarget.SendMessage(messageName, parameter, SendMessageOptions.DontRequireReceiver);
                }
            }
            finally
            {
                notifying = false;
            }
        }

        // ---- selection

        public static GameObject GetSelectedObject() { return selection; }

        public static void SetSelectedObject(GameObject value) { RequestSelection(value, inputScheme); }

        // The selection moves at the end of the frame; requests made before then only change the
        // object it moves to.
        public static void RequestSelection(GameObject value, UIInputScheme scheme)
        {
            if (runningSwitch != null)
            {
                pendingSelection = value;
                return;
            }
            if (value == selection)
                return;
            pendingSelection = value;
            pendingScheme = scheme;
            if (eventCameras.count == 0)
                return;
            // The camera of the object's layer, else the first listed one: a request nobody runs
            // would hold every later one back.
            UICamera starter = value != null ? FindEventCameraForLayer(value.layer) : null;
            if (starter == null)
                starter = eventCameras.items[0];
            SelectionSwitch change = starter.SwitchSelectionLater();
            runningSwitch = change;
            starter.StartCoroutine(change);
        }

        public SelectionSwitch SwitchSelectionLater() { return new SelectionSwitch { ownerCamera = this, step = 0 }; }

        // A release that selects at once; a switch still pending no longer applies. The old
        // selection is normally gone by now (the press asked for none at the end of its frame);
        // a press and release within one frame still tells it.
        static void SelectAtOnce(GameObject value)
        {
            pendingSelection = null;
            runningSwitch = null;
            if (value == selection)
                return;
            if (selection != null)
                Notify(selection, UIMessages.SelectionChanged, s_False);
            selection = value;
            textInputFocused = CarriesTextInput(value);
            Notify(value, UIMessages.SelectionChanged, s_True);
        }

        static void ApplyPendingSelection(UICamera owner)
        {
            // Requested back to what is selected: nothing changes.
            if (pendingSelection == selection)
            {
                pendingSelection = null;
                return;
            }
            Notify(selection, UIMessages.SelectionChanged, s_False);
            selection = pendingSelection;
            pendingSelection = null;
            if (selection == null)
            {
                textInputFocused = false;
                return;
            }
            activeInstance = owner;
            activeCamera = owner != null ? owner.GetOwnCamera() : null;
            inputScheme = pendingScheme;
            textInputFocused = CarriesTextInput(selection);
            Notify(selection, UIMessages.SelectionChanged, s_True);
            activeInstance = null;
        }

        // While a text input is selected, letter keys type and only the arrow keys step.
        static bool CarriesTextInput(GameObject value) { return value != null && value.GetComponent<UITextInput>() != null; }

        // ---- queries made during event handling

        // Once value is known to be alive, a reference test answers as the engine's equality does
        // (one wrapper per object) without an engine call per pointer: looped strips ask this for
        // every item whenever the clip moves.
        public static bool IsPressed(GameObject value)
        {
            if (value == null)
                return false;
            for (int i = 0; i < 3; ++i)
                if (ReferenceEquals(mousePointers[i].pressTarget, value))
                    return true;
            if (touchPointers.Count > 0)
                foreach (KeyValuePair<int, UIPointerState> entry in touchPointers)
                    if (ReferenceEquals(entry.Value.pressTarget, value))
                        return true;
            return ReferenceEquals(keyPointer.pressTarget, value);
        }

        public static int CountPressedPointers()
        {
            int count = 0;
            foreach (KeyValuePair<int, UIPointerState> entry in touchPointers)
                if (entry.Value.pressTarget != null)
                    ++count;
            for (int i = 0; i < 3; ++i)
                if (mousePointers[i].pressTarget != null)
                    ++count;
            return keyPointer.pressTarget != null ? count + 1 : count;
        }

        // Pointers whose press has started a drag (every press names its drag target at once).
        public static int CountDraggingPointers()
        {
            int count = 0;
            foreach (KeyValuePair<int, UIPointerState> entry in touchPointers)
                if (IsDragging(entry.Value))
                    ++count;
            for (int i = 0; i < 3; ++i)
                if (IsDragging(mousePointers[i]))
                    ++count;
            return IsDragging(keyPointer) ? count + 1 : count;
        }

        static bool IsDragging(UIPointerState pointer) { return pointer.dragActive && pointer.dragTarget != null; }

        // Highlighted: under the mouse, or selected during key navigation; never during touch input.
        public static bool IsHighlighted(GameObject value)
        {
            switch (inputScheme)
            {
                case UIInputScheme.Mouse:
                    return value == rayTarget;
                case UIInputScheme.Gamepad:
                    return value == selection;
                default:
                    return false;
            }
        }

        // The active camera's ray through the pointer being processed; a zero ray outside event
        // handling.
        public static Ray GetPointerRay()
        {
            if (activeCamera != null && activePointer != null)
                return activeCamera.ScreenPointToRay(new Vector3(activePointer.position.x, activePointer.position.y, 0f));
            return default(Ray);
        }
    }
}
