using System;
using VorelEngine;

namespace VorelTests
{
    // The receiver of the benchmark's call.
    public class BenchMover : MonoBehaviour
    {
        [RPC] void Move(Vector3 position) {}
    }

    // A script's RPC with one Vector3 to the others beside the same call packed and sent natively,
    // on a server without players: both rows pack into a fresh stream and run the send, which finds
    // no receiver, so the difference is the managed signature check and the boxing.
    public static class NetworkBenchmarks
    {

        public static void Run()
        {
            const int count = 20000;
            GameObject go = new GameObject("Bench view");
            NetworkView view = go.AddComponent<NetworkView>();
            go.AddComponent<BenchMover>();
            if (Network.InitializeServer(8, NetworkScriptTests.FreeUdpPort(), false) != NetworkConnectionError.NoError)
            {
                Console.WriteLine("network benchmarks: the server did not start");
                return;
            }
            view.viewID = Network.AllocateViewID();
            Vector3 position = new Vector3(1, 2, 3);
            double native = Bench.BenchmarkTiming.BestNanoseconds(7, () => NetworkCalls.SendNativeMove(view, ref position, count)) / count;
            double script = Bench.BenchmarkTiming.BestNanoseconds(7, () =>
            {
                for (int i = 0; i < count; ++i)
                    view.RPC("Move", RPCMode.Others, position);
            }) / count;
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "networkView.RPC(Move, Others, Vector3)", script);
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "the same packed and sent natively", native);
            Console.WriteLine("networkView.RPC / native: {0:F2}", script / native);
            Network.Disconnect();
            VorelEngine.Object.DestroyImmediate(go);
        }
    }
}
