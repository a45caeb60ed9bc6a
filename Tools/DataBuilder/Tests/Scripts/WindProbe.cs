using VorelEngine;

namespace DataBuilderTests
{
    // Watches the particles of every particle system in the scene through the script API. When the
    // first particle of a system is first at least one second old, logs
    // "wind <system> <age> <vx> <vy> <vz>": the mean velocity of its particles.
    public class WindProbe : MonoBehaviour
    {
        private ParticleSystem[] m_Systems;
        private bool[] m_Reported;
        private readonly ParticleSystem.Particle[] m_Particles = new ParticleSystem.Particle[64];

        private void Start()
        {
            m_Systems = (ParticleSystem[])FindObjectsOfType(typeof(ParticleSystem));
            m_Reported = new bool[m_Systems.Length];
        }

        private void Update()
        {
            for (int i = 0; i < m_Systems.Length; ++i)
            {
                if (m_Reported[i])
                    continue;
                int count = m_Systems[i].GetParticles(m_Particles);
                if (count < 1)
                    continue;
                float age = m_Particles[0].startLifetime - m_Particles[0].lifetime;
                if (age < 1f)
                    continue;
                Vector3 sum = Vector3.zero;
                for (int p = 0; p < count; ++p)
                    sum += m_Particles[p].velocity;
                Vector3 mean = sum / count;
                Debug.Log("wind " + m_Systems[i].name + " " + age.ToString("R") + " " + mean.x.ToString("R") + " " +
                          mean.y.ToString("R") + " " + mean.z.ToString("R"));
                m_Reported[i] = true;
            }
        }
    }
}
