namespace VorelEngine
{
    // One touch of a frame, copied out of the platform's touch slots as one 40-byte block in the
    // native record's order (Runtime/Mono/Touch.h). Positions are screen pixels from the
    // bottom-left corner, raw positions view points from the top-left corner. A record is a copy:
    // it does not follow the finger after it was read.
    public struct Touch
    {
        // The touch slot that holds the finger (0 to 15), stable while the finger stays down.
        public int touchId;
        public Vector2 position;
        public Vector2 rawPosition;
        // Movement since the previous frame.
        public Vector2 positionDelta;
        // Seconds since the previous change of this touch.
        public float timeDelta;
        public int tapCount;
        // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
        public int phase;
    }

    // One accelerometer sample of this frame (Runtime/Mono/SensorRecords.h).
    public struct AccelerationEvent
    {
        // x, y, z in units of gravity.
        public Vector3 acceleration;
        // Seconds the sample covers.
        public float timeDelta;
    }

    // The last location delivered by the location service: the five floats follow the double
    // without a gap (32 bytes with the trailing padding, on both sides).
    public struct LocationInfo
    {
        // Seconds since 1970.
        public double timestamp;
        public float latitude;
        public float longitude;
        // Metres.
        public float altitude;
        public float horizontalAccuracy;
        public float verticalAccuracy;
    }
}
