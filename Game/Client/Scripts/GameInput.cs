using VorelEngine;

namespace Tarnholm.Client
{
    // What the player's behaviours read of the input: the axes, the mouse buttons, the keys and the touches.
    // The game reads the engine's input; tests put a double in its place.
    public interface IGameInput
    {
        float GetAxis(string name);
        float GetAxisRaw(string name);
        bool GetMouseButton(int button);
        bool GetKey(KeyCode key);
        bool GetKeyDown(KeyCode key);
        int TouchCount { get; }
        Touch GetTouch(int index);
    }

    public sealed class EngineInput : IGameInput
    {
        public float GetAxis(string name) { return Input.GetAxis(name); }
        public float GetAxisRaw(string name) { return Input.GetAxisRaw(name); }
        public bool GetMouseButton(int button) { return Input.GetMouseButton(button); }
        public bool GetKey(KeyCode key) { return Input.GetKey(key); }
        public bool GetKeyDown(KeyCode key) { return Input.GetKeyDown(key); }
        public int TouchCount { get { return Input.touchCount; } }
        public Touch GetTouch(int index) { return Input.GetTouch(index); }
    }

    public static class GameInput
    {
        public static readonly IGameInput Engine = new EngineInput();
        // The input every player behaviour reads; never null (null brings the engine's back).
        static IGameInput current = Engine;

        public static IGameInput Current
        {
            get { return current; }
            set { current = value ?? Engine; }
        }
    }
}
