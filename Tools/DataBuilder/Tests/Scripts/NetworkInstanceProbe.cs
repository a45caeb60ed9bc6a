using VorelEngine;

namespace DataBuilderTests
{
    // The network-instantiated prefab's script: logs its clone's view ID, the sender and whether the call
    // carried a time stamp, on every peer.
    public class NetworkInstanceProbe : MonoBehaviour
    {
        private void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Debug.Log("net instance " + networkView.viewID + " mine " + networkView.viewID.isMine + " owner " +
                      networkView.viewID.owner + " from " + info.sender + " stamped " + (info.timestamp >= 0));
        }
    }
}
