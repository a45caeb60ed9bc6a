using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The layouts' built-in child orders. Every sort is stable (children with equal keys keep their
    // child order) and reads each child's key once: a name or a position costs an engine call,
    // which a comparison inside the sort would repeat about log2(n) times per child.
    public static class UILayoutSorting
    {
        struct Entry
        {
            public Transform item;
            public string name;
            public float key;
        }

        // Scratch storage, grown to the largest list sorted so far (main thread only).
        static Entry[] entries = new Entry[0];
        static Entry[] entryScratch = new Entry[0];
        static Transform[] transforms = new Transform[0];

        static readonly Comparison<Entry> s_ByName = (a, b) => string.CompareOrdinal(a.name, b.name);
        static readonly Comparison<Entry> s_ByX = (a, b) => a.key.CompareTo(b.key);
        static readonly Comparison<Entry> s_ByY = (a, b) => b.key.CompareTo(a.key);

        // True for the orders sorted here by a key (by name, by x, by y).
        public static bool IsKeyed(UIGridSorting mode)
        {
            return mode == UIGridSorting.ByName || mode == UIGridSorting.ByX || mode == UIGridSorting.ByY;
        }

        // Orders items[0 .. count - 1] in place by name (ordinal), by local x, or by local y with
        // the highest first: the orders of UIGridLayout.CompareByName, CompareByX and CompareByY.
        public static void SortByKey(Transform[] items, int count, UIGridSorting mode)
        {
            if (count < 2)
                return;
            if (entries.Length < count)
            {
                entries = new Entry[count];
                entryScratch = new Entry[count];
            }
            for (int i = 0; i < count; ++i)
            {
                Transform t = items[i];
                entries[i].item = t;
                if (mode == UIGridSorting.ByName)
                    entries[i].name = t.name;
                else
                {
                    Vector3 p = t.localPosition;
                    entries[i].key = mode == UIGridSorting.ByX ? p.x : p.y;
                }
            }
            Comparison<Entry> comparison = mode == UIGridSorting.ByName ? s_ByName : mode == UIGridSorting.ByX ? s_ByX : s_ByY;
            StableSort(entries, entryScratch, count, comparison);
            for (int i = 0; i < count; ++i)
            {
                items[i] = entries[i].item;
                entries[i].item = null;
                entries[i].name = null;
            }
        }

        public static void SortByKey(List<Transform> list, UIGridSorting mode)
        {
            int count = list.Count;
            if (count < 2)
                return;
            Transform[] items = CopyOut(list);
            SortByKey(items, count, mode);
            CopyBack(items, list);
        }

        static Transform[] CopyOut(List<Transform> list)
        {
            int count = list.Count;
            if (transforms.Length < count)
                transforms = new Transform[count];
            list.CopyTo(transforms);
            return transforms;
        }

        static void CopyBack(Transform[] items, List<Transform> list)
        {
            int count = list.Count;
            for (int i = 0; i < count; ++i)
            {
                list[i] = items[i];
                items[i] = null;
            }
        }

        // Merge sort of items[0 .. count - 1] over a scratch array at least as long; short runs
        // are sorted by insertion first. Equal elements keep their order: the left run wins ties
        // and an insertion moves an element only past strictly greater ones.
        static void StableSort<T>(T[] items, T[] scratch, int count, Comparison<T> comparison)
        {
            const int kRun = 8;
            for (int start = 0; start < count; start += kRun)
            {
                int end = Math.Min(start + kRun, count);
                for (int i = start + 1; i < end; ++i)
                {
                    T moving = items[i];
                    int j = i - 1;
                    while (j >= start && comparison(items[j], moving) > 0)
                    {
                        items[j + 1] = items[j];
                        --j;
                    }
                    items[j + 1] = moving;
                }
            }
            T[] from = items, to = scratch;
            for (int width = kRun; width < count; width <<= 1)
            {
                for (int left = 0; left < count; left += width << 1)
                {
                    int middle = Math.Min(left + width, count);
                    int right = Math.Min(left + (width << 1), count);
                    int a = left, b = middle, k = left;
                    while (a < middle && b < right)
                        to[k++] = comparison(from[b], from[a]) < 0 ? from[b++] : from[a++];
                    while (a < middle)
                        to[k++] = from[a++];
                    while (b < right)
                        to[k++] = from[b++];
                }
                T[] swapped = from;
                from = to;
                to = swapped;
            }
            if (!ReferenceEquals(from, items))
                Array.Copy(from, items, count);
            Array.Clear(scratch, 0, count);
        }
    }
}
