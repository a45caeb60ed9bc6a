using System.Reflection;
using VorelEngine;

namespace DataBuilderTests
{
    // Logs "enter2d <own name> <other name>" for every OnCollisionEnter2D its game object receives
    // and "exit2d ..." for every OnCollisionExit2D; the other side is read from the record's
    // collider field (its properties are not public yet).
    public class PileProbe2D : MonoBehaviour
    {
        private static readonly FieldInfo s_Collider =
            typeof(Collision2D).GetField("m_Collider", BindingFlags.NonPublic | BindingFlags.Instance);

        private void OnCollisionEnter2D(Collision2D collision) { Log("enter2d", collision); }

        private void OnCollisionExit2D(Collision2D collision) { Log("exit2d", collision); }

        private void Log(string what, Collision2D collision)
        {
            Collider2D other = collision == null ? null : (Collider2D)s_Collider.GetValue(collision);
            Debug.Log(what + " " + gameObject.name + " " + (other == null ? "-" : other.gameObject.name));
        }
    }
}
