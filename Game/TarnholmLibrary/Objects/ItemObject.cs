namespace Tarnholm.Objects
{
    /// <summary>An item lying in the world (with physics, pickup and despawn components) or held in an inventory.</summary>
    public class ItemObject : WorldObject
    {
        public ItemDefinition itemDefinition;

        public ItemObject(World world, ItemDefinition definition, int id) : base(world, definition, id)
        {
            itemDefinition = definition;
        }
    }

    /// <summary>An item standing for a tile type; picking it up stores that tile type.</summary>
    public class TileItemObject : ItemObject
    {
        public TileItemDefinition tileItemDefinition;

        public TileItemObject(World world, TileItemDefinition definition, int id) : base(world, definition, id)
        {
            tileItemDefinition = definition;
        }
    }
}
