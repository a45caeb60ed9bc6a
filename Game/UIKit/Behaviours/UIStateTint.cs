using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The interaction states a button shows.
    public enum UITintState
    {
        Resting = 0,
        Hovered = 1,
        Held = 2,
        Inactive = 3,
    }

    // The basic button response: follows the interaction state of its own object as the event
    // camera reports it and fades the colour of a target (a widget, a renderer's material or a
    // light) to the colour of that state with a colour tween. Interactive while enabled.
    public class UIStateTint : UIBehaviourBase
    {
        // The object whose colour is tweened; this object when none is set.
        public GameObject tintTarget;
        [NonSerialized] public UIWidget targetWidget;
        public Color hoverColor = new Color(225f / 255f, 200f / 255f, 150f / 255f, 1f);
        public Color pressedColor = new Color(183f / 255f, 163f / 255f, 123f / 255f, 1f);
        public Color inactiveColor = new Color(0.5f, 0.5f, 0.5f, 1f);
        public float tintDuration = 0.2f;
        // The target's own colour when the component initialised.
        [NonSerialized] public Color normalColor;
        [NonSerialized] public bool initialized;
        [NonSerialized] public UITintState state = UITintState.Resting;

        public UITintState currentState
        {
            get { return state; }
            set { EnterState(value, false); }
        }

        // Writing stores the colour of the resting state; nothing is re-applied.
        public Color restingColor
        {
            get
            {
                if (!initialized)
                    Initialize();
                return normalColor;
            }
            set
            {
                if (!initialized)
                    Initialize();
                normalColor = value;
            }
        }

        // The target, its widget and its resting colour. A target without widget, renderer or
        // light leaves the component uninitialised (and targetless), so every later event looks
        // again.
        public virtual void Initialize()
        {
            initialized = true;
            if (tintTarget == null)
                tintTarget = gameObject;
            targetWidget = tintTarget.GetComponent<UIWidget>();
            if (targetWidget != null)
            {
                normalColor = targetWidget.GetColor();
                return;
            }
            Renderer renderer = tintTarget.GetComponent<Renderer>();
            if (renderer != null)
            {
                // The renderer's own material instance while playing: the colour tween tints that one.
                Material material = Application.isPlaying ? renderer.material : renderer.sharedMaterial;
                if (material != null)
                {
                    normalColor = material.color;
                    return;
                }
            }
            VorelEngine.Light light = tintTarget.GetComponent<VorelEngine.Light>();
            if (light != null)
            {
                normalColor = light.color;
                return;
            }
            tintTarget = null;
            initialized = false;
        }

        // Stores the state and fades the target to its colour; instant writes the colour at once
        // and stops the fade.
        public virtual void EnterState(UITintState value, bool instant)
        {
            if (!initialized)
                Initialize();
            if (state == value)
                return;
            state = value;
            if (tintTarget == null)
                return;
            UIColorTween tween = UIColorTween.Begin(tintTarget, tintDuration, ColorOf(value));
            if (instant && tween != null)
            {
                tween.SetValue(tween.endValue);
                tween.enabled = false;
            }
        }

        Color ColorOf(UITintState value)
        {
            switch (value)
            {
                case UITintState.Hovered:
                    return hoverColor;
                case UITintState.Held:
                    return pressedColor;
                case UITintState.Inactive:
                    return inactiveColor;
                default:
                    return normalColor;
            }
        }

        public virtual bool IsInteractive() { return enabled; }

        public virtual void SetInteractive(bool value) { enabled = value; }

        // True when the target is there to be tinted (initialising first when needed).
        protected bool HasTarget()
        {
            if (!initialized)
                Initialize();
            return tintTarget != null;
        }

        // ---- UI events

        public virtual void HoverChanged(bool isOver)
        {
            if (IsInteractive() && HasTarget())
                EnterState(isOver ? UITintState.Hovered : UITintState.Resting, false);
        }

        public virtual void PressChanged(bool pressed)
        {
            UIPointerState pointer = UICamera.activePointer;
            if (!IsInteractive() || pointer == null || !HasTarget())
                return;
            if (pressed)
            {
                EnterState(UITintState.Held, false);
                return;
            }
            GameObject own = gameObject;
            bool over = pointer.target == own &&
                        (UICamera.inputScheme == UIInputScheme.Gamepad ||
                         (UICamera.inputScheme == UIInputScheme.Mouse && UICamera.rayTarget == own));
            EnterState(over ? UITintState.Hovered : UITintState.Resting, false);
        }

        public virtual void DragEntered(GameObject dragged)
        {
            if (IsInteractive() && HasTarget())
                EnterState(UITintState.Held, false);
        }

        public virtual void DragExited(GameObject dragged)
        {
            if (IsInteractive() && HasTarget())
                EnterState(UITintState.Resting, false);
        }

        // A mouse or touch selection does not light the button; a key or gamepad one does.
        public virtual void SelectionChanged(bool selected)
        {
            if (!IsInteractive())
                return;
            if (selected && UICamera.inputScheme != UIInputScheme.Gamepad)
                return;
            if (tintTarget != null)
                HoverChanged(selected);
        }

        // ---- engine messages

        protected void Awake()
        {
            if (!initialized)
                Initialize();
        }

        protected void Start()
        {
            if (!IsInteractive())
                EnterState(UITintState.Inactive, true);
        }

        // Back to the look the event camera's current pointer gives the object.
        protected virtual void OnEnable()
        {
            if (initialized)
                HoverChanged(UICamera.IsHighlighted(gameObject));
            UIPointerState pointer = UICamera.activePointer;
            if (pointer == null)
                return;
            if (pointer.pressTarget == gameObject)
                PressChanged(true);
            else if (pointer.target == gameObject)
                HoverChanged(true);
        }

        // A re-enabled button starts from its resting colour.
        protected virtual void OnDisable()
        {
            if (!initialized || tintTarget == null)
                return;
            EnterState(UITintState.Resting, true);
            UIColorTween tween = tintTarget.GetComponent<UIColorTween>();
            if (tween != null)
            {
                tween.SetValue(normalColor);
                tween.enabled = false;
            }
        }
    }
}
