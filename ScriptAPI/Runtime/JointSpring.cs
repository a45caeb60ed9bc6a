namespace VorelEngine
{
    // The spring of a hinge joint (and a wheel's suspension): strength, damper and the target
    // position (an angle in degrees for a hinge). Same layout as the native record.
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }
}
