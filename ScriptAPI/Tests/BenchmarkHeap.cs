using System;
using VorelEngine;

namespace VorelTests.Bench
{
    // A node with ten reference fields, for the managed-heap walk's throughput.
    public class WalkNode
    {
        public object r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;
    }

    public static class BenchmarkHeap
    {
        // count nodes, each referring to ten nodes picked by a fixed pseudo-random sequence.
        public static WalkNode[] Build(int count)
        {
            WalkNode[] nodes = new WalkNode[count];
            for (int i = 0; i < count; i++)
                nodes[i] = new WalkNode();
            uint state = 12345;
            Func<WalkNode> next = () => { state = state * 1664525 + 1013904223; return nodes[(int)(state % (uint)count)]; };
            foreach (WalkNode n in nodes)
            {
                n.r0 = next(); n.r1 = next(); n.r2 = next(); n.r3 = next(); n.r4 = next();
                n.r5 = next(); n.r6 = next(); n.r7 = next(); n.r8 = next(); n.r9 = next();
            }
            return nodes;
        }
    }

    public class Target : MonoBehaviour { }
    public class Other1 : MonoBehaviour { }
    public class Other2 : MonoBehaviour { }
    public class Other3 : MonoBehaviour { }

    public class InvokeTarget : MonoBehaviour
    {
        public int calls;
        void Tick() { calls++; }
    }

    public class BenchAsset : ScriptableObject { }
}
