namespace VorelEngine
{
    // The 2D twin of Ray, with the 2D normalisation.
    public struct Ray2D
    {
        private Vector2 m_Origin;
        private Vector2 m_Direction;

        private const string kPattern = "Origin: {0}, Dir: {1}";

        public Ray2D(Vector2 origin, Vector2 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector2 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector2 direction { get { return m_Direction; } set { m_Direction = value.normalized; } }
        public Vector2 GetPoint(float distance) { return m_Origin + m_Direction * distance; }
        public override string ToString() { return EngineStringFormat.Format(kPattern, new object[] { m_Origin, m_Direction }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kPattern, new object[] { m_Origin.ToString(format), m_Direction.ToString(format) });
        }
    }
}
