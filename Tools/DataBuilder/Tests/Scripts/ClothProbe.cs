using VorelEngine;

namespace DataBuilderTests
{
    // On the cloth bundle's flag and cape. The flag attaches itself to the pole's collider at
    // start; the cape sets its skinning coefficients (the top row pinned, each row below free by a
    // further 0.1 m) and swings its root bone +-45 degrees about y over 150 frames. Every frame
    // each checks its cloth's simulated vertices: a non-finite one is logged with its frame and
    // index. A frame whose cloth answers no vertices had no new ones (the cloth renderer takes the
    // fetched vertices over, and no fixed step fetched since): it is counted apart. At frame 300
    // each logs "cloth <name> <frames checked> <frames without new vertices> <frames with a
    // non-finite vertex> <fewest vertices of a checked frame>".
    public class ClothProbe : MonoBehaviour
    {
        private const int kCapeColumns = 7;
        private const int kCapeRows = 8;

        private int m_Frames;
        private int m_Checked;
        private int m_Unchanged;
        private int m_Bad;
        private int m_Fewest = int.MaxValue;
        private Cloth m_Cloth;

        private void Start()
        {
            m_Cloth = GetComponent<Cloth>();
            InteractiveCloth flag = m_Cloth as InteractiveCloth;
            if (flag != null)
                flag.AttachToCollider(GameObject.Find("Pole").GetComponent<Collider>());
            SkinnedCloth cape = m_Cloth as SkinnedCloth;
            if (cape != null)
            {
                ClothSkinningCoefficient[] coefficients = cape.coefficients;
                for (int i = 0; i < coefficients.Length; ++i)
                {
                    int rowsBelowTop = kCapeRows - 1 - i / kCapeColumns;
                    coefficients[i].maxDistance = 0.1f * rowsBelowTop;
                }
                cape.coefficients = coefficients;
            }
        }

        private void Update()
        {
            ++m_Frames;
            if (m_Cloth is SkinnedCloth)
                transform.rotation = Quaternion.Euler(0, 45 * Mathf.Sin(m_Frames * 2 * Mathf.PI / 150), 0);
            CheckVertices();
            if (m_Frames == 300)
                Debug.Log("cloth " + name + " " + m_Checked + " " + m_Unchanged + " " + m_Bad + " " + m_Fewest);
        }

        private void CheckVertices()
        {
            Vector3[] vertices = m_Cloth.vertices;
            if (vertices.Length == 0)
            {
                ++m_Unchanged;
                return;
            }
            ++m_Checked;
            m_Fewest = Mathf.Min(m_Fewest, vertices.Length);
            for (int i = 0; i < vertices.Length; ++i)
            {
                Vector3 v = vertices[i];
                if (IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z))
                    continue;
                Debug.Log("cloth non-finite " + name + " frame " + m_Frames + " vertex " + i);
                ++m_Bad;
                return;
            }
        }

        private static bool IsFinite(float f) { return !float.IsNaN(f) && !float.IsInfinity(f); }
    }
}
