using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The layouts' built-in child orders: by name (ordinal), by local x, by local y with the
    // highest first, the orders of UIGridLayout.CompareByName, CompareByX and CompareByY. Each
    // child's key is read once (a name or a position costs an engine call, which a comparison
    // inside the sort would repeat about log2(n) times per child), and the positions in the list
    // are sorted with the child's place as the second key, so the sort is stable.
    public static class UILayoutSorting
    {
        // Scratch storage, grown to the largest list sorted so far (main thread only).
        static string[] names = new string[0];
        static float[] keys = new float[0];
        static int[] order = new int[0];
        static Transform[] unsorted = new Transform[0];

        sealed class NameOrder : IComparer<int>
        {
            public int Compare(int a, int b)
            {
                int c = string.CompareOrdinal(names[a], names[b]);
                return c != 0 ? c : a - b;
            }
        }

        sealed class KeyOrder : IComparer<int>
        {
            public bool descending;

            public int Compare(int a, int b)
            {
                int c = descending ? keys[b].CompareTo(keys[a]) : keys[a].CompareTo(keys[b]);
                return c != 0 ? c : a - b;
            }
        }

        static readonly NameOrder s_ByName = new NameOrder();
        static readonly KeyOrder s_ByKey = new KeyOrder();

        // True for the orders sorted here (by name, by x, by y).
        public static bool IsKeyed(UIGridSorting mode)
        {
            return mode == UIGridSorting.ByName || mode == UIGridSorting.ByX || mode == UIGridSorting.ByY;
        }

        // Orders items[0 .. count - 1] in place.
        public static void SortByKey(Transform[] items, int count, UIGridSorting mode)
        {
            if (count < 2)
                return;
            Reserve(count);
            Array.Copy(items, unsorted, count);
            SortOrder(count, mode);
            for (int i = 0; i < count; ++i)
                items[i] = unsorted[order[i]];
            Release(count);
        }

        public static void SortByKey(List<Transform> list, UIGridSorting mode)
        {
            int count = list.Count;
            if (count < 2)
                return;
            Reserve(count);
            list.CopyTo(unsorted);
            SortOrder(count, mode);
            for (int i = 0; i < count; ++i)
                list[i] = unsorted[order[i]];
            Release(count);
        }

        static void Reserve(int count)
        {
            if (order.Length >= count)
                return;
            int capacity = Math.Max(count, order.Length * 2);
            names = new string[capacity];
            keys = new float[capacity];
            order = new int[capacity];
            unsorted = new Transform[capacity];
        }

        // order[0 .. count - 1] = the places of unsorted[] in sorted order.
        static void SortOrder(int count, UIGridSorting mode)
        {
            bool byName = mode == UIGridSorting.ByName;
            for (int i = 0; i < count; ++i)
            {
                order[i] = i;
                if (byName)
                    names[i] = unsorted[i].name;
                else
                {
                    Vector3 p = unsorted[i].localPosition;
                    keys[i] = mode == UIGridSorting.ByX ? p.x : p.y;
                }
            }
            IComparer<int> comparer = s_ByName;
            if (!byName)
            {
                s_ByKey.descending = mode == UIGridSorting.ByY;
                comparer = s_ByKey;
            }
            Array.Sort(order, 0, count, comparer);
        }

        // The scratch holds no objects between sorts.
        static void Release(int count)
        {
            Array.Clear(unsorted, 0, count);
            Array.Clear(names, 0, count);
        }
    }
}
