using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The inventory sample's enumerations; their value names are the texts the sample shows.
    public enum InvEquipSlot
    {
        None = 0,
        Weapon = 1,
        Shield = 2,
        Body = 3,
        Shoulders = 4,
        Bracers = 5,
        Boots = 6,
        Trinket = 7,
        Necklace = 8,
    }

    public enum InvQuality
    {
        Broken = 0,
        Cursed = 1,
        Damaged = 2,
        Worn = 3,
        Sturdy = 4,
        Polished = 5,
        Improved = 6,
        Crafted = 7,
        Superior = 8,
        Enchanted = 9,
        Epic = 10,
        Legendary = 11,
    }

    public enum InvStatId
    {
        Strength = 0,
        Constitution = 1,
        Agility = 2,
        Intelligence = 3,
        Damage = 4,
        Crit = 5,
        Armor = 6,
        Health = 7,
        Mana = 8,
    }

    public enum InvStatModifier
    {
        Flat = 0,
        Percent = 1,
    }

    // One stat of an item: an amount added (flat) or a percentage of a stat kind.
    [Serializable]
    public class InvItemStat
    {
        static readonly string[] descriptions = {
            "Strength increases melee damage",
            "Constitution increases health",
            "Agility increases armor",
            "Intelligence increases mana",
            "Damage adds to every hit",
            "Crit increases the chance of landing a critical strike",
            "Armor protects from damage",
            "Health prolongs life",
            "Mana increases the number of spells that can be cast",
        };

        public InvStatId statId;
        public InvStatModifier modifier;
        public int amount;

        public static string GetName(InvStatId id) { return id.ToString(); }

        public static string GetDescription(InvStatId id)
        {
            int i = (int)id;
            return i >= 0 && i < descriptions.Length ? descriptions[i] : null;
        }

        // Armor, then damage, then the other kinds by id; negative amounts after positive ones,
        // percentages after flat amounts.
        public static int CompareOrderA(InvItemStat a, InvItemStat b) { return OrderKey(a, 6, 4).CompareTo(OrderKey(b, 6, 4)); }

        // As CompareOrderA with damage before armor.
        public static int CompareOrderB(InvItemStat a, InvItemStat b) { return OrderKey(a, 4, 6).CompareTo(OrderKey(b, 4, 6)); }

        static int OrderKey(InvItemStat stat, int first, int second)
        {
            int key = (int)stat.statId;
            if (key == first)
                key -= 10000;
            else if (key == second)
                key -= 5000;
            if (stat.amount < 0)
                key += 1000;
            if (stat.modifier == InvStatModifier.Percent)
                key += 100;
            return key;
        }
    }

    // An item kind: its texts, base stats, icon, the slot it is worn in, the range of levels of a
    // random instance and the model shown when worn.
    [Serializable]
    public class InvItemDefinition
    {
        public string displayName;
        public string description;
        public List<InvItemStat> stats = new List<InvItemStat>();
        public GameObject attachmentPrefab;
        public UISpriteAtlas iconAtlas;
        public string iconSpriteName = "";
        public int localId;
        public InvEquipSlot equipSlot = InvEquipSlot.None;
        public int minLevel = 1;
        public int maxLevel = 50;
        public Color tint = Color.white;
    }
}
