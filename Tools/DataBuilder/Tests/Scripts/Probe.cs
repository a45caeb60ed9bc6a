// The test content's script components: Probe carries one serialized field of every kind the
// script serialization stores and prints them in Awake and Start; the player tests compare the
// printed lines with the values of the description.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using VorelEngine;

namespace DataBuilderTests
{
    [Serializable]
    public class Tuning
    {
        public float gain;
        public string label;
        public int[] steps;
    }

    public class Partner : MonoBehaviour
    {
        public string label;
    }

    public class Probe : MonoBehaviour
    {
        public int count;
        public float speed;
        public bool armed;
        public byte level;
        public string title;
        public int[] numbers;
        public List<string> words;
        public Tuning tuning;
        public Partner partner;
        public Transform child;
        public TextAsset note;
        public byte[] blob;
        // Not serialized: keeps the default.
        [NonSerialized] public int hidden = 7;

        int m_Updates;

        static string Join<T>(IEnumerable<T> items)
        {
            if (items == null)
                return "null";
            var text = new StringBuilder("[");
            foreach (T item in items)
            {
                if (text.Length > 1)
                    text.Append(",");
                text.Append(Convert.ToString(item, CultureInfo.InvariantCulture));
            }
            return text.Append("]").ToString();
        }

        string Describe()
        {
            var text = new StringBuilder();
            text.Append("count=").Append(count);
            text.Append(" speed=").Append(speed.ToString("R", CultureInfo.InvariantCulture));
            text.Append(" armed=").Append(armed);
            text.Append(" level=").Append(level);
            text.Append(" title=").Append(title);
            text.Append(" numbers=").Append(Join(numbers));
            text.Append(" words=").Append(Join(words));
            if (tuning == null)
                text.Append(" tuning=null");
            else
                text.Append(" tuning.gain=").Append(tuning.gain.ToString("R", CultureInfo.InvariantCulture))
                    .Append(" tuning.label=").Append(tuning.label).Append(" tuning.steps=").Append(Join(tuning.steps));
            text.Append(" partner=").Append(partner != null ? partner.label : "null");
            text.Append(" child=").Append(child == null ? "null" : child == partner.transform && child.parent == transform ? "partner's child" : "other");
            text.Append(" note=").Append(note != null ? note.text.Trim() : "null");
            text.Append(" blob=").Append(Join(blob));
            text.Append(" hidden=").Append(hidden);
            return text.ToString();
        }

        void Awake()
        {
            Console.WriteLine("Probe Awake " + Describe());
        }

        void Start()
        {
            Console.WriteLine("Probe Start " + Describe());
        }

        void Update()
        {
            ++m_Updates;
            Console.WriteLine("Probe Update " + m_Updates);
        }
    }
}
