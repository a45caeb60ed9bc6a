namespace Tarnholm.Light
{
    /// <summary>The sky's brightness at one moment of the day: time is a fraction 0-1, level a percentage.</summary>
    public struct DayCycleKeyframe
    {
        public float time;
        public int level;

        public DayCycleKeyframe(float time, int level)
        {
            this.time = time;
            this.level = level;
        }
    }
}
