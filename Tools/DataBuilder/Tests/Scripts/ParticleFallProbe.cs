using VorelEngine;

namespace DataBuilderTests
{
    // Watches the first particle of each particle system in the scene through the script API.
    // When the particle's age first reaches one second, logs "fall <system> <age> <drop>": the
    // particles simulate in the emitter's space and start at rest at its origin, so the drop is
    // minus the particle's height. On the frame after the checks it sets the physics
    // gravity to (0, -20, 0) and logs "gravity <system> <dt> <velocity change>" from one frame's
    // change of the particle's vertical velocity on the frame after that.
    public class ParticleFallProbe : MonoBehaviour
    {
        private ParticleSystem[] m_Systems;
        private bool[] m_Reported;
        private float[] m_VelocityBefore;
        private int m_Stage;
        private readonly ParticleSystem.Particle[] m_Particles = new ParticleSystem.Particle[4];

        private void Start()
        {
            m_Systems = (ParticleSystem[])FindObjectsOfType(typeof(ParticleSystem));
            m_Reported = new bool[m_Systems.Length];
            m_VelocityBefore = new float[m_Systems.Length];
        }

        private bool First(int i, out ParticleSystem.Particle particle)
        {
            particle = default(ParticleSystem.Particle);
            if (m_Systems[i].GetParticles(m_Particles) < 1)
                return false;
            particle = m_Particles[0];
            return true;
        }

        private void Update()
        {
            ParticleSystem.Particle p;
            if (m_Stage == 0)
            {
                bool all = true;
                for (int i = 0; i < m_Systems.Length; ++i)
                {
                    if (m_Reported[i])
                        continue;
                    all = false;
                    if (!First(i, out p))
                        continue;
                    float age = p.startLifetime - p.lifetime;
                    if (age >= 1f)
                    {
                        Debug.Log("fall " + m_Systems[i].name + " " + age.ToString("R") + " " + (-p.position.y).ToString("R"));
                        m_Reported[i] = true;
                    }
                }
                if (all)
                {
                    for (int i = 0; i < m_Systems.Length; ++i)
                        m_VelocityBefore[i] = First(i, out p) ? p.velocity.y : float.NaN;
                    Physics.gravity = new Vector3(0f, -20f, 0f);
                    m_Stage = 1;
                }
            }
            else if (m_Stage == 1)
            {
                for (int i = 0; i < m_Systems.Length; ++i)
                    if (First(i, out p))
                        Debug.Log("gravity " + m_Systems[i].name + " " + Time.deltaTime.ToString("R") + " " + (p.velocity.y - m_VelocityBefore[i]).ToString("R"));
                m_Stage = 2;
            }
        }
    }
}
