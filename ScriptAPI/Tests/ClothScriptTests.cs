using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The cloth components from scripts over the real kit: an interactive sheet of 10 x 10
    // vertices and a skinned cloth over a skinned mesh of 8 x 8.
    [TestFixture]
    public class ClothScriptTests : MadeObjectsFixture
    {
        private readonly List<Mesh> m_Meshes = new List<Mesh>();

        [TearDown]
        public void DestroyMeshes()
        {
            DestroyMade(); // the cloths first, then their meshes
            foreach (Mesh mesh in m_Meshes)
                if (mesh != null)
                    Object.DestroyImmediate(mesh);
            m_Meshes.Clear();
        }

        // A square sheet of n x n vertices, 1 m wide, hanging in the xy plane from its top row at y = 1.
        private Mesh Sheet(int n)
        {
            var vertices = new Vector3[n * n];
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    vertices[r * n + c] = new Vector3(c / (float)(n - 1), r / (float)(n - 1), 0);
            var triangles = new List<int>();
            for (int r = 0; r + 1 < n; ++r)
                for (int c = 0; c + 1 < n; ++c)
                {
                    int a = r * n + c, b = a + 1, d = a + n, e = d + 1;
                    triangles.AddRange(new[] { a, b, d, b, e, d });
                }
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.triangles = triangles.ToArray();
            m_Meshes.Add(mesh);
            return mesh;
        }

        private InteractiveCloth Interactive(string name)
        {
            InteractiveCloth cloth = Make(name).AddComponent<InteractiveCloth>();
            cloth.mesh = Sheet(10);
            return cloth;
        }

        private SkinnedCloth Skinned(string name)
        {
            GameObject go = Make(name);
            go.AddComponent<SkinnedMeshRenderer>().sharedMesh = Sheet(8);
            return go.AddComponent<SkinnedCloth>();
        }

        private static int[] Bits(Vector3[] vertices)
        {
            var bits = new int[vertices.Length * 3];
            for (int i = 0; i < vertices.Length; ++i)
            {
                bits[3 * i] = RecordWords.Bits(vertices[i].x);
                bits[3 * i + 1] = RecordWords.Bits(vertices[i].y);
                bits[3 * i + 2] = RecordWords.Bits(vertices[i].z);
            }
            return bits;
        }

        // What one way of attaching leaves after 20 steps of a sheet pulled down hard: the
        // particles held right after attaching and after the steps, the body's height and the
        // vertices' bits.
        private struct AttachResult
        {
            public int heldAtFirst, heldAfter;
            public float bodyHeight;
            public int[] vertices;
        }

        private AttachResult AttachAndPull(Action<InteractiveCloth, Collider> attach)
        {
            PhysicsComponentCalls.ResetClothRandom();
            // A dynamic bar without gravity around the top row: a two-way attachment pulls it down.
            GameObject bar = Make("Bar");
            bar.transform.position = new Vector3(0.5f, 1, 0);
            BoxCollider box = bar.AddComponent<BoxCollider>();
            box.size = new Vector3(1.2f, 0.05f, 0.2f);
            Rigidbody body = bar.AddComponent<Rigidbody>();
            body.useGravity = false;
            InteractiveCloth cloth = Interactive("Sheet");
            cloth.stretchingStiffness = 0.2f;
            cloth.attachmentTearFactor = 1.05f;
            cloth.externalAcceleration = new Vector3(0, -60, 0);
            attach(cloth, box);
            AttachResult result;
            result.heldAtFirst = PhysicsComponentCalls.AttachedParticles(cloth);
            Assert.IsTrue(PhysicsComponentCalls.FixedStepsWithBehaviours(20));
            result.heldAfter = PhysicsComponentCalls.AttachedParticles(cloth);
            result.bodyHeight = bar.transform.position.y;
            result.vertices = Bits(cloth.vertices);
            Object.DestroyImmediate(cloth.gameObject);
            Object.DestroyImmediate(bar);
            return result;
        }

        [Test]
        public void AttachingWithoutFlagsIsNeitherTearableNorTwoWay()
        {
            AttachResult internalCall = AttachAndPull((cloth, c) => cloth.AttachToCollider(c, false, false));
            Assert.AreEqual(10, internalCall.heldAtFirst, "the top row is inside the bar");
            Assert.AreEqual(10, internalCall.heldAfter, "a plain attachment does not tear");
            Assert.AreEqual(1.0f, internalCall.bodyHeight, "a one-way attachment leaves the body where it is");

            foreach (var way in new[] {
                new KeyValuePair<string, Action<InteractiveCloth, Collider>>("AttachToCollider(c)", (cloth, c) => cloth.AttachToCollider(c)),
                new KeyValuePair<string, Action<InteractiveCloth, Collider>>("AttachToCollider(c, false)",
                                                                             (cloth, c) => cloth.AttachToCollider(c, false)) })
            {
                AttachResult result = AttachAndPull(way.Value);
                Assert.AreEqual(internalCall.heldAtFirst, result.heldAtFirst, way.Key);
                Assert.AreEqual(internalCall.heldAfter, result.heldAfter, way.Key);
                Assert.AreEqual(internalCall.bodyHeight, result.bodyHeight, way.Key);
                CollectionAssert.AreEqual(internalCall.vertices, result.vertices, way.Key);
            }

            // The same pull tells the flags apart.
            AttachResult tearable = AttachAndPull((cloth, c) => cloth.AttachToCollider(c, true));
            Assert.Less(tearable.heldAfter, tearable.heldAtFirst, "a tearable attachment lets go");
            AttachResult twoWay = AttachAndPull((cloth, c) => cloth.AttachToCollider(c, false, true));
            Assert.Less(twoWay.bodyHeight, 1.0f, "a two-way attachment pulls the body");

            AttachResult none = AttachAndPull((cloth, c) => cloth.AttachToCollider(null));
            Assert.AreEqual(0, none.heldAtFirst);
        }

        private int[] PushedVertices(Action<InteractiveCloth> push)
        {
            PhysicsComponentCalls.ResetClothRandom();
            InteractiveCloth cloth = Interactive("Pushed");
            cloth.useGravity = false;
            push(cloth);
            Assert.IsTrue(PhysicsComponentCalls.FixedStepsWithBehaviours(20));
            int[] bits = Bits(cloth.vertices);
            Object.DestroyImmediate(cloth.gameObject);
            return bits;
        }

        [Test]
        public void ForceAtPositionWithoutAModeIsAPlainForce()
        {
            Vector3 force = new Vector3(0, 0, 50), at = new Vector3(0.5f, 0.5f, 0);
            int[] withoutMode = PushedVertices(cloth => cloth.AddForceAtPosition(force, at, 0.5f));
            int[] withForce = PushedVertices(cloth => cloth.AddForceAtPosition(force, at, 0.5f, ForceMode.Force));
            int[] withImpulse = PushedVertices(cloth => cloth.AddForceAtPosition(force, at, 0.5f, ForceMode.Impulse));
            int[] untouched = PushedVertices(cloth => { });
            Assert.AreEqual(300, withoutMode.Length);
            CollectionAssert.AreEqual(withForce, withoutMode);
            CollectionAssert.AreNotEqual(untouched, withoutMode, "the force moved the sheet");
            CollectionAssert.AreNotEqual(withImpulse, withoutMode, "the mode reaches the kit");
        }

        // Thirty frames after one way of fading out: the fade value of each frame and the
        // simulated vertices' bits.
        private KeyValuePair<float[], int[]> FadedOut(Action<SkinnedCloth> fade)
        {
            PhysicsComponentCalls.ResetClothRandom();
            SkinnedCloth cloth = Skinned("Skinned");
            cloth.SetEnabledFading(true, 0);
            PhysicsComponentCalls.StepSkinnedCloth(cloth, 1); // fully faded in
            fade(cloth);
            float[] fades = PhysicsComponentCalls.StepSkinnedCloth(cloth, 30);
            var result = new KeyValuePair<float[], int[]>(fades, Bits(cloth.vertices));
            Assert.IsFalse(cloth.enabled, "faded out, the cloth disables itself");
            Object.DestroyImmediate(cloth.gameObject);
            return result;
        }

        // The frames' time is scripted (a fixed step of 1/60 s per frame), so the fade is checked
        // step by step on every host, however slowly its frames run.
        [Test]
        public void FadingWithoutATimeTakesHalfASecond()
        {
            const double step = 1.0 / 60;
            LifecycleCalls.UseFakeRealTime(true, 10.0, step);
            try
            {
                // The clock's first frames after the switch still carry the reset's delta.
                TestCalls.RunPlayerLoopFrames(3);
                Assert.AreEqual((float)step, Time.deltaTime, 1e-6f, "the scripted frame step");
                var viaDefault = FadedOut(cloth => cloth.SetEnabledFading(false));
                var viaCall = FadedOut(cloth => cloth.SetEnabledFading(false, 0.5f));
                var faster = FadedOut(cloth => cloth.SetEnabledFading(false, 0.1f));
                Assert.AreEqual(30, viaDefault.Key.Length);
                Assert.AreEqual(64 * 3, viaDefault.Value.Length, "the simulated vertices");
                CollectionAssert.AreEqual(viaCall.Key, viaDefault.Key);
                CollectionAssert.AreEqual(viaCall.Value, viaDefault.Value);
                Assert.AreEqual(1 - Time.deltaTime / 0.5f, viaDefault.Key[0], 1e-5f);
                // Half a second of 1/60 s frames: 30 steps of 1/30 each, the last one at 0.
                Assert.AreEqual(0f, viaDefault.Key[29], 1e-4f, "faded out after 30 frames");
                Assert.Greater(viaDefault.Key[28], 0f, "still fading one frame before");
                CollectionAssert.AreNotEqual(faster.Key, viaDefault.Key);
            }
            finally
            {
                LifecycleCalls.UseFakeRealTime(false, 0, 0);
            }
        }

        [Test]
        public void CoefficientsAreCopiesAndOnlyAFullArrayIsStored()
        {
            SkinnedCloth cloth = Skinned("Coefficients");
            ClothSkinningCoefficient[] read = cloth.coefficients;
            Assert.AreEqual(64, read.Length);
            float original = read[5].maxDistance;
            read[5].maxDistance = 0.25f;
            Assert.AreEqual(original, cloth.coefficients[5].maxDistance, "the array read is a copy");
            Assert.AreNotSame(read, cloth.coefficients);

            foreach (ClothSkinningCoefficient[] wrong in new[] { new ClothSkinningCoefficient[63], null })
            {
                PhysicsCalls.StartLogCapture();
                cloth.coefficients = wrong;
                StringAssert.Contains("Number of coefficients must match number of vertices!", PhysicsCalls.StopLogCapture());
                Assert.AreEqual(original, cloth.coefficients[5].maxDistance);
            }

            read[5].collisionSphereDistance = 0.125f;
            cloth.coefficients = read;
            ClothSkinningCoefficient stored = cloth.coefficients[5];
            Assert.AreEqual(0.25f, stored.maxDistance);
            Assert.AreEqual(0.125f, stored.collisionSphereDistance);
            Assert.AreEqual(read[6].maxDistance, cloth.coefficients[6].maxDistance);
        }

        [TestCase("maxDistance", 0)]
        [TestCase("maxDistanceBias", 1)]
        [TestCase("collisionSphereRadius", 2)]
        [TestCase("collisionSphereDistance", 3)]
        public void CoefficientFieldsAreTheNativeWords(string field, int word)
        {
            Assert.AreEqual(16, System.Runtime.InteropServices.Marshal.SizeOf(typeof(ClothSkinningCoefficient)));
            object boxed = new ClothSkinningCoefficient();
            JointRecordTests.SetMember(boxed, field, 0.75f);
            int[] words = RecordWords.OfBoxed(boxed);
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(i == word ? RecordWords.Bits(0.75f) : 0, words[i], field + ", word " + i);
        }

        [Test]
        public void AccelerationsRoundTripOnTheirOwn()
        {
            InteractiveCloth cloth = Interactive("Accelerations");
            cloth.externalAcceleration = new Vector3(1, 2, 3);
            cloth.randomAcceleration = new Vector3(4, 5, 6);
            Assert.AreEqual(new Vector3(1, 2, 3), cloth.externalAcceleration);
            Assert.AreEqual(new Vector3(4, 5, 6), cloth.randomAcceleration);
        }

        // Every property and method of the cloth classes on a destroyed component raises
        // NullReferenceException.
        [TestCase(typeof(InteractiveCloth))]
        [TestCase(typeof(SkinnedCloth))]
        [TestCase(typeof(ClothRenderer))]
        public void DestroyedClothRaisesFromEveryMember(Type type)
        {
            Component cloth = Make(type.Name).AddComponent(type);
            Object.DestroyImmediate(cloth);
            Assert.Greater(DeadHandleSweep.AssertEveryMemberRaises(cloth, type, typeof(Cloth)), 0);
        }
    }
}
