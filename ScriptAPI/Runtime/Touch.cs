namespace VorelEngine
{
    // One touch of a frame, copied out of the platform's touch slots as one 40-byte block: the
    // fields in the native record's order and names (Runtime/Mono/Touch.h). Positions are screen
    // pixels from the bottom-left corner, raw positions view points from the top-left corner.
    public struct Touch
    {
        public int fingerId;
        public float positionX;
        public float positionY;
        public float rawPositionX;
        public float rawPositionY;
        public float deltaPositionX;
        public float deltaPositionY;
        public float timeDelta;
        public int tapCount;
        public int phase;
    }
}
