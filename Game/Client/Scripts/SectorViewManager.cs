using System.Collections.Generic;
using System.Globalization;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // Hands out the sector views: objects under one root that draw a sector each. A view that is no
    // longer needed is parked and later given to another sector; a sector that comes back gets the
    // view that showed it last when that view is parked. Which sectors are shown is the strategy's
    // choice, made by the sector view setting. Main thread only.
    public class SectorViewManager
    {
        public const string RootName = "Sectors";
        public const string NameSeparator = "_";

        readonly GameController controller;
        public readonly List<SectorVorel> freeViews = new List<SectorVorel>();
        public readonly Dictionary<TilePosition, SectorVorel> lastViewBySector = new Dictionary<TilePosition, SectorVorel>();
        public readonly List<SectorVorel> allViews = new List<SectorVorel>();
        public GameObject viewRoot;
        public SectorViewStrategy strategy;
        public int strategyKind;

        public SectorViewManager(GameController controller)
        {
            this.controller = controller;
        }

        public GameController Controller { get { return controller; } }

        public SectorVorel AcquireView(Sector sector)
        {
            if (viewRoot == null)
            {
                viewRoot = new GameObject(RootName);
                viewRoot.transform.position = Vector3.zero;
                viewRoot.transform.rotation = Quaternion.identity;
                viewRoot.transform.localScale = Vector3.one;
            }
            SectorVorel view;
            if (lastViewBySector.TryGetValue(sector.Position, out view))
            {
                if (view != null && !view.HasSector() && freeViews.Remove(view))
                {
                }
                else
                {
                    view = null;
                }
            }
            if (view == null)
            {
                if (freeViews.Count == 0)
                {
                    var made = new GameObject();
                    view = made.AddComponent<SectorVorel>();
                    view.controller = controller;
                    made.transform.parent = viewRoot.transform;
                    allViews.Add(view);
                }
                else
                {
                    int last = freeViews.Count - 1;
                    view = freeViews[last];
                    freeViews.RemoveAt(last);
                }
            }
            TilePosition origin = sector.Origin;
            view.transform.position = SceneConvert.TilePositionToVector(origin.x, origin.y, origin.z);
            sector.SetListener(view);
            TilePosition at = sector.Position;
            view.gameObject.name = at.y.ToString(CultureInfo.InvariantCulture) + NameSeparator +
                                   at.x.ToString(CultureInfo.InvariantCulture) + NameSeparator +
                                   at.z.ToString(CultureInfo.InvariantCulture);
            return view;
        }

        public void ReleaseView(SectorVorel view)
        {
            Sector sector = view.GetSector();
            lastViewBySector[sector.Position] = view;
            freeViews.Add(view);
            sector.SetListener(null);
        }

        // Destroys every view and the root; the sectors are not told (the world goes right after).
        public void Clear()
        {
            foreach (SectorVorel view in allViews)
                if (view != null)
                    Object.DestroyImmediate(view.gameObject);
            allViews.Clear();
            freeViews.Clear();
            lastViewBySector.Clear();
            if (viewRoot != null)
            {
                Object.DestroyImmediate(viewRoot);
                viewRoot = null;
            }
            if (strategy != null)
            {
                strategy.Clear();
                strategy = null;
            }
        }

        // Called after each move of the player: a changed setting replaces the strategy (and every
        // view), then the strategy updates.
        public void Update()
        {
            int kind = (int)GameSettings.sectorViewMode;
            if (kind != strategyKind || strategy == null)
            {
                Clear();
                strategyKind = kind;
                World world = controller.world;
                if (world != null)
                {
                    if (kind == (int)SectorViewMode.EverySector)
                        strategy = new AllSectorsStrategy(this, world.SectorManager);
                    else if (kind == (int)SectorViewMode.Pooled)
                        strategy = new SectorViewPool(this, world.SectorManager, world.PlayerManager.LocalPlayer,
                                                      controller.playerView);
                }
            }
            if (strategy != null)
                strategy.Update();
        }
    }

    // Which sectors have views.
    public class SectorViewStrategy
    {
        public virtual void Clear()
        {
        }

        public virtual void Update()
        {
        }
    }

    // A view for every sector of the grid, made at once.
    public class AllSectorsStrategy : SectorViewStrategy
    {
        public AllSectorsStrategy(SectorViewManager manager, SectorManager sectorManager)
        {
            for (int sx = 0; sx < sectorManager.CountX; ++sx)
                for (int sy = 0; sy < sectorManager.CountY; ++sy)
                    for (int sz = 0; sz < sectorManager.CountZ; ++sz)
                        manager.AcquireView(sectorManager.GetSector(sx, sy, sz));
        }
    }

    // Views for the sectors round the player within the camera's far clip distance, in rings of
    // sectors; only the difference is released and acquired when the player enters another sector.
    public class SectorViewPool : SectorViewStrategy
    {
        public readonly SectorViewManager manager;
        public readonly SectorManager sectorManager;
        public readonly Tarnholm.Players.Player player;
        public readonly LocalPlayerView playerView;
        public Sector currentSector;
        public readonly List<Sector> heldSectors = new List<Sector>();
        readonly List<Sector> wanted = new List<Sector>();
        int[] wantedMarks, keptMarks;
        int stamp;

        public SectorViewPool(SectorViewManager manager, SectorManager sectorManager, Tarnholm.Players.Player player,
                              LocalPlayerView playerView)
        {
            this.manager = manager;
            this.sectorManager = sectorManager;
            this.player = player;
            this.playerView = playerView;
        }

        public override void Clear()
        {
            heldSectors.Clear();
            currentSector = null;
        }

        public override void Update()
        {
            TilePosition at = PlayerTile();
            Sector s = sectorManager.GetSectorAtTile(at.x, at.y, at.z);
            if (s == currentSector)
                return;
            currentSector = s;
            List<Sector> want = WantedSectors();
            // Marks by sector index: wanted in this update, and wanted and already held.
            int cells = sectorManager.CountX * sectorManager.CountY * sectorManager.CountZ;
            if (wantedMarks == null || wantedMarks.Length != cells)
            {
                wantedMarks = new int[cells];
                keptMarks = new int[cells];
                stamp = 0;
            }
            ++stamp;
            foreach (Sector w in want)
                wantedMarks[IndexOf(w)] = stamp;
            for (int i = heldSectors.Count - 1; i >= 0; --i)
            {
                Sector held = heldSectors[i];
                int index = IndexOf(held);
                if (wantedMarks[index] == stamp)
                {
                    keptMarks[index] = stamp;
                }
                else
                {
                    manager.ReleaseView((SectorVorel)held.GetListener());
                    heldSectors.RemoveAt(i);
                }
            }
            for (int i = want.Count - 1; i >= 0; --i)
            {
                if (keptMarks[IndexOf(want[i])] == stamp)
                    continue;
                heldSectors.Add(want[i]);
                manager.AcquireView(want[i]);
            }
        }

        int IndexOf(Sector sector)
        {
            TilePosition p = sector.Position;
            return p.x + sectorManager.CountX * (p.y + sectorManager.CountY * p.z);
        }

        // The player's tile, clamped into the world (a player above the world still has a sector).
        TilePosition PlayerTile()
        {
            TilePosition p = player != null ? Tarnholm.Utils.TileUtils.RoundToTilePosition(player.position) : new TilePosition(0, 0, 0);
            int most = Sector.Size;
            p.x = Mathf.Clamp(p.x, 0, sectorManager.CountX * most - 1);
            p.y = Mathf.Clamp(p.y, 0, sectorManager.CountY * most - 1);
            p.z = Mathf.Clamp(p.z, 0, sectorManager.CountZ * most - 1);
            return p;
        }

        // The sectors within r = ceil(far / 16) + 1 rings of the player's sector, nearest ring first;
        // rings past the grid's extent add nothing and are not walked.
        public List<Sector> WantedSectors()
        {
            wanted.Clear();
            TilePosition at = PlayerTile();
            int cx = at.x >> Sector.Shift, cy = at.y >> Sector.Shift, cz = at.z >> Sector.Shift;
            float far = playerView != null && playerView.camera != null ? playerView.camera.farClipPlane : 0f;
            int rings = RingCount(far);
            int countX = sectorManager.CountX, countY = sectorManager.CountY, countZ = sectorManager.CountZ;
            // No sector of the grid lies farther than this many rings from any other; the ring
            // table ends at its own largest distance.
            rings = Mathf.Min(rings, Mathf.Min(countX + countY + countZ - 3, Tarnholm.Utils.TileOffsetTable.MaxDistance));
            for (int k = 0; k <= rings; ++k)
            {
                TilePosition[] ring = Tarnholm.Utils.TileOffsetTable.Get(k);
                for (int i = 0; i < ring.Length; ++i)
                {
                    int tx = cx + ring[i].x, ty = cy + ring[i].y, tz = cz + ring[i].z;
                    if ((uint)tx < (uint)countX && (uint)ty < (uint)countY && (uint)tz < (uint)countZ)
                        wanted.Add(sectorManager.GetSector(tx, ty, tz));
                }
            }
            return wanted;
        }

        public static int RingCount(float far)
        {
            return Mathf.CeilToInt(far / Sector.Size) + 1;
        }
    }
}
