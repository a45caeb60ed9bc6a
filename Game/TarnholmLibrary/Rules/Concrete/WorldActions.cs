using Tarnholm.Objects;
using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Rules
{
    /// <summary>Creates a world object of an item definition at the centre of the cell, when it lies inside.</summary>
    public class CreateObjectAction : OffsetAction
    {
        public ItemDefinition definition;

        public CreateObjectAction()
        {
        }

        public CreateObjectAction(TilePosition offset, ItemDefinition definition) : base(offset)
        {
            this.definition = definition;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeObject(ref definition, "definition");
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            int cx, cy, cz;
            if (definition != null && Target(store, x, y, z, out cx, out cy, out cz))
                RuleSupport.CreateObject(store, definition, cx, cy, cz);
        }
    }

    /// <summary>
    /// Drops the item that stands for the tile's own type (the tile item of the same name) at the
    /// tile's centre; nothing when no item has that name.
    /// </summary>
    public class DropTileItemAction : RuleAction
    {
        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            World world = RuleSupport.WorldOf(store);
            if (world == null || world.ObjectManager == null)
                return;
            string name = store.GetDefinition(tile.type).name;
            ItemDefinition item = world.ObjectManager.GetDefinitionByName(name);
            if (item != null)
                RuleSupport.CreateObject(store, item, x, y, z);
        }
    }

    /// <summary>Asks the game to place a named visual cue at the cell's centre; the cell may lie outside.</summary>
    public class PositionCueAction : OffsetAction
    {
        public string name;

        public PositionCueAction()
        {
        }

        public PositionCueAction(TilePosition offset, string name) : base(offset)
        {
            this.name = name;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeString(ref name, RuleSupport.CueNameKey);
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            ITileEffectListener listener = RuleSupport.EffectListenerOf(store);
            if (listener != null)
                listener.PlayCueAt(name, TargetCentre(x, y, z));
        }
    }

    /// <summary>Asks the game to play a named effect (a sound) at the cell's centre; the cell may lie outside.</summary>
    public class PositionEffectAction : OffsetAction
    {
        public string effectName;

        public PositionEffectAction()
        {
        }

        public PositionEffectAction(TilePosition offset, string effectName) : base(offset)
        {
            this.effectName = effectName;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeString(ref effectName, "effectName");
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            ITileEffectListener listener = RuleSupport.EffectListenerOf(store);
            if (listener != null)
                listener.PlayEffectAt(effectName, TargetCentre(x, y, z));
        }
    }

    /// <summary>Asks the game to attach a named cue to the cell's dynamic tile, when the cell is inside and dynamic.</summary>
    public class DynamicTileCueAction : OffsetAction
    {
        public string name;

        public DynamicTileCueAction()
        {
        }

        public DynamicTileCueAction(TilePosition offset, string name) : base(offset)
        {
            this.name = name;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeString(ref name, RuleSupport.CueNameKey);
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            int cx, cy, cz;
            if (!Target(store, x, y, z, out cx, out cy, out cz) || !store.IsTileDynamic(cx, cy, cz))
                return;
            ITileEffectListener listener = RuleSupport.EffectListenerOf(store);
            if (listener != null)
                listener.PlayCueOn(name, store.GetDynamicTile(cx, cy, cz) as WorldObject);
        }
    }
}
