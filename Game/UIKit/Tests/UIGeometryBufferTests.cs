using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIGeometryBufferTests
    {
        static UIGeometryBuffer OneQuad()
        {
            var buffer = new UIGeometryBuffer();
            for (int i = 0; i < 4; ++i)
            {
                buffer.vertices.Add(new Vector3(i, 2 * i, 0f));
                buffer.uvs.Add(new Vector2(i, 0f));
                buffer.colors.Add(new Color32(1, 2, 3, (byte)i));
            }
            return buffer;
        }

        static void AssertNear(Vector4 expected, Vector4 actual, string what)
        {
            Assert.AreEqual(0f, (expected - actual).magnitude, 1e-5f, what + ": " + actual);
        }

        [Test]
        public void AClearedBufferHasNothingAndAppendsNothing()
        {
            UIGeometryBuffer buffer = OneQuad();
            buffer.TransformToPanel(Matrix4x4.identity);
            buffer.Clear();
            Assert.IsFalse(buffer.HasVertices);
            Assert.IsFalse(buffer.HasPanelVertices);
            var v = new UIList<Vector3>();
            var u = new UIList<Vector2>();
            var c = new UIList<Color32>();
            buffer.AppendTo(v, u, c, null, null);
            Assert.AreEqual(0, v.count + u.count + c.count);
            Assert.IsNotNull(buffer.vertices.items, "the storage stays");
        }

        [Test]
        public void TheIdentityCopiesPositionsWithTheFlatNormalAndTangent()
        {
            UIGeometryBuffer buffer = OneQuad();
            buffer.TransformToPanel(Matrix4x4.identity);
            Assert.IsTrue(buffer.HasPanelVertices);
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(buffer.vertices[i], buffer.panelVertices[i]);
            AssertNear(new Vector4(0f, 0f, -1f, 0f), buffer.normal, "normal");
            AssertNear(new Vector4(1f, 0f, 0f, -1f), buffer.tangent, "tangent");

            var v = new UIList<Vector3>();
            var u = new UIList<Vector2>();
            var c = new UIList<Color32>();
            var n = new UIList<Vector3>();
            var t = new UIList<Vector4>();
            buffer.AppendTo(v, u, c, n, t);
            buffer.AppendTo(v, u, c, null, null);
            Assert.AreEqual(8, v.count);
            Assert.AreEqual(8, u.count);
            Assert.AreEqual(3, c[7].a);
            Assert.AreEqual(4, n.count, "normals only when asked");
            Assert.AreEqual(4, t.count);
        }

        // Appending lands behind what each list holds, whether the three lists hold the same count
        // (a batch's lists) or not, and grows storage that is too small.
        [TestCase(0, 0, 0)]
        [TestCase(3, 3, 3)]
        [TestCase(5, 5, 5)]
        [TestCase(2, 0, 1)]
        [TestCase(0, 6, 6)]
        public void AppendingLandsBehindEachListsOwnEntries(int vertices, int uvs, int colors)
        {
            UIGeometryBuffer buffer = OneQuad();
            buffer.TransformToPanel(Matrix4x4.TRS(new Vector3(1f, 0f, 0f), Quaternion.identity, Vector3.one));
            var v = new UIList<Vector3>();
            var u = new UIList<Vector2>();
            var c = new UIList<Color32>();
            for (int i = 0; i < vertices; ++i)
                v.Add(Vector3.one * -1f);
            for (int i = 0; i < uvs; ++i)
                u.Add(Vector2.one * -1f);
            for (int i = 0; i < colors; ++i)
                c.Add(new Color32(9, 9, 9, 9));
            buffer.AppendTo(v, u, c, null, null);
            Assert.AreEqual(new[] { vertices + 4, uvs + 4, colors + 4 }, new[] { v.count, u.count, c.count });
            for (int i = 0; i < 4; ++i)
            {
                Assert.AreEqual(new Vector3(i + 1f, 2 * i, 0f), v[vertices + i], "vertex " + i);
                Assert.AreEqual(new Vector2(i, 0f), u[uvs + i], "uv " + i);
                Assert.AreEqual((byte)i, c[colors + i].a, "colour " + i);
            }
            if (vertices > 0)
                Assert.AreEqual(Vector3.one * -1f, v[vertices - 1], "the entries before are kept");
        }

        [Test]
        public void AQuarterTurnTurnsTheTangent()
        {
            UIGeometryBuffer buffer = OneQuad();
            buffer.TransformToPanel(Matrix4x4.TRS(new Vector3(5f, 0f, 0f), Quaternion.Euler(0f, 0f, 90f), Vector3.one * 2f));
            AssertNear(new Vector4(0f, 1f, 0f, -1f), buffer.tangent, "tangent");
            AssertNear(new Vector4(0f, 0f, -1f, 0f), buffer.normal, "normal");
            AssertNear(new Vector3(5f - 4f, 2f, 0f), buffer.panelVertices[1], "vertex 1 turned, scaled, moved");
        }

        [Test]
        public void RefilledButNotTransformedHasNoPanelVertices()
        {
            UIGeometryBuffer buffer = OneQuad();
            buffer.TransformToPanel(Matrix4x4.identity);
            buffer.vertices.Add(Vector3.zero);
            Assert.IsFalse(buffer.HasPanelVertices);
        }
    }
}
