using System;
using System.Globalization;

namespace Tarnholm.Generation
{
    /// <summary>What a generator value scales with: a constant, one world size or a product of sizes.</summary>
    public enum ValueKind
    {
        Constant = 0,
        SizeX = 1,
        SizeY = 2,
        SizeZ = 3,
        SizeXY = 4,
        SizeXZ = 5,
        SizeYZ = 6,
        SizeXYZ = 7,
    }

    /// <summary>
    /// A generator parameter given as a short text ("64", "sizey*0.5", "sizexz") and evaluated against
    /// the sizes of the world being generated. Immutable; built by the configuration loader and by
    /// the save reader from the stored text.
    /// </summary>
    public sealed class GeneratorValueSpec
    {
        const string MalformedMessage = "Malformed generator value: ";

        readonly string text;
        readonly ValueKind kind;
        readonly float value;

        /// <summary>Parses text; throws <see cref="FormatException"/> when it is malformed.</summary>
        public GeneratorValueSpec(string text)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            // Invariant lower case: the kind words are ASCII and must not depend on the device culture.
            this.text = text.ToLowerInvariant().Trim();
            int star = this.text.IndexOf('*');
            if (star >= 1)
            {
                string[] parts = this.text.Split('*');
                if (parts.Length != 2)
                    throw new FormatException(MalformedMessage + this.text);
                kind = ParseKind(parts[0]);
                value = ParseFloat(parts[1]);
            }
            else if (this.text.Length > 0 && this.text[0] >= '0' && this.text[0] <= '9')
            {
                kind = ValueKind.Constant;
                value = ParseFloat(this.text);
            }
            else
            {
                kind = ParseKind(this.text);
                value = 1f;
            }
        }

        public string GetText()
        {
            return text;
        }

        public ValueKind Kind { get { return kind; } }

        public float Factor { get { return value; } }

        public float GetFloatValue(World world)
        {
            return GetFloatValue(world.SizeX, world.SizeY, world.SizeZ);
        }

        public float GetFloatValue(int sizeX, int sizeY, int sizeZ)
        {
            int product;
            switch (kind)
            {
                case ValueKind.Constant: return value;
                case ValueKind.SizeX: product = sizeX; break;
                case ValueKind.SizeY: product = sizeY; break;
                case ValueKind.SizeZ: product = sizeZ; break;
                case ValueKind.SizeXY: product = unchecked(sizeX * sizeY); break;
                case ValueKind.SizeXZ: product = unchecked(sizeX * sizeZ); break;
                case ValueKind.SizeYZ: product = unchecked(sizeY * sizeZ); break;
                case ValueKind.SizeXYZ: product = unchecked(sizeX * sizeY * sizeZ); break;
                default: return 0f;
            }
            return (float)((double)product * value);
        }

        /// <summary>The evaluated value truncated toward zero; the form every generator uses.</summary>
        public int GetValue(World world)
        {
            return (int)GetFloatValue(world);
        }

        public int GetValue(int sizeX, int sizeY, int sizeZ)
        {
            return (int)GetFloatValue(sizeX, sizeY, sizeZ);
        }

        public override string ToString()
        {
            return text;
        }

        // A kind is its member name in any letter case or its number in decimal.
        static ValueKind ParseKind(string word)
        {
            string trimmed = word.Trim();
            int number;
            if (trimmed.Length > 0 && (char.IsDigit(trimmed[0]) || trimmed[0] == '-' || trimmed[0] == '+') &&
                int.TryParse(trimmed, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out number))
                return (ValueKind)number;
            foreach (string name in Enum.GetNames(typeof(ValueKind)))
                if (string.Equals(name, trimmed, StringComparison.OrdinalIgnoreCase))
                    return (ValueKind)Enum.Parse(typeof(ValueKind), name);
            throw new FormatException(MalformedMessage + "unknown value kind '" + word + "'");
        }

        static float ParseFloat(string number)
        {
            return float.Parse(number, NumberStyles.Float, CultureInfo.InvariantCulture);
        }
    }
}
