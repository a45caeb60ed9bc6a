using VorelEngine;

namespace Tarnholm.UIKit
{
    // A dragged item that, released on a drop area, leaves a copy of its prefab there (at the
    // point under the pointer, facing out of the surface when the area asks) and goes away;
    // released anywhere else it behaves as any dragged item.
    public class SampleDropSpawner : UIDragItem
    {
        public GameObject spawnPrefab;

        public override void ReleaseItem(GameObject surface)
        {
            SampleDropArea area = surface != null ? surface.GetComponent<SampleDropArea>() : null;
            if (area == null || spawnPrefab == null)
            {
                base.ReleaseItem(surface);
                return;
            }
            GameObject spawned = UITools.AddChildFromPrefab(area.gameObject, spawnPrefab);
            if (spawned != null)
            {
                Transform t = spawned.transform;
                t.localScale = area.transform.localScale;
                t.position = UICamera.lastRayHit.point;
                if (area.alignToSurface)
                    t.rotation = Quaternion.LookRotation(UICamera.lastRayHit.normal) * Quaternion.Euler(90f, 0f, 0f);
            }
            UITools.DestroyObject(gameObject);
        }
    }
}
