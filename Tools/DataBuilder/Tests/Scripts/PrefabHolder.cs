using VorelEngine;

namespace DataBuilderTests
{
    // Holds two prefabs of another file and instantiates them in Start; logs what it holds.
    public class PrefabHolder : MonoBehaviour
    {
        public GameObject first;
        public GameObject second;

        private void Start()
        {
            foreach (GameObject prefab in new[] { first, second })
            {
                if (prefab == null)
                {
                    Debug.Log("holder: a prefab reference is missing");
                    continue;
                }
                PrefabProbe probe = prefab.GetComponent<PrefabProbe>();
                Debug.Log("holder: " + prefab.name + " carries " + (probe != null ? "its PrefabProbe" : "no PrefabProbe"));
                Instantiate(prefab);
            }
        }
    }

    // A prefab's behaviour: logs its Awake with its stored label.
    public class PrefabProbe : MonoBehaviour
    {
        public string label;

        private void Awake() { Debug.Log("prefab Awake " + label); }
    }
}
