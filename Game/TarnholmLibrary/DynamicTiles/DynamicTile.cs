using Tarnholm.Utils;
using Tarnholm.Objects;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// A world object standing for one tile. Attached, it drives a live cell of the tile store, which
    /// creates, moves, steps and destroys it; its accessors read that cell. Detached (id -1), it carries
    /// a tile value of its own and stands for a tile type in an inventory. Main thread only.
    /// </summary>
    public class DynamicTile : WorldObject, IDynamicTile
    {
        public readonly TileDefinition tileDefinition;
        public TilePosition tilePosition;
        public int timeout;
        readonly bool attached;
        // Cached tile fields of a detached tile; energy and the destroying bit live in the inherited
        // energy and destroyed fields.
        bool burning;
        bool opaque;
        bool lightSource;
        bool updateQueued;
        byte ambientLight;
        byte sourceLight;
        bool dynamic;
        byte extra;
        bool changed;
        bool updating;
        bool releasePending;

        /// <summary>A detached tile describing an untouched tile of the definition.</summary>
        public DynamicTile(World world, TileDefinition tileDefinition, int id) : base(world, tileDefinition, id)
        {
            this.tileDefinition = tileDefinition;
            attached = false;
            opaque = tileDefinition.opaque;
            lightSource = tileDefinition.lightLevel > 0;
            sourceLight = tileDefinition.lightLevel;
            energy = (byte)(tileDefinition.energy & 0x0F);
            dynamic = true;
        }

        /// <summary>The tile of cell (x, y, z), attached to the cell or copied from it.</summary>
        public DynamicTile(World world, int x, int y, int z, bool attached, int id)
            : this(world, world.TileManager.GetTile(x, y, z), x, y, z, attached, id)
        {
        }

        DynamicTile(World world, Tile tile, int x, int y, int z, bool attached, int id)
            : base(world, world.TileManager.GetDefinition(tile.type), id)
        {
            tileDefinition = (TileDefinition)definition;
            tilePosition = new TilePosition(x, y, z);
            position = TileUtils.TileToVector3(x, y, z);
            this.attached = attached;
            if (attached)
                return;
            burning = tile.IsBurning();
            opaque = tile.IsOpaque();
            lightSource = tile.IsLightSource();
            updateQueued = tile.IsUpdateQueued();
            ambientLight = tile.GetAmbientLight();
            sourceLight = tile.GetSourceLight();
            energy = tile.GetEnergy();
            destroyed = tile.IsDestroying();
            dynamic = tile.IsDynamic();
            extra = tile.GetExtra();
        }

        int IDynamicTile.Id { get { return id; } }

        TilePosition IDynamicTile.TilePosition
        {
            get { return tilePosition; }
            set { tilePosition = value; }
        }

        int IDynamicTile.Timeout
        {
            get { return timeout; }
            set { timeout = value; }
        }

        Tile Live { get { return world.TileManager.GetTile(tilePosition.x, tilePosition.y, tilePosition.z); } }

        public bool IsAttached() { return attached; }

        public bool GetTileFlag0() { return attached ? Live.IsBurning() : burning; }
        public bool IsOpaque() { return attached ? Live.IsOpaque() : opaque; }
        public bool IsLightSource() { return attached ? Live.IsLightSource() : lightSource; }
        public bool IsUpdateQueued() { return attached ? Live.IsUpdateQueued() : updateQueued; }
        public byte GetExtra() { return attached ? Live.GetExtra() : extra; }
        public byte GetAmbientLight() { return attached ? Live.GetAmbientLight() : ambientLight; }
        public byte GetSourceLight() { return attached ? Live.GetSourceLight() : sourceLight; }
        public byte GetEnergy() { return attached ? Live.GetEnergy() : energy; }
        public bool IsDestroying() { return attached ? Live.IsDestroying() : destroyed; }
        public bool IsDynamic() { return attached ? Live.IsDynamic() : dynamic; }

        public bool IsChanged() { return changed; }
        public void SetChanged(bool value) { changed = value; }
        public void MarkChanged() { changed = true; }

        /// <summary>The tile value this object stands for.</summary>
        public Tile ToTile()
        {
            var tile = new Tile();
            tile.type = tileDefinition.type;
            tile.SetBurning(GetTileFlag0());
            tile.SetOpaque(IsOpaque());
            tile.SetLightSource(IsLightSource());
            tile.SetUpdateQueued(IsUpdateQueued());
            tile.SetAmbientLight(GetAmbientLight());
            tile.SetSourceLight(GetSourceLight());
            tile.SetEnergy(GetEnergy());
            tile.SetDestroying(IsDestroying());
            tile.SetDynamic(IsDynamic());
            tile.SetExtra(GetExtra());
            return tile;
        }

        /// <summary>Makes the cell static again; asked for during this tile's own update, it happens after it.</summary>
        public void Release()
        {
            if (updating)
            {
                releasePending = true;
                return;
            }
            releasePending = false;
            if (world != null)
                world.TileManager.SetTileDynamic(tilePosition.x, tilePosition.y, tilePosition.z, false, false, 0);
        }

        public override void Update(float deltaTime)
        {
            updating = true;
            try
            {
                base.Update(deltaTime);
            }
            finally
            {
                updating = false;
            }
            if (releasePending)
                Release();
        }
    }
}
