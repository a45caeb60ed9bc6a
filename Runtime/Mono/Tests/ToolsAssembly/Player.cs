using VorelEngine;

// A script class of an assembly named "Tools": its script asset stores "Tools.dll" and its class
// key is "Tools:Game:Player".
namespace Game
{
    public class Player : MonoBehaviour
    {
        void Update() { }
    }
}
