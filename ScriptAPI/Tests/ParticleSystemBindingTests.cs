using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The particle system's script API: particle arrays in and out, emission on request, simulate
    // with a start delay, the simulation space, the start colour, destroyed receivers, the
    // collider lookup and the renderer's stored fields.
    [TestFixture]
    public class ParticleSystemBindingTests
    {
        private GameObject m_Object;
        private ParticleSystem m_System;

        [SetUp]
        public void MakeSystem()
        {
            m_Object = new GameObject("Particles", typeof(ParticleSystem));
            m_System = m_Object.GetComponent<ParticleSystem>();
            m_System.playOnAwake = false;
            m_System.Clear();
        }

        [TearDown]
        public void DestroySystem()
        {
            Object.DestroyImmediate(m_Object);
        }

        private static ParticleSystem.Particle[] Particles(params float[] lifetimes)
        {
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[lifetimes.Length];
            for (int i = 0; i < lifetimes.Length; ++i)
            {
                particles[i].startLifetime = 2.0f;
                particles[i].lifetime = lifetimes[i];
                particles[i].size = 1.0f;
            }
            return particles;
        }

        [TestCase(20)]
        [TestCase(-1)]
        [TestCase(10)]
        public void SetParticlesTakesAtMostTheArray(int size)
        {
            m_System.SetParticles(Particles(1, 1, 1, 1, 1, 1, 1, 1, 1, 1), size);
            Assert.AreEqual(10, m_System.particleCount);
        }

        [Test]
        public void SetParticlesLowersLifetimesInTheCallersArrayAndDropsNegativeOnes()
        {
            ParticleSystem.Particle[] particles = Particles(5, -1, 0);
            m_System.SetParticles(particles, particles.Length);
            Assert.AreEqual(2.0f, particles[0].lifetime);
            Assert.AreEqual(2, m_System.particleCount, "lifetime 0 stays, -1 dies");
        }

        [Test]
        public void GetParticlesFillsWhatTheArrayHolds()
        {
            m_System.Emit(10);
            ParticleSystem.Particle[] three = new ParticleSystem.Particle[3];
            Assert.AreEqual(3, m_System.GetParticles(three));
            Assert.Greater(three[2].startLifetime, 0.0f);
        }

        [Test]
        public void EmitIsBoundedByTheMaximumAndIgnoresNonPositiveCounts()
        {
            m_System.maxParticles = 50;
            m_System.Emit(20);
            m_System.Emit(100);
            Assert.AreEqual(50, m_System.particleCount);
            m_System.Clear();
            m_System.Emit(0);
            m_System.Emit(-5);
            Assert.AreEqual(0, m_System.particleCount);
            m_System.maxParticles = -1;
            Assert.AreEqual(0, m_System.maxParticles);
        }

        [Test]
        public void EmitOfAParticleWithoutLifetimeAddsNothing()
        {
            ParticleSystem.Particle dead = Particles(0)[0];
            m_System.Emit(dead);
            Assert.AreEqual(0, m_System.particleCount);
            m_System.Emit(Particles(1)[0]);
            Assert.AreEqual(1, m_System.particleCount);
        }

        [Test]
        public void SimulateWithRestartEatsTheStartDelayAndEndsPaused()
        {
            m_System.startDelay = 1.0f;
            m_System.emissionRate = 10.0f;
            m_System.startLifetime = 5.0f;
            m_System.Simulate(1.5f);
            Assert.IsTrue(m_System.isPaused);
            Assert.IsFalse(m_System.isPlaying);
            Assert.AreEqual(5, m_System.particleCount, 1);
        }

        [Test]
        public void AnyOtherSimulationSpaceIsWorld()
        {
            m_System.simulationSpace = (ParticleSystemSimulationSpace)5;
            Assert.AreEqual(ParticleSystemSimulationSpace.World, m_System.simulationSpace);
            m_System.simulationSpace = ParticleSystemSimulationSpace.Local;
            Assert.AreEqual(ParticleSystemSimulationSpace.Local, m_System.simulationSpace);
        }

        [TestCase(0.5f, 0.25f, 1.5f, 1.0f, 128, 64, 255, 255)]
        [TestCase(1.5f, -1.0f, 0.5f, 1.0f, 255, 0, 128, 255)]
        public void TheStartColourIsStoredAsBytes(float r, float g, float b, float a, int rb, int gb, int bb, int ab)
        {
            m_System.startColor = new Color(r, g, b, a);
            Color read = m_System.startColor;
            Assert.AreEqual(rb / 255.0f, read.r, 1e-6f);
            Assert.AreEqual(gb / 255.0f, read.g, 1e-6f);
            Assert.AreEqual(bb / 255.0f, read.b, 1e-6f);
            Assert.AreEqual(ab / 255.0f, read.a, 1e-6f);
        }

        [Test]
        public void ADestroyedSystemRaisesTheNullReferenceError()
        {
            ParticleSystem system = m_System;
            Object.DestroyImmediate(system);
            Assert.Throws<System.NullReferenceException>(() => { float unused = system.startDelay; });
            Assert.Throws<System.NullReferenceException>(() => system.Play());
            Assert.Throws<System.NullReferenceException>(() => system.Emit(1));
            Assert.Throws<System.NullReferenceException>(() => { int unused = system.safeCollisionEventSize; });
        }

        [Test]
        public void TheColliderOfAnEmptyEventIsNull()
        {
            ParticleSystem.CollisionEvent none = new ParticleSystem.CollisionEvent();
            Assert.IsNull(none.collider);
            ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[4];
            Assert.AreEqual(0, m_System.GetCollisionEvents(m_Object, events));
            Assert.AreEqual(0, m_System.safeCollisionEventSize);
        }

        [Test]
        public void EveryCallButTheCollisionReadsWaitsForTheJobs()
        {
            GameObject[] objects = new GameObject[100];
            ParticleSystem[] systems = new ParticleSystem[100];
            for (int i = 0; i < objects.Length; ++i)
            {
                objects[i] = new GameObject("Busy", typeof(ParticleSystem));
                systems[i] = objects[i].GetComponent<ParticleSystem>();
                systems[i].maxParticles = 1000;
                systems[i].startLifetime = 100.0f;
                systems[i].Emit(1000);
            }
            ParticleSystem s = systems[0];
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[4];
            System.Action[] calls = {
                () => { float v = s.startDelay; }, () => s.startDelay = 0.0f, () => { bool v = s.isPlaying; },
                () => { bool v = s.isStopped; }, () => { bool v = s.isPaused; }, () => { bool v = s.loop; }, () => s.loop = true,
                () => { bool v = s.playOnAwake; }, () => s.playOnAwake = false, () => { float v = s.time; },
                () => s.time = s.time, () => { float v = s.duration; }, () => { float v = s.playbackSpeed; },
                () => s.playbackSpeed = 1.0f, () => { int v = s.particleCount; }, () => { bool v = s.enableEmission; },
                () => s.enableEmission = true, () => { float v = s.emissionRate; }, () => s.emissionRate = 10.0f,
                () => { float v = s.startSpeed; }, () => s.startSpeed = 1.0f, () => { float v = s.startSize; },
                () => s.startSize = 1.0f, () => { Color v = s.startColor; }, () => s.startColor = Color.white,
                () => { float v = s.startRotation; }, () => s.startRotation = 0.0f, () => { float v = s.startLifetime; },
                () => s.startLifetime = 100.0f, () => { float v = s.gravityModifier; }, () => s.gravityModifier = 0.0f,
                () => { int v = s.maxParticles; }, () => s.maxParticles = 1000, () => { ParticleSystemSimulationSpace v = s.simulationSpace; },
                () => s.simulationSpace = ParticleSystemSimulationSpace.Local, () => { uint v = s.randomSeed; },
                () => s.randomSeed = 0, () => s.GetParticles(particles), () => s.SetParticles(particles, 0),
                () => s.Simulate(0.0f, false), () => s.Play(), () => s.Stop(), () => s.Pause(), () => s.Clear(),
                () => s.IsAlive(), () => s.Emit(1), () => s.Emit(Particles(1)[0])};
            try
            {
                for (int i = 0; i < calls.Length; ++i)
                {
                    ParticleCalls.BeginFrame();
                    Assert.IsTrue(ParticleCalls.JobsInFlight(), "the frame runs");
                    calls[i]();
                    Assert.IsFalse(ParticleCalls.JobsInFlight(), "call " + i);
                    ParticleCalls.EndFrame();
                }
                // The readable collision events need no wait.
                ParticleCalls.BeginFrame();
                int size = s.safeCollisionEventSize;
                Assert.AreEqual(0, size);
                Assert.IsTrue(ParticleCalls.JobsInFlight());
                ParticleCalls.EndFrame();
            }
            finally
            {
                foreach (GameObject o in objects)
                    Object.DestroyImmediate(o);
            }
        }

        [Test]
        public void RateSpeedAndLifetimeSettersSpoilTheClosedFormSizeDoesNot()
        {
            m_System.startSize = 2.0f;
            Assert.IsFalse(ParticleCalls.ClosedFormSpoiled(m_System));
            m_System.emissionRate = 5.0f;
            Assert.IsTrue(ParticleCalls.ClosedFormSpoiled(m_System));
            m_System.Play();
            Assert.IsFalse(ParticleCalls.ClosedFormSpoiled(m_System));
            m_System.startSpeed = 2.0f;
            Assert.IsTrue(ParticleCalls.ClosedFormSpoiled(m_System));
        }

        [Test]
        public void EmitOfOneParticleBuildsItFromTheArguments()
        {
            Color32 c = new Color32(10, 20, 30, 40);
            m_System.Emit(new Vector3(1, 0, 0), new Vector3(0, 1, 0), 2.0f, 3.0f, c);
            ParticleSystem.Particle[] read = new ParticleSystem.Particle[2];
            Assert.AreEqual(1, m_System.GetParticles(read));
            ParticleSystem.Particle p = read[0];
            Assert.AreEqual(new Vector3(1, 0, 0), p.position);
            Assert.AreEqual(new Vector3(0, 1, 0), p.velocity);
            Assert.AreEqual(2.0f, p.size);
            Assert.AreEqual(3.0f, p.lifetime);
            Assert.AreEqual(3.0f, p.startLifetime);
            Assert.AreEqual(0.0f, p.rotation);
            Assert.AreEqual(0.0f, p.angularVelocity);
            Assert.AreEqual(5u, p.randomSeed);
            Assert.AreEqual(c, p.color);
        }

        [TestCase(int.MaxValue, 100)]
        [TestCase(0, 0)]
        [TestCase(-5, 0)]
        public void EmitOfACountKeepsToTheMaximum(int count, int expected)
        {
            m_System.maxParticles = 100;
            m_System.Emit(count);
            Assert.AreEqual(expected, m_System.particleCount);
        }

        [Test]
        public void EmitOfAParticlePassesNotANumberOnUnchanged()
        {
            ParticleSystem.Particle p = Particles(1)[0];
            p.position = new Vector3(float.NaN, 0, 0);
            m_System.Emit(p);
            ParticleSystem.Particle[] read = new ParticleSystem.Particle[1];
            Assert.AreEqual(1, m_System.GetParticles(read));
            Assert.IsNaN(read[0].position.x);
            p.lifetime = float.NaN;
            m_System.Emit(p);
            Assert.AreEqual(1, m_System.particleCount, "no lifetime left");
        }

        // The stored word of a field of the 84-byte record, as the engine reads it.
        private static float StoredFloat(ParticleSystem.Particle p, int offset)
        {
            System.IntPtr memory = System.Runtime.InteropServices.Marshal.AllocHGlobal(84);
            try
            {
                System.Runtime.InteropServices.Marshal.StructureToPtr(p, memory, false);
                return System.BitConverter.ToSingle(System.BitConverter.GetBytes(System.Runtime.InteropServices.Marshal.ReadInt32(memory, offset)), 0);
            }
            finally
            {
                System.Runtime.InteropServices.Marshal.FreeHGlobal(memory);
            }
        }

        [TestCase(90.0f, 1.5707964f)]
        [TestCase(-45.0f, -0.7853982f)]
        [TestCase(720.0f, 12.566371f)]
        public void AnglesAreDegreesOverStoredRadians(float degrees, float radians)
        {
            ParticleSystem.Particle p = new ParticleSystem.Particle();
            p.rotation = degrees;
            p.angularVelocity = 2 * degrees;
            Assert.AreEqual(radians, StoredFloat(p, 48), 1e-6f);
            Assert.AreEqual(2 * radians, StoredFloat(p, 52), 4e-6f);
            Assert.AreEqual(degrees, p.rotation, 1e-4f);
            Assert.AreEqual(2 * degrees, p.angularVelocity, 1e-4f);
        }

        [TestCase(0x3F800000u, 1.0f)]
        [TestCase(0x3F000000u, 0.5f)]
        [TestCase(0xC0200000u, -2.5f)]
        [TestCase(0u, 0.0f)]
        public void TheRandomValueIsTheSeedsBits(uint seed, float value)
        {
            ParticleSystem.Particle p = new ParticleSystem.Particle();
            p.randomSeed = seed;
            Assert.AreEqual(value, p.randomValue);
            p.randomSeed = 12345;
            p.randomValue = value;
            Assert.AreEqual(seed, p.randomSeed);
        }

        private static ParticleSystem.CollisionEvent EventWith(int colliderInstanceID)
        {
            object boxed = new ParticleSystem.CollisionEvent();
            typeof(ParticleSystem.CollisionEvent).GetField("m_ColliderInstanceID",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).SetValue(boxed, colliderInstanceID);
            return (ParticleSystem.CollisionEvent)boxed;
        }

        [Test]
        public void TheColliderOfAnEventIsTheColliderOfItsInstanceID()
        {
            GameObject box = new GameObject("Box", typeof(BoxCollider));
            try
            {
                BoxCollider collider = box.GetComponent<BoxCollider>();
                Assert.AreSame(collider, EventWith(collider.GetInstanceID()).collider);
                Assert.IsNull(EventWith(0).collider);
                Assert.IsNull(EventWith(box.GetInstanceID()).collider, "a game object is no collider");
                Assert.IsNull(EventWith(m_System.GetInstanceID()).collider, "nor is a particle system");
                int id = collider.GetInstanceID();
                Object.DestroyImmediate(collider);
                Assert.IsNull(EventWith(id).collider, "destroyed");
            }
            finally
            {
                Object.DestroyImmediate(box);
            }
        }

        [Test]
        public void TheTypedPropertiesAnswerTheSystem()
        {
            ParticleSystem viaComponent = m_Object.transform.particleSystem;
            ParticleSystem viaObject = m_Object.particleSystem;
            Assert.AreSame(m_System, viaComponent);
            Assert.AreSame(m_System, viaObject);
            Assert.IsNull(m_Object.particleEmitter);
        }

        [Test]
        public void TheRendererStoresItsFields()
        {
            ParticleSystemRenderer renderer = m_Object.GetComponent<ParticleSystemRenderer>();
            Assert.IsNotNull(renderer, "a new system gets its renderer");
            renderer.renderMode = ParticleSystemRenderMode.Stretch;
            renderer.lengthScale = 3.0f;
            renderer.velocityScale = 0.5f;
            renderer.cameraVelocityScale = 0.25f;
            renderer.maxParticleSize = -1.0f;
            Assert.AreEqual(ParticleSystemRenderMode.Stretch, renderer.renderMode);
            Assert.AreEqual(3.0f, renderer.lengthScale);
            Assert.AreEqual(0.5f, renderer.velocityScale);
            Assert.AreEqual(0.25f, renderer.cameraVelocityScale);
            Assert.AreEqual(-1.0f, renderer.maxParticleSize, "stored as given");
            renderer.mesh = null;
            Assert.IsNull(renderer.mesh);
        }
    }
}
