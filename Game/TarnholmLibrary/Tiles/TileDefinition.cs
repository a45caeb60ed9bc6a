using Tarnholm.Objects;
using Tarnholm.Rules;
using Tarnholm.Serialization;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// Everything the world knows about a tile type beyond the four bytes of its cells. Built once from
    /// the configuration (definition 0 is the empty tile) and shared read-only by the tile store, the
    /// lighting, the rules and the game's mesh builder; <see cref="type"/> equals the definition's index
    /// in the world's definition table.
    /// </summary>
    public class TileDefinition : Definition, IValidatedRecord
    {
        /// <summary>Largest number of definitions a table can hold (the type is one byte).</summary>
        public const int MaxDefinitions = 256;
        /// <summary>Energy and light level are 4-bit fields of the tile record.</summary>
        public const int MaxNibble = 15;
        public const int FaceCount = 6;

        /// <summary>One image index per face, in face order; read by the game's mesh builder.</summary>
        public int[] faceTextures;
        /// <summary>Run each time a queued update of such a tile is processed; null: not an updating type.</summary>
        public TileActionList updateActions;
        public TileRuleSet triggerRules;
        public byte type;
        public bool alternateMaterial;
        public TileDrawMode drawMode;
        public bool opaque;
        /// <summary>Light emitted by tiles of this type: 0 none, else 1-15.</summary>
        public byte lightLevel;
        public bool solid;
        public bool liquid;
        public bool flammable;

        public TileDefinition()
        {
            kind = DefinitionKind.Tile;
        }

        /// <summary>The first rule bound to <paramref name="trigger"/>, or null.</summary>
        public TileRule FindRule(RuleTrigger trigger)
        {
            return triggerRules == null ? null : triggerRules.Find(trigger);
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeByte(ref type, RuleKeys.TileType);
            serializer.SerializeInts(ref faceTextures, "faceTextures");
            serializer.SerializeBool(ref alternateMaterial, "alternateMaterial");
            serializer.SerializeEnum(ref drawMode, "drawMode");
            serializer.SerializeBool(ref opaque, "opaque");
            serializer.SerializeByte(ref lightLevel, "lightLevel");
            serializer.SerializeBool(ref solid, "solid");
            serializer.SerializeBool(ref liquid, "liquid");
            serializer.SerializeBool(ref flammable, "flammable");
            serializer.SerializeObject(ref updateActions, "updateActions");
            serializer.SerializeObject(ref triggerRules, "triggerRules");
        }

        /// <summary>
        /// The checks of the configuration loader, for a definition read from a server's image: a light
        /// level above 15 would index past the light buckets, an energy above 15 spill into other bits.
        /// </summary>
        public void Validate()
        {
            if (lightLevel > MaxNibble || energy < 0 || energy > MaxNibble)
                throw new TaggedFormatException("tile definition '" + name + "' has energy " + Invariant(energy) +
                    " and light level " + Invariant(lightLevel) + "; both must lie in 0-15");
            if (faceTextures != null && faceTextures.Length != FaceCount)
                throw new TaggedFormatException("tile definition '" + name + "' has " + Invariant(faceTextures.Length) +
                    " face textures instead of " + Invariant(FaceCount));
        }

        static string Invariant(int value)
        {
            return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }
    }
}
