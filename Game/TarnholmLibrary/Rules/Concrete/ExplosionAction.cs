using System;
using System.Collections.Generic;
using System.Globalization;
using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Rules
{
    /// <summary>
    /// Damages every cell within <see cref="radius"/> (Manhattan distance) of the rule's tile, less with
    /// distance; with <see cref="ignites"/> it also sets the flammable survivors and the flammable cells
    /// of the next ring burning. The rule's own cell is not hit.
    /// A blast that destroys explosive tiles sets off their blasts from inside its own damage calls;
    /// those chained blasts are queued and run one after another by the outermost blast, so a field of
    /// explosives costs a queue entry per tile instead of a stack frame chain per tile.
    /// </summary>
    public class ExplosionAction : RuleAction, IValidatedRecord
    {
        public const string RadiusError = "Explosion radius out of range: ";
        /// <summary>The outer ring at radius + 1 must lie within the offset table.</summary>
        public const int MaxRadius = TileOffsetTable.MaxDistance - 1;

        struct PendingBlast
        {
            public ExplosionAction action;
            public TileManager store;
            public int x, y, z;
        }

        // Main thread only: the blasts waiting while an outer blast runs.
        static readonly Queue<PendingBlast> pending = new Queue<PendingBlast>();
        static bool blasting;

        public int radius = 1;
        public int damage;
        public bool ignites;

        public ExplosionAction()
        {
        }

        public ExplosionAction(int radius, int damage, bool ignites)
        {
            CheckRadius(radius);
            this.radius = radius;
            this.damage = damage;
            this.ignites = ignites;
        }

        static void CheckRadius(int radius)
        {
            if (radius < 1 || radius > MaxRadius)
                throw new ArgumentOutOfRangeException("radius", radius, RadiusError + radius.ToString(CultureInfo.InvariantCulture));
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeInt(ref radius, "radius");
            serializer.SerializeInt(ref damage, RuleSupport.DamageKey);
            serializer.SerializeBool(ref ignites, RuleSupport.IgnitesKey);
        }

        public void Validate()
        {
            if (radius < 1 || radius > MaxRadius)
                throw new TaggedFormatException(RadiusError + radius.ToString(CultureInfo.InvariantCulture));
        }

        /// <summary>The damage dealt at Manhattan distance d (1 to radius).</summary>
        public int DamageAt(int d)
        {
            return damage * (radius - d + 1) / radius;
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            if (blasting)
            {
                pending.Enqueue(new PendingBlast { action = this, store = store, x = x, y = y, z = z });
                return;
            }
            blasting = true;
            try
            {
                Blast(store, x, y, z);
                while (pending.Count > 0)
                {
                    PendingBlast next = pending.Dequeue();
                    next.action.Blast(next.store, next.x, next.y, next.z);
                }
            }
            finally
            {
                blasting = false;
                pending.Clear();
            }
        }

        void Blast(TileManager store, int x, int y, int z)
        {
            for (int d = 1; d <= radius; d++)
            {
                int amount = DamageAt(d);
                foreach (TilePosition o in TileOffsetTable.Get(d))
                {
                    int cx = x + o.x, cy = y + o.y, cz = z + o.z;
                    if (!store.IsValidTile(cx, cy, cz))
                        continue;
                    bool destroyed = store.DamageTile(cx, cy, cz, amount);
                    if (!destroyed && ignites && store.GetDefinition(store.GetTileType(cx, cy, cz)).flammable)
                        store.SetTileBurning(cx, cy, cz, true);
                }
            }
            if (!ignites)
                return;
            foreach (TilePosition o in TileOffsetTable.Get(radius + 1))
            {
                int cx = x + o.x, cy = y + o.y, cz = z + o.z;
                if (store.IsValidTile(cx, cy, cz) && store.GetDefinition(store.GetTileType(cx, cy, cz)).flammable)
                    store.SetTileBurning(cx, cy, cz, true);
            }
        }
    }
}
