using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The inventory sample over the event camera fixture's two quads: catalogs made per case, the
    // sample's statics (catalog list, carried item, cursor, hint box) as a fresh scene has them.
    public abstract class InventoryFixture : EventCameraFixture
    {
        protected UISpriteAtlas icons;

        [SetUp]
        public void ResetInventory()
        {
            ForgetInventory();
            icons = AtlasMaker.Make(Make("Icons"));
            AtlasMaker.Record(icons, "cursor", 0, 0, 8, 8);
            AtlasMaker.Record(icons, "sword", 8, 0, 16, 16);
        }

        [TearDown]
        public void DropInventory()
        {
            ForgetInventory();
            // The pointer rests off the widgets, as later cases expect to find it.
            Tap(9, new Vector2(1f, 1f));
        }

        static void ForgetInventory()
        {
            InvItemCatalog.allCatalogs.Clear();
            InvItemCatalog.catalogsDirty = true;
            InvSlotView.carriedItem = null;
            InvCursorIcon.activeCursor = null;
            HintRecorder.Forget();
        }

        protected InvItemCatalog Catalog(int id, params InvItemDefinition[] definitions)
        {
            var catalog = Add<InvItemCatalog>("Catalog " + id);
            catalog.catalogId = id;
            catalog.definitions.AddRange(definitions);
            return catalog;
        }

        protected static InvItemDefinition Item(int localId, InvEquipSlot slot, params InvItemStat[] stats)
        {
            var d = new InvItemDefinition { displayName = "Item " + localId, localId = localId, equipSlot = slot };
            d.stats.AddRange(stats);
            return d;
        }

        protected InvItemDefinition Sword(int localId)
        {
            InvItemDefinition d = Item(localId, InvEquipSlot.Weapon, Stat(InvStatId.Damage, 10), Stat(InvStatId.Crit, 4, true));
            d.displayName = "Sword";
            d.description = "Sharp";
            d.iconAtlas = icons;
            d.iconSpriteName = "sword";
            return d;
        }

        protected static InvItemStat Stat(InvStatId id, int amount, bool percent = false)
        {
            return new InvItemStat { statId = id, amount = amount,
                                     modifier = percent ? InvStatModifier.Percent : InvStatModifier.Flat };
        }

        protected static InvItemInstance Instance(InvItemDefinition d, InvQuality quality, int level)
        {
            return new InvItemInstance(InvItemCatalog.GetGlobalId(d), d) { quality = quality, itemLevel = level };
        }
    }

    // A hint box that records what it is given.
    public class HintRecorder : UIHintBox
    {
        public static readonly List<string> shown = new List<string>();

        public static void Forget()
        {
            shown.Clear();
            activeHint = null;
        }

        public override void PresentText(string text) { shown.Add(text); }
    }

    [TestFixture]
    public class InventoryCatalogTests : InventoryFixture
    {
        [Test]
        public void AGlobalIdNamesItsCatalogAndItsLocalDefinition()
        {
            Catalog(1, Item(5, InvEquipSlot.Weapon));
            InvItemCatalog two = Catalog(2, Item(4, InvEquipSlot.Weapon), Item(5, InvEquipSlot.Shield));
            Assert.AreSame(two.definitions[1], InvItemCatalog.FindDefinition(131077));
            Assert.AreEqual(131077, InvItemCatalog.GetGlobalId(two.definitions[1]));
            Assert.AreSame(two.definitions[0], InvItemCatalog.FindDefinitionByName("Item 4"));
            Assert.IsNull(InvItemCatalog.FindDefinition((7 << 16) | 5), "no catalog 7");
            Assert.IsNull(InvItemCatalog.FindDefinition((2 << 16) | 6), "no item 6 in catalog 2");
            Assert.IsNull(InvItemCatalog.FindDefinition(-1));
            Assert.AreEqual(-1, InvItemCatalog.GetGlobalId(Item(5, InvEquipSlot.Weapon)), "in no catalog");
        }

        [TestCase(70000)]
        [TestCase(-1)]
        [TestCase(65536)]
        public void ALocalIdBeyondSixteenBitsHasNoGlobalId(int localId)
        {
            InvItemDefinition wide = Item(localId, InvEquipSlot.Weapon);
            Catalog(2, wide);
            // (2 << 16) | 70000 would be catalog 3's item 4464.
            InvItemDefinition other = Item(4464, InvEquipSlot.Weapon);
            Catalog(3, other, Item(0, InvEquipSlot.Weapon), Item(65535, InvEquipSlot.Weapon));
            Assert.AreEqual(-1, InvItemCatalog.GetGlobalId(wide));
            Assert.AreEqual((3 << 16) | 4464, InvItemCatalog.GetGlobalId(other));
            for (int local = 0; local < 0x10000; local += 0x1111)
                Assert.AreNotSame(wide, InvItemCatalog.FindDefinition((2 << 16) | local));
        }

        [Test]
        public void ADisabledCatalogLeavesTheListAndRepeatedIdsDoNotThrow()
        {
            InvItemCatalog first = Catalog(4, Item(1, InvEquipSlot.Weapon));
            Catalog(4, Item(1, InvEquipSlot.Shield));
            Assert.IsNotNull(InvItemCatalog.FindDefinition((4 << 16) | 1));
            Assert.AreEqual(2, InvItemCatalog.GetAll().Count);
            first.enabled = false;
            Assert.AreEqual(1, InvItemCatalog.GetAll().Count);
            Assert.AreEqual(InvEquipSlot.Shield, InvItemCatalog.FindDefinition((4 << 16) | 1).equipSlot);
        }
    }

    [TestFixture]
    public class InventoryItemTests : InventoryFixture
    {
        [TestCase(InvQuality.Crafted, 50, 1.5f)]
        [TestCase(InvQuality.Crafted, 25, 0.5625f)]
        [TestCase(InvQuality.Sturdy, 50, 1f)]
        [TestCase(InvQuality.Cursed, 50, -1f)]
        [TestCase(InvQuality.Broken, 50, 0f)]
        [TestCase((InvQuality)12, 50, 0f)]
        [TestCase(InvQuality.Legendary, 0, 0f)]
        public void TheMultiplierIsTheQualityTimesTheMidpointOfLevelAndItsSquare(InvQuality quality, int level, float expected)
        {
            var item = new InvItemInstance(0) { quality = quality, itemLevel = level };
            Assert.AreEqual(expected, item.GetStatMultiplier(), 1e-6f);
        }

        [TestCase(InvQuality.Crafted, 25, new[] { 6 })]
        [TestCase(InvQuality.Cursed, 50, new[] { -10 })]
        [TestCase(InvQuality.Broken, 50, new int[0])]
        public void StatsAreScaledAndRoundedAndZeroesDropped(InvQuality quality, int level, int[] amounts)
        {
            InvItemDefinition d = Item(1, InvEquipSlot.Weapon, Stat(InvStatId.Strength, 10));
            Catalog(1, d);
            List<InvItemStat> stats = Instance(d, quality, level).CalculateStats();
            CollectionAssert.AreEqual(amounts, stats.ConvertAll(s => s.amount));
        }

        [Test]
        public void StatsOfOneKindAndModifierMergeAndTheListIsInOrderA()
        {
            InvItemDefinition d = Item(1, InvEquipSlot.Weapon, Stat(InvStatId.Strength, 3), Stat(InvStatId.Strength, 4),
                                       Stat(InvStatId.Strength, 5, true), Stat(InvStatId.Armor, 2));
            Catalog(1, d);
            List<InvItemStat> stats = Instance(d, InvQuality.Sturdy, 50).CalculateStats();
            Assert.AreEqual(3, stats.Count);
            Assert.AreEqual(InvStatId.Armor, stats[0].statId);
            Assert.AreEqual(7, stats[1].amount, "the two flat strengths summed");
            Assert.AreEqual(InvStatModifier.Percent, stats[2].modifier);
            Assert.AreEqual(0, new InvItemInstance(99).CalculateStats().Count, "no definition, no stats");
        }

        [Test]
        public void TheTwoOrderingsPutArmorAndDamageFirstAndNegativesLast()
        {
            var stats = new List<InvItemStat> {
                Stat(InvStatId.Agility, -1), Stat(InvStatId.Agility, 1), Stat(InvStatId.Armor, 1), Stat(InvStatId.Damage, 1),
            };
            stats.Sort(InvItemStat.CompareOrderA);
            CollectionAssert.AreEqual(new[] { "Armor 1", "Damage 1", "Agility 1", "Agility -1" },
                                      stats.ConvertAll(s => s.statId + " " + s.amount));
            stats.Sort(InvItemStat.CompareOrderB);
            CollectionAssert.AreEqual(new[] { "Damage 1", "Armor 1", "Agility 1", "Agility -1" },
                                      stats.ConvertAll(s => s.statId + " " + s.amount));
            Assert.AreEqual(0, InvItemStat.CompareOrderA(Stat(InvStatId.Mana, 2), Stat(InvStatId.Mana, 9)));
            Assert.Less(InvItemStat.CompareOrderA(Stat(InvStatId.Mana, 2), Stat(InvStatId.Mana, 2, true)), 0);
        }

        [TestCase(0, "663333")]
        [TestCase(1, "FF0000")]
        [TestCase(4, "FFFFFF")]
        [TestCase(7, "4EFF00")]
        [TestCase(11, "FF9000")]
        [TestCase(12, "FFFFFF")]
        public void QualityColoursAreOpaque(int quality, string hex)
        {
            Color c = new InvItemInstance(0) { quality = (InvQuality)quality }.GetQualityColor();
            Assert.AreEqual(hex, UITextLayout.FormatHexColor(c));
            Assert.AreEqual(1f, c.a);
            if (quality == 0)
                Assert.AreEqual(new Color(0.4f, 0.2f, 0.2f, 1f), c);
        }

        [Test]
        public void NamesAndDescriptionsOfItemsAndStats()
        {
            InvItemDefinition d = Sword(1);
            Catalog(1, d);
            Assert.AreEqual("Crafted Sword", Instance(d, InvQuality.Crafted, 1).GetName());
            Assert.IsNull(new InvItemInstance(12345).GetName());
            Assert.AreEqual("Armor", InvItemStat.GetName(InvStatId.Armor));
            for (int id = 0; id < 9; ++id)
                Assert.IsNotEmpty(InvItemStat.GetDescription((InvStatId)id));
            Assert.IsNull(InvItemStat.GetDescription((InvStatId)9));
            Assert.IsNull(InvItemStat.GetDescription((InvStatId)(-1)));
        }
    }

    [TestFixture]
    public class InventoryGearTests : InventoryFixture
    {
        InvWornGear gear;

        [SetUp]
        public void MakeGear() { gear = Add<InvWornGear>("Gear"); }

        [Test]
        public void SlotZeroWarnsAndAnotherSlotsItemIsRefused()
        {
            InvItemDefinition none = Item(1, InvEquipSlot.None), shield = Item(2, InvEquipSlot.Shield);
            Catalog(1, none, shield);
            InvItemInstance loose = Instance(none, InvQuality.Sturdy, 1), guard = Instance(shield, InvQuality.Sturdy, 1);
            Assert.AreSame(loose, gear.Equip(loose));
            Assert.AreEqual(1, Warnings("can't equip"));
            Assert.AreSame(guard, gear.Replace(InvEquipSlot.Weapon, guard), "made for another slot");
            Assert.AreEqual(1, Warnings("can't equip"), "a refusal is no warning");
            Assert.IsNull(gear.GetItem(InvEquipSlot.Weapon));
            Assert.IsNull(gear.Equip(guard), "the empty slot's previous item");
            Assert.AreSame(guard, gear.GetItem(InvEquipSlot.Shield));
            Assert.AreSame(guard, gear.Unequip(InvEquipSlot.Shield));
            Assert.IsNull(gear.GetItem(InvEquipSlot.Shield));
            Assert.IsNull(gear.Equip(null));
        }

        [TestCase(9)]
        [TestCase(-1)]
        [TestCase(0)]
        public void ASlotOutsideOneToEightIsSlotZero(int slot)
        {
            InvItemDefinition odd = Item(1, (InvEquipSlot)slot);
            Catalog(1, odd);
            InvItemInstance item = Instance(odd, InvQuality.Sturdy, 1);
            Assert.AreSame(item, gear.Equip(item));
            Assert.AreSame(item, gear.Replace((InvEquipSlot)slot, item));
            Assert.AreEqual(2, Warnings("can't equip"));
            Assert.IsNull(gear.GetItem((InvEquipSlot)slot));
            Assert.IsNull(gear.Unequip((InvEquipSlot)slot));
        }

        [Test]
        public void AnItemOfNoCatalogWarnsWithItsIdentifier()
        {
            var stray = new InvItemInstance(4242);
            Assert.AreSame(stray, gear.Equip(stray));
            Assert.AreEqual(1, Warnings("4242"));
            Assert.AreSame(stray, gear.Unequip(stray));
        }

        [Test]
        public void HasEquippedSkipsEmptySlots()
        {
            InvItemDefinition boots = Item(6, InvEquipSlot.Boots);
            Catalog(1, boots);
            Assert.IsFalse(gear.HasEquipped(InvEquipSlot.Boots), "no array yet");
            InvItemInstance pair = Instance(boots, InvQuality.Sturdy, 1);
            gear.Equip(pair);
            for (int slot = 1; slot <= 8; ++slot)
                Assert.AreEqual(slot == 6, gear.HasEquipped((InvEquipSlot)slot), "slot " + slot);
            Assert.IsTrue(gear.HasEquipped(pair));
            Assert.IsFalse(gear.HasEquipped(Instance(boots, InvQuality.Sturdy, 1)), "another instance");
        }

        [Test]
        public void TheModelIsAttachedAtTheSocketAndTinted()
        {
            GameObject prefab = Make("Helmet model");
            var renderer = prefab.AddComponent<MeshRenderer>();
            renderer.sharedMaterial = new Material(Shader.Find("UIKit/Test"));
            renderer.sharedMaterial.color = Color.white;
            prefab.transform.position = new Vector3(5f, 5f, 5f);
            prefab.transform.localScale = new Vector3(2f, 2f, 2f);
            GameObject socketObject = MakeChild("Head", gear.gameObject);
            socketObject.transform.position = new Vector3(1f, 2f, 3f);
            socketObject.transform.rotation = Quaternion.Euler(0f, 90f, 0f);
            var socket = socketObject.AddComponent<InvAttachSocket>();
            socket.socketSlot = InvEquipSlot.Body;
            MakeChild("Other", gear.gameObject).AddComponent<InvAttachSocket>().socketSlot = InvEquipSlot.Boots;
            InvItemDefinition mail = Item(3, InvEquipSlot.Body);
            mail.attachmentPrefab = prefab;
            mail.tint = new Color(0.25f, 0.5f, 0.75f, 1f);
            Catalog(1, mail);

            gear.Equip(Instance(mail, InvQuality.Sturdy, 1));
            GameObject attached = socket.attachedObject;
            Assert.IsNotNull(attached);
            Assert.AreSame(socketObject.transform, attached.transform.parent);
            AssertNear(Vector3.zero, attached.transform.localPosition, 1e-5f, "position");
            Assert.AreEqual(Quaternion.identity, attached.transform.localRotation);
            Assert.AreEqual(Vector3.one, attached.transform.localScale);
            Assert.AreEqual(mail.tint, attached.GetComponent<Renderer>().sharedMaterial.color);
            Assert.AreEqual(Color.white, renderer.sharedMaterial.color, "the prefab's own material untouched");

            gear.Equip(Instance(mail, InvQuality.Epic, 1));
            Assert.AreSame(attached, socket.attachedObject, "the same model stays");
            gear.Unequip(InvEquipSlot.Body);
            Assert.IsNull(socket.attachedObject);
            Assert.IsNull(socket.attachedPrefab);
            Assert.IsNull(attached.transform.parent, "the model leaves at once and goes at the frame's end");
        }
    }

    [TestFixture]
    public class InventoryBagTests : InventoryFixture
    {
        [Test]
        public void CellsAreLaidOutRowByRowAndTheBackgroundCoversThem()
        {
            GameObject template = Make("Cell");
            template.AddComponent<InvBagSlotView>();
            var bag = Add<InvBag>("Bag");
            bag.slotTemplate = template;
            bag.backdropWidget = MakeChild("Background", bag.gameObject).AddComponent<QuadWidget>();
            bag.backdropWidget.width = bag.backdropWidget.height = 1; // a unit quad the scale sizes
            bag.capacity = 8;
            bag.columnCount = 4;
            Frames(1);
            var cells = new List<InvBagSlotView>();
            foreach (Transform child in bag.transform)
                if (child.GetComponent<InvBagSlotView>() != null)
                    cells.Add(child.GetComponent<InvBagSlotView>());
            Assert.AreEqual(8, cells.Count);
            for (int i = 0; i < 8; ++i)
            {
                Assert.AreSame(bag, cells[i].bag);
                Assert.AreEqual(i, cells[i].slotIndex);
                AssertNear(new Vector3(74f + 128f * (i % 4), -74f - 128f * (i / 4), 0f), cells[i].transform.localPosition,
                           1e-4f, "cell " + i);
            }
            AssertNear(new Vector3(532f, 276f, 0f), bag.backdropWidget.transform.localScale, 1e-4f, "background");
        }

        [TestCase(-1)]
        [TestCase(8)]
        [TestCase(100)]
        public void AnIndexOutsideTheBagAnswersNullAndGivesTheItemBack(int index)
        {
            var bag = Add<InvBag>("Bag");
            var item = new InvItemInstance(1);
            Assert.IsNull(bag.GetItem(index));
            Assert.AreSame(item, bag.Replace(index, item));
            Assert.IsNull(bag.Replace(3, item));
            Assert.AreEqual(8, bag.GetContents().Count, "padded to the capacity");
            Assert.AreSame(item, bag.GetItem(3));
        }
    }

    // Picking up, dropping and tooltips by touches through the event camera: A shows bag slot 0,
    // B the shield slot of an equipment set; the sounds are told apart by giving only the one a
    // case listens for a clip.
    [TestFixture]
    public class InventorySlotTests : InventoryFixture
    {
        CaseListener listener;
        InvBag bag;
        InvWornGear gear;
        InvBagSlotView bagSlot;
        InvEquipSlotView shieldSlot;
        InvCursorIcon cursor;
        InvItemInstance sword;

        [SetUp]
        public void MakeSlots()
        {
            listener = new CaseListener(Make("Listener"));
            InvItemDefinition d = Sword(5);
            Catalog(2, d);
            sword = Instance(d, InvQuality.Crafted, 25);
            bag = Add<InvBag>("Bag");
            bag.Replace(0, sword);
            gear = Add<InvWornGear>("Gear");
            bagSlot = a.gameObject.AddComponent<InvBagSlotView>();
            bagSlot.bag = bag;
            bagSlot.nameLabel = MakeChild("Name", a.gameObject).AddComponent<UILabelWidget>();
            bagSlot.nameLabel.text = "(empty)";
            bagSlot.backdropWidget = a;
            bagSlot.iconSprite = MakeChild("Icon", a.gameObject).AddComponent<UISpriteWidget>();
            shieldSlot = b.gameObject.AddComponent<InvEquipSlotView>();
            shieldSlot.equipmentSet = gear;
            shieldSlot.slot = InvEquipSlot.Shield;
            GameObject cursorObject = MakeChild("Cursor", panel.gameObject);
            var cursorSprite = MakeChild("Sprite", cursorObject).AddComponent<UISpriteWidget>();
            cursorSprite.SetAtlas(icons);
            cursorSprite.SetSpriteName("cursor");
            cursor = cursorObject.AddComponent<InvCursorIcon>();
            Frames(1);
            EventRecorder.log.Clear();
        }

        [TearDown]
        public void DropListener() { listener.Drop(); }

        [Test]
        public void TheSlotShowsItsItemsNameIconAndQualityColour()
        {
            Assert.AreEqual("Crafted Sword", bagSlot.nameLabel.text);
            Assert.IsTrue(bagSlot.iconSprite.enabled);
            Assert.AreEqual("sword", bagSlot.iconSprite.GetSpriteName());
            Assert.AreEqual((Color)new Color32(0x4E, 0xFF, 0, 0xFF), a.GetColor());
            bag.Replace(0, null);
            Frames(1);
            Assert.AreEqual("(empty)", bagSlot.nameLabel.text, "the label's own text is the empty text");
            Assert.IsFalse(bagSlot.iconSprite.enabled);
            Assert.AreEqual(Color.white, a.GetColor());
            InvItemDefinition plain = Item(7, InvEquipSlot.Shield);
            Catalog(3, plain);
            bag.Replace(0, Instance(plain, InvQuality.Sturdy, 1));
            Frames(1);
            Assert.IsFalse(bagSlot.iconSprite.enabled, "a definition without an icon");
        }

        [Test]
        public void AClickOnAFilledSlotCarriesTheItemWithThePickSoundAndTheCursorShowsIt()
        {
            bagSlot.pickSound = listener.clip;
            Assert.AreEqual("cursor", cursor.iconSprite.GetSpriteName());
            Assert.GreaterOrEqual(cursor.iconSprite.GetDepth(), 100);
            Tap(1, kCentreA);
            Assert.AreSame(sword, InvSlotView.carriedItem);
            Assert.IsNull(bag.GetItem(0));
            Assert.IsTrue(listener.Sounded(), "the pick sound");
            Assert.AreEqual("sword", cursor.iconSprite.GetSpriteName());
            Assert.AreSame(icons, cursor.iconSprite.GetAtlas());
            Tap(1, kCentreA);
            Assert.IsNull(InvSlotView.carriedItem, "a second click puts it back");
            Assert.AreSame(sword, bag.GetItem(0));
            Assert.AreEqual("cursor", cursor.iconSprite.GetSpriteName(), "the default icon again");
        }

        [Test]
        public void ADropOnASlotOfAnotherKindPutsTheItemBackOnTheCursorWithTheRefuseSound()
        {
            bagSlot.refuseSound = shieldSlot.refuseSound = listener.clip;
            Step(Touch("began", 1, kCentreA));
            Step(Touch("moved", 1, kCentreA + new Vector2(40f, 0f)));
            Step(Touch("moved", 1, kCentreB));
            Assert.AreSame(sword, InvSlotView.carriedItem, "picked up by the drag");
            Assert.IsFalse(listener.Sounded(), "the pick sound has no clip here");
            Step(Touch("ended", 1, kCentreB));
            CollectionAssert.Contains(EventRecorder.Texts(), "B Dropped(A)");
            Assert.AreSame(sword, InvSlotView.carriedItem);
            Assert.IsTrue(listener.Sounded(), "the refuse sound");
            Assert.IsNull(gear.GetItem(InvEquipSlot.Shield));
            Assert.AreEqual("sword", cursor.iconSprite.GetSpriteName());
        }

        [Test]
        public void ADragPickUpLetsTheProcessedPointerClickOnlyWhenStill()
        {
            UICamera.activePointer = new UIPointerState { clickPolicy = UIClickPolicy.ClickAlways };
            bagSlot.DragBegan();
            Assert.AreEqual(UIClickPolicy.ClickIfStill, UICamera.activePointer.clickPolicy);
            Assert.AreSame(sword, InvSlotView.carriedItem);
            UICamera.activePointer = new UIPointerState { clickPolicy = UIClickPolicy.ClickAlways };
            bagSlot.DragBegan();
            Assert.AreEqual(UIClickPolicy.ClickAlways, UICamera.activePointer.clickPolicy, "something carried already");
            UICamera.activePointer = null;
        }

        [Test]
        public void AMatchingSlotTakesTheDropWithThePlaceSoundAndASwapPicksTheOther()
        {
            shieldSlot.slot = InvEquipSlot.Weapon;
            shieldSlot.placeSound = listener.clip;
            InvSlotView.carriedItem = sword;
            bag.Replace(0, null);
            shieldSlot.Dropped(null);
            Assert.IsNull(InvSlotView.carriedItem);
            Assert.AreSame(sword, gear.GetItem(InvEquipSlot.Weapon));
            Assert.IsTrue(listener.Sounded(), "the place sound");
            shieldSlot.placeSound = null;
            shieldSlot.pickSound = listener.clip;
            InvItemInstance other = Instance(sword.GetDefinition(), InvQuality.Epic, 3);
            InvSlotView.carriedItem = other;
            shieldSlot.Dropped(null);
            Assert.AreSame(sword, InvSlotView.carriedItem, "swapped");
            Assert.AreSame(other, gear.GetItem(InvEquipSlot.Weapon));
            Assert.IsTrue(listener.Sounded(), "the pick sound");
        }

        [Test]
        public void TheTooltipNamesTheItemInItsQualityColourAndListsItsStats()
        {
            Add<HintRecorder>("Hint");
            bagSlot.TooltipRequested(true);
            bagSlot.TooltipRequested(false);
            Assert.AreEqual(2, HintRecorder.shown.Count);
            string text = HintRecorder.shown[0];
            StringAssert.StartsWith("[4EFF00]Crafted Sword[-]", text);
            // Damage 10 and crit 4 % at 0.5625: 6 and 2.
            CollectionAssert.AreEqual(new[] { "[4EFF00]Crafted Sword[-]", "Level 25 Weapon", "+6 Damage", "+2% Crit", "", "Sharp" },
                                      text.Split('\n'));
            Assert.IsNull(HintRecorder.shown[1]);
            bag.Replace(0, null);
            bagSlot.TooltipRequested(true);
            Assert.IsNull(HintRecorder.shown[2], "no item");
        }

        [Test]
        public void SlotViewsWithoutTheirSetOrBagGiveTheItemBack()
        {
            var loose = Add<InvEquipSlotView>("Loose equipment slot");
            var looseBag = Add<InvBagSlotView>("Loose bag slot");
            Frames(1);
            Assert.AreSame(sword, loose.ReplaceItem(sword));
            Assert.AreSame(sword, looseBag.ReplaceItem(sword));
            Assert.IsNull(loose.GetObservedItem());
            loose.Clicked();
            loose.TooltipRequested(true);
            Assert.IsNull(InvSlotView.carriedItem);
        }
    }

    [TestFixture]
    public class InventoryLoaderTests : InventoryFixture
    {
        [Test]
        public void TheLoadoutEquipsWhatItFindsWarnsOfTheRestAndGoes()
        {
            InvItemDefinition helm = Item(1, InvEquipSlot.Body), boots = Item(2, InvEquipSlot.Boots);
            helm.minLevel = 10;
            helm.maxLevel = 12;
            Catalog(3, helm, boots);
            for (int round = 0; round < 10; ++round)
            {
                var loadout = Add<InvRandomLoadout>("Loadout " + round);
                loadout.definitionIds = new[] { (3 << 16) | 1, (3 << 16) | 9, (3 << 16) | 2 };
                Frames(1);
                Assert.AreEqual(round + 1, Warnings(((3 << 16) | 9).ToString()));
                Assert.IsTrue(loadout == null, "the loader destroyed");
                var gear = GameObject.Find("Loadout " + round).GetComponent<InvWornGear>();
                InvItemInstance worn = gear.GetItem(InvEquipSlot.Body);
                Assert.AreSame(helm, worn.GetDefinition());
                Assert.That(worn.itemLevel, Is.InRange(10, 12));
                Assert.That((int)worn.quality, Is.InRange(0, 11));
                Assert.IsNotNull(gear.GetItem(InvEquipSlot.Boots));
            }
        }

        [Test]
        public void APickEquipsARandomItemOfTheFirstCatalog()
        {
            var pick = Add<InvRandomPick>("Pick");
            pick.Clicked();
            pick.equipmentSet = Add<InvWornGear>("Gear");
            pick.Clicked();
            Catalog(1);
            pick.Clicked();
            Assert.IsNull(pick.equipmentSet.equippedItems, "nothing to pick from");
            InvItemCatalog.GetAll()[0].definitions.Add(Item(4, InvEquipSlot.Trinket));
            pick.Clicked();
            Assert.IsTrue(pick.equipmentSet.HasEquipped(InvEquipSlot.Trinket));
            Assert.AreEqual((1 << 16) | 4, pick.equipmentSet.GetItem(InvEquipSlot.Trinket).definitionId);
        }
    }
}
