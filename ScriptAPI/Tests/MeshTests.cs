using System;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The script API of meshes, mesh filters and combine records on the test host: channels and
    // their length rules, indices and submeshes, readability, blend-shape queries, the filter's
    // private copy, and the records that cross as raw array memory.
    [TestFixture]
    public class MeshTests
    {
        private Mesh m_Mesh;

        private static Vector3[] Quad()
        {
            return new[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0) };
        }

        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        [SetUp]
        public void MakeMesh()
        {
            m_Mesh = new Mesh();
            m_Mesh.name = "Sector";
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyMesh()
        {
            if (m_Mesh)
                Object.DestroyImmediate(m_Mesh);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void ANewMeshIsEmptyReadableAndHasOneSubmesh()
        {
            Assert.AreEqual(0, m_Mesh.vertexCount);
            Assert.AreEqual(1, m_Mesh.subMeshCount);
            Assert.IsTrue(m_Mesh.isReadable);
            Assert.IsTrue(m_Mesh.GetInstanceID() < 0, "made at run time");
            Assert.AreEqual(0, m_Mesh.vertices.Length);
            Assert.AreEqual(0, m_Mesh.normals.Length);
            Assert.AreEqual(0, m_Mesh.colors.Length);
            Assert.AreEqual(0, m_Mesh.colors32.Length);
            Assert.AreEqual(0, m_Mesh.triangles.Length);
            Assert.AreEqual(0, m_Mesh.boneWeights.Length);
        }

        [TestCase(65535, 65535, false)]
        [TestCase(65536, 0, true)]
        public void VertexCountLimit(int count, int expected, bool refused)
        {
            m_Mesh.vertices = new Vector3[count];
            Assert.AreEqual(expected, m_Mesh.vertexCount);
            Assert.AreEqual(refused ? 1 : 0, Logged("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
        }

        [Test]
        public void BoundsFollowANewVertexCountOnly()
        {
            m_Mesh.vertices = Quad();
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 0), m_Mesh.bounds.center);
            Vector3[] moved = Quad();
            for (int i = 0; i < moved.Length; i++)
                moved[i] += new Vector3(10, 0, 0);
            m_Mesh.vertices = moved;
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 0), m_Mesh.bounds.center, "same count keeps the bounds");
            m_Mesh.RecalculateBounds();
            Assert.AreEqual(new Vector3(10.5f, 0.5f, 0), m_Mesh.bounds.center);
            m_Mesh.vertices = new[] { new Vector3(0, 0, 0), new Vector3(2, 2, 2) };
            Assert.AreEqual(new Vector3(1, 1, 1), m_Mesh.bounds.center, "a new count recomputes them");
        }

        [Test]
        public void FewerVerticesThanTheIndicesNeedAreRefused()
        {
            m_Mesh.vertices = Quad();
            m_Mesh.triangles = new[] { 0, 1, 3 };
            m_Mesh.vertices = new Vector3[3];
            Assert.AreEqual(4, m_Mesh.vertexCount);
            Assert.AreEqual(1, Logged("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array."));
        }

        private static void SetChannel(Mesh mesh, string channel, int length)
        {
            switch (channel)
            {
                case "normals": mesh.normals = length < 0 ? null : new Vector3[length]; break;
                case "tangents": mesh.tangents = length < 0 ? null : new Vector4[length]; break;
                case "uv": mesh.uv = length < 0 ? null : new Vector2[length]; break;
                case "uv2": mesh.uv2 = length < 0 ? null : new Vector2[length]; break;
                case "colors": mesh.colors = length < 0 ? null : new Color[length]; break;
                case "colors32": mesh.colors32 = length < 0 ? null : new Color32[length]; break;
            }
        }

        private static int ChannelLength(Mesh mesh, string channel)
        {
            switch (channel)
            {
                case "normals": return mesh.normals.Length;
                case "tangents": return mesh.tangents.Length;
                case "uv": return mesh.uv.Length;
                case "uv2": return mesh.uv2.Length;
                case "colors": return mesh.colors.Length;
                default: return mesh.colors32.Length;
            }
        }

        [TestCase("normals", "normals")]
        [TestCase("tangents", "tangents")]
        [TestCase("uv", "uv")]
        [TestCase("uv2", "uv2")]
        [TestCase("colors", "colors")]
        [TestCase("colors32", "colors")]
        public void ChannelsOfAnotherLengthAreRefusedAndEmptyOnesRemoved(string channel, string word)
        {
            m_Mesh.vertices = Quad();
            SetChannel(m_Mesh, channel, 4);
            Assert.AreEqual(4, ChannelLength(m_Mesh, channel));
            SetChannel(m_Mesh, channel, 3);
            Assert.AreEqual(1, Logged("Mesh." + word + " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."));
            Assert.AreEqual(4, ChannelLength(m_Mesh, channel), "a refused array changes nothing");
            SetChannel(m_Mesh, channel, 0);
            Assert.AreEqual(0, ChannelLength(m_Mesh, channel), "an empty array removes the channel");
            SetChannel(m_Mesh, channel, 4);
            SetChannel(m_Mesh, channel, -1);
            Assert.AreEqual(0, ChannelLength(m_Mesh, channel), "so does null");
            Assert.AreEqual(4, m_Mesh.vertexCount);
        }

        [Test]
        public void FloatColoursComeBackInStepsOf255()
        {
            m_Mesh.vertices = new Vector3[2];
            m_Mesh.colors = new[] { new Color(0.5f, 1.5f, -0.5f, 1), new Color(0, 0.25f, 1, 0) };
            Color[] back = m_Mesh.colors;
            Assert.AreEqual(128 / 255.0f, back[0].r);
            Assert.AreEqual(1.0f, back[0].g);
            Assert.AreEqual(0.0f, back[0].b);
            Assert.AreEqual(64 / 255.0f, back[1].g);
            Color32[] bytes = m_Mesh.colors32;
            Assert.AreEqual(new byte[] { 128, 255, 0, 255, 0, 64, 255, 0 },
                            new[] { bytes[0].r, bytes[0].g, bytes[0].b, bytes[0].a, bytes[1].r, bytes[1].g, bytes[1].b, bytes[1].a });
        }

        // Floats a conversion would change: negative zero, a denormal, NaN with a payload.
        private static readonly float[] kOddFloats =
        {
            -0.0f, BitConverter.ToSingle(BitConverter.GetBytes(1), 0), BitConverter.ToSingle(BitConverter.GetBytes(0x7FC00123), 0),
            1e-38f, -3.4e38f, 0.1f, 7, 1.0f / 3
        };

        private static float Odd(int i) { return kOddFloats[i % kOddFloats.Length]; }

        private static void AssertSameBits(float[] expected, float[] actual, string what)
        {
            Assert.AreEqual(expected.Length, actual.Length, what);
            for (int i = 0; i < expected.Length; i++)
                Assert.AreEqual(BitConverter.ToInt32(BitConverter.GetBytes(expected[i]), 0), BitConverter.ToInt32(BitConverter.GetBytes(actual[i]), 0),
                                what + " element " + i);
        }

        [Test]
        public void FloatChannelsReadBackByteForByte()
        {
            const int n = 5;
            var vertices = new Vector3[n];
            var normals = new Vector3[n];
            var tangents = new Vector4[n];
            var uv = new Vector2[n];
            var uv2 = new Vector2[n];
            for (int i = 0; i < n; i++)
            {
                vertices[i] = new Vector3(i, Odd(i + 1), Odd(i + 2));
                normals[i] = new Vector3(Odd(i + 3), Odd(i + 4), Odd(i));
                tangents[i] = new Vector4(Odd(i), Odd(i + 5), Odd(i + 6), Odd(i + 7));
                uv[i] = new Vector2(Odd(i + 2), Odd(i + 6));
                uv2[i] = new Vector2(Odd(i + 7), Odd(i + 1));
            }
            m_Mesh.vertices = vertices;
            m_Mesh.normals = normals;
            m_Mesh.tangents = tangents;
            m_Mesh.uv = uv;
            m_Mesh.uv2 = uv2;
            Func<Vector3[], float[]> flat3 = a => { var f = new float[a.Length * 3]; for (int i = 0; i < a.Length; i++) { f[3 * i] = a[i].x; f[3 * i + 1] = a[i].y; f[3 * i + 2] = a[i].z; } return f; };
            Func<Vector2[], float[]> flat2 = a => { var f = new float[a.Length * 2]; for (int i = 0; i < a.Length; i++) { f[2 * i] = a[i].x; f[2 * i + 1] = a[i].y; } return f; };
            Func<Vector4[], float[]> flat4 = a => { var f = new float[a.Length * 4]; for (int i = 0; i < a.Length; i++) { f[4 * i] = a[i].x; f[4 * i + 1] = a[i].y; f[4 * i + 2] = a[i].z; f[4 * i + 3] = a[i].w; } return f; };
            AssertSameBits(flat3(vertices), flat3(m_Mesh.vertices), "vertices");
            AssertSameBits(flat3(normals), flat3(m_Mesh.normals), "normals");
            AssertSameBits(flat4(tangents), flat4(m_Mesh.tangents), "tangents");
            AssertSameBits(flat2(uv), flat2(m_Mesh.uv), "uv");
            AssertSameBits(flat2(uv2), flat2(m_Mesh.uv2), "uv2");
        }

        [Test]
        public void BoneWeightsAndBindPosesCrossAsTheyStand()
        {
            m_Mesh.vertices = new Vector3[2];
            var weights = new BoneWeight[2];
            weights[0].weight0 = 0.75f;
            weights[0].weight1 = 0.25f;
            weights[0].boneIndex0 = 3;
            weights[0].boneIndex1 = 1;
            weights[1].weight0 = 1;
            weights[1].boneIndex3 = 7;
            m_Mesh.boneWeights = weights;
            BoneWeight[] back = m_Mesh.boneWeights;
            Assert.AreEqual(2, back.Length);
            Assert.AreEqual(new object[] { 0.75f, 0.25f, 3, 1, 1.0f, 7 },
                            new object[] { back[0].weight0, back[0].weight1, back[0].boneIndex0, back[0].boneIndex1, back[1].weight0, back[1].boneIndex3 });
            Matrix4x4 pose = Matrix4x4.identity;
            pose[0, 3] = 5;
            m_Mesh.bindposes = new[] { pose, Matrix4x4.identity };
            Matrix4x4[] poses = m_Mesh.bindposes;
            Assert.AreEqual(2, poses.Length);
            Assert.AreEqual(5, poses[0][0, 3]);
            m_Mesh.bindposes = null;
            Assert.AreEqual(0, m_Mesh.bindposes.Length);
        }

        private static BoneWeight Weight(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3)
        {
            var weight = new BoneWeight();
            weight.weight0 = w0;
            weight.weight1 = w1;
            weight.weight2 = w2;
            weight.weight3 = w3;
            weight.boneIndex0 = b0;
            weight.boneIndex1 = b1;
            weight.boneIndex2 = b2;
            weight.boneIndex3 = b3;
            return weight;
        }

        // The operator is tolerant (the weights' squared distance below 1e-10), Equals exact with
        // NaN equal to NaN; the indices are compared exactly by both.
        [TestCase(1f, 1f + 1e-6f, 4, 4, true, false, TestName = "WeightsOneStepApart")]
        [TestCase(1f, 1f, 4, 5, false, false, TestName = "AnotherBoneIndex")]
        [TestCase(float.NaN, float.NaN, 4, 4, false, true, TestName = "NaNWeights")]
        public void BoneWeightEquality(float weightA, float weightB, int boneA, int boneB, bool operatorEqual, bool equals)
        {
            BoneWeight a = Weight(weightA, 0, 0, 0, 1, 2, 3, boneA);
            BoneWeight b = Weight(weightB, 0, 0, 0, 1, 2, 3, boneB);
            Assert.AreEqual(operatorEqual, a == b, "==");
            Assert.AreEqual(!operatorEqual, a != b, "!=");
            Assert.AreEqual(equals, a.Equals((object)b), "Equals");
            Assert.AreEqual(equals, b.Equals((object)a), "Equals, the other way");
            if (equals)
                Assert.AreEqual(a.GetHashCode(), b.GetHashCode(), "equal weights hash alike");
        }

        [Test]
        public void BoneWeightIsNeverEqualToAnotherType()
        {
            BoneWeight weight = Weight(1, 0, 0, 0, 0, 0, 0, 0);
            Assert.IsFalse(weight.Equals(null));
            Assert.IsFalse(weight.Equals(new Vector4(1, 0, 0, 0)), "a boxed vector of the same four weights");
        }

        // Left shifts drop the high bits, right shifts keep the sign, weights enter by their bits.
        [TestCase(1f, 0f, 0f, 0f, 1, 2, 3, 4, -268435445)]
        [TestCase(0.5f, 0.25f, 0.125f, 0.125f, 0, -8, -8, -1, -203423775)]
        [TestCase(-0f, float.PositiveInfinity, float.NegativeInfinity, 1f, 0, 0, 0, 0, 524288)]
        public void BoneWeightHash(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3, int expected)
        {
            Assert.AreEqual(expected, Weight(w0, w1, w2, w3, b0, b1, b2, b3).GetHashCode());
        }

        [Test]
        public void TheSecondNameOfUv2IsTheSameChannel()
        {
            m_Mesh.vertices = new Vector3[3];
            var coordinates = new[] { new Vector2(1, 2), new Vector2(3, 4), new Vector2(5, 6) };
            m_Mesh.uv2Alias = coordinates;
            Assert.AreEqual(coordinates, m_Mesh.uv2);
            Assert.AreEqual(0, m_Mesh.uv.Length, "not the first set");
            Array.Reverse(coordinates);
            m_Mesh.uv2 = coordinates;
            Assert.AreEqual(coordinates, m_Mesh.uv2Alias);
        }

        [Test]
        public void ACompressedMeshIgnoresEverySetSilently()
        {
            m_Mesh.vertices = Quad();
            m_Mesh.normals = new Vector3[4];
            MeshCalls.SetStreamCompression(m_Mesh, 1);
            LifecycleCalls.StartLogCapture();
            m_Mesh.vertices = new Vector3[7];
            m_Mesh.normals = null;
            m_Mesh.uv = new Vector2[4];
            m_Mesh.colors32 = new Color32[4];
            m_Mesh.colors = new Color[3];
            m_Mesh.tangents = new Vector4[4];
            Assert.AreEqual(4, m_Mesh.vertexCount);
            Assert.AreEqual(4, m_Mesh.normals.Length);
            Assert.AreEqual(0, m_Mesh.uv.Length);
            Assert.AreEqual(0, m_Mesh.colors32.Length);
            Assert.AreEqual(0, m_Mesh.tangents.Length);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1), "nothing is logged");
        }

        [TestCase(new[] { 0, 1, 2, 3 }, new[] { 0, 1, 2, 2, 1, 3 })]
        [TestCase(new[] { 0, 0, 1, 2 }, new[] { 1, 0, 2 })]
        [TestCase(new int[0], new int[0])]
        public void TriangleStripsBecomeTriangleLists(int[] strip, int[] triangles)
        {
            m_Mesh.vertices = Quad();
            m_Mesh.SetTriangleStrip(strip, 0);
            Assert.AreEqual(triangles, m_Mesh.GetTriangles(0));
            Assert.AreEqual(MeshTopology.Triangles, m_Mesh.GetTopology(0));
        }

        [Test]
        public void QuadsReadAsTrianglesAndAsStored()
        {
            m_Mesh.vertices = Quad();
            m_Mesh.SetIndices(new[] { 0, 1, 2, 3 }, MeshTopology.Quads, 0);
            Assert.AreEqual(new[] { 0, 1, 2, 0, 2, 3 }, m_Mesh.GetTriangles(0));
            Assert.AreEqual(new[] { 0, 1, 2, 0, 2, 3 }, m_Mesh.triangles);
            Assert.AreEqual(new[] { 0, 1, 2, 3 }, m_Mesh.GetIndices(0));
            Assert.AreEqual(MeshTopology.Quads, m_Mesh.GetTopology(0));
            m_Mesh.SetTriangles(new[] { 0, 1, 2, 2, 1, 3 }, 0);
            int[] strip = m_Mesh.GetTriangleStrip(0);
            m_Mesh.SetTriangleStrip(strip, 0);
            Assert.AreEqual(2, m_Mesh.GetTriangles(0).Length / 3, "the strip holds both triangles");
        }

        [Test]
        public void ARefusedWholeMeshTriangleListKeepsEverySubmesh()
        {
            m_Mesh.vertices = Quad();
            m_Mesh.subMeshCount = 2;
            m_Mesh.SetTriangles(new[] { 0, 1, 2 }, 0);
            m_Mesh.SetTriangles(new[] { 1, 3, 2 }, 1);
            m_Mesh.triangles = new[] { 0, 1, 2, 3 };
            Assert.AreEqual(1, Logged("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."));
            m_Mesh.triangles = new[] { 0, 1, 4 };
            Assert.AreEqual(1, Logged("Failed setting triangles. Some indices are referencing out of bounds vertices."));
            Assert.AreEqual(2, m_Mesh.subMeshCount);
            Assert.AreEqual(new[] { 1, 3, 2 }, m_Mesh.GetTriangles(1));
            m_Mesh.triangles = new[] { 3, 2, 1 };
            Assert.AreEqual(1, m_Mesh.subMeshCount, "an accepted list describes the whole mesh");
            Assert.AreEqual(new[] { 3, 2, 1 }, m_Mesh.triangles);
        }

        [Test]
        public void SetTrianglesNeedsTheSubmeshToExist()
        {
            m_Mesh.vertices = Quad();
            m_Mesh.subMeshCount = 2;
            m_Mesh.SetTriangles(new[] { 0, 1, 2 }, 2);
            Assert.AreEqual(1, Logged("Failed setting triangles. Submesh index is out of bounds."));
            Assert.AreEqual(2, m_Mesh.subMeshCount);
            m_Mesh.subMeshCount = 3;
            m_Mesh.SetTriangles(new[] { 0, 1, 2 }, 2);
            Assert.AreEqual(new[] { 0, 1, 2 }, m_Mesh.GetTriangles(2));
            m_Mesh.SetTriangles(new[] { 0, 1, 2 }, -1);
            Assert.AreEqual(2, Logged("Failed setting triangles. Submesh index is out of bounds."), "negative is out of bounds");
        }

        [TestCase(4)]
        [TestCase(-1)]
        public void IndicesOutsideTheVerticesAreRefused(int index)
        {
            m_Mesh.vertices = Quad();
            m_Mesh.SetTriangles(new[] { 0, 1, 2 }, 0);
            m_Mesh.SetTriangles(new[] { 0, 1, index }, 0);
            m_Mesh.SetIndices(new[] { index }, MeshTopology.Points, 0);
            Assert.AreEqual(2, Logged("Failed setting triangles. Some indices are referencing out of bounds vertices."));
            Assert.AreEqual(new[] { 0, 1, 2 }, m_Mesh.GetTriangles(0));
        }

        [Test]
        public void NullAndEmptyIndexArraysEmptyTheSubmesh()
        {
            m_Mesh.vertices = Quad();
            foreach (int[] empty in new[] { null, new int[0] })
            {
                m_Mesh.SetTriangles(new[] { 0, 1, 2 }, 0);
                m_Mesh.SetTriangles(empty, 0);
                Assert.AreEqual(0, m_Mesh.GetTriangles(0).Length);
                m_Mesh.triangles = new[] { 0, 1, 2 };
                m_Mesh.triangles = empty;
                Assert.AreEqual(0, m_Mesh.triangles.Length);
                m_Mesh.SetIndices(empty, MeshTopology.Lines, 0);
                m_Mesh.SetTriangleStrip(empty, 0);
            }
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1), "no index array is refused as missing");
        }

        [TestCase(-1)]
        [TestCase(2)]
        public void TopologyOfAMissingSubmeshIsLoggedAndZero(int submesh)
        {
            m_Mesh.subMeshCount = 2;
            m_Mesh.vertices = Quad();
            m_Mesh.SetIndices(new[] { 0, 1 }, MeshTopology.Lines, 1);
            Assert.AreEqual(MeshTopology.Lines, m_Mesh.GetTopology(1));
            Assert.AreEqual((MeshTopology)0, m_Mesh.GetTopology(submesh));
            Assert.AreEqual(1, Logged("Failed getting topology. Submesh index is out of bounds."));
        }

        [Test]
        public void SubmeshCounts()
        {
            m_Mesh.vertices = Quad();
            m_Mesh.triangles = new[] { 0, 1, 2 };
            m_Mesh.subMeshCount = -1;
            Assert.AreEqual(1, Logged("subMeshCount can't be set to negative value"));
            Assert.AreEqual(1, m_Mesh.subMeshCount);
            Assert.AreEqual(new[] { 0, 1, 2 }, m_Mesh.triangles);
            m_Mesh.subMeshCount = 0;
            Assert.AreEqual(0, m_Mesh.subMeshCount);
            Assert.AreEqual(0, m_Mesh.triangles.Length);
            Assert.AreEqual(0, m_Mesh.GetIndices(0).Length);
            Assert.AreEqual(1, Logged("Failed getting indices. Submesh index is out of bounds."));
        }

        [Test]
        public void ClearDropsTheChannelsOrKeepsTheirLayout()
        {
            m_Mesh.vertices = Quad();
            m_Mesh.normals = new Vector3[4];
            m_Mesh.triangles = new[] { 0, 1, 2 };
            Bounds before = m_Mesh.bounds;
            m_Mesh.Clear(false);
            Assert.AreEqual(0, m_Mesh.vertexCount);
            Assert.AreEqual(1, m_Mesh.subMeshCount);
            Assert.AreEqual(0, m_Mesh.triangles.Length);
            Assert.AreEqual(before.center, m_Mesh.bounds.center, "the bounds stay until the next vertices");
            m_Mesh.vertices = new Vector3[3];
            Assert.AreEqual(Vector3.zero, m_Mesh.bounds.center);
            Assert.AreEqual(0, m_Mesh.normals.Length, "no channel but the positions");

            m_Mesh.normals = new Vector3[3];
            m_Mesh.Clear();
            Assert.AreEqual(0, m_Mesh.vertexCount);
            Assert.AreEqual(1, m_Mesh.subMeshCount);
            m_Mesh.vertices = Quad();
            Assert.AreEqual(4, m_Mesh.normals.Length, "the layout is kept: new vertices get normals");
        }

        public static readonly object[] GatedCalls =
        {
            new object[] { "Not allowed to access vertices on mesh 'Sector'", (Func<Mesh, int>)(m => m.vertices.Length) },
            new object[] { "Not allowed to access vertices on mesh 'Sector'", (Func<Mesh, int>)(m => { m.vertices = new Vector3[1]; return m.vertexCount - 3; }) },
            new object[] { "Not allowed to access normals on mesh 'Sector'", (Func<Mesh, int>)(m => m.normals.Length) },
            new object[] { "Not allowed to access tangents on mesh 'Sector'", (Func<Mesh, int>)(m => m.tangents.Length) },
            new object[] { "Not allowed to access uv on mesh 'Sector'", (Func<Mesh, int>)(m => m.uv.Length) },
            new object[] { "Not allowed to access uv2 on mesh 'Sector'", (Func<Mesh, int>)(m => { m.uv2 = new Vector2[3]; return 0; }) },
            new object[] { "Not allowed to access colors on mesh 'Sector'", (Func<Mesh, int>)(m => m.colors.Length) },
            new object[] { "Not allowed to access colors on mesh 'Sector'", (Func<Mesh, int>)(m => m.colors32.Length) },
            new object[] { "Not allowed to access triangles on mesh 'Sector'", (Func<Mesh, int>)(m => m.triangles.Length) },
            new object[] { "Not allowed to access triangles on mesh 'Sector'", (Func<Mesh, int>)(m => { m.triangles = new int[0]; return m.subMeshCount - 2; }) },
            new object[] { "Not allowed to call GetTriangles() on mesh 'Sector'", (Func<Mesh, int>)(m => m.GetTriangles(0).Length) },
            new object[] { "Not allowed to call SetTriangles() on mesh 'Sector'", (Func<Mesh, int>)(m => { m.SetTriangles(new int[0], 1); return m.GetTopology(1) == MeshTopology.Lines ? 0 : 1; }) },
            new object[] { "Not allowed to call GetIndices() on mesh 'Sector'", (Func<Mesh, int>)(m => m.GetIndices(1).Length) },
            new object[] { "Not allowed to call SetIndices() on mesh 'Sector'", (Func<Mesh, int>)(m => { m.SetIndices(new int[0], MeshTopology.Points, 1); return m.GetTopology(1) == MeshTopology.Lines ? 0 : 1; }) },
            new object[] { "Not allowed to call RecalculateBounds() on mesh 'Sector'", (Func<Mesh, int>)(m => { m.RecalculateBounds(); return 0; }) },
            new object[] { "Not allowed to call RecalculateNormals() on mesh 'Sector'", (Func<Mesh, int>)(m => { m.RecalculateNormals(); return 0; }) },
        };

        [TestCaseSource("GatedCalls")]
        public void AMeshThatDroppedItsDataRefusesAccess(string message, Func<Mesh, int> call)
        {
            m_Mesh.vertices = new Vector3[3];
            m_Mesh.subMeshCount = 2;
            m_Mesh.SetIndices(new[] { 0, 1 }, MeshTopology.Lines, 1);
            m_Mesh.UploadMeshData(true);
            Assert.IsFalse(m_Mesh.isReadable);
            LifecycleCalls.StartLogCapture();
            Assert.AreEqual(0, call(m_Mesh), "empty result, nothing changed");
            Assert.AreEqual(1, Logged(message));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("", 1), "one message");
            m_Mesh.MarkDynamic();
            m_Mesh.UploadMeshData(false);
            Assert.AreEqual(3, m_Mesh.vertexCount);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("", 1), "the silent calls stay silent");
        }

        [Test]
        public void BlendShapeQueries()
        {
            MeshCalls.AddBlendShape(m_Mesh, "Smile");
            MeshCalls.AddBlendShape(m_Mesh, "Frown");
            Assert.AreEqual(2, m_Mesh.blendShapeCount);
            Assert.AreEqual("Frown", m_Mesh.GetBlendShapeName(1));
            Assert.AreEqual(1, m_Mesh.GetBlendShapeIndex("Frown"));
            Assert.AreEqual(-1, m_Mesh.GetBlendShapeIndex("frown"), "case-sensitive");
            Assert.AreEqual(-1, m_Mesh.GetBlendShapeIndex(""));
            foreach (int index in new[] { -1, 2 })
            {
                var e = Assert.Throws<ArgumentException>(() => m_Mesh.GetBlendShapeName(index));
                Assert.AreEqual("Blend shape data index out of range.", e.Message);
            }
        }

        [Test]
        public void DeadMeshesRaise()
        {
            Mesh dead = new Mesh();
            Object.DestroyImmediate(dead);
            Assert.Throws<NullReferenceException>(() => { int unused = dead.vertexCount; });
            Assert.Throws<NullReferenceException>(() => dead.vertices = new Vector3[1]);
            Assert.Throws<NullReferenceException>(() => dead.GetBlendShapeName(0));
        }

        [Test]
        public void AFilterReadsItsOwnCopyOfTheSharedMesh()
        {
            var go = new GameObject("Chunk", typeof(MeshFilter), typeof(MeshRenderer));
            try
            {
                var filter = go.GetComponent<MeshFilter>();
                var renderer = go.GetComponent<MeshRenderer>();
                m_Mesh.vertices = Quad();
                filter.sharedMesh = m_Mesh;
                Assert.AreEqual(m_Mesh.GetInstanceID(), MeshCalls.RendererMeshID(renderer), "the renderer gets the mesh");
                Mesh own = filter.mesh;
                Assert.AreNotEqual(m_Mesh, own);
                Assert.AreEqual("Sector Instance", own.name);
                Assert.AreSame(own, filter.mesh, "the same copy again");
                Assert.AreSame(own, filter.sharedMesh);
                Assert.AreEqual(own.GetInstanceID(), MeshCalls.RendererMeshID(renderer));
                own.vertices = new Vector3[2];
                Assert.AreEqual(4, m_Mesh.vertexCount, "the shared mesh is left alone");
                Object.DestroyImmediate(own);

                filter.sharedMesh = null;
                Mesh fresh = filter.mesh;
                Assert.AreEqual("Chunk", fresh.name);
                Assert.AreEqual(0, fresh.vertexCount);
                Object.DestroyImmediate(fresh);

                filter.mesh = m_Mesh;
                Assert.AreSame(m_Mesh, filter.sharedMesh, "setting mesh makes no copy");
            }
            finally
            {
                Object.DestroyImmediate(go);
            }
        }

        [Test]
        public void ObjectsOfAnotherClassCountAsNoMesh()
        {
            var go = new GameObject("Chunk", typeof(MeshFilter), typeof(MeshRenderer));
            var material = new Material(TestShaders.Lit);
            try
            {
                var filter = go.GetComponent<MeshFilter>();
                filter.sharedMesh = m_Mesh;
                filter.sharedMesh = ToMesh(material);
                Assert.IsNull(filter.sharedMesh);
                Assert.AreEqual(0, MeshCalls.RendererMeshID(go.GetComponent<MeshRenderer>()));
                filter.mesh = m_Mesh;
                filter.mesh = ToMesh(go.transform);
                Assert.IsNull(filter.sharedMesh);

                MethodInfo lookup = typeof(CombineInstance).GetMethod("InternalGetMesh", BindingFlags.NonPublic | BindingFlags.Static);
                Assert.IsNull(lookup.Invoke(null, new object[] { 0 }));
                Assert.IsNull(lookup.Invoke(null, new object[] { material.GetInstanceID() }));
                Assert.AreSame(m_Mesh, lookup.Invoke(null, new object[] { m_Mesh.GetInstanceID() }));
                var part = new CombineInstance();
                part.mesh = m_Mesh;
                Assert.AreSame(m_Mesh, part.mesh);
            }
            finally
            {
                Object.DestroyImmediate(go);
                Object.DestroyImmediate(material.shader, true);
                Object.DestroyImmediate(material, true);
            }
        }

        // Two views of one reference: a handle of another class typed as a mesh, as code without
        // the compiler's type checks can pass it.
        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
        private struct HandlePun
        {
            [System.Runtime.InteropServices.FieldOffset(0)] public Object other;
            [System.Runtime.InteropServices.FieldOffset(0)] public Mesh mesh;
        }

        private static Mesh ToMesh(Object other)
        {
            var pun = new HandlePun();
            pun.other = other;
            return pun.mesh;
        }
    }
}
