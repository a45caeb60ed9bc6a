using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Operations;
using Tarnholm.Tiles;
using VorelEngine;
using VorelTests;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class SectorMeshTests : SectorFixture
    {
        // The mesh keeps colours in bytes.
        const float ColourStep = 0.5f / 255;

        static Vector2[] Cell(int t)
        {
            float left = t % 16 * 0.0625f, top = 1f - t / 16 * 0.0625f;
            return new[] { new Vector2(left, top - 0.0625f), new Vector2(left, top), new Vector2(left + 0.0625f, top),
                           new Vector2(left + 0.0625f, top - 0.0625f) };
        }

        static Vector2[] Range(Vector2[] all, int first)
        {
            return new[] { all[first], all[first + 1], all[first + 2], all[first + 3] };
        }

        [TestCase("empty", 0, 0)]
        [TestCase("stone on the border", 5, 1)]
        [TestCase("two glass", 12, 1)]
        [TestCase("two stone", 10, 1)]
        [TestCase("stone beside a dynamic stone", 6, 1)]
        public void QuadsOfTinyWorlds(string world, int quads, int submeshes)
        {
            MakeWorld();
            switch (world)
            {
                case "stone beside a dynamic stone":
                    Put(5, 5, 5, Stone);
                    Put(6, 5, 5, Stone);
                    tiles.SetTileDynamic(6, 5, 5, true, false, 0);
                    break;
                case "stone on the border": Put(0, 5, 5, Stone); break;
                case "two glass": Put(5, 5, 5, Glass); Put(6, 5, 5, Glass); break;
                case "two stone": Put(5, 5, 5, Stone); Put(6, 5, 5, Stone); break;
            }
            SectorVorel view = Shown();
            Assert.AreEqual(quads, Quads(view));
            Assert.AreEqual(submeshes, view.mesh.subMeshCount);
            Assert.AreEqual(submeshes, view.meshRenderer.sharedMaterials.Length);
            Assert.AreEqual(16 * 16 * 16 * 15, view.ambientSum);
            if (world == "stone on the border")
                Assert.AreEqual(0, QuadsFacing(view.mesh, Vector3.left).Count, "no quad faces the world's border");
        }

        [Test]
        public void ADamagedSolidTileTakesTheFourthMaterialAndItsCrackStage()
        {
            MakeWorld();
            Put(5, 5, 5, Stone);
            tiles.SetTileEnergy(5, 5, 5, 1);
            SectorVorel view = Shown();
            Assert.AreEqual(new[] { materials[3] }, view.meshRenderer.sharedMaterials);
            // 4 x (15 - 1) div 15 = 3: the fourth crack texture.
            Vector2[] uv2 = view.mesh.uv2;
            for (int q = 0; q < 6; ++q)
                Assert.AreEqual(Cell(203), Range(uv2, 4 * q), "quad " + q);
        }

        [Test]
        public void AnAnimatedTileTakesTheAnimatedMaterialDamagedOrSeeThrough()
        {
            MakeWorld();
            Put(5, 5, 5, Water);
            tiles.SetTileEnergy(5, 5, 5, 3);
            Put(12, 5, 5, Lava);
            SectorVorel view = Shown();
            Assert.AreEqual(new[] { materials[5] }, view.meshRenderer.sharedMaterials);
            Assert.AreEqual(12, Quads(view));
        }

        [Test]
        public void ALiquidSurfaceAmongOtherTilesHasEveryCornerAtTheMeanHeight()
        {
            MakeWorld();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz)
                    Put(5 + dx, 5, 5 + dz, dx == 0 && dz == 0 ? Water : Stone);
            SectorVorel view = Shown();
            Vector3[] vertices = view.mesh.vertices;
            int up = -1;
            foreach (int q in QuadsFacing(view.mesh, Vector3.up))
                if (vertices[q].x > 4.4f && vertices[q].x < 5.6f && vertices[q].z > 4.4f && vertices[q].z < 5.6f)
                    up = q;
            Assert.GreaterOrEqual(up, 0, "the water's top is drawn");
            for (int k = 0; k < 4; ++k)
                Assert.AreEqual(5.21875f, vertices[up + k].y, 1e-6f, "corner " + k);
        }

        [Test]
        public void AFullLiquidBesideALowerSurfaceShowsItsSideAboveIt()
        {
            MakeWorld();
            Put(5, 5, 5, Water);
            Put(5, 6, 5, Water);
            Put(6, 5, 5, Water);
            SectorVorel view = Shown();
            Vector3[] vertices = view.mesh.vertices;
            var sides = new List<int>();
            foreach (int q in QuadsFacing(view.mesh, Vector3.right))
                if (Mathf.Approximately(vertices[q].x, 5.5f) && vertices[q].y < 5.5f)
                    sides.Add(q);
            Assert.AreEqual(1, sides.Count, "one quad between the two lower water tiles");
            // Its bottom edge at the lower tile's corner heights: (1 + 1 + 0.5 + 0.5) / 4 - 0.5.
            var ys = new List<float>();
            for (int k = 0; k < 4; ++k)
                ys.Add(vertices[sides[0] + k].y);
            ys.Sort();
            Assert.AreEqual(new[] { 5.25f, 5.25f, 5.5f, 5.5f }, ys.ToArray());
        }

        [Test]
        public void OneTileOfEachKindGivesFiveSubmeshesInOrder()
        {
            MakeWorld();
            Put(2, 2, 2, Stone);
            Put(5, 2, 2, Glass);
            Put(8, 2, 2, Bush);
            Put(11, 2, 2, Stone);
            tiles.SetTileEnergy(11, 2, 2, 7);
            Put(14, 2, 2, Water);
            SectorVorel view = Shown();
            Assert.AreEqual(5, view.mesh.subMeshCount);
            Assert.AreEqual(new[] { materials[0], materials[2], materials[1], materials[3], materials[5] },
                            view.meshRenderer.sharedMaterials);
            Vector3[] vertices = view.mesh.vertices;
            int[] xs = { 2, 5, 8, 11, 14 };
            for (int s = 0; s < 5; ++s)
            {
                int[] triangles = view.mesh.GetTriangles(s);
                Assert.AreEqual(36, triangles.Length, "submesh " + s);
                foreach (int i in triangles)
                    Assert.AreEqual(xs[s], Mathf.RoundToInt(vertices[i].x - Mathf.Sign(vertices[i].x - xs[s]) * 0.5f), "submesh " + s);
            }
        }

        [Test]
        public void ABurningSideFaceCarriesAnOverlayQuadInFront()
        {
            MakeWorld();
            Put(5, 5, 5, Plank);
            tiles.SetTileBurning(5, 5, 5, true);
            SectorVorel view = Shown();
            Assert.AreEqual(10, Quads(view));
            int[] seeThrough = view.mesh.GetTriangles(1);
            Assert.AreEqual(new[] { materials[0], materials[2] }, view.meshRenderer.sharedMaterials);
            Assert.AreEqual(4 * 6, seeThrough.Length);
            Vector3[] vertices = view.mesh.vertices;
            Vector2[] uv = view.mesh.uv, uv2 = view.mesh.uv2;
            // The back face's overlay comes first, before its face: 0.05 in front of z = 4.5.
            Assert.AreEqual(0, seeThrough[0]);
            for (int k = 0; k < 4; ++k)
                Assert.AreEqual(4.45f, vertices[k].z, 1e-5f);
            // Frame (5 + 5 + 5) mod 2 of the overlay list.
            Assert.AreEqual(Cell(225), Range(uv, 0));
            Assert.AreEqual(new Vector2[4], Range(uv2, 0));
            Assert.AreEqual(4.5f, vertices[4].z, 1e-6f, "the face after its overlay");
        }

        // Day level, the neighbour's ambient and source light, the top face's colour.
        [TestCase(15, 15, 0, 0.6f)]
        [TestCase(15, 0, 0, 0.04222f)]
        [TestCase(15, 0, 14, 0.50111f)]
        [TestCase(7, 15, 0, 0.12179f)]
        public void ColoursComeFromTheNeighboursLight(int day, int ambient, int source, float expected)
        {
            MakeWorld();
            SetDay(day);
            Put(5, 5, 5, Stone);
            // The tile's own light never counts.
            tiles.SetTileAmbientLight(5, 5, 5, 3);
            tiles.SetTileAmbientLight(5, 6, 5, (byte)ambient);
            tiles.SetTileSourceLight(5, 6, 5, (byte)source);
            SectorVorel view = Shown();
            int up = QuadsFacing(view.mesh, Vector3.up)[0];
            Color[] colors = view.mesh.colors;
            for (int k = 0; k < 4; ++k)
            {
                Assert.AreEqual(expected, colors[up + k].r, ColourStep);
                Assert.AreEqual(colors[up + k].r, colors[up + k].g);
                Assert.AreEqual(colors[up + k].r, colors[up + k].b);
                Assert.AreEqual(1f, colors[up + k].a);
            }
        }

        [Test]
        public void EachSideShowsItsOwnTextureInTheLibrarysFaceOrder()
        {
            MakeWorld();
            Put(5, 5, 5, Split);
            SectorVorel view = Shown();
            Vector2[] uv = view.mesh.uv;
            // The library's faces: +z 40, -z 41, down 42, up 43, +x 44, -x 45.
            var expected = new Dictionary<Vector3, int> {
                { Vector3.forward, 40 }, { Vector3.back, 41 }, { Vector3.down, 42 }, { Vector3.up, 43 },
                { Vector3.right, 44 }, { Vector3.left, 45 },
            };
            foreach (KeyValuePair<Vector3, int> face in expected)
            {
                List<int> quads = QuadsFacing(view.mesh, face.Key);
                Assert.AreEqual(1, quads.Count);
                Assert.AreEqual(Cell(face.Value), Range(uv, quads[0]), "the face toward " + face.Key);
            }
        }

        [Test]
        public void TheBoundsHoldAfterRebuildsAndClears()
        {
            MakeWorld();
            SectorVorel view = Shown();
            var bounds = new Bounds(new Vector3(8, 8, 8), new Vector3(17, 17, 17));
            Assert.AreEqual(bounds, view.mesh.bounds, "empty");
            Put(3, 3, 3, Stone);
            view.Rebuild();
            Assert.AreEqual(bounds, view.mesh.bounds, "rebuilt");
            view.SetSector(null);
            Assert.AreEqual(0, view.mesh.vertexCount);
            Assert.AreEqual(bounds, view.mesh.bounds, "dropped");
        }

        void Drain()
        {
            for (int i = 0; i < 100 && world.SectorManager.RebuildQueueCount + world.SectorManager.RelightQueueCount > 0; ++i)
                world.SectorManager.Update(0);
        }

        [Test]
        public void AnInvisibleViewOwesItsRebuildUntilItBecomesVisible()
        {
            MakeWorld();
            Drain();
            controller.childObjects = new SectorViewManager(controller);
            SectorVorel view = controller.childObjects.AcquireView(world.SectorManager.GetSector(0, 0, 0));
            Assert.IsFalse(world.SectorManager.GetSector(0, 0, 0).RebuildQueued, "an invisible view queues nothing");
            Put(5, 5, 5, Stone);
            view.Rebuild();
            Assert.AreEqual(0, view.mesh.vertexCount);
            Assert.IsTrue(view.rebuildPending);
            view.gameObject.SendMessage("OnBecameVisible", null, SendMessageOptions.RequireReceiver);
            Assert.IsTrue(world.SectorManager.GetSector(0, 0, 0).RebuildQueued);
            Drain();
            Assert.AreEqual(6, Quads(view));
            // A relight while invisible is owed the same way.
            view.gameObject.SendMessage("OnBecameInvisible", null, SendMessageOptions.RequireReceiver);
            view.Relight();
            Assert.IsTrue(view.relightPending);
            view.gameObject.SendMessage("OnBecameVisible", null, SendMessageOptions.RequireReceiver);
            Assert.IsTrue(world.SectorManager.GetSector(0, 0, 0).RelightQueued);
            Assert.IsFalse(world.SectorManager.GetSector(0, 0, 0).RebuildQueued);
        }

        [Test]
        public void ANewViewBecomesVisibleInTheFirstFrameItsBoundsAreInView()
        {
            MakeWorld();
            Drain();
            Camera eye = Make("Eye").AddComponent<Camera>();
            eye.transform.position = new Vector3(8, 8, -20);
            controller.childObjects = new SectorViewManager(controller);
            SectorVorel seen = controller.childObjects.AcquireView(world.SectorManager.GetSector(0, 0, 0));
            SectorVorel behind = controller.childObjects.AcquireView(world.SectorManager.GetSector(0, 0, 1));
            behind.transform.position = new Vector3(8, 8, -100);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.IsTrue(seen.visible, "the sector before the camera");
            Assert.IsFalse(behind.visible, "the sector behind it");
            Assert.IsTrue(world.SectorManager.GetSector(0, 0, 0).RebuildQueued);
        }

        // A scene with every kind of quad, an overlay among them.
        void Assorted()
        {
            Put(2, 2, 2, Stone);
            Put(3, 2, 2, Glass);
            Put(8, 2, 2, Plank);
            tiles.SetTileBurning(8, 2, 2, true);
            Put(11, 2, 2, Water);
            tiles.SetTileAmbientLight(2, 3, 2, 4);
            tiles.SetTileSourceLight(8, 3, 2, 9);
        }

        [Test]
        public void ARelightGivesAFreshRebuildsColours()
        {
            MakeWorld();
            Assorted();
            SectorVorel view = Shown();
            SetDay(7);
            view.Relight();
            Color[] relit = view.mesh.colors;
            view.Rebuild();
            Assert.AreEqual(view.mesh.colors, relit);
            Assert.AreNotEqual(0.6f, relit[QuadsFacing(view.mesh, Vector3.up)[0]].r);
        }

        [Test]
        public void ARelightThatFindsMoreFacesWritesNothing()
        {
            MakeWorld();
            Assorted();
            SectorVorel view = Shown();
            Color[] before = view.mesh.colors;
            Put(14, 14, 14, Stone);
            SetDay(3);
            view.Relight();
            Assert.AreEqual(before, view.mesh.colors);
            Assert.AreEqual(before.Length, view.mesh.vertexCount);
        }

        [Test]
        public void ARelightRecoloursASectorWithoutAmbientLight()
        {
            MakeWorld();
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        tiles.SetTileAmbientLight(x, y, z, 0);
            Put(5, 5, 5, Stone);
            SectorVorel view = Shown();
            Assert.AreEqual(0, view.ambientSum);
            // A torch beside the face: only its source light changes.
            tiles.SetTileSourceLight(5, 6, 5, 14);
            view.Relight();
            int up = QuadsFacing(view.mesh, Vector3.up)[0];
            Assert.AreEqual(0.50111f, view.mesh.colors[up].r, ColourStep);
        }

        [Test]
        public void AFullBlockOfSeeThroughTilesContinuesOnASecondMesh()
        {
            MakeWorld();
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        Put(x, y, z, Glass);
            // Neighbours outside the sector are empty or the border: every face of every tile shows.
            SectorVorel view = Shown(0, 0, 0);
            Assert.AreEqual(SectorVorel.MaxMeshVertices, view.mesh.vertexCount);
            Assert.AreEqual(1, view.overflowMeshes.Count);
            Mesh more = view.overflowMeshes[0];
            Assert.AreEqual(4096 * 6 * 4 - 65000 - 3 * 256 * 4, more.vertexCount);
            var renderer = view.transform.Find(SectorVorel.OverflowName).GetComponent<MeshRenderer>();
            Assert.AreEqual(new[] { materials[2] }, renderer.sharedMaterials);
            Assert.AreEqual(0, log.Containing("too large"));
            int[] second = more.GetTriangles(0);
            Assert.AreEqual(0, second[0]);
            Assert.AreEqual(more.vertexCount - 1, second[second.Length - 2]);
            // The relight walks both meshes in order.
            Color[] first = view.mesh.colors, rest = more.colors;
            SetDay(5);
            view.Relight();
            Assert.AreNotEqual(first, view.mesh.colors);
            Color[] relitFirst = view.mesh.colors, relitRest = more.colors;
            view.Rebuild();
            Assert.AreEqual(view.mesh.colors, relitFirst);
            Assert.AreEqual(more.colors, relitRest);
            Assert.AreNotEqual(rest, relitRest);
            // Dropping the sector empties both.
            view.SetSector(null);
            Assert.AreEqual(0, more.vertexCount);
        }

        [TestCase(false)]
        [TestCase(true)]
        public void EmptyOrMissingCrackAndOverlayListsDrawNeither(bool missing)
        {
            controller.worldModeValue = new PlayerDefinition { firstList = missing ? null : new int[0], secondList = missing ? null : new int[0] };
            MakeWorld();
            Put(5, 5, 5, Stone);
            tiles.SetTileEnergy(5, 5, 5, 2);
            Put(9, 5, 5, Plank);
            tiles.SetTileBurning(9, 5, 5, true);
            SectorVorel view = Shown();
            Assert.AreEqual(12, Quads(view));
            Assert.AreEqual(new Vector2[48], view.mesh.uv2);
        }

        [Test]
        public void OddFaceTexturesDrawBelowTheAtlasOrNotAtAll()
        {
            TileDefinition[] definitions = Definitions();
            definitions[Stone].faceTextures = new[] { 256, 1000, -5, 0, 0, 0 };
            MakeWorld(definitions: definitions);
            Put(5, 5, 5, Stone);
            SectorVorel view = Shown();
            Assert.AreEqual(5, Quads(view));
            Assert.AreEqual(0, QuadsFacing(view.mesh, Vector3.down).Count, "index -5 draws no face");
            Vector2[] uv = view.mesh.uv;
            Assert.AreEqual(Cell(256), Range(uv, QuadsFacing(view.mesh, Vector3.forward)[0]));
            Assert.AreEqual(Cell(1000), Range(uv, QuadsFacing(view.mesh, Vector3.back)[0]));
            Assert.Less(uv[QuadsFacing(view.mesh, Vector3.forward)[0]].y, 0f);
        }

        [Test]
        public void TilesWithoutAUsableDefinitionAreSkipped()
        {
            TileDefinition[] definitions = Definitions();
            definitions[Glass].faceTextures = new[] { 1, 2, 3 };
            MakeWorld(definitions: definitions);
            Put(5, 5, 5, Glass);
            Put(7, 5, 5, Bush);
            Put(8, 5, 5, Stone);
            tiles.Definitions[Bush] = null;
            SectorVorel view = Shown();
            // Only the stone: its face toward the undefined tile shows (no draw mode there).
            Assert.AreEqual(6, Quads(view));
        }
    }
}
