using System;
using System.Collections.Generic;
using System.Globalization;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using Tarnholm.Utils;
using VorelEngine;
using Vector3 = VorelEngine.Vector3;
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
            if (lastViewBySector.TryGetValue(sector.Position, out view) && !TakeParked(view))
                view = null;
            if ((object)view == null)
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
            // A view that comes back to the sector it showed last is placed and named already.
            TilePosition at = sector.Position;
            bool placed = view.placed && view.placedAt.Equals(at);
            if (!placed)
            {
                TilePosition origin = sector.Origin;
                view.transform.position = SceneConvert.TilePositionToVector(origin.x, origin.y, origin.z);
            }
            sector.SetListener(view);
            if (!placed)
            {
                view.gameObject.name = at.y.ToString(CultureInfo.InvariantCulture) + NameSeparator +
                                       at.x.ToString(CultureInfo.InvariantCulture) + NameSeparator +
                                       at.z.ToString(CultureInfo.InvariantCulture);
                view.placed = true;
                view.placedAt = at;
            }
            return view;
        }

        // Takes the view out of the parked views; false when it is not parked (it shows a sector).
        // Compared by reference: the engine's object equality is a call per comparison.
        bool TakeParked(SectorVorel view)
        {
            if ((object)view == null || view.HasSector())
                return false;
            for (int i = freeViews.Count - 1; i >= 0; --i)
                if (ReferenceEquals(freeViews[i], view))
                {
                    freeViews.RemoveAt(i);
                    return true;
                }
            return false;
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
        // Beside heldSectors and the wanted list: each sector's index in the grid (one entry per
        // sector of the grid at most). Marks by grid index: the update (stamp) that last wanted
        // the sector, and that kept it held.
        int[] heldIndices = new int[0];
        int[] wantedIndices = new int[0];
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
            // WantedSectors marks the grid indices of the wanted sectors; the held ones still
            // wanted are marked kept, the others released, and the wanted ones not kept acquired.
            int[] marks = wantedMarks, kept = keptMarks;
            int current = stamp;
            for (int i = heldSectors.Count - 1; i >= 0; --i)
            {
                int index = heldIndices[i];
                if (marks[index] == current)
                {
                    kept[index] = current;
                }
                else
                {
                    manager.ReleaseView((SectorVorel)heldSectors[i].GetListener());
                    heldSectors.RemoveAt(i);
                    Array.Copy(heldIndices, i + 1, heldIndices, i, heldSectors.Count - i);
                }
            }
            int[] indices = wantedIndices;
            for (int i = want.Count - 1; i >= 0; --i)
            {
                int index = indices[i];
                if (kept[index] == current)
                    continue;
                heldIndices[heldSectors.Count] = index;
                heldSectors.Add(want[i]);
                manager.AcquireView(want[i]);
            }
        }

        // The player's tile, clamped into the world (a player above the world still has a sector).
        TilePosition PlayerTile()
        {
            TilePosition p = player != null ? TileUtils.RoundToTilePosition(player.position) : new TilePosition(0, 0, 0);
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
            int countX = sectorManager.CountX, countY = sectorManager.CountY, countZ = sectorManager.CountZ;
            int cells = countX * countY * countZ;
            if (wantedMarks == null || wantedMarks.Length != cells)
            {
                wantedMarks = new int[cells];
                keptMarks = new int[cells];
                heldIndices = new int[cells];
                wantedIndices = new int[cells];
                stamp = 0;
            }
            ++stamp;
            TilePosition at = PlayerTile();
            int cx = at.x >> Sector.Shift, cy = at.y >> Sector.Shift, cz = at.z >> Sector.Shift;
            float far = playerView != null && playerView.camera != null ? playerView.camera.farClipPlane : 0f;
            // No sector of the grid lies farther than this many rings from any other; the ring
            // table ends at its own largest distance.
            int rings = Mathf.Min(RingCount(far), Mathf.Min(countX + countY + countZ - 3, TileOffsetTable.MaxDistance));
            for (int k = 0; k <= rings; ++k)
                AddRing(k, cx, cy, cz);
            return wanted;
        }

        // The sectors of ring k round (cx, cy, cz) that lie in the grid, in the ring table's order
        // (x, then y, then z ascending, each component within the table's range), walking only the
        // offsets whose x and y fall inside the grid.
        void AddRing(int k, int cx, int cy, int cz)
        {
            const int range = TileOffsetTable.Range;
            int countX = sectorManager.CountX, countY = sectorManager.CountY, countZ = sectorManager.CountZ;
            int spanX = k < range ? k : range;
            int fromX = -spanX > -cx ? -spanX : -cx, toX = spanX < countX - 1 - cx ? spanX : countX - 1 - cx;
            for (int ox = fromX; ox <= toX; ++ox)
            {
                int restX = k - (ox < 0 ? -ox : ox);
                int spanY = restX < range ? restX : range;
                int fromY = -spanY > -cy ? -spanY : -cy, toY = spanY < countY - 1 - cy ? spanY : countY - 1 - cy;
                for (int oy = fromY; oy <= toY; ++oy)
                {
                    int oz = restX - (oy < 0 ? -oy : oy);
                    if (oz > range)
                        continue;
                    int low = cz - oz, high = cz + oz;
                    if (low >= 0 && low < countZ)
                        Want(cx + ox, cy + oy, low, countX, countY);
                    if (oz != 0 && high >= 0 && high < countZ)
                        Want(cx + ox, cy + oy, high, countX, countY);
                }
            }
        }

        void Want(int x, int y, int z, int countX, int countY)
        {
            int index = x + countX * (y + countY * z);
            wantedIndices[wanted.Count] = index;
            wanted.Add(sectorManager.GetSector(x, y, z));
            wantedMarks[index] = stamp;
        }

        public static int RingCount(float far)
        {
            return Mathf.CeilToInt(far / Sector.Size) + 1;
        }
    }
}
