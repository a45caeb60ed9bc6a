using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    // The input the player's behaviours read, set by the case: axes by name, mouse buttons and
    // touches at screen positions, held keys.
    public sealed class FakeInput : IGameInput
    {
        public readonly Dictionary<string, float> axes = new Dictionary<string, float>();
        public readonly bool[] buttons = new bool[3];
        public readonly List<Vector2> touches = new List<Vector2>();
        public readonly HashSet<KeyCode> keys = new HashSet<KeyCode>();
        // Keys pressed this frame (the case clears them).
        public readonly HashSet<KeyCode> pressed = new HashSet<KeyCode>();

        public float GetAxis(string name)
        {
            float value;
            return axes.TryGetValue(name, out value) ? value : 0f;
        }

        public float GetAxisRaw(string name) { return GetAxis(name); }
        public bool GetMouseButton(int button) { return button >= 0 && button < buttons.Length && buttons[button]; }
        public bool GetKey(KeyCode key) { return keys.Contains(key); }
        public bool GetKeyDown(KeyCode key) { return pressed.Contains(key); }
        public int TouchCount { get { return touches.Count; } }

        public Touch GetTouch(int index)
        {
            return new Touch { touchId = index, position = touches[index], rawPosition = touches[index] };
        }

        public void Look(float x, float y)
        {
            axes[GameLiterals.LookXAxis] = x;
            axes[GameLiterals.LookYAxis] = y;
        }
    }
}
