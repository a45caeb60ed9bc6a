namespace Tarnholm.Rules
{
    /// <summary>
    /// What happened to a tile; a tile rule is bound to one of these. The member names are written when
    /// rules are saved and used by the configuration.
    /// </summary>
    public enum RuleTrigger
    {
        Activated = 0,
        /// <summary>Never raised; rules bound to it never run.</summary>
        Reserved1 = 1,
        Destroyed = 2,
        Damaged = 3,
        Ignited = 4,
        Placed = 5,
        TimerExpired = 6,
        CameToRest = 7,
    }
}
