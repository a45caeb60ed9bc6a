namespace Tarnholm.Sectors
{
    /// <summary>
    /// The game's view of one sector. Called synchronously on the main thread from the sector
    /// manager's update and from <see cref="Sector.SetListener"/>; an implementation may read the
    /// tile store and queue sectors again (a request for the sector being served is ignored).
    /// </summary>
    public interface ISectorListener
    {
        /// <summary>Takes the sector (non-null) or drops the one it had (null).</summary>
        void SetSector(Sector sector);

        /// <summary>Rebuilds the sector's geometry and lighting from the tile store.</summary>
        void Rebuild();

        /// <summary>Refreshes only the sector's lighting from the light levels and the day cycle.</summary>
        void Relight();
    }
}
