using VorelEngine;

namespace DataBuilderTests
{
    // Logs "enter2d <own name> <other name>" for every OnCollisionEnter2D its game object receives
    // and "exit2d ..." for every OnCollisionExit2D; the other side is the record's collider.
    public class PileProbe2D : MonoBehaviour
    {
        private void OnCollisionEnter2D(Collision2D collision) { Log("enter2d", collision); }

        private void OnCollisionExit2D(Collision2D collision) { Log("exit2d", collision); }

        private void Log(string what, Collision2D collision)
        {
            Collider2D other = collision == null ? null : collision.collider;
            Debug.Log(what + " " + gameObject.name + " " + (other == null ? "-" : other.gameObject.name));
        }
    }
}
