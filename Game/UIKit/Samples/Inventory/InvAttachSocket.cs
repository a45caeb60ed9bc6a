using VorelEngine;

namespace Tarnholm.UIKit
{
    // A point of an equipment set where the model of the item worn in its slot is attached.
    public class InvAttachSocket : MonoBehaviour
    {
        public InvEquipSlot socketSlot = InvEquipSlot.None;
        public GameObject attachedPrefab;
        public GameObject attachedObject;

        // Replaces the attached model by a copy of the prefab (none for null) placed on the socket;
        // the same prefab again keeps the model there.
        public GameObject Attach(GameObject prefab)
        {
            if (prefab == attachedPrefab)
                return attachedObject;
            attachedPrefab = prefab;
            if (attachedObject != null)
            {
                UITools.DestroyObject(attachedObject);
                attachedObject = null;
            }
            if (prefab != null)
            {
                Transform t = transform;
                attachedObject = Object.Instantiate(prefab, t.position, t.rotation) as GameObject;
                if (attachedObject != null)
                {
                    Transform clone = attachedObject.transform;
                    clone.parent = t;
                    clone.localPosition = Vector3.zero;
                    clone.localRotation = Quaternion.identity;
                    clone.localScale = Vector3.one;
                }
            }
            return attachedObject;
        }
    }
}
