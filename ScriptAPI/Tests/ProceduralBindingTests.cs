using System;
using System.Linq;
using System.Runtime.CompilerServices;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Procedural materials of a small compiled package for the binding tests (bodies in the host).
    public static class ProceduralCalls
    {
        // A material of the package's prototype ("Stone": inputs tint and tiles, outputs
        // "output200" (checker of tint and black) and "output201"; "Wood": input grain, output
        // "output300"), with the material flags, loading behaviour and output format given.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ProceduralMaterial MakeMaterial(string prototype, int flags, int behaviour, int format);

        // Appends an input that only describes itself; enumeration items get the values 0, 1, ...
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AddDescribedInput(ProceduralMaterial material, string name, string label, string group, int type,
                                                    int flags, float minimum, float maximum, float step, string[] enumTexts,
                                                    string[] componentLabels);

        // Outputs of 2^log2Size pixels per side, linked on the worker, first results uploaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LinkAndGenerate(ProceduralMaterial material, int log2Size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetAlphaSource(ProceduralTexture texture, int alphaSource);

        // The kit generator's own checker of a and b.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Color32[] KitChecker(Color a, Color b, float tiles, int width, int height);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyAll();

        // Waits for the worker's queue and uploads what it finished.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Settle();
    }

    [TestFixture]
    public class ProceduralMaterialBindingTests
    {
        const int kAnimated = 0x4, kReadable = 0x1000, kClamp = 0x10;

        [TearDown]
        public void DestroyMaterials()
        {
            ProceduralCalls.DestroyAll();
        }

        [Test]
        public void DescriptionsCarryTheRangeBitTheOptionTextsAndTheComponentLabels()
        {
            Assert.AreEqual(0, ProceduralCalls.MakeMaterial("Unknown", 0, 1, 1).GetProceduralPropertyDescriptions().Length, "no inputs");

            ProceduralMaterial material = ProceduralCalls.MakeMaterial("Wood", 0, 1, 1);
            int before = material.GetProceduralPropertyDescriptions().Length;
            ProceduralCalls.AddDescribedInput(material, "pattern", "Pattern", "Look", 7, kClamp | 0x4, 0, 2, 1,
                                              new[] {"Plain", "Bricks", "Tiles"}, new string[0]);
            ProceduralCalls.AddDescribedInput(material, "offset", "Offset", "Place", 2, 0x1 | 0x8, -1, 1, 0.25f, new string[0],
                                              new[] {"X", "Y"});
            ProceduralPropertyDescription[] all = material.GetProceduralPropertyDescriptions();
            Assert.AreEqual(before + 2, all.Length);
            Assert.AreEqual("grain", all[0].name, "list order");

            ProceduralPropertyDescription pattern = all[before], offset = all[before + 1];
            Assert.AreEqual(new object[] {"pattern", "Pattern", "Look", ProceduralPropertyType.Enum, true, 0f, 2f, 1f},
                            new object[] {pattern.name, pattern.label, pattern.group, pattern.type, pattern.hasRange,
                                          pattern.minimum, pattern.maximum, pattern.step});
            CollectionAssert.AreEqual(new[] {"Plain", "Bricks", "Tiles"}, pattern.enumOptions);
            CollectionAssert.IsEmpty(pattern.componentLabels);
            Assert.IsFalse(offset.hasRange, "bits other than 4 say nothing of the range");
            Assert.AreEqual(ProceduralPropertyType.Vector2, offset.type);
            Assert.AreEqual(0.25f, offset.step);
            CollectionAssert.AreEqual(new[] {"X", "Y"}, offset.componentLabels);
            CollectionAssert.IsEmpty(offset.enumOptions);

            material.SetProceduralEnum("pattern", 2);
            Assert.AreEqual(2, material.GetProceduralEnum("pattern"), "option index");
        }

        [Test]
        public void AScriptMadeMaterialHasNoInputsAndRaisesNothing()
        {
            var made = new ProceduralMaterial();
            try
            {
                Assert.IsFalse(made.HasProceduralProperty("tint"));
                Assert.IsFalse(made.HasProceduralProperty(""));
                made.SetProceduralVector("tint", new Vector4(1, 2, 3, 4));
                made.SetProceduralColor("tint", Color.red);
            }
            finally
            {
                VorelEngine.Object.DestroyImmediate(made);
            }
        }

        [Test]
        public void EverySetterReachesItsGetter()
        {
            // Wood through the worker (linked: the value waits for the next job); Stone unlinked
            // (applied at once).
            ProceduralMaterial wood = ProceduralCalls.MakeMaterial("Wood", 0, 1, 1);
            ProceduralCalls.LinkAndGenerate(wood, 3);
            wood.SetProceduralFloat("grain", 0.25f);
            wood.RebuildTexturesImmediately();
            ProceduralCalls.Settle();
            Assert.AreEqual(0.25f, wood.GetProceduralFloat("grain"));

            ProceduralMaterial stone = ProceduralCalls.MakeMaterial("Stone", 0, 1, 1);
            Assert.IsTrue(stone.HasProceduralProperty("tint"));
            Assert.IsFalse(stone.HasProceduralProperty("grain"));
            stone.SetProceduralVector("tint", new Vector4(0.1f, 0.2f, 0.3f, 0.4f));
            stone.SetProceduralFloat("tiles", 6);
            Assert.AreEqual(new Vector4(0.1f, 0.2f, 0.3f, 0.4f), stone.GetProceduralVector("tint"));
            Assert.AreEqual(6f, stone.GetProceduralFloat("tiles"));
            stone.SetProceduralColor("tint", new Color(0.5f, 0.6f, 0.7f, 0.8f));
            Assert.AreEqual(new Color(0.5f, 0.6f, 0.7f, 0.8f), stone.GetProceduralColor("tint"));
            stone.SetProceduralBoolean("tiles", true);
            Assert.IsTrue(stone.GetProceduralBoolean("tiles"));
            Assert.AreEqual(1f, stone.GetProceduralFloat("tiles"));
            stone.SetProceduralBoolean("tiles", false);
            Assert.IsFalse(stone.GetProceduralBoolean("tiles"));

            Assert.IsFalse(stone.IsProceduralPropertyCached("tint"));
            stone.CacheProceduralProperty("tint", true);
            Assert.IsTrue(stone.IsProceduralPropertyCached("tint"));
            stone.CacheProceduralProperty("tint", false);
            Assert.IsFalse(stone.IsProceduralPropertyCached("tint"));

            Assert.IsNull(stone.GetProceduralTexture("tint"), "not an image input");
            Assert.AreEqual(0f, stone.GetProceduralFloat("missing"), "a missing name reads the default");
            Assert.AreEqual(-1, stone.GetProceduralEnum("missing"));
        }

        [TestCase(ProceduralCacheSize.Small, 1)]
        [TestCase(ProceduralCacheSize.Medium, 2)]
        [TestCase(ProceduralCacheSize.Large, 3)]
        [TestCase(ProceduralCacheSize.NoLimit, 3)]
        [TestCase(ProceduralCacheSize.None, 0)]
        public void TheCacheSizeReadsBackAsItsBudgetLevel(ProceduralCacheSize size, int level)
        {
            ProceduralMaterial material = ProceduralCalls.MakeMaterial("Wood", 0, 1, 1);
            material.cacheSize = size;
            Assert.AreEqual(level, (int)material.cacheSize);
        }

        [TestCase(0, 0, false)]
        [TestCase(0, 1, true)]
        [TestCase(0, 5, false)]
        [TestCase(kAnimated, 5, true)]
        [TestCase(kAnimated, 0, true)]
        [TestCase(0, 2, true)]
        public void LoadTimeGenerationFollowsTheAnimatedBitAndTheBehaviour(int flags, int behaviour, bool generated)
        {
            ProceduralMaterial material = ProceduralCalls.MakeMaterial("Wood", flags, behaviour, 1);
            Assert.AreEqual(generated, material.isLoadTimeGenerated);
            Assert.AreEqual((ProceduralLoadingBehavior)behaviour, material.loadingBehavior);
        }

        [Test]
        public void PlainFieldsFlagsAndStaticsRoundTrip()
        {
            ProceduralMaterial material = ProceduralCalls.MakeMaterial("Wood", kAnimated, 5, 1);
            material.isLoadTimeGenerated = true;
            Assert.AreEqual(ProceduralLoadingBehavior.Generate, material.loadingBehavior);
            material.isLoadTimeGenerated = false;
            Assert.AreEqual(ProceduralLoadingBehavior.DoNothing, material.loadingBehavior);

            Assert.IsFalse(material.isReadable);
            material.isReadable = true;
            Assert.IsTrue(material.isReadable);
            Assert.IsTrue(material.isLoadTimeGenerated, "the animated bit stays");
            material.isReadable = false;
            Assert.IsFalse(material.isReadable);

            Assert.AreEqual(42, material.animationUpdateRate);
            material.animationUpdateRate = 7;
            Assert.AreEqual(7, material.animationUpdateRate);

            Assert.IsTrue(ProceduralMaterial.isSupported);
            ProceduralProcessorUsage usage = ProceduralMaterial.proceduralProcessorUsage;
            try
            {
                ProceduralMaterial.proceduralProcessorUsage = ProceduralProcessorUsage.All;
                Assert.AreEqual(ProceduralProcessorUsage.All, ProceduralMaterial.proceduralProcessorUsage);
            }
            finally
            {
                ProceduralMaterial.proceduralProcessorUsage = usage;
            }
            ProceduralMaterial.StopRebuilds();
            Assert.IsFalse(material.isProcessing);
            Assert.IsFalse(material.isCachedDataAvailable);
        }

        [Test]
        public void APresetTextCarriesTheInputsToAnotherMaterial()
        {
            ProceduralMaterial source = ProceduralCalls.MakeMaterial("Stone", 0, 1, 1);
            ProceduralMaterial target = ProceduralCalls.MakeMaterial("Stone", 0, 1, 1);
            ProceduralCalls.LinkAndGenerate(source, 2);
            ProceduralCalls.LinkAndGenerate(target, 2);
            source.SetProceduralVector("tint", new Vector4(0.25f, 0.5f, 0.75f, 1));
            source.RebuildTexturesImmediately();
            ProceduralCalls.Settle();
            string preset = source.preset;
            StringAssert.Contains("tint", preset);
            target.preset = preset;
            target.RebuildTexturesImmediately();
            ProceduralCalls.Settle();
            Assert.AreEqual(new Vector4(0.25f, 0.5f, 0.75f, 1), target.GetProceduralVector("tint"));
            Assert.AreEqual(preset, target.preset);
        }

        [Test]
        public void GeneratedTexturesComeInStoredOrderAndKnowTheirMaterial()
        {
            ProceduralMaterial stone = ProceduralCalls.MakeMaterial("Stone", 0, 1, 1);
            Texture[] textures = stone.GetGeneratedTextures();
            Assert.AreEqual(new[] {"output200", "output201"}, textures.Select(t => t.name).ToArray());
            Assert.IsInstanceOf<ProceduralTexture>(textures[0]);
            Assert.AreEqual(textures[1], stone.GetGeneratedTexture("output201"));
            Assert.IsNull(stone.GetGeneratedTexture("output300"));
            ProceduralTexture first = (ProceduralTexture)textures[0];
            Assert.AreEqual(stone, first.GetProceduralMaterial());
            Assert.AreEqual((ProceduralOutputType)1, first.GetProceduralOutputType());
            Assert.AreEqual((ProceduralOutputType)2, ((ProceduralTexture)textures[1]).GetProceduralOutputType());
            Assert.IsFalse(first.HasBeenGenerated());
            ProceduralCalls.LinkAndGenerate(stone, 2);
            Assert.IsTrue(first.HasBeenGenerated());
        }

        [TestCase(0, true)]
        [TestCase(1, true)]
        [TestCase(2, false)]
        [TestCase(3, false)]
        public void AlphaSourcesBelowTwoHaveAlpha(int alphaSource, bool alpha)
        {
            ProceduralTexture texture = ProceduralCalls.MakeMaterial("Wood", 0, 1, 1).GetGeneratedTexture("output300");
            ProceduralCalls.SetAlphaSource(texture, alphaSource);
            Assert.AreEqual(alpha, texture.hasAlpha);
        }

        // Before any upload: the linked format for behaviours other than 2 and 3 (33 for a
        // compressed output, RGBA32 for RAW), the uploaded one (none yet: Alpha8's default 60
        // record) for the baked behaviours.
        [TestCase(1, 0, 33)]
        [TestCase(1, 1, 4)]
        [TestCase(4, 1, 4)]
        [TestCase(2, 1, 60)]
        [TestCase(3, 0, 60)]
        public void TheFormatIsTheUploadedOneOnlyForTheBakedBehaviours(int behaviour, int format, int expected)
        {
            ProceduralMaterial material = ProceduralCalls.MakeMaterial("Wood", 0, behaviour, format);
            Assert.AreEqual(expected, (int)material.GetGeneratedTexture("output300").format);
        }

        [Test]
        public void PixelsOfAReadableRawOutputAreTheKitsPixels()
        {
            ProceduralMaterial stone = ProceduralCalls.MakeMaterial("Stone", kReadable, 1, 1);
            stone.SetProceduralVector("tint", new Vector4(1, 0.5f, 0.25f, 1));
            ProceduralCalls.LinkAndGenerate(stone, 3);
            ProceduralTexture checker = stone.GetGeneratedTexture("output200");
            Assert.AreEqual(8, checker.width);
            Color32[] pixels = checker.GetPixels32(0, 0, 8, 8);
            Color32[] expected = ProceduralCalls.KitChecker(new Color(1, 0.5f, 0.25f, 1), new Color(0, 0, 0, 1), 4, 8, 8);
            // The colours are the kit's; alpha comes from the output's alpha source.
            CollectionAssert.AreEqual(expected.Select(p => new Color32(p.r, p.g, p.b, 0)).ToArray(),
                                      pixels.Select(p => new Color32(p.r, p.g, p.b, 0)).ToArray());
            Assert.AreNotEqual(expected[0], expected[2], "a checker, not a flat image");
        }

        [TestCase(0, 3, 3)]
        [TestCase(3, 0, 3)]
        [TestCase(-5, -5, 1)]
        [TestCase(0, 0, 1)]
        [TestCase(2, 4, 8)]
        public void AnArrayHasAtLeastOneElementPerSide(int width, int height, int length)
        {
            ProceduralMaterial stone = ProceduralCalls.MakeMaterial("Stone", kReadable, 1, 1);
            ProceduralCalls.LinkAndGenerate(stone, 3);
            ProceduralTexture checker = stone.GetGeneratedTexture("output200");
            Color32[] pixels = checker.GetPixels32(0, 0, width, height);
            Assert.AreEqual(length, pixels.Length);
            Assert.IsTrue(pixels.All(p => p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0), "smaller than the output: left as created");
        }

        [TestCase(65536, 65536)]
        [TestCase(9, 1)]
        [TestCase(1, 9)]
        [TestCase(int.MaxValue, int.MaxValue)]
        public void ABlockLargerThanTheOutputIsRefusedBeforeAllocating(int width, int height)
        {
            ProceduralMaterial stone = ProceduralCalls.MakeMaterial("Stone", kReadable, 1, 1);
            ProceduralCalls.LinkAndGenerate(stone, 3);
            ProceduralTexture checker = stone.GetGeneratedTexture("output200");
            long before = GC.GetTotalMemory(false);
            Assert.Throws<ArgumentException>(() => checker.GetPixels32(0, 0, width, height));
            Assert.Less(GC.GetTotalMemory(false) - before, 1 << 20, "no array of the block's size");
        }

        [TestCase(3, kReadable, "Procedural material Stone should be set to RAW in order to use GetPixels32 on its texture outputs.")]
        [TestCase(1, 0, "The isReadable property of procedural material Stone should be set to true in order to use GetPixels32 on its texture outputs.")]
        public void AnOutputThatCannotBeReadWarnsAndLeavesTheArray(int format, int flags, string message)
        {
            ProceduralMaterial stone = ProceduralCalls.MakeMaterial("Stone", flags, 1, format);
            ProceduralCalls.LinkAndGenerate(stone, 2);
            ProceduralTexture checker = stone.GetGeneratedTexture("output200");
            PhysicsCalls.StartLogCapture();
            Color32[] pixels = checker.GetPixels32(0, 0, 4, 4);
            string log = PhysicsCalls.StopLogCapture();
            StringAssert.Contains(message, log);
            Assert.AreEqual(16, pixels.Length);
            Assert.IsTrue(pixels.All(p => p.a == 0));
        }

        [Test]
        public void DestroyedMaterialsAndTexturesRaiseAnEmptyNullReference()
        {
            ProceduralMaterial stone = ProceduralCalls.MakeMaterial("Stone", 0, 1, 1);
            ProceduralTexture texture = stone.GetGeneratedTexture("output200");
            ProceduralCalls.DestroyAll();
            var e = Assert.Throws<NullReferenceException>(() => stone.GetProceduralFloat("tint"));
            Assert.AreEqual("", e.Message);
            Assert.Throws<NullReferenceException>(() => stone.GetProceduralPropertyDescriptions());
            Assert.Throws<NullReferenceException>(() => texture.GetPixels32(0, 0, 1, 1));
            Assert.Throws<NullReferenceException>(() => { bool unused = texture.hasAlpha; });
        }
    }
}
