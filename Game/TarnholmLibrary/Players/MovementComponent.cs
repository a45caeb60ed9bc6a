using System;
using Tarnholm.Objects;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Players
{
    /// <summary>
    /// Turns an actor's motion record into tile-colliding movement: walking at 4 tiles per second,
    /// jumping, swimming, flying and falling. Works in fixed sub-steps of at most 0.05 s and at most
    /// 0.5 units of travel per sub-step, so an actor never passes through a tile.
    /// </summary>
    public sealed class MovementComponent : WorldObjectComponent
    {
        public const float StepLength = 0.05f;
        public const float WalkSpeed = 4f;
        public const float MaxStep = 0.5f;
        public const float JumpSpeed = 6.5f;
        public const float SwimUpSpeed = 3f;
        public const float FlySpeed = 6.5f;
        public const float Gravity = 20f;
        public const float MaxFallSpeed = 20f;
        public const float LiquidGravity = 5f;
        public const float MaxLiquidFallSpeed = 3f;
        const float BodyRadius = 0.25f;
        const float HeadHeight = 1.3f;

        public float verticalSpeed;
        public bool airborne = true;
        Actor actor;

        public override void OnAttach(WorldObject newOwner)
        {
            actor = (Actor)newOwner;
        }

        public override void OnDetach()
        {
            actor = null;
        }

        public override void Update(float deltaTime)
        {
            float remaining = deltaTime;
            while (remaining > 0f)
            {
                float dt = remaining > StepLength ? StepLength : remaining;
                remaining -= dt;
                HorizontalStep(dt);
                if (actor.motion.flying)
                    FlyingStep(dt);
                else
                    WalkingStep(dt);
            }
        }

        bool Blocked(TileManager tiles, int x, int y, int z)
        {
            return !tiles.IsValidTile(x, y, z) || tiles.IsTileSolid(x, y, z);
        }

        bool SolidAt(TileManager tiles, int x, int y, int z)
        {
            return tiles.IsValidTile(x, y, z) && tiles.IsTileSolid(x, y, z);
        }

        public void HorizontalStep(float dt)
        {
            World world = actor.world;
            TileManager tiles = world.TileManager;
            Vector3 move = actor.motion.move;
            TilePosition cell = TileUtils.RoundToTilePosition(actor.position);
            int top = cell.y + actor.ObjectDefinition.size.y - 1;
            if (top >= world.SizeY)
                top = cell.y;
            float total = (move * (WalkSpeed * dt)).GetMagnitude();
            while (total > 0f)
            {
                float s = total > MaxStep ? MaxStep : total;
                total -= s;
                Vector3 d = move * s;
                Vector3 p = actor.position;
                if (cell.y < world.SizeY)
                {
                    int px = 0, pz = 0;
                    if (d.x != 0f)
                    {
                        px = TileUtils.RoundToInt(p.x + d.x + (d.x < 0f ? -BodyRadius : BodyRadius));
                        if (Blocked(tiles, px, cell.y, cell.z) || Blocked(tiles, px, top, cell.z))
                            d.x = 0f;
                    }
                    if (d.z != 0f)
                    {
                        pz = TileUtils.RoundToInt(p.z + d.z + (d.z < 0f ? -BodyRadius : BodyRadius));
                        if (Blocked(tiles, cell.x, cell.y, pz) || Blocked(tiles, cell.x, top, pz))
                            d.z = 0f;
                    }
                    if (d.x != 0f && d.z != 0f && (Blocked(tiles, px, cell.y, pz) || Blocked(tiles, px, top, pz)))
                    {
                        d.x = 0f;
                        d.z = 0f;
                    }
                }
                if (d.x < 0f && cell.x < 0 || d.x > 0f && cell.x >= world.SizeX)
                    d.x = 0f;
                if (d.z < 0f && cell.z < 0 || d.z > 0f && cell.z >= world.SizeZ)
                    d.z = 0f;
                actor.position = p + d;
            }
        }

        static int Below(Vector3 p)
        {
            return TileUtils.RoundToInt(p.y - 0.5f - 0.01f);
        }

        /// <summary>Standing on something: under the world, or a solid tile under one of nine foot samples.</summary>
        public bool IsGrounded()
        {
            Vector3 p = actor.position;
            int below = Below(p);
            if (below < 0)
                return true;
            TileManager tiles = actor.world.TileManager;
            for (int i = -1; i <= 1; i++)
                for (int j = -1; j <= 1; j++)
                    if (SolidAt(tiles, TileUtils.RoundToInt(p.x + i * 0.125f), below, TileUtils.RoundToInt(p.z + j * 0.125f)))
                        return true;
            return false;
        }

        bool IsHeadBlocked(float dy)
        {
            Vector3 p = actor.position;
            int h1 = TileUtils.RoundToInt(p.y + HeadHeight);
            int h2 = TileUtils.RoundToInt(p.y + HeadHeight + dy);
            TileManager tiles = actor.world.TileManager;
            for (int i = -1; i <= 1; i++)
                for (int j = -1; j <= 1; j++)
                {
                    int x = TileUtils.RoundToInt(p.x + i * 0.125f);
                    int z = TileUtils.RoundToInt(p.z + j * 0.125f);
                    if (SolidAt(tiles, x, h1, z) || SolidAt(tiles, x, h2, z))
                        return true;
                }
            return false;
        }

        static float Limit(float dy)
        {
            return Math.Abs(dy) > MaxStep ? Math.Sign(dy) * MaxStep : dy;
        }

        public void WalkingStep(float dt)
        {
            TileManager tiles = actor.world.TileManager;
            Vector3 p = actor.position;
            TilePosition cell = TileUtils.RoundToTilePosition(p);
            int below = Below(p);
            bool inLiquid = tiles.IsValidTile(cell.x, cell.y, cell.z) && tiles.IsTileLiquid(cell.x, cell.y, cell.z);
            if (actor.motion.jump)
            {
                if (inLiquid)
                    verticalSpeed = SwimUpSpeed;
                else if (!airborne)
                {
                    verticalSpeed = JumpSpeed;
                    airborne = true;
                }
            }
            if (verticalSpeed <= 0f && below < 0)
            {
                verticalSpeed = 0f;
                actor.position.y = 0f;
                airborne = false;
                return;
            }
            if (verticalSpeed <= 0f && IsGrounded())
            {
                if (airborne)
                {
                    verticalSpeed = 0f;
                    actor.position.y = TileUtils.RoundToInt(p.y);
                    airborne = false;
                }
                return;
            }
            if (inLiquid)
            {
                verticalSpeed -= LiquidGravity * dt;
                if (verticalSpeed < -MaxLiquidFallSpeed)
                    verticalSpeed = -MaxLiquidFallSpeed;
            }
            else
            {
                verticalSpeed -= Gravity * dt;
                if (verticalSpeed < -MaxFallSpeed)
                    verticalSpeed = -MaxFallSpeed;
            }
            float dy = Limit(verticalSpeed * dt);
            if (verticalSpeed > 0f && IsHeadBlocked(dy))
            {
                verticalSpeed = 0f;
                dy = 0f;
            }
            actor.position.y += dy;
            airborne = true;
        }

        public void FlyingStep(float dt)
        {
            int command = actor.motion.verticalCommand;
            verticalSpeed = command == 1 ? FlySpeed : command == 2 ? -FlySpeed : 0f;
            int below = Below(actor.position);
            if (Math.Abs(verticalSpeed) <= 0.1f && below < 0)
                return;
            if (verticalSpeed <= 0f && IsGrounded())
                return;
            float dy = Limit(verticalSpeed * dt);
            if (verticalSpeed > 0f && IsHeadBlocked(dy))
                dy = 0f;
            actor.position.y += dy;
        }
    }

    /// <summary>Makes a creature alternate between walking in a random direction (hopping now and then) and standing.</summary>
    public sealed class WanderComponent : WorldObjectComponent
    {
        // Made at the first update, from the seed clock.
        static Random shared;

        static Random random
        {
            get { return shared ?? (shared = new Random(RandomSource.ClockMilliseconds())); }
        }

        public Vector3 direction;
        public float stateTimer;
        /// <summary>0 walk, 1 stand.</summary>
        public int state;
        public float jumpTimer;
        Actor actor;

        public override void OnAttach(WorldObject newOwner)
        {
            actor = (Actor)newOwner;
        }

        public override void OnDetach()
        {
            actor = null;
        }

        public override void Update(float deltaTime)
        {
            ActorMotion motion = actor.motion;
            if (stateTimer <= 0f)
            {
                state = random.Next(0, 2);
                stateTimer = (float)(random.NextDouble() * 3.0 + 1.0);
                if (state == 0)
                {
                    float x = (float)(2.0 * random.NextDouble() - 1.0);
                    float z = (float)(2.0 * random.NextDouble() - 1.0);
                    direction = new Vector3(x, 0f, z).normalized;
                    jumpTimer = (float)random.NextDouble();
                    motion.move = direction;
                }
                else
                    motion.move = new Vector3(0f, 0f, 0f);
                motion.jump = false;
            }
            else if (state == 0)
            {
                jumpTimer -= deltaTime;
                if (jumpTimer <= 0f)
                {
                    jumpTimer = (float)random.NextDouble();
                    motion.jump = true;
                }
                else
                    motion.jump = false;
            }
            stateTimer -= deltaTime;
            if (motion.move.GetMagnitude() > 0f)
                actor.rotation.y = (float)(Math.Atan2(motion.move.x, motion.move.z) * 57.2958);
        }
    }
}
