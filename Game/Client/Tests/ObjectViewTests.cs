using System;
using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using VorelEngine;
using VorelTests;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class ObjectViewTests : SectorFixture
    {
        ObjectViewFactory factory;

        [SetUp]
        public void Factory()
        {
            factory = controller.objectViewFactory;
        }

        WorldObject ObjectOfKind(int kind)
        {
            switch (kind)
            {
                case 0: return new DynamicTile(world, Def(Stone, "Stone", TileDrawMode.Solid), 1);
                case 1: return new ItemObject(world, new ItemDefinition { name = "Pick", visual = new VisualDefinition { resource = "Tests/Pick" } }, 2);
                case 2: return TileItem(Stone);
                case 3: return new Actor(world, Character(), 4);
                default:
                    var item = new ItemObject(world, new ItemDefinition(), 5);
                    item.definition = new Definition { kind = (DefinitionKind)kind, name = "odd" };
                    return item;
            }
        }

        TileItemObject TileItem(byte type)
        {
            return new TileItemObject(world, new TileItemDefinition { name = "Stone item", tileDefinition = tiles.Definitions[type] }, 3);
        }

        static ObjectDefinition Character(int parts = 3)
        {
            var def = new ObjectDefinition { name = "Walker", size = new TilePosition(1, 2, 1), parts = new ObjectPartDefinition[parts] };
            string[] names = { "head", "limb", "limb", "body", "tail" };
            for (int i = 0; i < parts; ++i)
                def.parts[i] = new ObjectPartDefinition {
                    name = names[i % names.Length], position = new LibraryVector(0, 0.1f * i, 0), rotation = new LibraryVector(10 * i, 0, 0),
                    visual = new VisualDefinition { resource = "Tests/Part" },
                };
            return def;
        }

        [TestCase(0, typeof(DynamicTileMeshBehaviour))]
        [TestCase(1, typeof(ItemObjectView))]
        [TestCase(2, typeof(TileMeshBehaviour))]
        [TestCase(3, typeof(ObjectViewBase))]
        public void AnObjectGetsTheViewOfItsKindAtItsPositionUntilItIsRemoved(int kind, Type view)
        {
            MakeWorld();
            WorldObject o = ObjectOfKind(kind);
            o.position = new LibraryVector(3, 4, 5);
            factory.ObjectCreated(o);
            GameObject go = factory.GetView(o);
            Assert.IsTrue(go != null && go.GetComponent(view) != null);
            Assert.AreEqual(new Vector3(3, 4, 5), go.transform.position);
            factory.ObjectRemoved(o);
            Assert.IsNull(factory.GetView(o));
            Frame();
            Assert.IsTrue(go == null, "the view is destroyed");
            Assert.AreEqual(0, factory.dynamicTileViews.Count + factory.itemViews.Count + factory.tileItemViews.Count + factory.playerViews.Count);
        }

        [Test]
        public void AnUnknownKindRaisesAndAnObjectWithoutAViewIsRemovedQuietly()
        {
            MakeWorld();
            Assert.Throws<InvalidOperationException>(() => factory.ObjectCreated(ObjectOfKind(7)));
            WorldObject item = ObjectOfKind(1), tile = ObjectOfKind(2);
            factory.ObjectCreated(item);
            factory.ObjectCreated(tile);
            GameObject a = factory.GetView(item), b = factory.GetView(tile);
            factory.Clear();
            Assert.IsTrue(a == null && b == null, "Clear destroys every view at once");
            Assert.DoesNotThrow(() => factory.ObjectRemoved(item));
            Assert.DoesNotThrow(() => factory.ObjectRemoved(ObjectOfKind(3)));
        }

        [Test]
        public void ACharacterViewHasABodyRootAndItsPartsInGroups()
        {
            MakeWorld();
            var actor = new Actor(world, Character(4), 9);
            factory.ObjectCreated(actor);
            var view = factory.GetView(actor).GetComponent<ObjectViewBase>();
            Frame();
            Assert.AreEqual(new Vector3(0, 0.5f, 0), view.bodyRoot.transform.localPosition);
            Assert.AreEqual(4, view.parts.Count);
            Assert.AreEqual(1, view.partGroup1.Count);
            Assert.AreEqual(1, view.partGroup2.Count);
            Assert.AreEqual(2, view.partGroup3.Count);
            GameObject second = view.parts[1];
            Assert.AreSame(view.bodyRoot.transform, second.transform.parent);
            Assert.AreEqual(0.1f, second.transform.localPosition.y, 1e-6f);
            Assert.IsNotNull(second.GetComponent<ItemMeshBehaviour>());
        }

        [Test]
        public void LimbsSwingWhileWalkingInOppositePhaseAndABlockedStepShowsFullSwingOnce()
        {
            MakeWorld();
            var actor = new Actor(world, Character(3), 9) { position = new LibraryVector(5, 5, 5) };
            factory.ObjectCreated(actor);
            var view = factory.GetView(actor).GetComponent<ObjectViewBase>();
            Frame();
            view.UpdateView(0.1f);
            Assert.AreEqual(0f, view.swingAngle);
            actor.motion.move = new LibraryVector(0, 0, 1);
            view.UpdateView(0.1f);
            view.UpdateView(0.1f);
            Assert.AreEqual(Mathf.Cos(0.2f * 30) * 25, view.swingAngle, 1e-4f);
            Assert.AreEqual(view.swingAngle, Angle(view.partGroup3[0]), 1e-3f);
            Assert.AreEqual(-view.swingAngle, Angle(view.partGroup3[1]), 1e-3f);
            // A solid tile ahead: the step is blocked, the next frame shows 25 degrees.
            Vector3 ahead = new Vector3(5, 5, 5) + view.transform.forward;
            Put((int)ahead.x, (int)ahead.y, (int)ahead.z, Stone);
            view.UpdateView(0.1f);
            view.UpdateView(0.1f);
            Assert.AreEqual(25f, view.swingAngle);
            actor.motion.move = new LibraryVector(0, 0, 0);
            view.UpdateView(0.1f);
            Assert.AreEqual(0f, view.swingAngle);
        }

        static float Angle(GameObject part)
        {
            float x = part.transform.localEulerAngles.x;
            return x > 180 ? x - 360 : x;
        }

        [TestCase(true)]
        [TestCase(false)]
        public void ATileItemIsLitByItsTileOrKeepsTheDefaultLightOutsideTheWorld(bool inside)
        {
            MakeWorld();
            TileItemObject item = TileItem(Stone);
            item.position = inside ? new LibraryVector(5, 5, 5) : new LibraryVector(-10, 5, 5);
            factory.ObjectCreated(item);
            Frame();
            var view = factory.GetView(item).GetComponent<TileMeshBehaviour>();
            float c = inside ? 1f : MeshUtils.LightLevels[0] * 0.8f + 0.8f;
            if (!inside)
                Assert.AreEqual(0.828f, c, 1e-3f);
            AssertFaceColours(view.mesh, c, 1.5f / 255);
            Assert.AreEqual(new Vector3(0.25f, 0.25f, 0.25f), view.transform.localScale);
            Assert.AreSame(materials[0], view.meshRenderer.sharedMaterials[0]);
        }

        static void AssertFaceColours(Mesh mesh, float c, float within)
        {
            Vector3[] normals = mesh.normals;
            Color[] colors = mesh.colors;
            Assert.AreEqual(24, normals.Length);
            for (int i = 0; i < normals.Length; ++i)
            {
                float shade = normals[i].y != 0 ? 0.6f : normals[i].x != 0 ? 0.48f : 0.36f;
                Assert.AreEqual(c * shade, colors[i].r, within, "vertex " + i);
            }
        }

        [Test]
        public void ATileItemTurnsHalfATurnASecondAboutTheVerticalAxis()
        {
            MakeWorld();
            TileItemObject item = TileItem(Stone);
            factory.ObjectCreated(item);
            Frame();
            var view = factory.GetView(item).GetComponent<TileMeshBehaviour>();
            // The first frame's real time has already turned it about the vertical axis: the tilt is
            // the angle of its up axis, whatever that turn.
            Assert.AreEqual(45f, Vector3.Angle(Vector3.up, view.transform.localRotation * Vector3.up), 0.05f, "tilted about x");
            int framerate = Time.captureFramerate;
            Time.captureFramerate = 20;
            try
            {
                Frame();
                Quaternion before = view.transform.localRotation;
                Frame();
                float dt = Time.deltaTime;
                Assert.Greater(dt, 0f);
                Assert.AreEqual(180 * dt, Quaternion.Angle(before, view.transform.localRotation), 0.05f);
                // About the vertical axis: the tilt (the angle to the up axis) stays.
                Assert.AreEqual(45f, Vector3.Angle(Vector3.up, view.transform.localRotation * Vector3.up), 0.05f);
            }
            finally
            {
                Time.captureFramerate = framerate;
            }
        }

        [TestCase(15, 0, 1)]
        [TestCase(9, 3, 3)]
        public void ADamagedDynamicTileTakesTheFourthMaterialWithCracks(int energy, int material, int crack)
        {
            MakeWorld();
            Put(5, 5, 5, Stone);
            tiles.SetTileEnergy(5, 5, 5, (byte)energy);
            var tile = new DynamicTile(world, 5, 5, 5, true, 1);
            factory.ObjectCreated(tile);
            Frame();
            var view = factory.GetView(tile).GetComponent<DynamicTileMeshBehaviour>();
            Assert.AreSame(materials[material], view.meshRenderer.sharedMaterials[0]);
            Vector2[] uv2 = view.mesh.uv2;
            if (energy == 15)
            {
                Assert.AreEqual(Vector2.zero, uv2[0]);
                return;
            }
            // Energy 9 of 15 with four stages: stage 4 x 6 div 15 = 1, crack texture 201.
            int t = 200 + crack - 2;
            Assert.AreEqual(new Vector2(t % 16 * 0.0625f, 1f - t / 16 * 0.0625f - 0.0625f), uv2[0]);
        }

        [Test]
        public void ADynamicTileOfTypeZeroIsEmptyAndAChangedFlagRebuildsAndClears()
        {
            MakeWorld();
            var empty = new DynamicTile(world, 4, 4, 4, true, 1);
            factory.ObjectCreated(empty);
            Put(5, 5, 5, Stone);
            var tile = new DynamicTile(world, 5, 5, 5, true, 2);
            factory.ObjectCreated(tile);
            Frame();
            Assert.AreEqual(0, factory.GetView(empty).GetComponent<DynamicTileMeshBehaviour>().mesh.vertexCount);
            var view = factory.GetView(tile).GetComponent<DynamicTileMeshBehaviour>();
            Assert.AreEqual(24, view.mesh.vertexCount);
            Assert.AreEqual(new Vector3(5, 5, 5), view.transform.position, "at the tile's centre");
            AssertFaceColours(view.mesh, 1f, 1.5f / 255);
            tiles.SetTileEnergy(5, 5, 5, 3);
            tile.SetChanged(true);
            Frame();
            Assert.IsFalse(tile.IsChanged());
            Assert.AreSame(materials[3], view.meshRenderer.sharedMaterials[0]);
        }

        [Test]
        public void PerFaceLightKeepsTheLastValidValueForAFaceOutsideTheWorld()
        {
            MakeWorld();
            // On the world's low x border: the left face's neighbour is outside.
            Put(0, 5, 5, Stone);
            tiles.SetTileAmbientLight(1, 5, 5, 5);
            var tile = new DynamicTile(world, 0, 5, 5, true, 1);
            factory.ObjectCreated(tile);
            Frame();
            var view = factory.GetView(tile).GetComponent<DynamicTileMeshBehaviour>();
            Assert.IsTrue(view.perFaceLight);
            Vector3[] normals = view.mesh.normals;
            Color[] colors = view.mesh.colors;
            float right = MeshUtils.LightLevels[15] * MeshUtils.LightLevels[5] + MeshUtils.LightLevels[0];
            for (int i = 0; i < normals.Length; ++i)
                if (normals[i] == Vector3.right || normals[i] == Vector3.left)
                    Assert.AreEqual(right * 0.48f, colors[i].r, 1.5f / 255, "the right face and the left after it");
        }

        [Test]
        public void AComponentEffectJittersTheViewAndOneWithoutAViewLogs()
        {
            MakeWorld();
            Put(5, 5, 5, Stone);
            var tile = new DynamicTile(world, 5, 5, 5, true, 1);
            factory.ObjectCreated(tile);
            controller.tileEffectListener.PlayCueOn(GameLiterals.FuseName, tile);
            GameObject view = factory.GetView(tile);
            Assert.IsNotNull(view.GetComponent<CameraJitter>());
            Vector3 origin = view.transform.position, last = origin;
            for (int i = 0; i < 5; ++i)
            {
                Frame();
                Vector3 now = view.transform.position;
                Assert.LessOrEqual((now - origin).magnitude, 0.1f + 1e-6f);
                Assert.AreNotEqual(last, now, "it moves every frame");
                last = now;
            }
            var other = new DynamicTile(world, 6, 5, 5, true, 2);
            controller.tileEffectListener.PlayCueOn(GameLiterals.FuseName, other);
            Assert.AreEqual(1, log.Containing(GameLiterals.NoViewForEffectPrefix + GameLiterals.FuseName));
            controller.tileEffectListener.PlayCueAt("fire", new LibraryVector(1, 1, 1));
            Assert.AreEqual(1, log.Containing(GameLiterals.UnknownEffectPrefix + "fire"));
        }

        [Test]
        public void TenThousandPartsAndBadSizesMakeViewsWithoutException()
        {
            MakeWorld();
            var def = Character(10000);
            def.size = new TilePosition(0, -4, 0);
            var actor = new Actor(world, def, 9);
            factory.ObjectCreated(actor);
            Assert.DoesNotThrow(() => Frame());
            Assert.AreEqual(10000, factory.GetView(actor).GetComponent<ObjectViewBase>().parts.Count);
        }
    }
}
