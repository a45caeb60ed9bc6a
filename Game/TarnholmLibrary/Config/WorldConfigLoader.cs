using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using System.Xml;
using Tarnholm.Generation;
using Tarnholm.Light;
using Tarnholm.Generators;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Config
{
    /// <summary>
    /// Builds the game's <see cref="WorldConfig"/> from its five XML documents, once at start-up on the
    /// caller's thread. The first error stops the load with a <see cref="WorldConfigException"/> that
    /// names the document, the element and the tile it belongs to; no partial configuration is returned.
    /// Element names are compared exactly; tile and item names, bools and enumeration members without
    /// regard to letter case; numbers are read with "." as decimal separator whatever the culture.
    /// </summary>
    public sealed class WorldConfigLoader
    {
        /// <summary>The root element of all five documents.</summary>
        public const string RootName = "tarnholm";
        public const string EmptyTileName = "empty";
        public const string EmptyTileDescription = "Empty space";
        public const string TileItemDescription = "A tile to place";
        /// <summary>Tile types are numbered in one byte from 1, after the empty tile.</summary>
        public const int MaxConfiguredTiles = TileDefinition.MaxDefinitions - 1;
        /// <summary>Energies and light levels are 4-bit fields of the tile record.</summary>
        public const int MaxNibble = 15;

        public const string UnknownTileText = "Unknown tile: ";
        public const string UnknownItemText = "Unknown item: ";
        public const string UnknownActionText = "Unknown action: ";
        public const string UnknownConditionText = "Unknown condition: ";
        public const string UnknownGeneratorText = "Unknown generator: ";
        public const string UnknownRuleText = "Unknown rule element: ";
        public const string DuplicateNameText = "Duplicate name: the ";
        public const string FaceTexturesText = "Face textures need one number or six, tile ";

        /// <summary>The names errors give the five documents, in the order <see cref="Load"/> takes them.</summary>
        public static readonly string[] DocumentNames = { "Worlds.xml", "Tiles.xml", "Objects.xml", "Items.xml", "Generators.xml" };

        static readonly HashSet<string> ActionNames = new HashSet<string>(StringComparer.Ordinal) {
            "sequence", "select", "setTileType", "destroyTile", "damageTile", "explosion", "setBurning", "setDynamic",
            "positionCue", "dynamicTileCue", "positionEffect", "queueUpdate", "createObject", "dropTileItem", "liquidFlow",
        };

        WorldConfig config;
        string documentName;
        // The tile the element being read belongs to, for the error messages.
        string currentTile;

        public WorldConfigLoader()
        {
        }

        /// <summary>
        /// Loads the five documents: sizes and day cycles; player, tiles and rules; objects; items;
        /// generator presets. Each call builds a new configuration.
        /// </summary>
        public WorldConfig Load(string worlds, string tiles, string objects, string items, string generators)
        {
            string[] texts = { worlds, tiles, objects, items, generators };
            for (int i = 0; i < texts.Length; i++)
                if (texts[i] == null)
                    throw new ArgumentNullException(DocumentNames[i]);
            config = new WorldConfig();
            currentTile = null;
            var roots = new XmlElement[texts.Length];
            for (int i = 0; i < texts.Length; i++)
                roots[i] = ParseDocument(i, texts[i]);

            Enter(0);
            config.sizePresets = ReadSizePresets(Section(roots[0], "sizes"));
            config.dayCycles = ReadDayCycles(Section(roots[0], "dayCycles"));
            Enter(1);
            config.playerDefinition = ReadPlayer(Section(roots[1], "player"));
            config.tileDefinitions = ReadTiles(Section(roots[1], "tiles"));
            Enter(3);
            config.itemDefinitions = ReadItems(Section(roots[3], "items"));
            Enter(2);
            config.objectDefinitions = ReadObjects(Section(roots[2], "objects"));
            AddTileItems();
            Enter(1);
            ReadRules(Section(roots[1], "rules"));
            Enter(4);
            config.generatorPresets = ReadGeneratorPresets(Section(roots[4], "generators"));
            documentName = null;
            return config;
        }

        /// <summary>Appends one tile item per tile type from 1 up, named like its tile, after the configured items.</summary>
        public void AddTileItems()
        {
            var items = new List<ItemDefinition>(config.itemDefinitions ?? new ItemDefinition[0]);
            foreach (TileDefinition tile in config.tileDefinitions)
            {
                if (tile.type == 0)
                    continue;
                items.Add(new TileItemDefinition {
                    name = tile.name,
                    description = TileItemDescription,
                    tileDefinition = tile,
                });
            }
            config.itemDefinitions = items.ToArray();
        }

        // ---------------------------------------------------------------- lookups

        /// <summary>The first tile definition, the empty tile included, whose name equals name in any letter case.</summary>
        public TileDefinition FindTileDefinition(string name)
        {
            if (config != null && config.tileDefinitions != null)
                foreach (TileDefinition definition in config.tileDefinitions)
                    if (string.Equals(definition.name, name, StringComparison.OrdinalIgnoreCase))
                        return definition;
            throw new KeyNotFoundException(UnknownTileText + name);
        }

        /// <summary>0 for the empty tile's exact name, else the type of <see cref="FindTileDefinition"/>.</summary>
        public byte FindTileType(string name)
        {
            if (string.Equals(name, EmptyTileName, StringComparison.Ordinal))
                return 0;
            return FindTileDefinition(name).type;
        }

        /// <summary>The first item definition, tile items included, whose name equals name in any letter case.</summary>
        public ItemDefinition FindItemDefinition(string name)
        {
            if (config != null && config.itemDefinitions != null)
                foreach (ItemDefinition definition in config.itemDefinitions)
                    if (string.Equals(definition.name, name, StringComparison.OrdinalIgnoreCase))
                        return definition;
            throw new KeyNotFoundException(UnknownItemText + name);
        }

        // ---------------------------------------------------------------- documents and sections

        void Enter(int document)
        {
            documentName = DocumentNames[document];
            currentTile = null;
        }

        XmlElement ParseDocument(int index, string text)
        {
            Enter(index);
            // Configuration text never needs a DTD; refusing one keeps entity expansion out.
            var settings = new XmlReaderSettings {
                DtdProcessing = DtdProcessing.Prohibit,
                XmlResolver = null,
                IgnoreComments = true,
                IgnoreProcessingInstructions = true,
            };
            var document = new XmlDocument { XmlResolver = null };
            try
            {
                using (var reader = XmlReader.Create(new StringReader(text), settings))
                    document.Load(reader);
            }
            catch (XmlException e)
            {
                throw new WorldConfigException(documentName, null, null, e.Message, e);
            }
            XmlElement root = document.DocumentElement;
            if (root == null || !string.Equals(root.Name, RootName, StringComparison.Ordinal))
                throw new WorldConfigException(documentName, root == null ? null : PathOf(root), null,
                    "the root element <" + RootName + "> is missing", null);
            return root;
        }

        // Names of one kind seen so far, each with its element (null for names that come from elsewhere).
        static Dictionary<string, XmlElement> NewNameTable()
        {
            return new Dictionary<string, XmlElement>(StringComparer.OrdinalIgnoreCase);
        }

        // Lookups by name ignore letter case and take the first match, so a second entry of the same name
        // would be unreachable (or shadow a tile's item): it is refused.
        void CheckUnique(Dictionary<string, XmlElement> names, XmlElement entry, string name, string kind)
        {
            XmlElement first;
            if (names.TryGetValue(name, out first))
                throw Fail(entry, DuplicateNameText + kind + " name \"" + name + "\" is already used" +
                    (first != null ? " by " + PathOf(first) : kind == "item" ? " by a tile" : " by the empty tile"), null);
            names.Add(name, entry);
        }

        XmlElement Section(XmlElement root, string name)
        {
            return RequiredChild(root, name);
        }

        static IEnumerable<XmlElement> ChildElements(XmlElement element)
        {
            for (XmlNode node = element.FirstChild; node != null; node = node.NextSibling)
            {
                var child = node as XmlElement;
                if (child != null)
                    yield return child;
            }
        }

        static XmlElement FirstChildElement(XmlElement element)
        {
            foreach (XmlElement child in ChildElements(element))
                return child;
            return null;
        }

        static XmlElement Child(XmlElement element, string name)
        {
            foreach (XmlElement child in ChildElements(element))
                if (string.Equals(child.Name, name, StringComparison.Ordinal))
                    return child;
            return null;
        }

        XmlElement RequiredChild(XmlElement element, string name)
        {
            XmlElement child = Child(element, name);
            if (child == null)
                throw Fail(element, "the element <" + name + "> is missing", null);
            return child;
        }

        XmlElement RequiredFirstChild(XmlElement element)
        {
            XmlElement child = FirstChildElement(element);
            if (child == null)
                throw Fail(element, "a child element is missing", null);
            return child;
        }

        // ---------------------------------------------------------------- document 1

        WorldSizePreset[] ReadSizePresets(XmlElement section)
        {
            var presets = new List<WorldSizePreset>();
            var names = NewNameTable();
            foreach (XmlElement entry in ChildElements(section))
            {
                var preset = new WorldSizePreset();
                preset.name = entry.GetAttribute("id");
                CheckUnique(names, entry, preset.name, "size preset");
                preset.bitsX = ChildInt(entry, "bitsX");
                preset.bitsY = ChildInt(entry, "bitsY");
                preset.bitsZ = ChildInt(entry, "bitsZ");
                // The same limits World.Create applies, reported here with the document and element.
                Guard(entry, () => { TileManager.CheckSizeBits(preset.bitsX, preset.bitsY, preset.bitsZ); return preset; });
                presets.Add(preset);
            }
            return presets.ToArray();
        }

        DayCycleDefinition[] ReadDayCycles(XmlElement section)
        {
            var cycles = new List<DayCycleDefinition>();
            foreach (XmlElement entry in ChildElements(section))
            {
                var cycle = new DayCycleDefinition();
                cycle.name = entry.GetAttribute("id");
                cycle.length = ChildInt(entry, "length");
                if (cycle.length <= 0)
                    throw Fail(RequiredChild(entry, "length"), "a day must last at least one second, not " + Invariant(cycle.length), null);
                XmlElement list = RequiredChild(entry, "keyframes");
                var keyframes = new List<DayCycleKeyframe>();
                foreach (XmlElement keyframe in ChildElements(list))
                    keyframes.Add(new DayCycleKeyframe(ReadFloat(keyframe, "time"), ReadInt(keyframe, "level")));
                // The cycle interpolates between keyframes; without one it has no level at all.
                if (keyframes.Count == 0)
                    throw Fail(list, "a day cycle needs at least one keyframe", null);
                cycle.keyframes = keyframes.ToArray();
                cycles.Add(cycle);
            }
            return cycles.ToArray();
        }

        // ---------------------------------------------------------------- document 2

        PlayerDefinition ReadPlayer(XmlElement section)
        {
            var player = new PlayerDefinition();
            player.firstList = ChildIntList(section, "firstList");
            player.secondList = ChildIntList(section, "secondList");
            return player;
        }

        TileDefinition[] ReadTiles(XmlElement section)
        {
            var definitions = new List<TileDefinition> { EmptyTile() };
            var names = NewNameTable();
            names.Add(EmptyTileName, null);
            foreach (XmlElement entry in ChildElements(section))
            {
                currentTile = entry.GetAttribute("name");
                CheckUnique(names, entry, currentTile, "tile");
                if (definitions.Count > MaxConfiguredTiles)
                    throw Fail(entry, "more than " + Invariant(MaxConfiguredTiles) + " tile types: a tile type is one byte", null);
                var tile = new TileDefinition();
                tile.name = entry.GetAttribute("name");
                tile.description = entry.GetAttribute("description");
                tile.energy = ReadNibble(entry, "energy", 15);
                tile.solid = ReadBool(entry, "solid", true);
                tile.liquid = ReadBool(entry, "liquid", false);
                tile.flammable = ReadBool(entry, "flammable", false);
                tile.alternateMaterial = ReadBool(entry, "alternateMaterial", false);
                tile.opaque = ReadBool(entry, "opaque", true);
                tile.lightLevel = (byte)ReadNibble(entry, "lightLevel", 0);
                tile.drawMode = ReadEnum<TileDrawMode>(entry, "drawMode");
                tile.faceTextures = ReadFaceTextures(entry, tile.name);
                tile.type = (byte)definitions.Count;
                definitions.Add(tile);
            }
            currentTile = null;
            return definitions.ToArray();
        }

        static TileDefinition EmptyTile()
        {
            // Every flag false, opaque and solid included; no faces, no rules.
            return new TileDefinition {
                name = EmptyTileName,
                description = EmptyTileDescription,
                energy = 0,
                type = 0,
                drawMode = 0,
            };
        }

        // A nibble field: values outside 0-15 would spill into the neighbouring bits of the tile record.
        int ReadNibble(XmlElement element, string attribute, int defaultValue)
        {
            int value = ReadInt(element, attribute, defaultValue);
            if (value < 0 || value > MaxNibble)
                throw Fail(element, attribute + " " + Invariant(value) + " is out of range 0-15 for tile '" + currentTile + "'", null);
            return value;
        }

        int[] ReadFaceTextures(XmlElement element, string tileName)
        {
            string text = element.GetAttribute("faceTextures");
            string[] pieces = text.Split(',');
            if (pieces.Length != 1 && pieces.Length != 6)
                throw Fail(element, FaceTexturesText + tileName, null);
            var faces = new int[6];
            for (int i = 0; i < 6; i++)
                faces[i] = ParseValue(element, "faceTextures", pieces[pieces.Length == 1 ? 0 : i], ParseInt);
            return faces;
        }

        void ReadRules(XmlElement section)
        {
            foreach (XmlElement element in ChildElements(section))
            {
                currentTile = null;
                var targets = new List<TileDefinition>();
                foreach (string name in element.GetAttribute("tile").Split(','))
                    targets.Add(Guard(element, () => FindTileDefinition(name)));
                foreach (TileDefinition definition in targets)
                {
                    currentTile = definition.name;
                    switch (element.Name)
                    {
                        case "updateActions":
                            if (definition.updateActions == null)
                                definition.updateActions = new TileActionList();
                            foreach (XmlElement child in ChildElements(element))
                                definition.updateActions.Add(CreateAction(child));
                            break;
                        case "rule":
                            if (definition.triggerRules == null)
                                definition.triggerRules = new TileRuleSet();
                            RuleTrigger trigger = ReadEnum<RuleTrigger>(element, "trigger");
                            TileRule rule = definition.triggerRules.Find(trigger);
                            if (rule == null)
                            {
                                rule = new TileRule(trigger);
                                definition.triggerRules.Add(rule);
                            }
                            // Built anew for each tile, so no two definitions share an action.
                            foreach (XmlElement child in ChildElements(element))
                                rule.AddAction(CreateAction(child));
                            break;
                        default:
                            throw Fail(element, UnknownRuleText + element.Name, null);
                    }
                }
            }
            currentTile = null;
        }

        // ---------------------------------------------------------------- documents 3 and 4

        ItemDefinition[] ReadItems(XmlElement section)
        {
            var items = new List<ItemDefinition>();
            // Every tile also becomes an item of its name, looked up among the items.
            var names = NewNameTable();
            foreach (TileDefinition tile in config.tileDefinitions)
                if (tile.type != 0)
                    names[tile.name] = null;
            foreach (XmlElement entry in ChildElements(section))
            {
                var item = new ItemDefinition();
                item.name = entry.GetAttribute("name");
                CheckUnique(names, entry, item.name, "item");
                item.description = entry.GetAttribute("description");
                item.energy = ReadInt(entry, "energy", 0);
                item.itemValue = ReadInt(entry, "itemValue", 0);
                item.damage = ReadInt(entry, "damage", 0);
                item.ignites = ReadBool(entry, "ignites", false);
                item.visual = ReadVisual(entry);
                items.Add(item);
            }
            return items.ToArray();
        }

        ObjectDefinition[] ReadObjects(XmlElement section)
        {
            var objects = new List<ObjectDefinition>();
            var names = NewNameTable();
            foreach (XmlElement entry in ChildElements(section))
            {
                var definition = new ObjectDefinition();
                definition.name = entry.GetAttribute("name");
                CheckUnique(names, entry, definition.name, "object");
                definition.description = entry.GetAttribute("description");
                definition.energy = ReadInt(entry, "energy", 0);
                definition.size = ReadTilePosition(entry, "size");
                var parts = new List<ObjectPartDefinition>();
                foreach (XmlElement part in ChildElements(RequiredChild(entry, "parts")))
                    parts.Add(new ObjectPartDefinition {
                        name = part.GetAttribute("name"),
                        position = ReadVector3(part, "position", new Vector3(0f, 0f, 0f)),
                        rotation = ReadVector3(part, "rotation", new Vector3(0f, 0f, 0f)),
                        visual = ReadVisual(part),
                    });
                definition.parts = parts.ToArray();
                // The same check a definition received from a server passes.
                Guard(entry, () => { definition.Validate(); return definition; });
                objects.Add(definition);
            }
            return objects.ToArray();
        }

        VisualDefinition ReadVisual(XmlElement element)
        {
            string material = element.GetAttribute("material");
            return new VisualDefinition {
                resource = element.GetAttribute("resource"),
                material = material.Length == 0 ? VisualDefinition.DefaultMaterial : material,
                offset = ReadVector3(element, "offset", new Vector3(0f, 0f, 0f)),
                size = ReadInt(element, "size", 16),
                count = ReadInt(element, "count", 1),
            };
        }

        // ---------------------------------------------------------------- document 5

        GeneratorPreset[] ReadGeneratorPresets(XmlElement section)
        {
            var presets = new List<GeneratorPreset>();
            var names = NewNameTable();
            foreach (XmlElement entry in ChildElements(section))
            {
                var preset = new GeneratorPreset();
                preset.name = entry.GetAttribute("id");
                CheckUnique(names, entry, preset.name, "generator preset");
                preset.settings.settingInt = ReadInt(entry, "settingInt", -1);
                preset.settings.settingSpec = ReadSpec(entry, "settingSpec", "0");
                preset.settings.settingFloat = ReadFloat(entry, "settingFloat", 0f);
                preset.generator = CreateGenerator(RequiredFirstChild(entry));
                presets.Add(preset);
            }
            return presets.ToArray();
        }

        // ---------------------------------------------------------------- factories

        /// <summary>The rule action the element names, with its condition and attributes.</summary>
        public RuleAction CreateAction(XmlElement element)
        {
            string name = element.Name;
            if (!ActionNames.Contains(name))
                throw Fail(element, UnknownActionText + name, null);
            bool compound = name == "sequence" || name == "select";
            RuleCondition condition = null;
            XmlElement conditionElement = compound ? Child(element, "condition") : element;
            XmlElement first = conditionElement == null ? null : FirstChildElement(conditionElement);
            if (first != null)
                condition = CreateCondition(first);
            RuleAction action = Guard(element, () => NewAction(element));
            action.SetCondition(condition);
            return action;
        }

        RuleAction NewAction(XmlElement e)
        {
            switch (e.Name)
            {
                case "sequence":
                    return new SequenceAction(ReadActions(RequiredChild(e, "actions")));
                case "select":
                    return new SelectAction(ReadActions(RequiredChild(e, "actions")), ReadBool(e, "random", false));
                case "setTileType":
                    return new SetTileTypeAction(ReadOffset(e), ReadTileType(e, "tile"));
                case "destroyTile":
                    return new DestroyTileAction(ReadOffset(e));
                case "damageTile":
                    return new DamageTileAction(ReadOffset(e), ReadInt(e, "damage"));
                case "explosion":
                    return new ExplosionAction(ReadInt(e, "radius"), ReadInt(e, "damage"), ReadBool(e, "ignites", false));
                case "setBurning":
                    return new SetBurningAction(ReadOffset(e), ReadBool(e, "on", true));
                case "setDynamic":
                    return new SetDynamicAction(ReadOffset(e), ReadBool(e, "on", true), ReadBool(e, "withMover", true), ReadInt(e, "timeout", -1));
                case "positionCue":
                    return new PositionCueAction(ReadOffset(e), e.GetAttribute("name"));
                case "dynamicTileCue":
                    return new DynamicTileCueAction(ReadOffset(e), e.GetAttribute("name"));
                case "positionEffect":
                    return new PositionEffectAction(ReadOffset(e), e.GetAttribute("name"));
                case "queueUpdate":
                    return new QueueUpdateAction(ReadOffset(e));
                case "createObject":
                    return new CreateObjectAction(ReadOffset(e), ReadItem(e, "definition"));
                case "dropTileItem":
                    return new DropTileItemAction();
                case "liquidFlow":
                    return new LiquidFlowAction(ReadInt(e, "maxCount"), ReadInt(e, "period"));
                default:
                    throw Fail(e, UnknownActionText + e.Name, null);
            }
        }

        RuleAction[] ReadActions(XmlElement list)
        {
            var actions = new List<RuleAction>();
            foreach (XmlElement child in ChildElements(list))
                actions.Add(CreateAction(child));
            return actions.ToArray();
        }

        /// <summary>The rule condition the element names, with its operands and attributes.</summary>
        public RuleCondition CreateCondition(XmlElement element)
        {
            switch (element.Name)
            {
                case "any":
                    return new AnyCondition(ReadConditions(element));
                case "all":
                    return new AllConditions(ReadConditions(element));
                case "not":
                    return new NotCondition(CreateCondition(RequiredFirstChild(element)));
                case "neighbourType":
                    return new NeighbourTypeCondition(ReadOffset(element), ReadTileType(element, "tile"));
                case "neighbourFlammable":
                    return new NeighbourFlammableCondition(ReadOffset(element));
                case "neighbourBurning":
                    return new NeighbourBurningCondition(ReadOffset(element));
                case "neighbourCount":
                    return new NeighbourCountCondition(ReadInt(element, "minCount", 0), ReadTileType(element, "tile"));
                default:
                    throw Fail(element, UnknownConditionText + element.Name, null);
            }
        }

        RuleCondition[] ReadConditions(XmlElement element)
        {
            var conditions = new List<RuleCondition>();
            foreach (XmlElement child in ChildElements(element))
                conditions.Add(CreateCondition(child));
            return conditions.ToArray();
        }

        /// <summary>The world generator the element names, with its children and attributes.</summary>
        public WorldGenerator CreateGenerator(XmlElement element)
        {
            switch (element.Name)
            {
                case "composite":
                    var composite = new CompositeWorldGenerator();
                    foreach (XmlElement child in ChildElements(element))
                        composite.Add(CreateGenerator(child));
                    return composite;
                case "plainRandom":
                    var entries = new List<PlainRandomWorldGenerator.TileTypeProbability>();
                    foreach (XmlElement child in ChildElements(element))
                        entries.Add(new PlainRandomWorldGenerator.TileTypeProbability(ReadInt(child, "probability"), ReadTileType(child, "tile")));
                    return Guard(element, () => (WorldGenerator)new PlainRandomWorldGenerator(ReadSpec(element, "minY"), ReadSpec(element, "maxY"), entries));
                default:
                    return Guard(element, () => NewGenerator(element));
            }
        }

        WorldGenerator NewGenerator(XmlElement e)
        {
            switch (e.Name)
            {
                case "layerFill":
                    return new LayerFillGenerator(ReadSpec(e, "minY"), ReadSpec(e, "maxY"), ReadTileType(e, "tile"));
                case "waterFlow":
                    return new WaterFlowGenerator(ReadSpec(e, "minDrops"), ReadSpec(e, "maxDrops"), ReadSpec(e, "minSources"),
                        ReadSpec(e, "maxSources"), ReadTileType(e, "tile"));
                case "columnFill":
                    return new ColumnFillGenerator(ReadSpec(e, "minY"), ReadSpec(e, "maxY"), ReadTileType(e, "fillTile"));
                case "surfaceReplace":
                    return new SurfaceReplaceGenerator(ReadTileType(e, "fromTile"), ReadTileType(e, "toTile"), ReadFloat(e, "probability"));
                case "trees":
                    return new TreeGenerator(ReadSpec(e, "minCount"), ReadSpec(e, "maxCount"),
                        ReadInt(e, "minTrunkHeight"), ReadInt(e, "maxTrunkHeight"), ReadInt(e, "minCrownHeight"), ReadInt(e, "maxCrownHeight"),
                        ReadInt(e, "minCrownRadius"), ReadInt(e, "maxCrownRadius"),
                        ReadTileType(e, "baseTile"), ReadTileType(e, "trunkTile"), ReadTileType(e, "leafTile"));
                case "plateaus":
                    return new PlateauGenerator(ReadTileType(e, "tile"), ReadSpec(e, "count"), ReadSpec(e, "minRadius"), ReadSpec(e, "maxRadius"));
                case "basins":
                    return new BasinGenerator(ReadSpec(e, "count"), ReadSpec(e, "minRadius"), ReadSpec(e, "maxRadius"),
                        ReadSpec(e, "minLength"), ReadSpec(e, "maxLength"));
                case "blobCaves":
                    return new BlobCaveGenerator(ReadSpec(e, "count"), ReadSpec(e, "minRadius"), ReadSpec(e, "maxRadius"),
                        ReadSpec(e, "minY"), ReadSpec(e, "maxY"));
                case "tunnelCaves":
                    return new TunnelCaveGenerator(ReadSpec(e, "count"), ReadSpec(e, "minRadius"), ReadSpec(e, "maxRadius"),
                        ReadSpec(e, "minLength"), ReadSpec(e, "maxLength"));
                case "midpointHeightmap":
                    return new MidpointHeightmapGenerator(ReadSpec(e, "minY"), ReadSpec(e, "maxY"), ReadFloat(e, "roughness"), ReadTileType(e, "tile"));
                case "valueNoiseHeightmap":
                    return new ValueNoiseHeightmapGenerator(ReadSpec(e, "minY"), ReadSpec(e, "maxY"), ReadInt(e, "octaves"),
                        ReadFloat(e, "frequency"), ReadTileType(e, "tile"));
                case "simplexHeightmap":
                    return new SimplexHeightmapGenerator(ReadSpec(e, "minY"), ReadSpec(e, "maxY"), ReadInt(e, "octaves"),
                        ReadFloat(e, "frequency"), ReadTileType(e, "tile"));
                case "clusterReplace":
                    return new ClusterReplaceGenerator(ReadSpec(e, "minY"), ReadSpec(e, "maxY"), ReadSpec(e, "count"),
                        ReadSpec(e, "minRadius"), ReadSpec(e, "maxRadius"), ReadTileType(e, "baseTile"), ReadTileType(e, "tile"),
                        ReadBool(e, "replaceExposed", false));
                default:
                    throw Fail(e, UnknownGeneratorText + e.Name, null);
            }
        }

        // ---------------------------------------------------------------- attribute readers

        /// <summary>An int32 attribute, parsed from its text as it stands (absent reads as empty and fails).</summary>
        public int ReadInt(XmlElement element, string attribute)
        {
            return ReadRequired(element, attribute, ParseInt);
        }

        /// <summary>An int32 attribute; absent or empty gives the default.</summary>
        public int ReadInt(XmlElement element, string attribute, int defaultValue)
        {
            return ReadOptional(element, attribute, defaultValue, ParseInt);
        }

        public float ReadFloat(XmlElement element, string attribute)
        {
            return ReadRequired(element, attribute, ParseFloat);
        }

        public float ReadFloat(XmlElement element, string attribute, float defaultValue)
        {
            return ReadOptional(element, attribute, defaultValue, ParseFloat);
        }

        public bool ReadBool(XmlElement element, string attribute)
        {
            return ReadRequired(element, attribute, ParseBool);
        }

        public bool ReadBool(XmlElement element, string attribute, bool defaultValue)
        {
            return ReadOptional(element, attribute, defaultValue, ParseBool);
        }

        public Vector3 ReadVector3(XmlElement element, string attribute)
        {
            return ReadRequired(element, attribute, ParseVector3);
        }

        public Vector3 ReadVector3(XmlElement element, string attribute, Vector3 defaultValue)
        {
            return ReadOptional(element, attribute, defaultValue, ParseVector3);
        }

        public TilePosition ReadTilePosition(XmlElement element, string attribute)
        {
            return ReadRequired(element, attribute, ParseTilePosition);
        }

        /// <summary>The tile offset given by the element's own x, y and z attributes, each 0 when absent.</summary>
        public TilePosition ReadOffset(XmlElement element)
        {
            return new TilePosition(ReadInt(element, "x", 0), ReadInt(element, "y", 0), ReadInt(element, "z", 0));
        }

        /// <summary>The type of the tile the attribute names.</summary>
        public byte ReadTileType(XmlElement element, string attribute)
        {
            string name = element.GetAttribute(attribute);
            return Guard(element, () => FindTileType(name));
        }

        /// <summary>The item the attribute names; tile items count from the rules on.</summary>
        public ItemDefinition ReadItem(XmlElement element, string attribute)
        {
            string name = element.GetAttribute(attribute);
            return Guard(element, () => FindItemDefinition(name));
        }

        /// <summary>An enumeration member by name in any letter case, or by its number.</summary>
        public T ReadEnum<T>(XmlElement element, string attribute) where T : struct
        {
            return ReadRequired(element, attribute, ParseEnum<T>);
        }

        public GeneratorValueSpec ReadSpec(XmlElement element, string attribute)
        {
            return ReadRequired(element, attribute, ParseSpec);
        }

        public GeneratorValueSpec ReadSpec(XmlElement element, string attribute, string defaultText)
        {
            string text = element.GetAttribute(attribute);
            return ParseValue(element, attribute, text.Length == 0 ? defaultText : text, ParseSpec);
        }

        /// <summary>The int32 text of a required child element.</summary>
        public int ChildInt(XmlElement element, string child)
        {
            XmlElement c = RequiredChild(element, child);
            return ParseValue(c, child, c.InnerText, ParseInt);
        }

        /// <summary>The comma-separated int32 list of a required child element; an empty text fails.</summary>
        public int[] ChildIntList(XmlElement element, string child)
        {
            XmlElement c = RequiredChild(element, child);
            string[] pieces = c.InnerText.Split(',');
            var values = new int[pieces.Length];
            for (int i = 0; i < pieces.Length; i++)
                values[i] = ParseValue(c, child, pieces[i], ParseInt);
            return values;
        }

        // ---------------------------------------------------------------- parsing and errors

        static int ParseInt(string text)
        {
            return int.Parse(text, NumberStyles.Integer, CultureInfo.InvariantCulture);
        }

        static float ParseFloat(string text)
        {
            return float.Parse(text, NumberStyles.Float, CultureInfo.InvariantCulture);
        }

        static bool ParseBool(string text)
        {
            string word = text.Trim();
            if (string.Equals(word, "true", StringComparison.OrdinalIgnoreCase))
                return true;
            if (string.Equals(word, "false", StringComparison.OrdinalIgnoreCase))
                return false;
            throw new FormatException("'" + text + "' is neither true nor false");
        }

        static Vector3 ParseVector3(string text)
        {
            string[] parts = ThreeParts(text);
            return new Vector3(ParseFloat(parts[0]), ParseFloat(parts[1]), ParseFloat(parts[2]));
        }

        static TilePosition ParseTilePosition(string text)
        {
            string[] parts = ThreeParts(text);
            return new TilePosition(ParseInt(parts[0]), ParseInt(parts[1]), ParseInt(parts[2]));
        }

        static string[] ThreeParts(string text)
        {
            string[] parts = text.Split(',');
            if (parts.Length < 3)
                throw new IndexOutOfRangeException("three values separated by commas are needed, not '" + text + "'");
            return parts;
        }

        static T ParseEnum<T>(string text) where T : struct
        {
            string word = text.Trim();
            foreach (string name in Enum.GetNames(typeof(T)))
                if (string.Equals(name, word, StringComparison.OrdinalIgnoreCase))
                    return (T)Enum.Parse(typeof(T), name);
            int number;
            if (int.TryParse(word, NumberStyles.Integer, CultureInfo.InvariantCulture, out number) && Enum.IsDefined(typeof(T), number))
                return (T)Enum.ToObject(typeof(T), number);
            throw new FormatException("'" + text + "' is not a " + typeof(T).Name);
        }

        static GeneratorValueSpec ParseSpec(string text)
        {
            return new GeneratorValueSpec(text);
        }

        // The attribute's text as it stands; an absent attribute reads as empty text.
        T ReadRequired<T>(XmlElement element, string attribute, Func<string, T> parse)
        {
            return ParseValue(element, attribute, element.GetAttribute(attribute), parse);
        }

        T ReadOptional<T>(XmlElement element, string attribute, T defaultValue, Func<string, T> parse)
        {
            string text = element.GetAttribute(attribute);
            return text.Length == 0 ? defaultValue : ParseValue(element, attribute, text, parse);
        }

        T ParseValue<T>(XmlElement element, string attribute, string text, Func<string, T> parse)
        {
            try
            {
                return parse(text);
            }
            catch (Exception e) when (!(e is WorldConfigException))
            {
                throw Fail(element, attribute + " \"" + text + "\": " + e.Message, e);
            }
        }

        // Runs a lookup or constructor and gives its failure the element's location.
        T Guard<T>(XmlElement element, Func<T> body)
        {
            try
            {
                return body();
            }
            catch (Exception e) when (!(e is WorldConfigException))
            {
                throw Fail(element, e.Message, e);
            }
        }

        WorldConfigException Fail(XmlElement element, string reason, Exception inner)
        {
            return new WorldConfigException(documentName, element == null ? null : PathOf(element),
                string.IsNullOrEmpty(currentTile) ? null : currentTile, reason, inner);
        }

        /// <summary>"/tarnholm/rules/rule[3]/explosion": names with their position among same-named siblings.</summary>
        static string PathOf(XmlElement element)
        {
            var parts = new List<string>();
            for (XmlNode node = element; node is XmlElement; node = node.ParentNode)
            {
                int index = 1, count = 0;
                XmlNode parent = node.ParentNode;
                if (parent != null)
                    for (XmlNode sibling = parent.FirstChild; sibling != null; sibling = sibling.NextSibling)
                        if (sibling is XmlElement && string.Equals(sibling.Name, node.Name, StringComparison.Ordinal))
                        {
                            count++;
                            if (sibling == node)
                                index = count;
                        }
                parts.Add(count > 1 ? node.Name + "[" + Invariant(index) + "]" : node.Name);
            }
            parts.Reverse();
            var path = new StringBuilder();
            foreach (string part in parts)
                path.Append('/').Append(part);
            return path.ToString();
        }

        static string Invariant(int value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }
    }
}
