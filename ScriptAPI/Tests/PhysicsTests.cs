using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The physics settings and physic materials from scripts, read back from the physics kit; every
    // test puts back the settings it changed.
    [TestFixture]
    public class PhysicsTests
    {
        private const string Invalid = "Invalid parameter because it was infinity or nan.\n";
        private Vector3 m_Gravity;
        private float[] m_Floats;
        private int m_Iterations;

        [SetUp]
        public void SaveSettings()
        {
            m_Gravity = Physics.gravity;
            m_Floats = new[] {Physics.minPenetrationForPenalty, Physics.bounceThreshold, Physics.sleepVelocity,
                              Physics.sleepAngularVelocity, Physics.maxAngularVelocity};
            m_Iterations = Physics.solverIterationCount;
        }

        [TearDown]
        public void RestoreSettings()
        {
            Physics.gravity = m_Gravity;
            Physics.minPenetrationForPenalty = m_Floats[0];
            Physics.bounceThreshold = m_Floats[1];
            Physics.sleepVelocity = m_Floats[2];
            Physics.sleepAngularVelocity = m_Floats[3];
            Physics.maxAngularVelocity = m_Floats[4];
            Physics.solverIterationCount = m_Iterations;
            for (int i = 0; i < 32; i++)
                for (int j = 0; j < 32; j++)
                    Physics.IgnoreLayerCollision(i, j, false);
        }

        [Test]
        public void TheGameStartsWithTheDefaultSettings()
        {
            Assert.AreEqual(new Vector3(0, -9.81f, 0), Physics.gravity);
            Assert.AreEqual(0.01f, Physics.minPenetrationForPenalty, 1e-7f);
            Assert.AreEqual(6, Physics.solverIterationCount);
            Assert.AreEqual(0.0f, Physics.penetrationPenaltyForce);
            Assert.IsFalse(Physics.GetIgnoreLayerCollision(0, 31));
        }

        [Test]
        public void GravityReachesTheScene()
        {
            Physics.gravity = new Vector3(1, -2, 3);
            Assert.AreEqual(new Vector3(1, -2, 3), Physics.gravity);
            Assert.AreEqual(new Vector3(1, -2, 3), PhysicsCalls.SceneGravity());
        }

        // setting, value, kit parameter, its value in the kit
        [TestCase("minPenetrationForPenalty", 0.05f, 1, 0.05f)]
        [TestCase("bounceThreshold", 2.0f, 4, -2.0f)]
        [TestCase("sleepVelocity", 0.15f, 2, 0.0225f)]
        [TestCase("sleepAngularVelocity", 0.5f, 3, 0.25f)]
        [TestCase("maxAngularVelocity", 12.0f, 7, 12.0f)]
        public void EveryKitHeldSettingReachesTheKitAndReadsBack(string setting, float value, int parameter, float inKit)
        {
            Func<float> get;
            Action<float> set;
            Accessors(setting, out get, out set);
            set(value);
            Assert.AreEqual(inKit, PhysicsCalls.KitParameter(parameter), 1e-6f);
            Assert.AreEqual(value, get(), 1e-6f);
            foreach (float bad in new[] {float.NaN, float.PositiveInfinity, float.NegativeInfinity})
            {
                PhysicsCalls.StartLogCapture();
                set(bad);
                Assert.AreEqual(Invalid, PhysicsCalls.StopLogCapture());
                Assert.AreEqual(inKit, PhysicsCalls.KitParameter(parameter), 1e-6f);
            }
        }

        private static void Accessors(string setting, out Func<float> get, out Action<float> set)
        {
            switch (setting)
            {
            case "minPenetrationForPenalty": get = () => Physics.minPenetrationForPenalty; set = v => Physics.minPenetrationForPenalty = v; return;
            case "bounceThreshold": get = () => Physics.bounceThreshold; set = v => Physics.bounceThreshold = v; return;
            case "sleepVelocity": get = () => Physics.sleepVelocity; set = v => Physics.sleepVelocity = v; return;
            case "sleepAngularVelocity": get = () => Physics.sleepAngularVelocity; set = v => Physics.sleepAngularVelocity = v; return;
            default: get = () => Physics.maxAngularVelocity; set = v => Physics.maxAngularVelocity = v; return;
            }
        }

        [Test]
        public void NonFiniteGravityIsRefusedAndNothingChanges()
        {
            Physics.gravity = new Vector3(0, -5, 0);
            PhysicsCalls.StartLogCapture();
            Physics.gravity = new Vector3(float.NaN, 0, 0);
            Physics.gravity = new Vector3(0, float.PositiveInfinity, 0);
            Assert.AreEqual(Invalid + Invalid, PhysicsCalls.StopLogCapture());
            Assert.AreEqual(new Vector3(0, -5, 0), Physics.gravity);
            Assert.AreEqual(new Vector3(0, -5, 0), PhysicsCalls.SceneGravity());
        }

        [TestCase(0, 1)]
        [TestCase(250, 100)]
        [TestCase(17, 17)]
        public void SolverIterationsAreClamped(int value, int stored)
        {
            Physics.solverIterationCount = value;
            Assert.AreEqual(stored, Physics.solverIterationCount);
        }

        [Test]
        public void PenetrationPenaltyForceReadsZeroWhateverIsSet()
        {
            Physics.penetrationPenaltyForce = 5;
            Assert.AreEqual(0.0f, Physics.penetrationPenaltyForce);
        }

        [Test]
        public void IgnoringALayerPairReachesTheSceneBothWays()
        {
            Physics.IgnoreLayerCollision(3, 8, true);
            Assert.IsTrue(Physics.GetIgnoreLayerCollision(3, 8));
            Assert.IsTrue(Physics.GetIgnoreLayerCollision(8, 3));
            Assert.IsFalse(PhysicsCalls.SceneGroupsCollide(3, 8));
            Assert.IsFalse(Physics.GetIgnoreLayerCollision(3, 7));
            Physics.IgnoreLayerCollision(8, 3, false);
            Assert.IsFalse(Physics.GetIgnoreLayerCollision(3, 8));
            Assert.IsTrue(PhysicsCalls.SceneGroupsCollide(3, 8));
        }

        [TestCase(32, 0)]
        [TestCase(-1, 0)]
        public void LayersOutsideTheRangeLogAndChangeNothing(int layer1, int layer2)
        {
            PhysicsCalls.StartLogCapture();
            Physics.IgnoreLayerCollision(layer1, layer2, true);
            Assert.IsFalse(Physics.GetIgnoreLayerCollision(layer1, layer2));
            const string line = "layer numbers must be between 0 and 31\n";
            Assert.AreEqual(line + line, PhysicsCalls.StopLogCapture());
        }
    }

    [TestFixture]
    public class PhysicMaterialTests
    {
        [Test]
        public void AScriptMaterialHasALiveKitMaterialWhichItsDestructionReleases()
        {
            PhysicMaterial material = new PhysicMaterial("Rubber");
            Assert.AreEqual("Rubber", material.name);
            int index = PhysicsCalls.KitMaterialIndex(material);
            Assert.Greater(index, 2);
            Assert.IsTrue(PhysicsCalls.SceneHasMaterial(index));
            Assert.AreEqual(0.4f, PhysicsCalls.SceneMaterialValue(index, 0));
            Object.DestroyImmediate(material);
            Assert.IsFalse(PhysicsCalls.SceneHasMaterial(index));
            PhysicMaterial next = new PhysicMaterial();
            Assert.AreEqual(index, PhysicsCalls.KitMaterialIndex(next));
            Object.DestroyImmediate(next);
        }

        [Test]
        public void EveryPropertyRoundTripsAndReachesTheKitMaterial()
        {
            PhysicMaterial material = new PhysicMaterial();
            material.dynamicFriction = 0.25f;
            material.staticFriction = 0.75f;
            material.bounciness = 0.5f;
            material.frictionDirection2 = new Vector3(0, 0, 4);
            material.dynamicFriction2 = 0.125f;
            material.staticFriction2 = 1.5f;
            material.frictionCombine = PhysicMaterialCombine.Multiply;
            material.bounceCombine = PhysicMaterialCombine.Minimum;
            Assert.AreEqual(0.25f, material.dynamicFriction);
            Assert.AreEqual(0.75f, material.staticFriction);
            Assert.AreEqual(0.5f, material.bounciness);
            Assert.AreEqual(new Vector3(0, 0, 4), material.frictionDirection2);
            Assert.AreEqual(0.125f, material.dynamicFriction2);
            Assert.AreEqual(1.5f, material.staticFriction2);
            Assert.AreEqual(PhysicMaterialCombine.Multiply, material.frictionCombine);
            Assert.AreEqual(PhysicMaterialCombine.Minimum, material.bounceCombine);
            int index = PhysicsCalls.KitMaterialIndex(material);
            Assert.AreEqual(new[] {0.25f, 0.75f, 0.5f, 2.0f, 1.0f},
                            new[] {PhysicsCalls.SceneMaterialValue(index, 0), PhysicsCalls.SceneMaterialValue(index, 1),
                                   PhysicsCalls.SceneMaterialValue(index, 2), PhysicsCalls.SceneMaterialValue(index, 3),
                                   PhysicsCalls.SceneMaterialValue(index, 4)});
            Object.DestroyImmediate(material);
        }

        [Test]
        public void OutOfRangeValuesAreCorrectedWithTheirMessages()
        {
            PhysicMaterial material = new PhysicMaterial("Odd");
            PhysicsCalls.StartLogCapture();
            material.dynamicFriction = -1;
            material.bounciness = 1.5f;
            material.frictionCombine = (PhysicMaterialCombine)7;
            Assert.AreEqual("Physics material Odd cannot have dynamicFriction = -1.000000\n" +
                            "Physics material Odd cannot have bounciness = 1.500000\n", PhysicsCalls.StopLogCapture());
            Assert.AreEqual(0.0f, material.dynamicFriction);
            Assert.AreEqual(1.0f, material.bounciness);
            Assert.AreEqual(PhysicMaterialCombine.Average, material.frictionCombine);
            Object.DestroyImmediate(material);
        }

        public enum Handle
        {
            Destroyed,
            OtherClass,
            Unlinked
        }

        [TestCase(Handle.Destroyed)]
        [TestCase(Handle.OtherClass)]
        [TestCase(Handle.Unlinked)]
        public void AHandleWithoutAMaterialRaisesNullReferenceAndReadsAsNoMaterial(Handle kind)
        {
            // A destroyed material's handle, as it is or pointed at another object or at none.
            PhysicMaterial material = new PhysicMaterial();
            Object.DestroyImmediate(material);
            GameObject other = kind == Handle.OtherClass ? new GameObject("Other") : null;
            if (kind != Handle.Destroyed)
                PhysicsCalls.PointHandleAt(material, other);
            Assert.Throws<NullReferenceException>(() => { float unused = material.dynamicFriction; });
            Assert.Throws<NullReferenceException>(() => material.bounciness = 0.5f);
            Assert.Throws<NullReferenceException>(() => material.frictionDirection2 = Vector3.zero);
            Assert.AreEqual(-1, PhysicsCalls.KitMaterialIndex(material));
            Assert.AreEqual(-1, PhysicsCalls.KitMaterialIndex(null));
            if (other != null)
                Object.DestroyImmediate(other);
        }
    }
}
