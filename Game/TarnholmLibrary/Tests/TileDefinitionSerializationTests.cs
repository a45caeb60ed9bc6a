using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Rules;
using Tarnholm.Serialization;
using Tarnholm.Tiles;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class TileDefinitionSerializationTests
    {
        [Test]
        public void ADefinitionWithRulesRoundTripsThroughTheTaggedFormat()
        {
            SerializableTypeRegistry.RegisterAll();
            var shared = new RuleAction();
            var guarded = new RuleAction();
            guarded.SetCondition(new RuleCondition());
            var def = new TileDefinition
            {
                name = "lava",
                description = "hot",
                energy = 15,
                type = 9,
                faceTextures = new[] { 1, 2, 3, 4, 5, 6 },
                alternateMaterial = true,
                drawMode = TileDrawMode.Liquid,
                opaque = false,
                lightLevel = 13,
                solid = false,
                liquid = true,
                flammable = true,
                updateActions = new TileActionList(),
                triggerRules = new TileRuleSet(),
            };
            def.updateActions.Add(shared);
            def.triggerRules.Add(TestDefinitions.Rule(RuleTrigger.Placed, guarded, shared));
            def.triggerRules.Add(TestDefinitions.Rule(RuleTrigger.CameToRest));

            byte[] image = new Serializer(true).WriteRoot(def);
            var back = (TileDefinition)new Serializer(false).ReadRoot(image);

            Assert.AreEqual(DefinitionKind.Tile, back.kind);
            Assert.AreEqual("lava", back.name);
            Assert.AreEqual("hot", back.description);
            Assert.AreEqual(15, back.energy);
            Assert.AreEqual(9, back.type);
            CollectionAssert.AreEqual(def.faceTextures, back.faceTextures);
            Assert.IsTrue(back.alternateMaterial);
            Assert.AreEqual(TileDrawMode.Liquid, back.drawMode);
            Assert.AreEqual(13, back.lightLevel);
            Assert.IsTrue(back.liquid && back.flammable && !back.solid && !back.opaque);
            Assert.AreEqual(2, back.triggerRules.rules.Length);
            TileRule placed = back.FindRule(RuleTrigger.Placed);
            Assert.AreEqual(2, placed.actions.Length);
            Assert.IsNotNull(placed.actions[0].condition);
            Assert.IsNull(placed.actions[1].condition);
            Assert.AreSame(back.updateActions.actions[0], placed.actions[1], "a shared action stays shared");
            Assert.IsNull(back.FindRule(RuleTrigger.CameToRest).actions);
        }

        // A definition received from a server passes the loader's range checks before anything lights with it.
        [TestCase(16, 0, 6)]
        [TestCase(255, 0, 6)]
        [TestCase(0, 16, 6)]
        [TestCase(0, -1, 6)]
        [TestCase(0, 0, 3)]
        public void AnOutOfRangeDefinitionIsAFormatError(int lightLevel, int energy, int faces)
        {
            SerializableTypeRegistry.RegisterAll();
            var def = new TileDefinition { name = "glow", type = 1, lightLevel = (byte)lightLevel, energy = energy, faceTextures = new int[faces] };
            byte[] image = new Serializer(true).WriteRoot(def);
            var e = Assert.Throws<TaggedFormatException>(() => new Serializer(false).ReadRoot(image));
            StringAssert.Contains("'glow'", e.Message);
        }
    }
}
