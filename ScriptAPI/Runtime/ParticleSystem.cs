using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    public enum ParticleSystemRenderMode
    {
        Billboard = 0,
        Stretch = 1,
        HorizontalBillboard = 2,
        VerticalBillboard = 3,
        Mesh = 4
    }

    public enum ParticleSystemSimulationSpace
    {
        Local = 0,
        World = 1
    }

    // A module-based particle effect. Every call waits for the frame's particle jobs first, so a
    // script never sees a half-updated system (the collision-event size and the collider lookup
    // excepted).
    public sealed class ParticleSystem : Component
    {
        // One particle as scripts read and write it (84 bytes, the engine's layout).
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            private Vector3 m_Position;
            private Vector3 m_Velocity;
            private Vector3 m_AnimatedVelocity;
            private Vector3 m_Axis;
            private float m_Rotation;
            private float m_AngularVelocity;
            private float m_Size;
            private Color32 m_Color;
            private uint m_RandomSeed;
            private float m_Lifetime;
            private float m_StartLifetime;
            private float m_EmitAccumulator0;
            private float m_EmitAccumulator1;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
            public float size { get { return m_Size; } set { m_Size = value; } }
            public Vector3 axisOfRotation { get { return m_Axis; } set { m_Axis = value; } }
            // Radians and radians per second, as stored.
            public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
            public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
            public Color32 color { get { return m_Color; } set { m_Color = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }
        }

        // One particle collision (40 bytes): where, the surface normal, the particle's velocity and
        // the collider's instance ID.
        [StructLayout(LayoutKind.Sequential)]
        public struct CollisionEvent
        {
            private Vector3 m_Intersection;
            private Vector3 m_Normal;
            private Vector3 m_Velocity;
            private int m_ColliderInstanceID;

            public Vector3 intersection { get { return m_Intersection; } }
            public Vector3 normal { get { return m_Normal; } }
            public Vector3 velocity { get { return m_Velocity; } }
            public Component collider { get { return InstanceIDToCollider(m_ColliderInstanceID); } }
        }

        // 0 gives null; otherwise the object of that instance ID (null until colliders exist).
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Component InstanceIDToCollider(int instanceID);

        public extern float startDelay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isStopped { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isPaused { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool loop { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool playOnAwake { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float duration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float playbackSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int safeCollisionEventSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool enableEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float emissionRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Stored as a 32-bit colour.
        public Color startColor
        {
            get { Color value; INTERNAL_get_startColor(out value); return value; }
            set { INTERNAL_set_startColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_startColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_startColor(ref Color value);

        public extern float startRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startLifetime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float gravityModifier { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // A negative count is stored as 0.
        public extern int maxParticles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ParticleSystemSimulationSpace simulationSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Takes effect at the next restart.
        public extern uint randomSeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // size below 0 or beyond the array: the whole array. Lifetimes above their start lifetime
        // are lowered in the array too; particles with a negative lifetime die.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParticles(Particle[] particles, int size);

        // Copies min(particle count, array length) particles; the number copied.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetParticles(Particle[] particles);

        // The readable events of this frame that hit the game object; the number copied.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetCollisionEvents(GameObject go, CollisionEvent[] collisionEvents);

        // Advances t seconds at once (restarting first unless told not to); ends paused.
        public void Simulate(float t) { Internal_Simulate(t, true); }

        public void Simulate(float t, bool restart) { Internal_Simulate(t, restart); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Simulate(float t, bool restart);

        public void Play() { Internal_Play(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Play();

        public void Stop() { Internal_Stop(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Stop();

        public void Pause() { Internal_Pause(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Pause();

        public void Clear() { Internal_Clear(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Clear();

        public bool IsAlive() { return Internal_IsAlive(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_IsAlive();

        // count particles at once at the transform; 0 or less does nothing.
        public void Emit(int count) { INTERNAL_CALL_Emit(this, count); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Emit(ParticleSystem self, int count);

        // One particle as given (its lifetime lowered to its start lifetime; none left: ignored).
        public void Emit(Particle particle) { Internal_Emit(ref particle); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Emit(ref Particle particle);
    }

    // The renderer of the particle system on the same game object. The setters store the values
    // as given.
    public sealed class ParticleSystemRenderer : Renderer
    {
        public extern ParticleSystemRenderMode renderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float lengthScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float velocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float cameraVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxParticleSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The first mesh slot; a non-mesh object stores none.
        public extern Mesh mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
