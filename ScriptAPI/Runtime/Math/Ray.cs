namespace VorelEngine
{
    // A half-line: origin and a direction kept normalised by the constructor and the setter (zero
    // when the given length is at most 1e-05). The layout of the native Ray; no equality of its own.
    public struct Ray
    {
        private Vector3 m_Origin;
        private Vector3 m_Direction;

        private const string kPattern = "Origin: {0}, Dir: {1}";

        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value.normalized; } }
        public Vector3 GetPoint(float distance) { return m_Origin + m_Direction * distance; }
        public override string ToString() { return EngineStringFormat.Format(kPattern, new object[] { m_Origin, m_Direction }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kPattern, new object[] { m_Origin.ToString(format), m_Direction.ToString(format) });
        }
    }
}
