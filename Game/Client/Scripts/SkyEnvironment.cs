using Tarnholm.Operations;
using VorelEngine;

namespace Tarnholm.Client
{
    // The sky and the world's border planes. The controller sets it up with every world's border-plane
    // record, updates it while a world runs and resets it when the world goes; the sky itself comes
    // later and draws nothing yet.
    public class SkyEnvironment : MonoBehaviour
    {
        public void SetUp(GeneratorSettings borderPlanes)
        {
        }

        public void UpdateSky()
        {
        }

        public void Reset()
        {
        }
    }
}
