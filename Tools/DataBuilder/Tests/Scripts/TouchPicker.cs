// The touch test's picker: on each touch that begins, a ray from its camera through the touch
// against layer 5, logging the hit collider's name or "nothing".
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
                    Debug.Log("TouchPicker hit " + hit.collider.name);
                else
                    Debug.Log("TouchPicker hit nothing");
            }
        }
    }
}
