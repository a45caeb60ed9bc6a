using System;
using System.Collections.Generic;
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
            // Degrees and degrees per second; stored in radians.
            public float rotation { get { return (float)(m_Rotation * 57.29578); } set { m_Rotation = (float)(value * 0.017453292); } }
            public float angularVelocity { get { return (float)(m_AngularVelocity * 57.29578); } set { m_AngularVelocity = (float)(value * 0.017453292); } }
            public Color32 color { get { return m_Color; } set { m_Color = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }

            // The seed's 32 bits read as a float.
            public float randomValue
            {
                get { return BitConverter.ToSingle(BitConverter.GetBytes(m_RandomSeed), 0); }
                set { m_RandomSeed = BitConverter.ToUInt32(BitConverter.GetBytes(value), 0); }
            }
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
            public Collider collider { get { return InstanceIDToCollider(m_ColliderInstanceID); } }
        }

        // The collider of that instance ID; null for 0, a destroyed object or one that is no collider.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider InstanceIDToCollider(int instanceID);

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

        // The playback calls act on this system and, with children, on every system below it that
        // is reached through game objects holding one (see GetParticleSystems). A destroyed system
        // has no such collection: the with-children forms then raise NullReferenceException.

        // Advances t seconds at once (restarting first unless told not to); ends paused.
        public void Simulate(float t) { Simulate(t, true, true); }

        public void Simulate(float t, bool withChildren) { Simulate(t, withChildren, true); }

        public void Simulate(float t, bool withChildren, bool restart)
        {
            if (!withChildren)
            {
                Internal_Simulate(t, restart);
                return;
            }
            ParticleSystem[] systems = GetParticleSystems(this);
            for (int i = 0; i < systems.Length; ++i)
                systems[i].Internal_Simulate(t, restart);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Simulate(float t, bool restart);

        // The call on this system, or on each system of the collection (the calls pass lambdas
        // without captures, which the compiler makes once).
        private void ForEachConcerned(bool withChildren, Action<ParticleSystem> call)
        {
            if (!withChildren)
            {
                call(this);
                return;
            }
            ParticleSystem[] systems = GetParticleSystems(this);
            for (int i = 0; i < systems.Length; ++i)
                call(systems[i]);
        }

        public void Play() { Play(true); }

        public void Play(bool withChildren) { ForEachConcerned(withChildren, s => s.Internal_Play()); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Play();

        public void Stop() { Stop(true); }

        public void Stop(bool withChildren) { ForEachConcerned(withChildren, s => s.Internal_Stop()); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Stop();

        public void Pause() { Pause(true); }

        public void Pause(bool withChildren) { ForEachConcerned(withChildren, s => s.Internal_Pause()); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Pause();

        public void Clear() { Clear(true); }

        public void Clear(bool withChildren) { ForEachConcerned(withChildren, s => s.Internal_Clear()); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Clear();

        // Whether this system (or, with children, any system of the collection) plays or has particles.
        public bool IsAlive() { return IsAlive(true); }

        public bool IsAlive(bool withChildren)
        {
            if (!withChildren)
                return Internal_IsAlive();
            ParticleSystem[] systems = GetParticleSystems(this);
            for (int i = 0; i < systems.Length; ++i)
            {
                if (systems[i].Internal_IsAlive())
                    return true;
            }
            return false;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_IsAlive();

        // count particles at once at the transform; 0 or less does nothing.
        public void Emit(int count) { INTERNAL_CALL_Emit(this, count); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Emit(ParticleSystem self, int count);

        // One particle at position moving at velocity, living lifetime seconds, unrotated, seed 5.
        public void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
        {
            Particle particle = new Particle();
            particle.position = position;
            particle.velocity = velocity;
            particle.lifetime = lifetime;
            particle.startLifetime = lifetime;
            particle.size = size;
            particle.rotation = 0.0f;
            particle.angularVelocity = 0.0f;
            particle.color = color;
            particle.randomSeed = 5;
            Internal_Emit(ref particle);
        }

        // One particle as given (its lifetime lowered to its start lifetime; none left: ignored).
        public void Emit(Particle particle) { Internal_Emit(ref particle); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Emit(ref Particle particle);

        // The systems a with-children call acts on: root first, then depth first through the child
        // game objects that hold a particle system (one without it is skipped with its subtree), in
        // child order. Null for a null or destroyed root.
        private static ParticleSystem[] GetParticleSystems(ParticleSystem root)
        {
            if (!root)
                return null;
            List<ParticleSystem> systems = new List<ParticleSystem>();
            systems.Add(root);
            AddChildSystems(root.transform, systems);
            return systems.ToArray();
        }

        // Children by index (the enumeration's order without its enumerator); the typed property
        // looks the system up by class, and answers a live component or null.
        private static void AddChildSystems(Transform transform, List<ParticleSystem> systems)
        {
            int count = transform.childCount;
            for (int i = 0; i < count; ++i)
            {
                Transform child = transform.GetChild(i);
                ParticleSystem system = child.particleSystem;
                if ((object)system != null)
                {
                    systems.Add(system);
                    AddChildSystems(child, systems);
                }
            }
        }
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
