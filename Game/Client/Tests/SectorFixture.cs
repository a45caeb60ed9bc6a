using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    // Tiny worlds made in code for the sector meshes: the tile store allocated and filled by the
    // test with its updates, notifications and lighting off, ambient light 15 everywhere, a day
    // level the case chooses, the controller holding the world, five distinct tile materials and
    // the animated one.
    public abstract class SectorFixture : ClientFixture
    {
        public const byte Stone = 1, Glass = 2, Bush = 3, Water = 4, Lava = 5, Plank = 6, Split = 7, Empty = 0;
        protected World world;
        protected TileManager tiles;
        protected Material[] materials;

        protected static TileDefinition Def(byte type, string name, TileDrawMode mode, int energy = 15, bool solid = true,
                                            bool animated = false, int[] faces = null)
        {
            return new TileDefinition {
                type = type, name = name, drawMode = mode, energy = energy, solid = solid, alternateMaterial = animated,
                faceTextures = faces ?? new int[] { type, type, type, type, type, type },
            };
        }

        protected static TileDefinition[] Definitions()
        {
            return new[] {
                Def(Empty, "Empty", TileDrawMode.None, 0, false),
                Def(Stone, "Stone", TileDrawMode.Solid),
                Def(Glass, "Glass", TileDrawMode.SeeThrough),
                Def(Bush, "Bush", TileDrawMode.Other, solid: false),
                Def(Water, "Water", TileDrawMode.Liquid, solid: false, animated: true),
                Def(Lava, "Lava", TileDrawMode.SeeThrough, animated: true),
                Def(Plank, "Plank", TileDrawMode.Solid),
                // +z and -z textures differ (the library's faces 0 and 1).
                Def(Split, "Split", TileDrawMode.Solid, faces: new[] { 40, 41, 42, 43, 44, 45 }),
            };
        }

        [SetUp]
        public void MakeMaterials()
        {
            MeshUtils.InitTables();
            materials = new Material[6];
            for (int i = 0; i < materials.Length; ++i)
                materials[i] = Keep(new Material("Shader \"Tests/Tile" + i + "\" { SubShader { Pass { Color (1, 1, 1, 1) } } }\n"));
            controller.tileMaterials = new[] { materials[0], materials[1], materials[2], materials[3], materials[4] };
            controller.animatedMaterial = materials[5];
            controller.worldModeValue = new PlayerDefinition { firstList = new[] { 200, 201, 202, 203 }, secondList = new[] { 224, 225 } };
            GameSettings.sectorViewMode = SectorViewMode.EverySector;
        }

        [TearDown]
        public void DropWorld()
        {
            if (controller != null)
                controller.ClearWorld();
            world = null;
        }

        // A world of 2^bits tiles a side (y has bitsY), every tile empty with ambient 15.
        protected void MakeWorld(int bitsX = 5, int bitsY = 5, int bitsZ = 5, TileDefinition[] definitions = null)
        {
            world = new World(null, null);
            tiles = world.TileManager;
            tiles.Allocate(definitions ?? Definitions(), bitsX, bitsY, bitsZ);
            tiles.UpdatesEnabled = false;
            tiles.NotificationsEnabled = false;
            tiles.LightingEnabled = false;
            world.SectorManager.CreateSectors();
            world.Operations = GameModeEntry.GetAll()[0].operations;
            world.Operations.SetWorld(world);
            world.PlayerManager.SetDefinitions(new[] {
                new ObjectDefinition { name = PlayerManager.LocalPlayerDefinitionName, size = new TilePosition(1, 2, 1) },
            });
            SetDay(15);
            for (int z = 0; z < tiles.SizeZ; ++z)
                for (int y = 0; y < tiles.SizeY; ++y)
                    for (int x = 0; x < tiles.SizeX; ++x)
                        tiles.SetTileAmbientLight(x, y, z, 15);
            controller.world = world;
        }

        // The day cycle held at the level (0 to 15).
        protected void SetDay(int level)
        {
            // The cycle's level is 15 x percent / 100, rounded down.
            int percent = level == 15 ? 100 : (level * 100 + 14) / 15;
            world.DayCycle.SetDefinition(new DayCycleDefinition {
                name = "held", length = 100,
                keyframes = new[] { new DayCycleKeyframe(0f, percent), new DayCycleKeyframe(1f, percent) },
            });
            world.DayCycle.Update(0.01f);
            Assert.AreEqual(level, world.DayCycle.AmbientLevel, "the day level");
        }

        protected void Put(int x, int y, int z, byte type)
        {
            tiles.SetTileType(x, y, z, type);
        }

        // A visible view of the sector, rebuilt.
        protected SectorVorel Shown(int sx = 0, int sy = 0, int sz = 0)
        {
            if (controller.childObjects == null)
                controller.childObjects = new SectorViewManager(controller);
            SectorVorel view = controller.childObjects.AcquireView(world.SectorManager.GetSector(sx, sy, sz));
            view.gameObject.SendMessage("OnBecameVisible", null, SendMessageOptions.RequireReceiver);
            view.Rebuild();
            return view;
        }

        protected static int Quads(SectorVorel view)
        {
            return view.mesh.vertexCount / 4;
        }

        // The quads of the view's mesh whose normal is n, as their first vertex's index.
        protected static List<int> QuadsFacing(Mesh mesh, Vector3 n)
        {
            var found = new List<int>();
            Vector3[] normals = mesh.normals;
            for (int i = 0; i < normals.Length; i += 4)
                if (normals[i] == n)
                    found.Add(i);
            return found;
        }
    }
}
