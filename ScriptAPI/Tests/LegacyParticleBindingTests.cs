using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The legacy particle components' script calls: the particle records and their conversions,
    // scripted particles, the clamping setters, the colour keys and the uv tiles, destroyed receivers.
    [TestFixture]
    public class LegacyParticleBindingTests
    {
        private GameObject m_Object;
        private ParticleEmitter m_Emitter;
        private ParticleAnimator m_Animator;
        private ParticleRenderer m_Renderer;

        [SetUp]
        public void MakeEffect()
        {
            m_Object = ParticleCalls.MakeLegacyEffect();
            m_Emitter = (ParticleEmitter)m_Object.GetComponent(typeof(ParticleEmitter));
            m_Animator = m_Object.GetComponent<ParticleAnimator>();
            m_Renderer = m_Object.GetComponent<ParticleRenderer>();
            m_Emitter.emit = false;
        }

        [TearDown]
        public void DestroyEffect()
        {
            if (m_Object != null)
                Object.DestroyImmediate(m_Object);
        }

        private static Particle Make(float energy, float x = 0.0f)
        {
            Particle p = new Particle();
            p.position = new Vector3(x, 0, 0);
            p.energy = energy;
            p.size = 1.0f;
            p.color = Color.white;
            return p;
        }

        [Test]
        public void ParticlesRoundTripThroughDegreesAndBytes()
        {
            Particle p = Make(3.0f, 1.0f);
            p.startEnergy = 1.0f;
            p.rotation = 90.0f;
            p.angularVelocity = -33.3f;
            p.color = new Color(1.2f, 0.5f, -1.0f, 1.0f);
            m_Emitter.particles = new Particle[] { p, Make(0.0f, 2.0f), Make(2.0f, 3.0f) };
            Assert.AreEqual(2, m_Emitter.particleCount);
            Particle[] read = m_Emitter.particles;
            Assert.AreEqual(2, read.Length);
            Assert.AreEqual(90.0f, read[0].rotation, 1e-4f);
            Assert.AreEqual(-33.3f, read[0].angularVelocity, 1e-4f);
            Assert.AreEqual(3.0f, read[0].startEnergy);
            Assert.AreEqual(new Color(1.0f, 128 / 255.0f, 0.0f, 1.0f), read[0].color);
            Assert.AreEqual(3.0f, read[1].position.x);
        }

        [Test]
        public void TooManyParticlesKeepTheFirst16250()
        {
            Particle[] many = new Particle[16251];
            for (int i = 0; i < many.Length; ++i)
                many[i] = Make(1.0f, i);
            m_Emitter.particles = many;
            Assert.AreEqual(16250, m_Emitter.particleCount);
        }

        [Test]
        public void Emit3ClampsTheColourAndEmit2StopsAtTheLimit()
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.size = 1.0f;
            args.energy = 2.0f;
            args.color = new Color(1.5f, 0.0f, 0.0f, 1.0f);
            args.rotation = 45.0f;
            m_Emitter.Emit3(ref args);
            Particle[] read = m_Emitter.particles;
            Assert.AreEqual(1, read.Length);
            Assert.AreEqual(1.0f, read[0].color.r);
            Assert.AreEqual(2.0f, read[0].startEnergy);
            Assert.AreEqual(45.0f, read[0].rotation, 1e-4f);
            m_Emitter.Emit2(20000);
            Assert.AreEqual(16250, m_Emitter.particleCount);
            m_Emitter.Emit2(-5);
            m_Emitter.ClearParticles();
            Assert.AreEqual(0, m_Emitter.particleCount);
        }

        [TestCase(-1.0f, 0.0f)]
        [TestCase(2.5f, 2.5f)]
        public void TheEmitterSettersStoreAtLeastZero(float value, float expected)
        {
            m_Emitter.minSize = value;
            m_Emitter.maxEnergy = value;
            m_Emitter.minEmission = value;
            m_Emitter.rndAngularVelocity = value;
            m_Emitter.angularVelocity = value;
            Assert.AreEqual(expected, m_Emitter.minSize);
            Assert.AreEqual(expected, m_Emitter.maxEnergy);
            Assert.AreEqual(expected, m_Emitter.minEmission);
            Assert.AreEqual(expected, m_Emitter.rndAngularVelocity);
            Assert.AreEqual(value, m_Emitter.angularVelocity);
        }

        [Test]
        public void SimulateRunsOneUpdate()
        {
            m_Emitter.emit = true;
            m_Emitter.minEmission = m_Emitter.maxEmission = 100.0f;
            m_Emitter.Simulate(0.5f);
            Assert.AreEqual(50, m_Emitter.particleCount);
        }

        [Test]
        public void ColourAnimationNeedsExactlyFiveColours()
        {
            Color[] keys = m_Animator.colorAnimation;
            Assert.AreEqual(5, keys.Length);
            Assert.AreEqual(10 / 255.0f, keys[0].a, 1e-6f);
            Assert.Throws<System.NullReferenceException>(() => m_Animator.colorAnimation = null);
            VorelException e = Assert.Throws<VorelException>(() => m_Animator.colorAnimation = new Color[4]);
            Assert.AreEqual(" Array needs to contain exactly 5 Colors for colorAnimation.", e.Message);
            Assert.AreEqual(keys, m_Animator.colorAnimation);
            m_Animator.colorAnimation = new Color[] { Color.red, Color.red, Color.red, Color.red, Color.blue };
            Assert.AreEqual(Color.blue, m_Animator.colorAnimation[4]);
            m_Animator.damping = 2.0f;
            Assert.AreEqual(2.0f, m_Animator.damping);
        }

        [Test]
        public void UvTilesFollowTheTileCounts()
        {
            m_Renderer.uvAnimationXTile = 2;
            m_Renderer.uvAnimationYTile = 3;
            Rect[] tiles = m_Renderer.uvTiles;
            Assert.AreEqual(6, tiles.Length);
            Assert.AreEqual(0.5f, tiles[1].x, 1e-6f);
            Assert.AreEqual(2 / 3.0f, tiles[1].y, 1e-6f);
            m_Renderer.uvAnimationXTile = 1;
            m_Renderer.uvAnimationYTile = 1;
            Assert.AreEqual(0, m_Renderer.uvTiles.Length);
            m_Renderer.uvAnimationXTile = -3;
            Assert.AreEqual(1, m_Renderer.uvAnimationXTile);
            Assert.Throws<System.NullReferenceException>(() => m_Renderer.uvTiles = null);
            m_Renderer.uvTiles = new Rect[] { new Rect(0, 0, 1, 1) };
            Assert.AreEqual(1, m_Renderer.uvTiles.Length);
            m_Renderer.particleRenderMode = ParticleRenderMode.Stretch;
            Assert.AreEqual(ParticleRenderMode.Stretch, m_Renderer.particleRenderMode);
        }

        [Test]
        public void EmitDrawsItsCountFromTheEmissionRangeAfterTheSeed()
        {
            m_Emitter.minEmission = 2.0f;
            m_Emitter.maxEmission = 4.0f;
            int[] seen = new int[5];
            for (int seed = 0; seed < 200; ++seed)
            {
                Random.seed = seed;
                int expected = (int)Random.Range(2.0f, 4.0f);
                Random.seed = seed;
                m_Emitter.ClearParticles();
                m_Emitter.Emit();
                Assert.AreEqual(expected, m_Emitter.particleCount, "seed " + seed);
                seen[expected]++;
            }
            Assert.Greater(seen[2], 0);
            Assert.Greater(seen[3], 0);
        }

        [TestCase(false, 0.0f, 0.0f)]
        [TestCase(true, 90.0f, 45.0f)]
        [TestCase(true, -30.0f, 720.0f)]
        public void EmitOfOneParticleStoresItsArguments(bool withAngles, float rotation, float angularVelocity)
        {
            Color c = new Color(0.2f, 0.4f, 0.6f, 1.0f);
            if (withAngles)
                m_Emitter.Emit(new Vector3(1, 2, 3), new Vector3(0, 1, 0), 0.5f, 2.0f, c, rotation, angularVelocity);
            else
                m_Emitter.Emit(new Vector3(1, 2, 3), new Vector3(0, 1, 0), 0.5f, 2.0f, c);
            Particle[] read = m_Emitter.particles;
            Assert.AreEqual(1, read.Length);
            Assert.AreEqual(new Vector3(1, 2, 3), read[0].position);
            Assert.AreEqual(new Vector3(0, 1, 0), read[0].velocity);
            Assert.AreEqual(0.5f, read[0].size);
            Assert.AreEqual(2.0f, read[0].energy);
            Assert.AreEqual(2.0f, read[0].startEnergy);
            Assert.AreEqual(rotation, read[0].rotation, 1e-4f);
            Assert.AreEqual(angularVelocity, read[0].angularVelocity, 1e-3f);
            Assert.AreEqual(c.r, read[0].color.r, 1e-6f);
            Assert.AreEqual(c.g, read[0].color.g, 1e-6f);
            Assert.AreEqual(c.b, read[0].color.b, 1e-6f);
            Assert.AreEqual(c.a, read[0].color.a, 1e-6f);
        }

        [TestCase(int.MaxValue, 16250)]
        [TestCase(0, 0)]
        [TestCase(-5, 0)]
        public void EmitOfACountKeepsToTheEmittersLimits(int count, int expected)
        {
            m_Emitter.Emit(count);
            Assert.AreEqual(expected, m_Emitter.particleCount);
        }

        // Distinct values in each field, all exact in the native storage (colours in 8 bits).
        private static Particle Distinct(int i)
        {
            Particle p = new Particle();
            p.position = new Vector3(1 + i, 2, 3);
            p.velocity = new Vector3(4, 5 + i, 6);
            p.energy = 7 + i;
            p.startEnergy = 8 + i;
            p.size = 9 + i;
            p.rotation = 10 + i;
            p.angularVelocity = 11 + i;
            p.color = new Color(51 / 255.0f, 102 / 255.0f, (153 + i) / 255.0f, 204 / 255.0f);
            return p;
        }

        private static void AssertSame(Particle expected, Particle actual, string what)
        {
            Assert.AreEqual(expected.position, actual.position, what);
            Assert.AreEqual(expected.velocity, actual.velocity, what);
            Assert.AreEqual(expected.energy, actual.energy, what);
            Assert.AreEqual(expected.startEnergy, actual.startEnergy, what);
            Assert.AreEqual(expected.size, actual.size, what);
            Assert.AreEqual(expected.rotation, actual.rotation, 1e-4f, what);
            Assert.AreEqual(expected.angularVelocity, actual.angularVelocity, 1e-4f, what);
            Assert.AreEqual(expected.color.r, actual.color.r, 1e-6f, what);
            Assert.AreEqual(expected.color.g, actual.color.g, 1e-6f, what);
            Assert.AreEqual(expected.color.b, actual.color.b, 1e-6f, what);
            Assert.AreEqual(expected.color.a, actual.color.a, 1e-6f, what);
        }

        [Test]
        public void ParticleFieldsKeepTheirOwnValuesInTheRecordAndThroughTheEmitter()
        {
            Particle p = Distinct(0);
            Assert.AreEqual(new Vector3(1, 2, 3), p.position);
            Assert.AreEqual(new Vector3(4, 5, 6), p.velocity);
            Assert.AreEqual(7.0f, p.energy);
            Assert.AreEqual(8.0f, p.startEnergy);
            Assert.AreEqual(9.0f, p.size);
            Assert.AreEqual(10.0f, p.rotation);
            Assert.AreEqual(11.0f, p.angularVelocity);
            Assert.AreEqual(new Color(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 204 / 255.0f), p.color);
            // The engine reads the records by their layout: a field stored in another's place shows.
            Particle[] written = { Distinct(0), Distinct(1), Distinct(2) };
            m_Emitter.particles = written;
            Particle[] read = m_Emitter.particles;
            Assert.AreEqual(written.Length, read.Length);
            for (int i = 0; i < written.Length; ++i)
                AssertSame(written[i], read[i], "particle " + i);
        }

        [Test]
        public void SecondNamesShareTheirSettingsAndTheLegacyValuesReadZero()
        {
            m_Renderer.uvAnimationXTileLegacy = 4;
            Assert.AreEqual(4, m_Renderer.uvAnimationXTile);
            m_Renderer.uvAnimationXTile = 6;
            Assert.AreEqual(6, m_Renderer.uvAnimationXTileLegacy);
            m_Renderer.uvAnimationXTileLegacy = -2;
            Assert.AreEqual(1, m_Renderer.uvAnimationXTile, "the setter's own rule applies");
            m_Renderer.maxParticleSizeLegacy = 0.75f;
            Assert.AreEqual(0.75f, m_Renderer.maxParticleSize);
            m_Renderer.maxParticleSize = 1.5f;
            Assert.AreEqual(1.5f, m_Renderer.maxParticleSizeLegacy);
            m_Renderer.legacyValueA = 5;
            m_Renderer.legacyValueB = 5;
            m_Renderer.legacyValueC = 5;
            Assert.AreEqual(0, m_Renderer.legacyValueA);
            Assert.AreEqual(0, m_Renderer.legacyValueB);
            Assert.AreEqual(0, m_Renderer.legacyValueC);
        }

        [Test]
        public void EachVectorPropertyKeepsItsOwnValue()
        {
            m_Emitter.worldVelocity = new Vector3(1, 0, 0);
            m_Emitter.localVelocity = new Vector3(0, 2, 0);
            m_Emitter.rndVelocity = new Vector3(0, 0, 3);
            m_Animator.worldRotationAxis = new Vector3(4, 0, 0);
            m_Animator.localRotationAxis = new Vector3(0, 5, 0);
            m_Animator.rndForce = new Vector3(0, 0, 6);
            m_Animator.force = new Vector3(7, 7, 7);
            Assert.AreEqual(new Vector3(1, 0, 0), m_Emitter.worldVelocity);
            Assert.AreEqual(new Vector3(0, 2, 0), m_Emitter.localVelocity);
            Assert.AreEqual(new Vector3(0, 0, 3), m_Emitter.rndVelocity);
            Assert.AreEqual(new Vector3(4, 0, 0), m_Animator.worldRotationAxis);
            Assert.AreEqual(new Vector3(0, 5, 0), m_Animator.localRotationAxis);
            Assert.AreEqual(new Vector3(0, 0, 6), m_Animator.rndForce);
            Assert.AreEqual(new Vector3(7, 7, 7), m_Animator.force);
            m_Emitter.Emit(10);
            m_Emitter.ClearParticles();
            Assert.AreEqual(0, m_Emitter.particleCount);
        }

        [Test]
        public void TheTypedPropertiesAnswerTheEmitter()
        {
            ParticleEmitter viaComponent = m_Renderer.particleEmitter;
            ParticleEmitter viaObject = m_Object.particleEmitter;
            Assert.AreEqual(m_Emitter, viaComponent);
            Assert.AreEqual(m_Emitter, viaObject);
            Assert.IsNull(m_Object.particleSystem);
        }

        [Test]
        public void DestroyedComponentsRaiseTheNullReferenceError()
        {
            ParticleEmitter emitter = m_Emitter;
            ParticleAnimator animator = m_Animator;
            ParticleRenderer renderer = m_Renderer;
            Object.DestroyImmediate(m_Object);
            Assert.Throws<System.NullReferenceException>(() => { float unused = emitter.minSize; });
            Assert.Throws<System.NullReferenceException>(() => emitter.ClearParticles());
            Assert.Throws<System.NullReferenceException>(() => { bool unused = animator.autodestruct; });
            Assert.Throws<System.NullReferenceException>(() => { int unused = renderer.uvAnimationXTile; });
        }
    }
}
