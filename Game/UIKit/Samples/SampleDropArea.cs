using VorelEngine;

namespace Tarnholm.UIKit
{
    // Marks a surface drop spawners place their prefab on; with alignToSurface the placed object
    // faces out of the surface.
    public class SampleDropArea : MonoBehaviour
    {
        public bool alignToSurface;
    }
}
