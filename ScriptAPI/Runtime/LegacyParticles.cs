using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // One legacy particle as scripts read and write it (60 bytes): angles in degrees, colour as
    // four floats. The emitter converts to and from its own 48-byte records.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        private Vector3 m_Position;
        private Vector3 m_Velocity;
        private float m_Size;
        private float m_Rotation;
        private float m_AngularVelocity;
        private float m_Energy;
        private float m_StartEnergy;
        private Color m_Color;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
        public float energy { get { return m_Energy; } set { m_Energy = value; } }
        public float startEnergy { get { return m_StartEnergy; } set { m_StartEnergy = value; } }
        public float size { get { return m_Size; } set { m_Size = value; } }
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
    }

    // The arguments of one scripted particle (56 bytes); the engine stores the energy as both
    // energies and the colour in 8 bits per channel.
    [StructLayout(LayoutKind.Sequential)]
    internal struct InternalEmitParticleArguments
    {
        public Vector3 pos;
        public Vector3 velocity;
        public float size;
        public float energy;
        public Color color;
        public float rotation;
        public float angularVelocity;
    }

    public enum ParticleRenderMode
    {
        Billboard = 0,
        Stretch = 3,
        SortedBillboard = 2,
        HorizontalBillboard = 4,
        VerticalBillboard = 5
    }

    // The emitter of the legacy particles on the game object (ellipsoid or mesh). The size, energy,
    // emission and random angular velocity setters store at least 0.
    public class ParticleEmitter : Component
    {
        public extern bool emit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minEnergy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxEnergy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float emitterVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 worldVelocity
        {
            get { Vector3 value; INTERNAL_get_worldVelocity(out value); return value; }
            set { INTERNAL_set_worldVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_worldVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_worldVelocity(ref Vector3 value);

        public Vector3 localVelocity
        {
            get { Vector3 value; INTERNAL_get_localVelocity(out value); return value; }
            set { INTERNAL_set_localVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localVelocity(ref Vector3 value);

        public Vector3 rndVelocity
        {
            get { Vector3 value; INTERNAL_get_rndVelocity(out value); return value; }
            set { INTERNAL_set_rndVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rndVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rndVelocity(ref Vector3 value);

        public extern bool useWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool rndRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float rndAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Particle[] particles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public void ClearParticles() { INTERNAL_CALL_ClearParticles(this); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ClearParticles(ParticleEmitter self);

        // A burst of between the minimum and maximum emission particles (the random float truncated).
        public void Emit()
        {
            Emit2((int)Random.Range(minEmission, maxEmission));
        }

        public void Emit(int count)
        {
            Emit2(count);
        }

        // One particle with energy as both its energy and its start energy, unrotated.
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit(pos, velocity, size, energy, color, 0.0f, 0.0f);
        }

        // The same with a rotation in degrees and an angular velocity in degrees per second.
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation, float angularVelocity)
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.pos = pos;
            args.velocity = velocity;
            args.size = size;
            args.energy = energy;
            args.color = color;
            args.rotation = rotation;
            args.angularVelocity = angularVelocity;
            Emit3(ref args);
        }

        // Resets the emission origin, then adds count particles (none inherit the emitter's movement).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Emit2(int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Emit3(ref InternalEmitParticleArguments args);
        // One update of the emitter, its animator and its collider over deltaTime seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Simulate(float deltaTime);

        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // Ages, colours, moves and removes the legacy particles of the game object's emitter.
    public sealed class ParticleAnimator : Component
    {
        public extern bool doesAnimateColor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 worldRotationAxis
        {
            get { Vector3 value; INTERNAL_get_worldRotationAxis(out value); return value; }
            set { INTERNAL_set_worldRotationAxis(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_worldRotationAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_worldRotationAxis(ref Vector3 value);

        public Vector3 localRotationAxis
        {
            get { Vector3 value; INTERNAL_get_localRotationAxis(out value); return value; }
            set { INTERNAL_set_localRotationAxis(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localRotationAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localRotationAxis(ref Vector3 value);

        public extern float sizeGrow { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 rndForce
        {
            get { Vector3 value; INTERNAL_get_rndForce(out value); return value; }
            set { INTERNAL_set_rndForce(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rndForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rndForce(ref Vector3 value);

        public Vector3 force
        {
            get { Vector3 value; INTERNAL_get_force(out value); return value; }
            set { INTERNAL_set_force(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_force(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_force(ref Vector3 value);

        // Stored as given; the next load or save keeps it in [0, 1].
        public extern float damping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool autodestruct { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Exactly five colours, from birth to death.
        public extern Color[] colorAnimation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // Draws the legacy particles of the game object's emitter.
    public sealed class ParticleRenderer : Renderer
    {
        public extern ParticleRenderMode particleRenderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float lengthScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float velocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float cameraVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxParticleSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // At least 1; a change rebuilds the tile table.
        public extern int uvAnimationXTile { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int uvAnimationYTile { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float uvAnimationCycles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Rect[] uvTiles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Second names of uvAnimationXTile and maxParticleSize.
        public int uvAnimationXTileLegacy { get { return uvAnimationXTile; } set { uvAnimationXTile = value; } }
        public float maxParticleSizeLegacy { get { return maxParticleSize; } set { maxParticleSize = value; } }

        // Settings the renderer no longer has: they read 0 and ignore what is stored.
        public int legacyValueA { get { return 0; } set { } }
        public int legacyValueB { get { return 0; } set { } }
        public int legacyValueC { get { return 0; } set { } }
    }
}
