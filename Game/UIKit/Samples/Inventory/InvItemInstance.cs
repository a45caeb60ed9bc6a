using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // One item: a definition by global identifier, with a quality and a level that scale its stats.
    [Serializable]
    public class InvItemInstance
    {
        public const string kNameSeparator = " ";

        static readonly float[] qualityBase = { 0f, -1f, 0.25f, 0.9f, 1f, 1.1f, 1.25f, 1.5f, 1.75f, 2f, 2.5f, 3f };

        static readonly Color[] qualityColors = {
            new Color(0.4f, 0.2f, 0.2f, 1f),
            Color.red,
            new Color(0.4f, 0.4f, 0.4f, 1f),
            new Color(0.7f, 0.7f, 0.7f, 1f),
            Color.white,
            new Color32(0xE0, 0xFF, 0xBE, 0xFF),
            new Color32(0x93, 0xD7, 0x49, 0xFF),
            new Color32(0x4E, 0xFF, 0x00, 0xFF),
            new Color32(0x00, 0xBA, 0xFF, 0xFF),
            new Color32(0x73, 0x76, 0xFD, 0xFF),
            new Color32(0x96, 0x00, 0xFF, 0xFF),
            new Color32(0xFF, 0x90, 0x00, 0xFF),
        };

        [NonSerialized] public InvItemDefinition definition;
        public int definitionId;
        public InvQuality quality = InvQuality.Sturdy;
        public int itemLevel = 1;

        public InvItemInstance(int id) { definitionId = id; }

        public InvItemInstance(int id, InvItemDefinition definition)
        {
            definitionId = id;
            this.definition = definition;
        }

        public InvItemDefinition GetDefinition()
        {
            if (definition == null)
                definition = InvItemCatalog.FindDefinition(definitionId);
            return definition;
        }

        public string GetName()
        {
            InvItemDefinition d = GetDefinition();
            return d == null ? null : quality + kNameSeparator + d.displayName;
        }

        // The quality's factor times the midpoint of l and l squared, l = level / 50.
        public float GetStatMultiplier()
        {
            int q = (int)quality;
            float factor = q >= 0 && q < qualityBase.Length ? qualityBase[q] : 0f;
            float l = itemLevel / 50f;
            return factor * (l + (l * l - l) * 0.5f);
        }

        public Color GetQualityColor()
        {
            int q = (int)quality;
            return q >= 0 && q < qualityColors.Length ? qualityColors[q] : Color.white;
        }

        // The base stats scaled and rounded; zero amounts dropped, stats of one kind and modifier
        // summed into one line, in CompareOrderA's order.
        public List<InvItemStat> CalculateStats()
        {
            var result = new List<InvItemStat>();
            InvItemDefinition d = GetDefinition();
            if (d == null || d.stats == null)
                return result;
            float multiplier = GetStatMultiplier();
            foreach (InvItemStat stat in d.stats)
            {
                if (stat == null)
                    continue;
                int amount = Mathf.RoundToInt(stat.amount * multiplier);
                if (amount == 0)
                    continue;
                InvItemStat line = result.Find(s => s.statId == stat.statId && s.modifier == stat.modifier);
                if (line != null)
                    line.amount += amount;
                else
                    result.Add(new InvItemStat { statId = stat.statId, modifier = stat.modifier, amount = amount });
            }
            result.Sort(InvItemStat.CompareOrderA);
            return result;
        }
    }
}
