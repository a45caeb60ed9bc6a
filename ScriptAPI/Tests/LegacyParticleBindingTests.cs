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
