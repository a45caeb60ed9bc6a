using Tarnholm.Generation;
using Tarnholm.Network;
using Tarnholm.Operations;
using VorelEngine;

namespace Tarnholm.Client
{
    // Joining another player's world as a generator, so the join runs through the generation screen:
    // each step processes the connection's messages until the world has arrived, then builds it. A
    // connection that ends (refused, timed out, closed) finishes the join without a world, and the
    // controller returns to the main menu.
    public sealed class JoinWorldGenerator : WorldGenerator
    {
        public readonly ClientWorldOperations operations;
        public readonly SaveStore store;
        readonly string address;

        public JoinWorldGenerator(SaveStore store, string host, int port, WorldSizePreset[] sizePresets)
        {
            this.store = store;
            address = host + ":" + port;
            operations = new ClientWorldOperations(host, port, sizePresets);
        }

        public override bool Step(World unused)
        {
            operations.Update(0);
            if (operations.IsDisconnected)
            {
                Debug.Log("Joining " + address + " failed: " + operations.DisconnectReason);
                return true;
            }
            if (operations.WorldImage == null)
                return false;
            GameController controller = store.controller;
            var world = new World(controller.objectViewFactory, controller.tileEffectListener);
            WorldConfigSnapshot received;
            try
            {
                received = operations.LoadWorld(world);
            }
            catch (System.Exception e)
            {
                Debug.Log("The world of " + address + " could not be loaded: " + e.Message);
                operations.Shutdown();
                return true;
            }
            controller.world = world;
            controller.worldModeValue = received.playerDefinition;
            if (controller.sky != null)
                controller.sky.SetUp(world.GeneratorSettings);
            return true;
        }
    }
}
