using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Threading;
using NUnit.Framework;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Generators;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    /// <summary>The game's configuration documents and worlds made from them, shared by the config, generator and rule tests.</summary>
    static class GameConfig
    {
        static WorldConfig loaded;

        /// <summary>The folder named by VOREL_GAME_CONFIG (the build gives its source tree's), else
        /// Game/Client/Config found upward from the test assembly.</summary>
        public static string Folder
        {
            get
            {
                string given = Environment.GetEnvironmentVariable("VOREL_GAME_CONFIG");
                if (!string.IsNullOrEmpty(given))
                {
                    if (!File.Exists(Path.Combine(given, "Tiles.xml")))
                        Assert.Fail("VOREL_GAME_CONFIG names no game configuration: " + given);
                    return given;
                }
                string dir = Path.GetDirectoryName(typeof(GameConfig).Assembly.Location);
                for (; dir != null; dir = Path.GetDirectoryName(dir))
                {
                    string candidate = Path.Combine(dir, Path.Combine("Game", Path.Combine("Client", "Config")));
                    if (File.Exists(Path.Combine(candidate, "Tiles.xml")))
                        return candidate;
                }
                Assert.Fail("Game/Client/Config not found above " + typeof(GameConfig).Assembly.Location);
                return null;
            }
        }

        public static string[] Texts()
        {
            string folder = Folder;
            return Array.ConvertAll(WorldConfigLoader.DocumentNames, name => File.ReadAllText(Path.Combine(folder, name)));
        }

        public static WorldConfig Load()
        {
            string[] t = Texts();
            return new WorldConfigLoader().Load(t[0], t[1], t[2], t[3], t[4]);
        }

        /// <summary>The game's configuration, loaded once (its definitions are shared read-only by worlds).</summary>
        public static WorldConfig Shared
        {
            get { return loaded ?? (loaded = Load()); }
        }

        /// <summary>
        /// A world of the game's tile set, created with the generator and left with the tile store's switches off,
        /// as generators see it. The generator is not run.
        /// </summary>
        public static World CreateForGenerators(WorldConfig config, int bitsX, int bitsY, int bitsZ, RecordingListener listener = null)
        {
            var world = new World(listener ?? new RecordingListener(), listener ?? new RecordingListener());
            world.Create(Parameters(config, bitsX, bitsY, bitsZ, new CompositeWorldGenerator()));
            return world;
        }

        /// <summary>A world generated empty and finished: updates, lighting and notifications on, a local player in it.</summary>
        public static World CreateRunning(WorldConfig config, int bitsX, int bitsY, int bitsZ, RecordingListener listener)
        {
            var world = new World(listener, listener);
            WorldGenerationRunner runner = world.Create(Parameters(config, bitsX, bitsY, bitsZ, new CompositeWorldGenerator()));
            for (int i = 0; i < 1000 && !runner.Step(); i++)
            {
            }
            Assert.IsTrue(runner.IsFinished());
            return world;
        }

        public static WorldCreationParameters Parameters(WorldConfig config, int bitsX, int bitsY, int bitsZ, WorldGenerator generator)
        {
            return new WorldCreationParameters {
                sizePreset = new WorldSizePreset("test", bitsX, bitsY, bitsZ),
                dayCycle = config.dayCycles[0],
                generatorPreset = new GeneratorPreset("test", generator),
                tileDefinitions = config.tileDefinitions,
                itemDefinitions = config.itemDefinitions,
                objectDefinitions = config.objectDefinitions,
                playerDefinition = config.playerDefinition,
                gameMode = GameModeEntry.GetAll()[0],
            };
        }

        public static byte Type(WorldConfig config, string name)
        {
            foreach (TileDefinition d in config.tileDefinitions)
                if (d.name == name)
                    return d.type;
            Assert.Fail("no tile " + name);
            return 0;
        }
    }

    /// <summary>Records what the library tells the game's object views and effect player.</summary>
    sealed class RecordingListener : IObjectViewListener, ITileEffectListener
    {
        public readonly List<string> events = new List<string>();
        public int created, removed;

        public void ObjectCreated(WorldObject worldObject) { created++; }
        public void ObjectUpdated(WorldObject worldObject) { }
        public void ObjectRemoved(WorldObject worldObject) { removed++; }

        public void PlayEffectAt(string name, Vector3 position) { events.Add("effect " + name + " " + Format(position)); }
        public void PlayEffectOn(string name, WorldObject worldObject) { events.Add("effect-on " + name); }
        public void PlayCueAt(string name, Vector3 position) { events.Add("cue " + name + " " + Format(position)); }
        public void PlayCueOn(string name, WorldObject worldObject) { events.Add("cue-on " + name + " " + (worldObject == null ? "null" : "object")); }

        static string Format(Vector3 p)
        {
            return string.Format(CultureInfo.InvariantCulture, "{0},{1},{2}", p.x, p.y, p.z);
        }
    }

    /// <summary>
    /// Five small documents with one replaceable part each, so that a table row changes one attribute or
    /// element and the rest stays valid.
    /// </summary>
    sealed class ConfigDocs
    {
        public string sizes = "<size id='small'><bitsX>6</bitsX><bitsY>5</bitsY><bitsZ>6</bitsZ></size>";
        public string dayCycles = "<dayCycle id='day'><length>100</length><keyframes><keyframe time='0' level='0'/><keyframe time='0.5' level='100'/></keyframes></dayCycle>";
        public string player = "<firstList>1,2</firstList><secondList>3</secondList>";
        public string tiles =
            "<tile name='Stone' drawMode='Solid' faceTextures='1'/>" +
            "<tile name='Water' drawMode='Liquid' solid='false' liquid='true' opaque='false' faceTextures='2'/>" +
            "<tile name='Wood' drawMode='Solid' flammable='true' faceTextures='3,3,4,4,3,3'/>";
        public string rules = "";
        public string objects = "<object name='Player' size='1,2,1'><parts/></object>";
        public string items = "<item name='Pickaxe' damage='3'/>";
        public string generators = "<generator id='flat'><layerFill minY='0' maxY='4' tile='Stone'/></generator>";

        public string[] Texts()
        {
            return new[] {
                Doc("<sizes>" + sizes + "</sizes><dayCycles>" + dayCycles + "</dayCycles>"),
                Doc("<player>" + player + "</player><tiles>" + tiles + "</tiles><rules>" + rules + "</rules>"),
                Doc("<objects>" + objects + "</objects>"),
                Doc("<items>" + items + "</items>"),
                Doc("<generators>" + generators + "</generators>"),
            };
        }

        static string Doc(string body)
        {
            return "<?xml version='1.0'?><tarnholm>" + body + "</tarnholm>";
        }

        public WorldConfig Load()
        {
            string[] t = Texts();
            return new WorldConfigLoader().Load(t[0], t[1], t[2], t[3], t[4]);
        }

        public WorldConfigException LoadFails()
        {
            return Assert.Throws<WorldConfigException>(() => Load());
        }
    }

    [TestFixture]
    public class ConfigTests
    {
        [Test]
        public void GameDocumentsAreWellFormedXml()
        {
            string folder = GameConfig.Folder;
            ExternalTools.Run("xmllint", "--noout " + string.Join(" ", WorldConfigLoader.DocumentNames), folder);
        }

        [Test]
        public void GameConfigurationHasAGeneratorPresetForEverySize()
        {
            WorldConfig config = GameConfig.Load();
            Assert.That(config.sizePresets.Length, Is.GreaterThanOrEqualTo(3));
            foreach (WorldSizePreset size in config.sizePresets)
                Assert.IsNotNull(config.FindGeneratorPreset(size.name), "generator preset for size " + size.name);
            Assert.IsNotNull(config.FindGeneratorPreset("flat"));
            Assert.IsTrue(config.dayCycles.Length > 0 && config.dayCycles[0].keyframes.Length > 0);
            Assert.AreEqual(config.tileDefinitions.Length - 1 + 4, config.itemDefinitions.Length, "four items and one tile item per tile");
        }

        [TestCase("Water", true, false, 15, 0)]
        [TestCase("Lava", true, false, 15, 15)]
        [TestCase("Torch", true, false, 1, 14)]
        [TestCase("TNT", false, true, 1, 0)]
        [TestCase("Bedrock", false, false, 15, 0)]
        public void GameTileSetHasTheExpectedTiles(string name, bool hasUpdates, bool flammable, int energy, int light)
        {
            WorldConfig config = GameConfig.Shared;
            TileDefinition tile = config.tileDefinitions[GameConfig.Type(config, name)];
            Assert.AreEqual(hasUpdates, tile.updateActions != null, "update actions");
            Assert.AreEqual(flammable, tile.flammable);
            Assert.AreEqual(energy, tile.energy);
            Assert.AreEqual(light, tile.lightLevel);
        }

        // An opaque light source lights nothing: its own cell holds no light and its neighbours get none from it.
        [Test]
        public void EveryGameLightSourceLightsANeighbouringOpenCell()
        {
            WorldConfig config = GameConfig.Shared;
            var dark = new List<string>();
            int sources = 0;
            foreach (TileDefinition tile in config.tileDefinitions)
            {
                if (tile.lightLevel == 0)
                    continue;
                sources++;
                World world = GameConfig.CreateRunning(config, 4, 4, 4, new RecordingListener());
                TileManager tiles = world.TileManager;
                tiles.SetTileType(8, 8, 8, tile.type);
                bool lit = false;
                foreach (TilePosition o in TileOffsetTable.Get(1))
                    if (tiles.GetTileType(8 + o.x, 8 + o.y, 8 + o.z) == 0 && tiles.GetTileSourceLight(8 + o.x, 8 + o.y, 8 + o.z) > 0)
                        lit = true;
                if (!lit)
                    dark.Add(tile.name);
                world.Clear();
            }
            Assert.Greater(sources, 2, "the game has several light sources");
            CollectionAssert.IsEmpty(dark, "light sources that light no neighbouring open cell");
        }

        [Test]
        public void GameRulesMakeExplosivesExplodeAndLiquidsFlow()
        {
            WorldConfig config = GameConfig.Shared;
            TileDefinition tnt = config.tileDefinitions[GameConfig.Type(config, "TNT")];
            Assert.IsNotNull(tnt.FindRule(RuleTrigger.Activated));
            Assert.IsInstanceOf<DestroyTileAction>(tnt.FindRule(RuleTrigger.TimerExpired).actions[0]);
            Assert.IsTrue(Array.Exists(tnt.FindRule(RuleTrigger.Destroyed).actions, a => a is ExplosionAction));
            TileDefinition water = config.tileDefinitions[GameConfig.Type(config, "Water")];
            Assert.IsInstanceOf<LiquidFlowAction>(water.updateActions.actions[0]);
        }

        [Test]
        public void TilesAreNumberedAfterTheEmptyTileAndGetTileItemsInTypeOrder()
        {
            var docs = new ConfigDocs();
            docs.items = "<item name='Pickaxe'/><item name='Lighter' ignites='TRUE'/>";
            WorldConfig config = docs.Load();
            Assert.AreEqual(4, config.tileDefinitions.Length);
            Assert.AreEqual(WorldConfigLoader.EmptyTileName, config.tileDefinitions[0].name);
            Assert.IsFalse(config.tileDefinitions[0].solid || config.tileDefinitions[0].opaque);
            Assert.IsNull(config.tileDefinitions[0].faceTextures);
            for (int t = 0; t < 4; t++)
                Assert.AreEqual(t, config.tileDefinitions[t].type);
            string[] names = Array.ConvertAll(config.itemDefinitions, d => d.name + ":" + d.kind);
            CollectionAssert.AreEqual(new[] { "Pickaxe:Item", "Lighter:Item", "Stone:TileItem", "Water:TileItem", "Wood:TileItem" }, names);
            Assert.AreSame(config.tileDefinitions[2], ((TileItemDefinition)config.itemDefinitions[3]).tileDefinition);
            Assert.IsTrue(config.itemDefinitions[1].ignites);
        }

        // Defaults: one attribute of the Stone tile, written or left out; null leaves it out.
        [TestCase("energy", null, "energy", 15)]
        [TestCase("energy", "", "energy", 15)]
        [TestCase("energy", " 7 ", "energy", 7)]
        [TestCase("solid", null, "solid", true)]
        [TestCase("solid", "FALSE", "solid", false)]
        [TestCase("opaque", null, "opaque", true)]
        [TestCase("liquid", null, "liquid", false)]
        [TestCase("flammable", "True", "flammable", true)]
        [TestCase("alternateMaterial", null, "alternateMaterial", false)]
        [TestCase("lightLevel", null, "lightLevel", 0)]
        [TestCase("lightLevel", "15", "lightLevel", 15)]
        [TestCase("drawMode", "seethrough", "drawMode", "SeeThrough")]
        [TestCase("drawMode", "4", "drawMode", "Liquid")]
        public void TileAttributeDefaults(string attribute, string text, string field, object expected)
        {
            var docs = new ConfigDocs();
            docs.tiles = StoneWith(attribute, text);
            TileDefinition stone = docs.Load().tileDefinitions[1];
            object actual = typeof(TileDefinition).GetField(field).GetValue(stone);
            if (actual is byte)
                actual = (int)(byte)actual;
            if (actual is TileDrawMode)
                actual = actual.ToString();
            Assert.AreEqual(expected, actual);
        }

        static string StoneWith(string attribute, string text)
        {
            var attributes = new Dictionary<string, string>(StringComparer.Ordinal) { { "drawMode", "Solid" }, { "faceTextures", "1" } };
            if (text == null)
                attributes.Remove(attribute);
            else
                attributes[attribute] = text;
            string xml = "<tile name='Stone'";
            foreach (var pair in attributes)
                xml += " " + pair.Key + "='" + pair.Value + "'";
            return xml + "/>";
        }

        [TestCase("1", new[] { 1, 1, 1, 1, 1, 1 })]
        [TestCase("1,2,3,4,5,6", new[] { 1, 2, 3, 4, 5, 6 })]
        [TestCase(" 1, 2,3,4,5,6,", null)]
        [TestCase("1,2", null)]
        public void FaceTexturesTakeOneOrSixNumbers(string text, int[] expected)
        {
            var docs = new ConfigDocs();
            docs.tiles = "<tile name='Stone' drawMode='Solid' faceTextures='" + text + "'/>";
            if (expected != null)
            {
                CollectionAssert.AreEqual(expected, docs.Load().tileDefinitions[1].faceTextures);
                return;
            }
            WorldConfigException e = docs.LoadFails();
            Assert.AreEqual("Stone", e.Tile);
            StringAssert.Contains(WorldConfigLoader.FaceTexturesText + "Stone", e.Message);
        }

        [Test]
        public void ItemObjectAndPresetDefaults()
        {
            var docs = new ConfigDocs();
            docs.items = "<item name='Rock' material=''/>";
            docs.objects = "<object name='Player' size='1, 2 ,1'><parts><part name='body'/></parts></object><object name='Ghost' size='1,1,1,9'><parts/></object>";
            docs.generators = "<generator id='flat'><layerFill minY='0' maxY='4' tile='Stone'/></generator>";
            WorldConfig config = docs.Load();
            ItemDefinition rock = config.itemDefinitions[0];
            Assert.AreEqual(0, rock.energy);
            Assert.AreEqual(0, rock.damage);
            Assert.IsFalse(rock.ignites);
            Assert.AreEqual(VisualDefinition.DefaultMaterial, rock.visual.material);
            Assert.AreEqual(16, rock.visual.size);
            Assert.AreEqual(1, rock.visual.count);
            Assert.AreEqual("", rock.description);
            ObjectDefinition player = config.objectDefinitions[0];
            Assert.AreEqual(new TilePosition(1, 2, 1), player.size);
            Assert.AreEqual(0, player.energy);
            Assert.AreEqual(1, player.parts.Length);
            Assert.AreEqual(0f, player.parts[0].position.y);
            Assert.AreEqual(0, config.objectDefinitions[1].parts.Length, "a parts element without children");
            GeneratorSettings settings = config.generatorPresets[0].settings;
            Assert.AreEqual(-1, settings.settingInt);
            Assert.AreEqual("0", settings.settingSpec.GetText());
            Assert.AreEqual(0f, settings.settingFloat);
            Assert.IsInstanceOf<LayerFillGenerator>(config.generatorPresets[0].generator);
        }

        [Test]
        public void RulesGiveEachNamedTileItsOwnActionsAndMergeOneTrigger()
        {
            var docs = new ConfigDocs();
            docs.rules =
                "<rule tile='stone,WOOD' trigger='destroyed'><dropTileItem/></rule>" +
                "<rule tile='Stone' trigger='Destroyed'><createObject definition='wood'/></rule>" +
                "<updateActions tile='Water'><liquidFlow maxCount='7' period='1'/></updateActions>" +
                "<updateActions tile='Water'><queueUpdate y='-1'/></updateActions>";
            WorldConfig config = docs.Load();
            TileDefinition stone = config.tileDefinitions[1], wood = config.tileDefinitions[3];
            Assert.AreEqual(1, stone.triggerRules.rules.Length);
            RuleAction[] actions = stone.FindRule(RuleTrigger.Destroyed).actions;
            Assert.AreEqual(2, actions.Length);
            Assert.AreNotSame(actions[0], wood.FindRule(RuleTrigger.Destroyed).actions[0]);
            var create = (CreateObjectAction)actions[1];
            Assert.IsInstanceOf<TileItemDefinition>(create.definition, "a rule may name a tile item");
            Assert.AreEqual("Wood", create.definition.name);
            RuleAction[] updates = config.tileDefinitions[2].updateActions.actions;
            Assert.AreEqual(2, updates.Length);
            Assert.AreEqual(new TilePosition(0, -1, 0), ((QueueUpdateAction)updates[1]).offset);
        }

        [Test]
        public void ActionsAndConditionsAreBuiltWithTheirAttributes()
        {
            var docs = new ConfigDocs();
            docs.rules =
                "<rule tile='Stone' trigger='Activated'>" +
                "  <select random='true'><condition><not><neighbourType y='1' tile='empty'/></not></condition>" +
                "    <actions><setTileType x='1' tile='Water'><neighbourCount minCount='2' tile='Wood'/></setTileType>" +
                "      <explosion radius='3' damage='9' ignites='true'/>" +
                "      <setDynamic on='false' timeout='5'/><positionEffect z='-2' name='boom'/></actions></select>" +
                "  <sequence><actions><damageTile damage='2'><any><neighbourBurning/><neighbourFlammable x='-1'/></any></damageTile></actions></sequence>" +
                "</rule>";
            RuleAction[] actions = docs.Load().tileDefinitions[1].FindRule(RuleTrigger.Activated).actions;
            var select = (SelectAction)actions[0];
            Assert.IsTrue(select.random);
            var not = (NotCondition)select.condition;
            Assert.AreEqual(0, ((NeighbourTypeCondition)not.condition).tileType);
            var set = (SetTileTypeAction)select.actions[0];
            Assert.AreEqual(new TilePosition(1, 0, 0), set.offset);
            Assert.AreEqual(2, set.tileType);
            Assert.AreEqual(2, ((NeighbourCountCondition)set.condition).minCount);
            var explosion = (ExplosionAction)select.actions[1];
            Assert.AreEqual(3, explosion.radius);
            Assert.IsTrue(explosion.ignites);
            var dynamic = (SetDynamicAction)select.actions[2];
            Assert.IsFalse(dynamic.dynamic);
            Assert.IsTrue(dynamic.withMover);
            Assert.AreEqual(5, dynamic.timeout);
            Assert.AreEqual("boom", ((PositionEffectAction)select.actions[3]).effectName);
            var sequence = (SequenceAction)actions[1];
            Assert.IsNull(sequence.condition);
            var damage = (DamageTileAction)sequence.actions[0];
            Assert.AreEqual(2, damage.damage);
            Assert.AreEqual(2, ((AnyCondition)damage.condition).conditions.Length);
        }

        // Errors: document, element path, tile, and a piece of the reason. part: which ConfigDocs field the row sets.
        [TestCase("tiles", "<tile name='Stone' drawMode='Solid' faceTextures='1' energy='300'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Stone", "energy 300 is out of range")]
        [TestCase("tiles", "<tile name='Lamp' drawMode='Solid' faceTextures='1' lightLevel='16'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Lamp", "lightLevel 16")]
        [TestCase("tiles", "<tile name='Stone' drawMode='Solid' faceTextures='1' energy='-1'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Stone", "out of range")]
        [TestCase("tiles", "<tile name='Stone' faceTextures='1'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Stone", "drawMode \"\"")]
        [TestCase("tiles", "<tile name='Stone' drawMode='Cube' faceTextures='1'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Stone", "drawMode \"Cube\"")]
        [TestCase("tiles", "<tile name='Stone' drawMode='9' faceTextures='1'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Stone", "drawMode \"9\"")]
        [TestCase("tiles", "<tile name='Stone' drawMode='Solid' faceTextures='1' solid='yes'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Stone", "solid \"yes\"")]
        [TestCase("rules", "<rule tile='Stone, Wood' trigger='Placed'/>", "Tiles.xml", "/tarnholm/rules/rule", null, WorldConfigLoader.UnknownTileText + " Wood")]
        [TestCase("rules", "<rule tile='Wood' trigger='Placed'><explode radius='2'/></rule>", "Tiles.xml", "/tarnholm/rules/rule/explode", "Wood", WorldConfigLoader.UnknownActionText + "explode")]
        [TestCase("rules", "<rule tile='Wood' trigger='Destroyed'><explosion radius='0' damage='5'/></rule>", "Tiles.xml", "/tarnholm/rules/rule/explosion", "Wood", ExplosionAction.RadiusError + "0")]
        [TestCase("rules", "<rule tile='Wood' trigger='Destroyed'><explosion damage='5'/></rule>", "Tiles.xml", "/tarnholm/rules/rule/explosion", "Wood", "radius \"\"")]
        [TestCase("rules", "<rule tile='Wood' trigger='Touched'><dropTileItem/></rule>", "Tiles.xml", "/tarnholm/rules/rule", "Wood", "trigger \"Touched\"")]
        [TestCase("rules", "<rule tile='Wood' trigger='Placed'><setTileType tile='Lava'/></rule>", "Tiles.xml", "/tarnholm/rules/rule/setTileType", "Wood", WorldConfigLoader.UnknownTileText + "Lava")]
        [TestCase("rules", "<rule tile='Wood' trigger='Placed'><createObject definition='Sword'/></rule>", "Tiles.xml", "/tarnholm/rules/rule/createObject", "Wood", WorldConfigLoader.UnknownItemText + "Sword")]
        [TestCase("rules", "<rule tile='Wood' trigger='Placed'><sequence/></rule>", "Tiles.xml", "/tarnholm/rules/rule/sequence", "Wood", "<actions> is missing")]
        [TestCase("rules", "<rule tile='Wood' trigger='Placed'><setBurning><near/></setBurning></rule>", "Tiles.xml", "/tarnholm/rules/rule/setBurning/near", "Wood", WorldConfigLoader.UnknownConditionText + "near")]
        [TestCase("rules", "<rule tile='Wood' trigger='Placed'><setBurning><not/></setBurning></rule>", "Tiles.xml", "/tarnholm/rules/rule/setBurning/not", "Wood", "child element is missing")]
        [TestCase("rules", "<rule tile='Wood' trigger='Placed'><liquidFlow maxCount='7' period='0'/></rule>", "Tiles.xml", "/tarnholm/rules/rule/liquidFlow", "Wood", "period")]
        [TestCase("rules", "<rules tile='Wood'/>", "Tiles.xml", "/tarnholm/rules/rules", "Wood", WorldConfigLoader.UnknownRuleText + "rules")]
        [TestCase("player", "<firstList></firstList><secondList>1</secondList>", "Tiles.xml", "/tarnholm/player/firstList", null, "firstList \"\"")]
        [TestCase("player", "<firstList>1</firstList>", "Tiles.xml", "/tarnholm/player", null, "<secondList> is missing")]
        [TestCase("sizes", "<size id='small'><bitsX>6</bitsX><bitsY>5.5</bitsY><bitsZ>6</bitsZ></size>", "Worlds.xml", "/tarnholm/sizes/size/bitsY", null, "bitsY \"5.5\"")]
        [TestCase("sizes", "<size id='small'><bitsX>6</bitsX><bitsY>5</bitsY></size>", "Worlds.xml", "/tarnholm/sizes/size", null, "<bitsZ> is missing")]
        [TestCase("sizes", "<size id='small'><bitsX>6</bitsX><bitsY>0</bitsY><bitsZ>6</bitsZ></size>", "Worlds.xml", "/tarnholm/sizes/size", null, "exponent on y is 0")]
        [TestCase("sizes", "<size id='huge'><bitsX>31</bitsX><bitsY>5</bitsY><bitsZ>6</bitsZ></size>", "Worlds.xml", "/tarnholm/sizes/size", null, "exponent on x is 31")]
        [TestCase("dayCycles", "<dayCycle id='day'><length>100</length><keyframes/></dayCycle>", "Worlds.xml", "/tarnholm/dayCycles/dayCycle/keyframes", null, "at least one keyframe")]
        [TestCase("dayCycles", "<dayCycle id='day'><length>0</length><keyframes><keyframe time='0' level='5'/></keyframes></dayCycle>", "Worlds.xml", "/tarnholm/dayCycles/dayCycle/length", null, "at least one second")]
        [TestCase("dayCycles", "<dayCycle id='day'><length>9</length><keyframes><keyframe time='0,5' level='5'/></keyframes></dayCycle>", "Worlds.xml", "/tarnholm/dayCycles/dayCycle/keyframes/keyframe", null, "time \"0,5\"")]
        [TestCase("objects", "<object name='Player' size='1,2'><parts/></object>", "Objects.xml", "/tarnholm/objects/object", null, "size \"1,2\"")]
        [TestCase("objects", "<object name='Player' size='1,2,1'/>", "Objects.xml", "/tarnholm/objects/object", null, "<parts> is missing")]
        [TestCase("objects", "<object name='Player' size='0,2,1'><parts/></object>", "Objects.xml", "/tarnholm/objects/object", null, "unusable size")]
        [TestCase("items", "<item name='Pickaxe' offset='0,1'/>", "Items.xml", "/tarnholm/items/item", null, "offset \"0,1\"")]
        [TestCase("generators", "<generator id='flat'/>", "Generators.xml", "/tarnholm/generators/generator", null, "child element is missing")]
        [TestCase("generators", "<generator id='flat'><composite><layerFill minY='0' tile='Stone'/></composite></generator>", "Generators.xml", "/tarnholm/generators/generator/composite/layerFill", null, "maxY \"\"")]
        [TestCase("generators", "<generator id='flat'><layerFill minY='0' maxY='sizey*0.5*2' tile='Stone'/></generator>", "Generators.xml", "/tarnholm/generators/generator/layerFill", null, "maxY \"sizey*0.5*2\"")]
        [TestCase("generators", "<generator id='flat'><mountains/></generator>", "Generators.xml", "/tarnholm/generators/generator/mountains", null, WorldConfigLoader.UnknownGeneratorText + "mountains")]
        [TestCase("generators", "<generator id='a'><layerFill minY='0' maxY='1' tile='Stone'/></generator><generator id='b'><LayerFill minY='0' maxY='1' tile='Stone'/></generator>", "Generators.xml", "/tarnholm/generators/generator[2]/LayerFill", null, "LayerFill")]
        [TestCase("generators", "<generator id='a' settingInt='x'><layerFill minY='0' maxY='1' tile='Stone'/></generator>", "Generators.xml", "/tarnholm/generators/generator", null, "settingInt \"x\"")]
        [TestCase("tiles", "<tile name='Stone' drawMode='Solid' faceTextures='1'/><tile name='Sand' drawMode='Solid' faceTextures='1'/><tile name='STONE' drawMode='Solid' faceTextures='1'/>", "Tiles.xml", "/tarnholm/tiles/tile[3]", "STONE", "tile name \"STONE\" is already used by /tarnholm/tiles/tile[1]")]
        [TestCase("tiles", "<tile name='Empty' drawMode='Solid' faceTextures='1'/>", "Tiles.xml", "/tarnholm/tiles/tile", "Empty", "by the empty tile")]
        [TestCase("items", "<item name='Pickaxe'/><item name='pickaxe'/>", "Items.xml", "/tarnholm/items/item[2]", null, "item name \"pickaxe\" is already used by /tarnholm/items/item[1]")]
        [TestCase("items", "<item name='wood'/>", "Items.xml", "/tarnholm/items/item", null, "item name \"wood\" is already used by a tile")]
        [TestCase("objects", "<object name='Player' size='1,2,1'><parts/></object><object name='player' size='1,2,1'><parts/></object>", "Objects.xml", "/tarnholm/objects/object[2]", null, "object name \"player\" is already used")]
        [TestCase("sizes", "<size id='small'><bitsX>6</bitsX><bitsY>5</bitsY><bitsZ>6</bitsZ></size><size id='Small'><bitsX>7</bitsX><bitsY>5</bitsY><bitsZ>7</bitsZ></size>", "Worlds.xml", "/tarnholm/sizes/size[2]", null, "size preset name \"Small\" is already used")]
        [TestCase("generators", "<generator id='flat'><layerFill minY='0' maxY='4' tile='Stone'/></generator><generator id='FLAT'><layerFill minY='0' maxY='4' tile='Stone'/></generator>", "Generators.xml", "/tarnholm/generators/generator[2]", null, "generator preset name \"FLAT\" is already used by /tarnholm/generators/generator[1]")]
        public void ErrorsNameDocumentElementAndTile(string part, string xml, string document, string element, string tile, string reason)
        {
            var docs = new ConfigDocs();
            typeof(ConfigDocs).GetField(part).SetValue(docs, xml);
            WorldConfigException e = docs.LoadFails();
            Assert.AreEqual(document, e.Document, e.Message);
            Assert.AreEqual(element, e.Element, e.Message);
            Assert.AreEqual(tile, e.Tile, e.Message);
            StringAssert.Contains(reason, e.Message);
            StringAssert.StartsWith(document + ", " + element, e.Message);
        }

        [Test]
        public void MalformedXmlAndAMissingRootOrSectionAreReported()
        {
            var docs = new ConfigDocs();
            string[] t = docs.Texts();
            var loader = new WorldConfigLoader();
            var e = Assert.Throws<WorldConfigException>(() => loader.Load(t[0], t[1], "<tarnholm><objects>", t[3], t[4]));
            Assert.AreEqual("Objects.xml", e.Document);
            Assert.IsInstanceOf<System.Xml.XmlException>(e.InnerException);
            e = Assert.Throws<WorldConfigException>(() => loader.Load(t[0], t[1], t[2], "<world><items/></world>", t[4]));
            Assert.AreEqual("Items.xml", e.Document);
            StringAssert.Contains("<tarnholm>", e.Message);
            e = Assert.Throws<WorldConfigException>(() => loader.Load(t[0], t[1], t[2], "<tarnholm><item/></tarnholm>", t[4]));
            StringAssert.Contains("<items> is missing", e.Message);
            // Entities would let a document expand without bound: a DTD is refused.
            string bomb = "<?xml version='1.0'?><!DOCTYPE tarnholm [<!ENTITY a 'aaaa'>]><tarnholm><items/></tarnholm>";
            e = Assert.Throws<WorldConfigException>(() => loader.Load(t[0], t[1], t[2], bomb, t[4]));
            Assert.AreEqual("Items.xml", e.Document);
        }

        [TestCase(255, true)]
        [TestCase(256, false)]
        public void AtMost255TileTypesFitTheTypeByte(int count, bool loads)
        {
            var docs = new ConfigDocs();
            var tiles = new System.Text.StringBuilder();
            for (int i = 0; i < count; i++)
                tiles.Append("<tile name='T" + i + "' drawMode='Solid' faceTextures='1'/>");
            docs.tiles = tiles.ToString();
            docs.generators = "<generator id='flat'><layerFill minY='0' maxY='4' tile='T0'/></generator>";
            if (loads)
            {
                Assert.AreEqual(256, docs.Load().tileDefinitions.Length);
                return;
            }
            WorldConfigException e = docs.LoadFails();
            Assert.AreEqual("T255", e.Tile);
            Assert.AreEqual("/tarnholm/tiles/tile[256]", e.Element);
        }

        [TestCase("stone", 1)]
        [TestCase("STONE", 1)]
        [TestCase("empty", 0)]
        [TestCase("EMPTY", 0)]
        public void TileNamesAreFoundInAnyLetterCase(string name, int type)
        {
            var docs = new ConfigDocs();
            docs.generators = "<generator id='flat'><layerFill minY='0' maxY='4' tile='" + name + "'/></generator>";
            var loader = new WorldConfigLoader();
            string[] t = docs.Texts();
            loader.Load(t[0], t[1], t[2], t[3], t[4]);
            Assert.AreEqual(type, loader.FindTileType(name));
        }

        [Test]
        public void TurkishCultureChangesNeitherNamesNorNumbers()
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
            try
            {
                var docs = new ConfigDocs();
                docs.tiles = "<tile name='Iron' drawMode='SOLID' faceTextures='1' solid='TRUE' liquid='FALSE'/>";
                docs.items = "<item name='Pickaxe' offset='0.5,1.25,-2'/>";
                docs.rules = "<rule tile='IRON' trigger='IGNITED'><dropTileItem/></rule>";
                docs.generators = "<generator id='flat' settingFloat='0.25' settingSpec='SIZEY*0.5'><layerFill minY='0' maxY='SIZEXZ' tile='iron'/></generator>";
                WorldConfig config = docs.Load();
                Assert.AreEqual(TileDrawMode.Solid, config.tileDefinitions[1].drawMode);
                Assert.IsNotNull(config.tileDefinitions[1].FindRule(RuleTrigger.Ignited));
                Assert.AreEqual(1.25f, config.itemDefinitions[0].visual.offset.y);
                Assert.AreEqual(0.25f, config.generatorPresets[0].settings.settingFloat);
                Assert.AreEqual(32, config.generatorPresets[0].settings.settingSpec.GetValue(64, 64, 64));
                Assert.IsNotNull(GameConfig.Load());
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }
    }
}
