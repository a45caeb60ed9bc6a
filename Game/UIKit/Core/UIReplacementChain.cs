using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // An asset that may name a replacement of its own kind to answer in its place (atlases, fonts).
    public interface IUIReplaceable<T> where T : Object
    {
        T GetReplacement();
        void SetReplacement(T value);
    }

    // The walks along replacement chains. Stored data can hold a cycle, so every walk stops after
    // kMaxSteps replacements.
    public static class UIReplacementChain
    {
        public const int kMaxSteps = 16;

        // The end of the chain: the asset answering the owner's queries. A chain that does not end
        // within the step limit is a cycle: one error, and the owner answers as if it had no
        // replacement.
        public static T Resolve<T>(T owner) where T : Object, IUIReplaceable<T>
        {
            T at = owner;
            for (int step = 0; step <= kMaxSteps; ++step)
            {
                T next = at.GetReplacement();
                if ((object)next == null || next == null)
                    return at;
                at = next;
            }
            Debug.LogError(owner.GetType().Name + " \"" + owner.name + "\": its replacement chain does not end (a cycle); answering without replacement",
                           owner);
            return owner;
        }

        // Whether the chain from start (start included) reaches the asset.
        public static bool Reaches<T>(T start, T asset) where T : Object, IUIReplaceable<T>
        {
            if (asset == null)
                return false;
            T at = start;
            for (int step = 0; step <= kMaxSteps && at != null; ++step)
            {
                if (at == asset)
                    return true;
                at = at.GetReplacement();
            }
            return false;
        }

        // The distinct assets of the chain from start, in chain order.
        public static List<T> Members<T>(T start) where T : Object, IUIReplaceable<T>
        {
            var chain = new List<T>();
            for (T at = start; at != null && chain.Count <= kMaxSteps && !chain.Contains(at); at = at.GetReplacement())
                chain.Add(at);
            return chain;
        }

        // Checks a new replacement of the owner and answers whether to store it: the owner itself
        // counts as null, an unchanged value is not stored again, a value whose replacement points
        // straight back has it cleared first (two assets never point at each other), and a value
        // whose chain leads back to the owner is refused with one error.
        public static bool Admit<T>(T owner, ref T value, string kind) where T : Object, IUIReplaceable<T>
        {
            if (value == owner)
                value = null;
            if (value == owner.GetReplacement())
                return false;
            if (value == null)
                return true;
            if (value.GetReplacement() == owner)
                value.SetReplacement(null);
            if (!Reaches(value, owner))
                return true;
            Debug.LogError(owner.GetType().Name + " \"" + owner.name + "\": \"" + value.name + "\" leads back to this " + kind +
                           "; replacement refused", owner);
            return false;
        }
    }
}
