using System.IO;
using System.Text;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class SettingsTests : ClientFixture
    {
        [Test]
        public void WithoutPreferencesTheDefaultsLoad()
        {
            GameSettings.Load();
            Assert.AreEqual(0, GameSettings.viewDistanceIndex);
            Assert.AreEqual(1024, GameSettings.ViewDistance);
            Assert.AreEqual(new[] { false, true, false },
                            new[] { GameSettings.storedFlag1, GameSettings.storedFlag2, GameSettings.storedFlag3 });
            Assert.AreEqual(GameLiterals.DefaultSectorViewMode, GameSettings.sectorViewMode.ToString());
        }

        [Test]
        public void SavedSettingsLoadBackAndOtherPreferencesGo()
        {
            PlayerPrefs.SetInt("someone else's", 5);
            GameSettings.viewDistanceIndex = 4;
            GameSettings.storedFlag1 = true;
            GameSettings.storedFlag2 = false;
            GameSettings.storedFlag3 = true;
            GameSettings.sectorViewMode = SectorViewMode.EverySector;
            GameSettings.Save();
            Assert.IsFalse(PlayerPrefs.HasKey("someone else's"));
            GameSettings.viewDistanceIndex = 0;
            GameSettings.storedFlag1 = GameSettings.storedFlag3 = false;
            GameSettings.storedFlag2 = true;
            GameSettings.sectorViewMode = SectorViewMode.Pooled;
            GameSettings.Load();
            Assert.AreEqual(4, GameSettings.viewDistanceIndex);
            Assert.AreEqual(new[] { true, false, true },
                            new[] { GameSettings.storedFlag1, GameSettings.storedFlag2, GameSettings.storedFlag3 });
            Assert.AreEqual(SectorViewMode.EverySector, GameSettings.sectorViewMode);
        }

        [Test]
        public void TheViewDistanceCyclesAndSetsThePlayersFarPlane()
        {
            Camera camera = Make("Player camera").AddComponent<Camera>();
            controller.playerView = MakePlayerView(camera);
            int[] expected = { 512, 256, 128, 64, 32, 1024 };
            for (int change = 0; change < 6; ++change)
            {
                controller.menus.CycleViewDistance();
                Assert.AreEqual(expected[change], GameSettings.ViewDistance);
                Assert.AreEqual(expected[change], camera.farClipPlane);
            }
            Assert.AreEqual(0, GameSettings.viewDistanceIndex);
        }

        [TestCase(7)]
        [TestCase(-1)]
        [TestCase(int.MaxValue)]
        [TestCase(int.MinValue)]
        public void AStoredIndexOutsideTheTableLoadsAsTheFirst(int stored)
        {
            PlayerPrefs.SetInt(GameLiterals.ViewDistanceKey, stored);
            GameSettings.Load();
            Assert.AreEqual(0, GameSettings.viewDistanceIndex);
            Assert.AreEqual(1, log.Containing("view distance"));
            // The playing state applies it every frame: it must not throw there.
            controller.ApplyViewDistance();
        }

        [TestCase("everysector", SectorViewMode.EverySector)]
        [TestCase("POOLED", SectorViewMode.Pooled)]
        public void TheModeNameIsReadInAnyLetterCase(string stored, SectorViewMode mode)
        {
            PlayerPrefs.SetString(GameLiterals.SectorViewModeKey, stored);
            GameSettings.Load();
            Assert.AreEqual(mode, GameSettings.sectorViewMode);
            Assert.AreEqual(0, log.messages.Count);
        }

        [TestCase("nonsense")]
        [TestCase("0")]
        [TestCase("")]
        [TestCase(null)]
        public void AnUnknownModeNameLoadsAsTheDefault(string stored)
        {
            PlayerPrefs.SetString(GameLiterals.SectorViewModeKey, stored ?? new string('x', 1 << 20));
            PlayerPrefs.SetInt(GameLiterals.ViewDistanceKey, 2);
            GameSettings.Load();
            Assert.AreEqual(GameLiterals.DefaultSectorViewMode, GameSettings.sectorViewMode.ToString());
            Assert.AreEqual(2, GameSettings.viewDistanceIndex, "the other settings still load");
            Assert.AreEqual(1, log.Containing("names no mode"));
            Assert.Less(log.messages[0].Length, 200, "a huge text is not copied into the log");
        }
    }

    [TestFixture]
    public class StringTableTests : ClientFixture
    {
        static void LoadTable(string text)
        {
            WithConfigFile(GameLiterals.StringTableName, text, StringTable.Load);
        }

        [TearDown]
        public void LoadTheGamesTable()
        {
            StringTable.Load();
        }

        [Test]
        public void EntriesAnswerTheirTextAndOtherKeysThemselves()
        {
            LoadTable("<strings><entry key=\"a\" text=\"Alpha\"/><entry text=\"no key\" key=\"b\" other=\"x\"/>" +
                      "<entry key=\"c\"/><!-- c has no text --></strings>");
            Assert.AreEqual("Alpha", StringTable.Get("a"));
            Assert.AreEqual("no key", StringTable.Get("b"));
            Assert.AreEqual("", StringTable.Get("c"));
            Assert.AreEqual("missing", StringTable.Get("missing"));
            Assert.AreEqual(3, StringTable.Count);
        }

        [Test]
        public void WithoutEntriesEveryKeyAnswersItself()
        {
            LoadTable("<strings/>");
            Assert.AreEqual(0, StringTable.Count);
            LoadTable(null);
            Assert.AreEqual("button.newWorld", StringTable.Get("button.newWorld"));
        }

        // texts that leave the table as it was
        [TestCase("<texts><entry key=\"a\" text=\"A\"/></texts>", 0)]
        [TestCase("", 0)]
        [TestCase("not xml <", 1)]
        [TestCase("<strings><entry key=\"a\" text=\"A\"/>", 1)]
        [TestCase("<!DOCTYPE strings [<!ENTITY e \"x\">]><strings/>", 1)]
        public void AnUnusableFileLeavesTheTable(string text, int logged)
        {
            LoadTable("<strings><entry key=\"kept\" text=\"Kept\"/></strings>");
            LoadTable(text);
            Assert.AreEqual("Kept", StringTable.Get("kept"));
            Assert.AreEqual("a", StringTable.Get("a"));
            Assert.AreEqual(logged, log.Containing("The string table could not be read"));
        }

        [Test]
        public void ARepeatedKeyKeepsItsFirstText()
        {
            LoadTable("<strings><entry key=\"a\" text=\"first\"/><entry key=\"a\" text=\"second\"/></strings>");
            Assert.AreEqual("first", StringTable.Get("a"));
            Assert.AreEqual(1, log.Containing("repeats the key \"a\""));
        }

        [Test]
        public void TenThousandEntriesLoad()
        {
            var text = new StringBuilder("<strings>");
            for (int i = 0; i < 10000; ++i)
                text.Append("<entry key=\"k").Append(i).Append("\" text=\"t").Append(i).Append("\"/>");
            LoadTable(text.Append("</strings>").ToString());
            Assert.AreEqual(10000, StringTable.Count);
            Assert.AreEqual("t9999", StringTable.Get("k9999"));
        }

        [Test]
        public void DeepNestingIsRefusedWithoutACrash()
        {
            var text = new StringBuilder("<strings>", 16 << 20);
            while (text.Length < (16 << 20) - 8)
                text.Append("<a>");
            LoadTable("<strings><entry key=\"kept\" text=\"Kept\"/></strings>");
            LoadTable(text.ToString());
            Assert.AreEqual("Kept", StringTable.Get("kept"));
            Assert.AreEqual(1, log.Containing("The string table could not be read"));
        }
    }
}
