using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class MeshUtilsTests
    {
        [SetUp]
        public void Build()
        {
            MeshUtils.InitTables();
        }

        [Test]
        public void EachOffsetIsItsNormalInIntegersAndFacesOutward()
        {
            for (int f = 0; f < MeshUtils.FaceCount; ++f)
            {
                Vector3 n = MeshUtils.FaceNormals[f];
                Assert.AreEqual(new[] { (int)n.x, (int)n.y, (int)n.z },
                                new[] { MeshUtils.FaceOffsets[f].x, MeshUtils.FaceOffsets[f].y, MeshUtils.FaceOffsets[f].z }, "face " + f);
                // The corners lie on the face's side of the cube and wind clockwise seen from outside
                // in the engine's left-handed space: (c1 - c0) x (c2 - c0) points outward.
                Vector3 c0 = MeshUtils.FaceVertices[4 * f], c1 = MeshUtils.FaceVertices[4 * f + 1], c2 = MeshUtils.FaceVertices[4 * f + 2];
                for (int k = 0; k < 4; ++k)
                    Assert.AreEqual(0.5f, Vector3.Dot(MeshUtils.FaceVertices[4 * f + k], n), "corner " + k + " of face " + f);
                Assert.Greater(Vector3.Dot(Vector3.Cross(c1 - c0, c2 - c0), n), 0f, "winding of face " + f);
            }
            Assert.AreEqual(new[] { 0.36f, 0.36f, 0.6f, 0.6f, 0.48f, 0.48f }, MeshUtils.FaceShade);
            Assert.AreEqual(new[] { true, true, false, false, true, true }, MeshUtils.OverlayFaces);
        }

        [Test]
        public void OverlayCornersStandOutInXAndZOnly()
        {
            for (int i = 0; i < MeshUtils.FaceVertices.Length; ++i)
            {
                Vector3 face = MeshUtils.FaceVertices[i], overlay = MeshUtils.OverlayVertices[i];
                Assert.AreEqual(face.y, overlay.y, "y of corner " + i);
                Assert.AreEqual(face.x + Mathf.Sign(face.x) * 0.05f, overlay.x, 1e-6f, "x of corner " + i);
                Assert.AreEqual(face.z + Mathf.Sign(face.z) * 0.05f, overlay.z, 1e-6f, "z of corner " + i);
            }
        }

        [Test]
        public void LightLevelsFallByAFifthPerLevelAndNeverReachZero()
        {
            float[] levels = MeshUtils.LightLevels;
            Assert.AreEqual(16, levels.Length);
            Assert.AreEqual(1f, levels[15]);
            Assert.AreEqual(0.8f, levels[14]);
            Assert.AreEqual(0.03518438f, levels[0], 1e-8f);
            for (int i = 0; i < 15; ++i)
                Assert.AreEqual(levels[i + 1] * 0.8f, levels[i], "level " + i);
        }

        [TestCase(0, 1f)]
        [TestCase(4, 0.5f)]
        [TestCase(8, 0f)]
        [TestCase(9, 0f)]
        [TestCase(16, 0f)]
        public void LiquidHeight(int level, float height)
        {
            Assert.AreEqual(height, MeshUtils.LiquidHeight(level));
        }

        [Test]
        public void BuildingAgainGivesEqualTables()
        {
            Vector3[] vertices = MeshUtils.FaceVertices, overlays = MeshUtils.OverlayVertices;
            float[] levels = MeshUtils.LightLevels, shades = MeshUtils.FaceShade;
            MeshUtils.InitTables();
            Assert.AreNotSame(vertices, MeshUtils.FaceVertices);
            Assert.AreEqual(vertices, MeshUtils.FaceVertices);
            Assert.AreEqual(overlays, MeshUtils.OverlayVertices);
            Assert.AreEqual(levels, MeshUtils.LightLevels);
            Assert.AreEqual(shades, MeshUtils.FaceShade);
        }

        [Test]
        public void TheLibraryFaceSwapsBackAndForwardOnly()
        {
            Assert.AreEqual(new[] { 1, 0, 2, 3, 4, 5 }, new[] {
                MeshUtils.LibraryFace(0), MeshUtils.LibraryFace(1), MeshUtils.LibraryFace(2),
                MeshUtils.LibraryFace(3), MeshUtils.LibraryFace(4), MeshUtils.LibraryFace(5) });
        }
    }
}
