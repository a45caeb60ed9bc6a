using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.UIKit;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;

namespace Tarnholm.Client.Tests
{
    // A 16^3 world made in code for the player: a floor of planks at y = 0, a plank wall at z = 12
    // and another at x = 0 (heights 1 to 6), the local player standing at (8, 1, 8) facing +z with
    // the standard inventory (one pick, 99 of every tile), its view made by the object-view factory
    // and the input replaced by a double. The sounds' clips are set aside, so each sound the player
    // asks for shows as one "no sound or effect named" line of the log.
    public abstract class PlayerFixture : SectorFixture
    {
        protected const float Step = 1f / 64;
        protected const int WallZ = 12;
        protected FakeInput input;
        protected Player player;
        protected LocalPlayerView view;
        protected PlayerController pc;

        [SetUp]
        public void InstallInput()
        {
            input = new FakeInput();
            GameInput.Current = input;
            controller.tileEffectListener.soundClips.Clear();
        }

        [TearDown]
        public void RestoreInput()
        {
            GameInput.Current = null;
            OnScreenStick.touchInput = true;
        }

        protected static TileDefinition[] PlayerDefinitions()
        {
            TileDefinition[] defs = Definitions();
            defs[Plank].energy = 2;
            defs[Stone].opaque = true;
            defs[Plank].opaque = true;
            defs[Split].opaque = true;
            defs[Water].liquid = true;
            return defs;
        }

        protected void MakePlayerWorld(TileDefinition[] definitions = null)
        {
            MakeWorld(4, 4, 4, definitions ?? PlayerDefinitions());
            world.ObjectManager.SetDefinitions(new[] {
                new ItemDefinition { name = "Pick", damage = 1, visual = new VisualDefinition { resource = "Tests/Pick" } },
            });
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x)
                    Put(x, 0, z, Plank);
            for (int y = 1; y <= 6; ++y)
                for (int i = 0; i < 16; ++i)
                {
                    Put(i, y, WallZ, Plank);
                    Put(0, y, i, Plank);
                }
            player = (Player)world.PlayerManager.CreatePlayer(world.PlayerManager.GetDefinitions()[0], 1, 8, 1, 8, false);
            world.Operations.FillInventory(player.inventory);
            controller.objectViewFactory.ObjectCreated(player);
            view = controller.playerView;
            Assert.IsNotNull(view, "the factory made the local player's view");
            Keep(view.gameObject);
            pc = view.playerController;
            controller.state = controller.requestedState = GameController.Playing;
            // The behaviours start; the world stands still for the cases (its frames are not run).
            Frame();
            controller.state = controller.requestedState = GameController.Playing;
            player.position = new LibraryVector(8, 1, 8);
            player.motion.move = new LibraryVector(0, 0, 0);
            view.SyncPosition();
        }

        protected WorldObject Item(string name)
        {
            ObjectListEntry entry = player.inventory.entries.Find(e => e.item.definition.name == name);
            Assert.IsNotNull(entry, "the inventory holds " + name);
            return entry.item;
        }

        // Turns by look-axis steps (five degrees each), then lets the axes rest.
        protected void Turn(float yawSteps, float pitchSteps)
        {
            input.Look(yawSteps, pitchSteps);
            pc.Look();
            input.Look(0, 0);
        }

        protected byte[] Energies()
        {
            var all = new List<byte>();
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        all.Add(tiles.GetTileEnergy(x, y, z));
            return all.ToArray();
        }

        protected int CountOf(byte type)
        {
            int count = 0;
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        if (tiles.GetTileType(x, y, z) == type)
                            ++count;
            return count;
        }

        // The face whose outward offset is the vector.
        protected static int FaceTowards(int x, int y, int z)
        {
            for (int face = 0; face < 6; ++face)
            {
                TilePosition o = Tarnholm.Utils.TileUtils.FaceOffset(face);
                if (o.x == x && o.y == y && o.z == z)
                    return face;
            }
            Assert.Fail("no face points along " + x + ", " + y + ", " + z);
            return -1;
        }

        GameObject panel;

        // A root with a panel on the UI layer at the origin (widgets without one are moved under a
        // root the kit makes).
        protected GameObject PanelRoot()
        {
            if (panel == null)
            {
                panel = Make("Test panel");
                panel.layer = GameLiterals.UILayer;
                panel.AddComponent<UIPanel>();
            }
            return panel;
        }

        // A UI object on the UI layer with a sprite widget of the size (its bounds), under the
        // panel root without a parent.
        protected GameObject Widget(GameObject parent, string name, int width, int height)
        {
            GameObject go = UITools.AddChild(parent ?? PanelRoot());
            go.name = name;
            go.layer = GameLiterals.UILayer;
            var sprite = go.AddComponent<UISpriteWidget>();
            sprite.SetSize(width, height);
            return go;
        }

        // An orthographic camera of the UI layer, one unit a pixel, the screen's centre at the origin.
        protected Camera UICameraAtOrigin()
        {
            controller.GetComponent<Camera>().cullingMask = ~(1 << GameLiterals.UILayer);
            GameObject go = Make("UI test camera");
            go.layer = GameLiterals.UILayer;
            go.transform.position = new Vector3(0, 0, -10);
            Camera camera = go.AddComponent<Camera>();
            camera.orthographic = true;
            camera.orthographicSize = Screen.height / 2f;
            camera.nearClipPlane = 0.1f;
            camera.farClipPlane = 100;
            camera.cullingMask = 1 << GameLiterals.UILayer;
            return camera;
        }
    }
}
