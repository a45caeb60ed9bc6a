using System;
using NUnit.Framework;
using Tarnholm.Rules;
using Tarnholm.Tiles;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class TileRecordTests
    {
        [Test]
        public void RecordIsFourBytes()
        {
            Assert.AreEqual(4, System.Runtime.InteropServices.Marshal.SizeOf(typeof(Tile)));
        }

        // field, value, byte index, expected byte, starting from an all-zero record
        [TestCase("burning", 1, 3, 0x01)]
        [TestCase("dynamic", 1, 3, 0x02)]
        [TestCase("extra", 9, 3, 0x90)]
        [TestCase("opaque", 1, 2, 0x01)]
        [TestCase("lightSource", 1, 2, 0x02)]
        [TestCase("updateQueued", 1, 2, 0x04)]
        [TestCase("destroying", 1, 2, 0x08)]
        [TestCase("energy", 11, 2, 0xB0)]
        [TestCase("ambient", 13, 1, 0x0D)]
        [TestCase("source", 6, 1, 0x60)]
        public void EachFieldOwnsItsBits(string field, int value, int byteIndex, int expected)
        {
            var tile = new Tile();
            Set(ref tile, field, value);
            uint packed = tile.ToUInt32();
            for (int b = 0; b < 4; b++)
                Assert.AreEqual(b == byteIndex ? expected : 0, (int)(packed >> (8 * b)) & 0xFF, "byte " + b);
            Assert.AreEqual(value, Get(tile, field));

            // Clearing the field again from a record with every bit set leaves all other bits alone.
            var widest = new Tile();
            Set(ref widest, field, value > 1 ? 15 : 1);
            Tile full = Tile.FromUInt32(0xF3FFFFFF);
            Set(ref full, field, 0);
            Assert.AreEqual(0xF3FFFFFFu & ~widest.ToUInt32(), full.ToUInt32());
        }

        [Test]
        public void PackedExampleFromTheLayout()
        {
            var tile = new Tile();
            tile.SetEnergy(9);
            tile.SetAmbientLight(15);
            tile.SetSourceLight(3);
            tile.SetOpaque(true);
            tile.SetBurning(true);
            tile.SetDynamic(true);
            Assert.AreEqual(0x3F, tile.light);
            Assert.AreEqual(0x91, tile.flags);
            Assert.AreEqual(0x03, tile.state);
            Assert.AreEqual(0x03913F00u, tile.ToUInt32());
        }

        [Test]
        public void NibbleSettersKeepTheOtherNibble()
        {
            var tile = new Tile { light = 0x0F };
            tile.SetSourceLight(7);
            Assert.AreEqual(0x7F, tile.light);
            tile.SetAmbientLight(2);
            Assert.AreEqual(0x72, tile.light);
        }

        [TestCase(0x00000000u)]
        [TestCase(0xFFFFFFFFu)]
        [TestCase(0x0C913F05u)]
        [TestCase(0x12345678u)]
        public void PackingRoundTripsEveryBit(uint packed)
        {
            Assert.AreEqual(packed, Tile.FromUInt32(packed).ToUInt32());
        }

        [Test]
        public void RuleSetFindsTheFirstRuleOfATrigger()
        {
            var set = new TileRuleSet();
            Assert.IsNull(set.Find(RuleTrigger.Placed));
            var first = new TileRule(RuleTrigger.Placed);
            var second = new TileRule(RuleTrigger.Placed);
            var other = new TileRule(RuleTrigger.Destroyed);
            set.Add(other);
            set.Add(first);
            set.Add(second);
            Assert.AreEqual(3, set.rules.Length);
            Assert.AreSame(first, set.Find(RuleTrigger.Placed));
            Assert.AreSame(other, set.Find(RuleTrigger.Destroyed));
            Assert.IsNull(set.Find(RuleTrigger.Activated));

            var def = new TileDefinition();
            Assert.IsNull(def.FindRule(RuleTrigger.Placed));
            def.triggerRules = set;
            Assert.AreSame(first, def.FindRule(RuleTrigger.Placed));
            Assert.AreEqual(Objects.DefinitionKind.Tile, def.kind);
        }

        [TestCase(0, false)]
        [TestCase(1, true)]
        [TestCase(15, true)]
        public void LightLevelDecidesTheLightSourceBit(int level, bool source)
        {
            TileDefinition[] defs = TestDefinitions.Make();
            defs[TestDefinitions.Glass].lightLevel = (byte)level;
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            world.tiles.SetTileType(1, 1, 1, TestDefinitions.Glass);
            Assert.AreEqual(source, world.tiles.IsTileLightSource(1, 1, 1));
        }

        static void Set(ref Tile t, string field, int v)
        {
            switch (field)
            {
                case "burning": t.SetBurning(v != 0); break;
                case "dynamic": t.SetDynamic(v != 0); break;
                case "extra": t.SetExtra((byte)v); break;
                case "opaque": t.SetOpaque(v != 0); break;
                case "lightSource": t.SetLightSource(v != 0); break;
                case "updateQueued": t.SetUpdateQueued(v != 0); break;
                case "destroying": t.SetDestroying(v != 0); break;
                case "energy": t.SetEnergy((byte)v); break;
                case "ambient": t.SetAmbientLight((byte)v); break;
                case "source": t.SetSourceLight((byte)v); break;
                default: throw new ArgumentException(field);
            }
        }

        static int Get(Tile t, string field)
        {
            switch (field)
            {
                case "burning": return t.IsBurning() ? 1 : 0;
                case "dynamic": return t.IsDynamic() ? 1 : 0;
                case "extra": return t.GetExtra();
                case "opaque": return t.IsOpaque() ? 1 : 0;
                case "lightSource": return t.IsLightSource() ? 1 : 0;
                case "updateQueued": return t.IsUpdateQueued() ? 1 : 0;
                case "destroying": return t.IsDestroying() ? 1 : 0;
                case "energy": return t.GetEnergy();
                case "ambient": return t.GetAmbientLight();
                case "source": return t.GetSourceLight();
                default: throw new ArgumentException(field);
            }
        }
    }
}
