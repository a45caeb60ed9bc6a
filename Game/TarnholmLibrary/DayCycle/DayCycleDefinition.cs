namespace Tarnholm.Light
{
    /// <summary>A configured day: its length in seconds and its brightness keyframes in ascending time.</summary>
    public sealed class DayCycleDefinition
    {
        public string name;
        /// <summary>Seconds per day; must be positive.</summary>
        public int length;
        public DayCycleKeyframe[] keyframes;
    }
}
