namespace VorelEngine
{
    // A spring: its strength, its damper and the target it pulls towards (a hinge's angle, a
    // wheel's rest point along its suspension).
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }
}
