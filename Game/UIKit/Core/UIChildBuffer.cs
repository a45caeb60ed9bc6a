using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The children of a transform for a layout pass, read in one engine call: each child's
    // transform, whether it is active in the hierarchy and its local position, in child order.
    // Asking child by child costs an internal call per child and query.
    public sealed class UIChildBuffer
    {
        public Transform[] children = new Transform[0];
        public bool[] activeInHierarchy = new bool[0];
        public Vector3[] localPositions = new Vector3[0];
        public int count;

        public int Read(Transform parent)
        {
            count = parent.GetChildren(children, activeInHierarchy, localPositions);
            if (count > children.Length)
            {
                int size = Math.Max(count, 2 * children.Length);
                children = new Transform[size];
                activeInHierarchy = new bool[size];
                localPositions = new Vector3[size];
                count = parent.GetChildren(children, activeInHierarchy, localPositions);
            }
            return count;
        }

        // Ends a pass. The children stay in the buffer until the next read: reading the same
        // children again then stores nothing, and what is kept is their script objects alone (a
        // destroyed child's object compares equal to null as any other reference to it would).
        // Slots a pass with fewer children no longer fills are let go at its end.
        public void Release()
        {
            // released: the slots the earlier passes filled.
            if (count < released)
                Array.Clear(children, count, released - count);
            released = count;
            count = 0;
        }

        int released;
    }
}
