// The render tests' camera mover: puts its camera at seenFrom before the camera culls and back at
// restingAt after it rendered, so only a render that culls and draws with the moved camera shows
// what seenFrom sees.
using VorelEngine;

namespace DataBuilderTests
{
    public class PreCullMover : MonoBehaviour
    {
        public Vector3 seenFrom;
        public Vector3 restingAt;

        void OnPreCull()
        {
            transform.position = seenFrom;
        }

        void OnPostRender()
        {
            transform.position = restingAt;
        }
    }
}
