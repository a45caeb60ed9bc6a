// The touch test's picker: on each touch that begins, a ray from its camera through the touch
// against layer 5, cast as the UI kit's event camera casts it (the nearest hit and every hit),
// logging the hit collider's and transform's names or "nothing".
using VorelEngine;

namespace DataBuilderTests
{
    public class TouchPicker : MonoBehaviour
    {
        void Update()
        {
            Camera eye = GetComponent<Camera>();
            for (int i = 0; i < Input.touchCount; i++)
            {
                Touch touch = Input.GetTouch(i);
                if (touch.phase != 0)
                    continue;
                RaycastHit hit;
                Ray ray = eye.ScreenPointToRay(new Vector3(touch.position.x, touch.position.y, 0));
                if (Physics.Raycast(ray, out hit, Mathf.Infinity, 1 << 5))
                    Debug.Log("TouchPicker hit " + hit.collider.name + " on " + hit.transform.name);
                else
                    Debug.Log("TouchPicker hit nothing");
                RaycastHit[] hits = Physics.RaycastAll(ray, Mathf.Infinity, 1 << 5);
                string names = "";
                foreach (RaycastHit each in hits)
                    names += (names.Length > 0 ? " " : "") + each.collider.name + " on " + each.transform.name;
                Debug.Log("TouchPicker all " + (hits.Length > 0 ? names : "nothing"));
            }
        }
    }
}
