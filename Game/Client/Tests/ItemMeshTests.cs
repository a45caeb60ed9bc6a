using NUnit.Framework;
using Tarnholm.Objects;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class ItemMeshTests : ClientFixture
    {
        static readonly Color Opaque = new Color(1, 0.5f, 0.25f, 1), Clear = new Color(0, 0, 0, 0), Half = new Color(1, 1, 1, 0.5f);

        [SetUp]
        public void Tables()
        {
            MeshUtils.InitTables();
        }

        static Color[] Fill(int count, Color c)
        {
            var pixels = new Color[count];
            for (int i = 0; i < count; ++i)
                pixels[i] = c;
            return pixels;
        }

        static Mesh Build(VisualDefinition def, Color[][] layers, int w, int h)
        {
            var widths = new int[layers.Length];
            var heights = new int[layers.Length];
            for (int i = 0; i < layers.Length; ++i)
            {
                widths[i] = layers[i] != null ? w : 0;
                heights[i] = layers[i] != null ? h : 0;
            }
            return ItemMeshBehaviour.BuildFromPixels(def, layers, widths, heights);
        }

        [TestCase("transparent 16 x 16", 0)]
        [TestCase("opaque 16 x 16", 576)]
        [TestCase("two opaque side by side", 10)]
        [TestCase("opaque beside half alpha", 11)]
        [TestCase("opaque beside a layer that failed to load", 6)]
        public void OnlyFacesNotHiddenByAnOpaqueNeighbourAreEmitted(string layers, int faces)
        {
            var def = new VisualDefinition { size = 16, count = 1 };
            Mesh mesh;
            switch (layers)
            {
                case "transparent 16 x 16": mesh = Build(def, new[] { Fill(256, Clear) }, 16, 16); break;
                case "opaque 16 x 16": mesh = Build(def, new[] { Fill(256, Opaque) }, 16, 16); break;
                case "two opaque side by side": mesh = Build(def, new[] { new[] { Opaque, Opaque } }, 2, 1); break;
                case "opaque beside half alpha": mesh = Build(def, new[] { new[] { Opaque, Half } }, 2, 1); break;
                default: mesh = Build(def, new[] { new[] { Opaque }, null }, 1, 1); break;
            }
            Keep(mesh);
            Assert.AreEqual(faces * 4, mesh.vertexCount);
            Assert.AreEqual(faces * 6, mesh.triangles.Length);
        }

        [Test]
        public void AFaceTakesThePixelColourTimesItsShade()
        {
            Mesh mesh = Keep(Build(new VisualDefinition { size = 1 }, new[] { new[] { Opaque } }, 1, 1));
            Vector3[] normals = mesh.normals;
            Color[] colors = mesh.colors;
            for (int i = 0; i < normals.Length; ++i)
                if (normals[i] == Vector3.up)
                    Assert.AreEqual(0.6f, colors[i].r, 1.5f / 255);
                else if (normals[i] == Vector3.right)
                    Assert.AreEqual(0.5f * 0.48f, colors[i].g, 1.5f / 255);
        }

        // A 2 x 2 layer of cubes of edge 0.5: its bounds by orientation text and pivot.
        [TestCase(null, 0, -0.5f, -0.5f, -0.25f, 0.5f, 0.5f, 0.25f)]
        [TestCase("Characters/Player", 0, -0.5f, -0.5f, -0.25f, 0.5f, 0.5f, 0.25f)]
        [TestCase("front", 0, -0.5f, -0.5f, -0.25f, 0.5f, 0.5f, 0.25f)]
        [TestCase("side", 0, -0.25f, -0.5f, -0.5f, 0.25f, 0.5f, 0.5f)]
        [TestCase("flat", 0, -0.5f, -0.25f, -0.5f, 0.5f, 0.25f, 0.5f)]
        [TestCase(null, -1, 0f, 0f, 0f, 1f, 1f, 0.5f)]
        [TestCase("side", -1, 0f, 0f, 0f, 0.5f, 1f, 1f)]
        public void OrientationAndPivotPlaceTheModel(string orientation, float pivot, float x0, float y0, float z0,
                                                     float x1, float y1, float z1)
        {
            var def = new VisualDefinition { size = 2, material = orientation, offset = new LibraryVector(pivot, pivot, pivot) };
            Mesh mesh = Keep(Build(def, new[] { Fill(4, Opaque) }, 2, 2));
            Vector3 min = Vector3.one * 1e9f, max = -Vector3.one * 1e9f;
            foreach (Vector3 v in mesh.vertices)
            {
                min = Vector3.Min(min, v);
                max = Vector3.Max(max, v);
            }
            Assert.AreEqual(new Vector3(x0, y0, z0), min);
            Assert.AreEqual(new Vector3(x1, y1, z1), max);
        }

        [TestCase(0, 16)]
        [TestCase(1000, 16)]
        [TestCase(1, 0)]
        [TestCase(1, -4)]
        public void BadVisualsGiveAnEmptyModelAndNoException(int layers, int size)
        {
            var def = new VisualDefinition { resource = "Tests/Nothing" + layers + "_" + size, count = layers, size = size };
            Mesh mesh = ItemMeshBehaviour.BuildItemMesh(def);
            Assert.AreEqual(0, mesh.vertexCount);
            Assert.LessOrEqual(log.Containing(GameLiterals.ItemLayerMissingPrefix), ItemMeshBehaviour.MaxLayers);
        }

        [Test]
        public void AMissingLayerIsLoggedOncePerBuildWithItsResourceName()
        {
            var def = new VisualDefinition { resource = "Tests/Missing", count = 2 };
            ItemMeshBehaviour.BuildItemMesh(def);
            ItemMeshBehaviour.BuildItemMesh(def);
            Assert.AreEqual(1, log.Containing(GameLiterals.ItemLayerMissingPrefix + GameLiterals.ItemLayerPrefix + "Tests/Missing0"));
            Assert.AreEqual(1, log.Containing(GameLiterals.ItemLayerMissingPrefix + GameLiterals.ItemLayerPrefix + "Tests/Missing1"));
        }

        [Test]
        public void LitCopiesAreCachedPerTenthAndRebuiltWhenDestroyed()
        {
            var def = new VisualDefinition { resource = "Tests/Lit", count = 1 };
            Mesh a = ItemMeshBehaviour.GetLitMesh(def, 0.81f);
            Assert.AreSame(a, ItemMeshBehaviour.GetLitMesh(def, 0.89f));
            Assert.AreNotSame(a, ItemMeshBehaviour.GetLitMesh(def, 0.9f));
            Object.DestroyImmediate(a);
            Mesh again = ItemMeshBehaviour.GetLitMesh(def, 0.85f);
            Assert.IsTrue(again != null);
        }
    }
}
