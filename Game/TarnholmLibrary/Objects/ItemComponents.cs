using System;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Objects
{
    /// <summary>
    /// Launches a dropped item upward with a random sideways drift and lets it fall until the tile below
    /// it is solid. Items never collide sideways; each physics step moves at most 0.5, so an item cannot
    /// pass through a one-tile floor.
    /// </summary>
    public sealed class ItemPhysicsComponent : WorldObjectComponent
    {
        public const float StepLength = 0.05f;
        public const float Gravity = 20f;
        public const float MaxFallSpeed = 20f;
        public const float MaxMove = 0.5f;

        // One generator for all items: items dropped within one clock tick still fly apart. Made at
        // the first launch, from the seed clock.
        static Random shared;

        static Random random
        {
            get { return shared ?? (shared = new Random(Tarnholm.Utils.RandomSource.ClockMilliseconds())); }
        }

        public float verticalSpeed;
        public float xSpeed;
        public float zSpeed;
        public bool falling;

        /// <summary>Gives the item its launch speeds; called once, before the component is added.</summary>
        public void Launch()
        {
            falling = true;
            verticalSpeed = (float)(3.0 + 3.0 * random.NextDouble());
            xSpeed = (float)(2.0 * random.NextDouble() - 1.0);
            zSpeed = (float)(2.0 * random.NextDouble() - 1.0);
        }

        public override void Update(float deltaTime)
        {
            float remaining = deltaTime;
            while (remaining > 0f)
            {
                float dt = remaining > StepLength ? StepLength : remaining;
                remaining -= dt;
                Step(dt);
            }
        }

        void Stop()
        {
            verticalSpeed = 0f;
            xSpeed = 0f;
            zSpeed = 0f;
            falling = false;
        }

        public void Step(float dt)
        {
            WorldObject item = owner;
            TileManager tiles = item.world.TileManager;
            TilePosition cell = TileUtils.RoundToTilePosition(item.position);
            int below = TileUtils.RoundToInt(item.position.y - 0.5f - 0.01f);
            if (below < 0)
            {
                Stop();
                return;
            }
            if (tiles.IsValidTile(cell.x, below, cell.z) && tiles.IsTileSolid(cell.x, below, cell.z) && verticalSpeed <= 0f)
            {
                if (falling)
                    Stop();
                return;
            }
            falling = true;
            verticalSpeed -= Gravity * dt;
            if (verticalSpeed < -MaxFallSpeed)
                verticalSpeed = -MaxFallSpeed;
            var move = new Vector3(xSpeed * dt, verticalSpeed * dt, zSpeed * dt);
            float length = move.GetMagnitude();
            if (length > MaxMove)
                move = move * (MaxMove / length);
            item.position = item.position + move;
        }
    }

    /// <summary>Draws a nearby item toward the local player and puts it into the player's inventory on contact.</summary>
    public sealed class PickupComponent : WorldObjectComponent
    {
        public const float PickupDistance = 0.25f;
        public const float AttractDistance = 2.5f;
        public const float AttractSpeed = 10f;
        public static readonly Vector3 PickupPointOffset = new Vector3(0f, 0.625f, 0f);

        public override void Update(float deltaTime)
        {
            float dt = Math.Min(deltaTime, 0.1f);
            WorldObject item = owner;
            Player player = item.world.PlayerManager.LocalPlayer;
            if (player == null)
                return;
            Vector3 d = item.position - (player.position + PickupPointOffset);
            float distance = d.GetMagnitude();
            if (distance >= PickupDistance)
            {
                if (distance < AttractDistance)
                    item.position = item.position - d.normalized * (AttractSpeed * dt);
                return;
            }
            WorldObject stored = item;
            var tileItem = item as TileItemObject;
            if (tileItem != null)
                stored = new DynamicTile(item.world, tileItem.tileItemDefinition.tileDefinition, -1);
            if (player.inventory.Add(stored))
                item.world.ObjectManager.RemoveObject(item);
        }
    }

    /// <summary>Removes an item that nobody picked up after <see cref="Lifetime"/> seconds.</summary>
    public sealed class DespawnTimerComponent : WorldObjectComponent
    {
        public const float Lifetime = 6f;

        public float elapsed;

        public override void Update(float deltaTime)
        {
            elapsed += deltaTime;
            if (elapsed > Lifetime)
                owner.world.ObjectManager.RemoveObject(owner);
        }
    }
}
