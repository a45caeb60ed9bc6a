using VorelEngine;

namespace Tarnholm.UIKit
{
    // The base of the kit's value controls, layouts and interaction behaviours: a script
    // behaviour with nothing of its own, so kit code can find "any kit behaviour" by type.
    public class UIBehaviourBase : MonoBehaviour
    {
    }
}
