using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    static class TestShaders
    {
        // One subshader of two fixed-function passes with the main colour, a texture, a float and
        // a matrix property; queue Transparent, tag RenderType.
        public const string Lit =
            "Shader \"Tests/ScriptedLit\" {\n" +
            "Properties {\n" +
            "    _Color (\"Main\", Color) = (1, 0.5, 0.25, 1)\n" +
            "    _Gloss (\"Gloss\", Float) = 0.75\n" +
            "    _MainTex (\"Base\", 2D) = \"white\" {}\n" +
            "}\n" +
            "SubShader {\n" +
            "    Tags { Queue = Transparent RenderType = Opaque }\n" +
            "    Pass { Color [_Color] }\n" +
            "    Pass { Color (1, 1, 1, 1) }\n" +
            "}\n" +
            "}\n";

        public const string Broken = "Shader \"Tests/Broken\" { SubShader { Pass { NotAState On } } }\n";

        public static bool Near(float a, float b) { return Math.Abs(a - b) < 1e-5f; }
    }

    // The script API of shaders and materials under the player loop of the test host: creation,
    // each property kind by name and by ID, tags, passes, queues, copies, interpolation and keywords.
    [TestFixture]
    public class MaterialTests
    {
        private Material m_Material;

        [SetUp]
        public void MakeMaterial()
        {
            m_Material = new Material(TestShaders.Lit);
        }

        [TearDown]
        public void DestroyMaterial()
        {
            if (m_Material)
                Object.DestroyImmediate(m_Material.shader, true);
            if (m_Material)
                Object.DestroyImmediate(m_Material, true);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void AMaterialFromTextHasItsShaderAndItsDefaults()
        {
            Assert.IsTrue((bool)m_Material);
            Shader shader = m_Material.shader;
            Assert.IsTrue((bool)shader);
            Assert.IsTrue(shader.isSupported);
            Assert.AreEqual(2, m_Material.passCount);
            Assert.AreEqual(3000, shader.renderQueue);
            Assert.AreEqual(3000, m_Material.renderQueue);
            Color main = m_Material.color;
            Assert.AreEqual(new Color(1, 0.5f, 0.25f, 1), main);
            Assert.AreEqual(0.75f, m_Material.GetFloat("_Gloss"));
            Assert.IsTrue(m_Material.HasProperty("_Gloss"));
            Assert.IsTrue(m_Material.HasProperty("_MainTex"));
            Assert.IsFalse(m_Material.HasProperty("_NotDeclared"));
        }

        [Test]
        public void EachPropertyKindReadsBackWhatWasSet()
        {
            m_Material.SetColor("_Color", new Color(0.25f, 0.5f, 0.75f, 1));
            Assert.AreEqual(new Color(0.25f, 0.5f, 0.75f, 1), m_Material.GetColor("_Color"));
            m_Material.SetFloat("_Gloss", 0.125f);
            Assert.AreEqual(0.125f, m_Material.GetFloat("_Gloss"));

            // Vectors go through the colour of the name, integers through the float.
            m_Material.SetVector("_Tint", new Vector4(1, 2, 3, 4));
            Assert.AreEqual(new Color(1, 2, 3, 4), m_Material.GetColor("_Tint"));
            Assert.AreEqual(new Vector4(1, 2, 3, 4), m_Material.GetVector(Shader.PropertyToID("_Tint")));
            m_Material.SetInt("_Count", 7);
            Assert.AreEqual(7.0f, m_Material.GetFloat("_Count"));
            m_Material.SetFloat("_Count", 2.9f);
            Assert.AreEqual(2, m_Material.GetInt("_Count"));
            m_Material.SetFloat("_Count", -2.9f);
            Assert.AreEqual(-2, m_Material.GetInt("_Count"));

            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; i++)
                m[i] = i + 1;
            m_Material.SetMatrix("_Transform", m);
            Matrix4x4 back = m_Material.GetMatrix("_Transform");
            for (int i = 0; i < 16; i++)
                Assert.AreEqual(i + 1, back[i], "element " + i);

            m_Material.mainTextureOffset = new Vector2(0.25f, 0.5f);
            m_Material.mainTextureScale = new Vector2(2, 3);
            Assert.AreEqual(new Vector2(0.25f, 0.5f), m_Material.mainTextureOffset);
            Assert.AreEqual(new Vector2(2, 3), m_Material.GetTextureScale("_MainTex"));
        }

        [Test]
        public void MissingPropertiesReadAsTheirDefaults()
        {
            Assert.AreEqual(0.0f, m_Material.GetFloat("_Missing"));
            Assert.AreEqual(new Color(0, 0, 0, 0), m_Material.GetColor("_Missing"));
            Assert.IsNull(m_Material.GetTexture("_Missing"));
            Assert.AreEqual(new Vector2(0, 0), m_Material.GetTextureOffset("_Missing"));
            Assert.AreEqual(new Vector2(1, 1), m_Material.GetTextureScale("_Missing"));
            Matrix4x4 identity = m_Material.GetMatrix("_Missing");
            for (int row = 0; row < 4; row++)
                for (int column = 0; column < 4; column++)
                    Assert.AreEqual(row == column ? 1.0f : 0.0f, identity[row, column]);
        }

        [Test]
        public void PropertyIDsAreStablePerName()
        {
            int id = Shader.PropertyToID("_Color");
            Assert.AreEqual(id, Shader.PropertyToID("_Color"));
            Assert.AreNotEqual(id, Shader.PropertyToID("_Gloss"));
            Assert.AreEqual(-1, Shader.PropertyToID(null));
            m_Material.SetFloat(Shader.PropertyToID("_Gloss"), 0.5f);
            Assert.AreEqual(0.5f, m_Material.GetFloat("_Gloss"));
        }

        [Test]
        public void TagsComeFromTheShaderOrTheDefault()
        {
            Assert.AreEqual("Opaque", m_Material.GetTag("RenderType", false));
            Assert.AreEqual("", m_Material.GetTag("NoSuchTag", true));
            Assert.AreEqual("fallback", m_Material.GetTag("NoSuchTag", true, "fallback"));
        }

        [TestCase(2)]
        [TestCase(-1)]
        public void APassOutOfRangeIsRefusedWithItsMessage(int pass)
        {
            LifecycleCalls.StartLogCapture();
            Assert.IsFalse(m_Material.SetPass(pass));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Trying to access pass " + pass + ", but material '", 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("' subshader (0) has only 2 valid passes.", 1));
        }

        [Test]
        public void TheRenderQueueFollowsTheShaderUntilSet()
        {
            m_Material.renderQueue = 2450;
            Assert.AreEqual(2450, m_Material.renderQueue);
            m_Material.renderQueue = 0;
            Assert.AreEqual(0, m_Material.renderQueue);
            m_Material.renderQueue = -1;
            Assert.AreEqual(3000, m_Material.renderQueue);
        }

        [Test]
        public void KeywordsKeepTheirOrderAndEnableOnlyOnce()
        {
            m_Material.EnableKeyword("FIRST_ON");
            m_Material.EnableKeyword("SECOND_ON");
            m_Material.EnableKeyword("FIRST_ON");
            CollectionAssert.AreEqual(new[] { "FIRST_ON", "SECOND_ON" }, m_Material.shaderKeywords);
            m_Material.DisableKeyword("FIRST_ON");
            CollectionAssert.AreEqual(new[] { "SECOND_ON" }, m_Material.shaderKeywords);
            m_Material.shaderKeywords = new[] { "A_ON", "A_ON", "B_ON" };
            CollectionAssert.AreEqual(new[] { "A_ON", "A_ON", "B_ON" }, m_Material.shaderKeywords);
            m_Material.shaderKeywords = null;
            Assert.AreEqual(0, m_Material.shaderKeywords.Length);
        }

        [Test]
        public void CopiesAndPropertyCopiesAreIndependent()
        {
            m_Material.SetFloat("_Gloss", 0.25f);
            m_Material.EnableKeyword("COPY_ON");
            Material copy = new Material(m_Material);
            Assert.AreEqual(0.25f, copy.GetFloat("_Gloss"));
            Assert.AreEqual(m_Material.shader, copy.shader);
            copy.SetFloat("_Gloss", 0.5f);
            Assert.AreEqual(0.25f, m_Material.GetFloat("_Gloss"));

            Material other = new Material(m_Material.shader);
            Assert.AreEqual(0.75f, other.GetFloat("_Gloss"));
            other.CopyPropertiesFromMaterial(copy);
            Assert.AreEqual(0.5f, other.GetFloat("_Gloss"));

            LifecycleCalls.StartLogCapture();
            other.CopyPropertiesFromMaterial(null);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Trying to copy properties from null material.", 1));
            Assert.AreEqual(0.5f, other.GetFloat("_Gloss"));
            Object.DestroyImmediate(copy, true);
            Object.DestroyImmediate(other, true);
        }

        [TestCase(0.25f, 0.25f)]
        [TestCase(1.7f, 1.0f)]
        [TestCase(-0.2f, 0.0f)]
        public void LerpBlendsFloatsAndColoursWithAClampedFactor(float t, float clamped)
        {
            Material start = new Material(m_Material.shader);
            Material end = new Material(m_Material.shader);
            start.SetFloat("_Gloss", 0);
            end.SetFloat("_Gloss", 1);
            start.color = new Color(0, 0, 0, 0);
            end.color = new Color(1, 1, 1, 1);
            m_Material.Lerp(start, end, t);
            Assert.IsTrue(TestShaders.Near(clamped, m_Material.GetFloat("_Gloss")), "float " + m_Material.GetFloat("_Gloss"));
            Assert.IsTrue(TestShaders.Near(clamped, m_Material.color.g), "colour " + m_Material.color.g);
            Object.DestroyImmediate(start, true);
            Object.DestroyImmediate(end, true);
        }

        [Test]
        public void DestroyedOrNullTargetsRaise()
        {
            Material doomed = new Material(m_Material.shader);
            Object.DestroyImmediate(doomed, true);
            Assert.Throws<NullReferenceException>(() => doomed.GetFloat("_Gloss"));
            Assert.Throws<NullReferenceException>(() => doomed.shaderKeywords = null);
            Assert.Throws<NullReferenceException>(() => new Material((Shader)null));
            Assert.Throws<NullReferenceException>(() => m_Material.Lerp(null, m_Material, 0.5f));
        }

        [Test]
        public void AnUnsupportedTextFallsBackToTheErrorShader()
        {
            Material broken = new Material(TestShaders.Broken);
            Assert.IsTrue((bool)broken.shader);
            Assert.IsFalse(broken.shader.isSupported);
            Object.DestroyImmediate(broken.shader, true);
            Object.DestroyImmediate(broken, true);
        }

        [Test]
        public void LevelOfDetailPerShaderAndGlobal()
        {
            Shader shader = m_Material.shader;
            shader.maximumLOD = 150;
            Assert.AreEqual(150, shader.maximumLOD);
            int global = Shader.globalMaximumLOD;
            Shader.globalMaximumLOD = 300;
            Assert.AreEqual(300, Shader.globalMaximumLOD);
            Shader.globalMaximumLOD = global;
        }

        [Test]
        public void FindAnswersNullForUnknownNames()
        {
            Assert.IsNull(Shader.Find("No/Such/Shader"));
            Assert.IsNull(Shader.Find(""));
        }

        [Test]
        public void FindUsesTheNameMapThenTheOldNames()
        {
            Shader shader = m_Material.shader;
            ShaderCalls.RegisterShaderName(shader, "Tests/Mapped");
            Assert.AreEqual(shader, Shader.Find("Tests/Mapped"));
            Assert.IsNull(Shader.Find("Alpha/Diffuse"));
            // The map lists each shader once: the old name's target is a second shader.
            Material second = new Material(TestShaders.Lit);
            ShaderCalls.RegisterShaderName(second.shader, "Transparent/Diffuse");
            Assert.AreEqual(second.shader, Shader.Find("Alpha/Diffuse"));
            Assert.AreEqual(second.shader, Shader.Find("Transparent/Diffuse"));
            Object.DestroyImmediate(second.shader, true);
            Object.DestroyImmediate(second, true);
            Assert.IsNull(Shader.Find("Alpha/Diffuse"));
        }

        [Test]
        public void GlobalKeywordsAndPropertiesReachTheGlobalState()
        {
            Shader.EnableKeyword("SCRIPT_GLOBAL_ON");
            Assert.IsTrue(ShaderCalls.GlobalKeywordEnabled("SCRIPT_GLOBAL_ON"));
            Shader.DisableKeyword("SCRIPT_GLOBAL_ON");
            Assert.IsFalse(ShaderCalls.GlobalKeywordEnabled("SCRIPT_GLOBAL_ON"));
            Shader.SetGlobalFloat("_ScriptGlobalFloat", 0.625f);
            Assert.AreEqual(0.625f, ShaderCalls.GlobalFloat("_ScriptGlobalFloat"));
            Shader.SetGlobalInt("_ScriptGlobalInt", 9);
            Assert.AreEqual(9.0f, ShaderCalls.GlobalFloat("_ScriptGlobalInt"));
            // Global colours are stored as authored.
            Shader.SetGlobalColor("_ScriptGlobalColor", new Color(0.5f, 0.25f, 0.125f, 1));
            Assert.AreEqual(new Vector4(0.5f, 0.25f, 0.125f, 1), ShaderCalls.GlobalVector("_ScriptGlobalColor"));
            Shader.SetGlobalVector(Shader.PropertyToID("_ScriptGlobalVector"), new Vector4(1, 2, 3, 4));
            Assert.AreEqual(new Vector4(1, 2, 3, 4), ShaderCalls.GlobalVector("_ScriptGlobalVector"));
        }

        [Test]
        public void ASuccessfulPassIsRememberedForImmediateDraws()
        {
            Assert.IsTrue(m_Material.SetPass(1));
            Assert.AreEqual(m_Material.shader, ShaderCalls.LastPassShader());
        }

        [Test]
        public void GlobalTextureMatrixNameRefusesEmptyNames()
        {
            LifecycleCalls.StartLogCapture();
            Shader.SetGlobalTextureMatrixName("", "_M");
            Shader.SetGlobalTextureMatrixName("_MainTex", "");
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("SetGlobalTextureMatrixName: Invalid empty propertyName", 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("SetGlobalTextureMatrixName: Invalid empty matrixName", 1));
            // A name that is no global texture property changes nothing and logs nothing.
            LifecycleCalls.StartLogCapture();
            Shader.SetGlobalTexGenMode("_NoGlobalTexture", TexGenMode.SphereMap);
            Shader.SetGlobalColor("_GlobalTint", new Color(1, 0, 0, 1));
            Shader.SetGlobalVector("_GlobalVector", new Vector4(1, 2, 3, 4));
            Shader.SetGlobalFloat("_GlobalFloat", 1);
            Shader.SetGlobalInt("_GlobalInt", 3);
            Shader.SetGlobalMatrix("_GlobalMatrix", new Matrix4x4());
            Shader.SetGlobalTexture("_GlobalTexture", null);
            Shader.SetGlobalBuffer("_GlobalBuffer", null);
            Shader.EnableKeyword("GLOBAL_TEST_ON");
            Shader.DisableKeyword("GLOBAL_TEST_ON");
            Shader.WarmupAllShaders();
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1));
        }
    }

    // Property blocks: records in insertion order, lookups by name and shape, the pointer rule.
    [TestFixture]
    public class MaterialPropertyBlockTests
    {
        [Test]
        public void EachKindReadsBackAndTheFirstRecordWins()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_F", 1);
            block.AddFloat("_F", 2);
            Assert.AreEqual(1.0f, block.GetFloat("_F"));
            block.AddVector("_V", new Vector4(1, 2, 3, 4));
            Assert.AreEqual(new Vector4(1, 2, 3, 4), block.GetVector("_V"));
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; i++)
                m[i] = i;
            block.AddMatrix("_M", m);
            Matrix4x4 back = block.GetMatrix("_M");
            for (int i = 0; i < 16; i++)
                Assert.AreEqual((float)i, back[i]);
            // Gamma colour space in the test host: colours are stored as authored.
            block.AddColor("_C", new Color(0.5f, 0.5f, 0.5f, 0.5f));
            Assert.AreEqual(new Vector4(0.5f, 0.5f, 0.5f, 0.5f), block.GetVector("_C"));
        }

        [Test]
        public void ShapeMismatchesAndMissingNamesGiveTheDefaults()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_OnlyFloat", 3);
            Assert.AreEqual(new Vector4(0, 0, 0, 0), block.GetVector("_OnlyFloat"));
            Assert.AreEqual(0.0f, block.GetFloat("_Missing"));
            Assert.IsNull(block.GetTexture("_OnlyFloat"));
            Matrix4x4 identity = block.GetMatrix("_Missing");
            for (int row = 0; row < 4; row++)
                for (int column = 0; column < 4; column++)
                    Assert.AreEqual(row == column ? 1.0f : 0.0f, identity[row, column]);
        }

        [Test]
        public void ClearEmptiesTheBlock()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_F", 1);
            block.Clear();
            Assert.AreEqual(0.0f, block.GetFloat("_F"));
            block.AddFloat("_F", 5);
            Assert.AreEqual(5.0f, block.GetFloat("_F"));
        }

        [Test]
        public void ANullTextureIsRefusedWithItsMessage()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            LifecycleCalls.StartLogCapture();
            block.AddTexture("_T", null);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Invalid argument for AddTexture()", 1));
            Assert.IsNull(block.GetTexture("_T"));
        }

        [Test]
        public void ABlockWithoutItsNativePartRaisesGetRef()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.DestroyBlock();
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => block.AddFloat("_F", 1));
            Assert.AreEqual("GetRef", e.Message);
            Assert.Throws<NullReferenceException>(() => block.GetVector("_F"));
            block.DestroyBlock();
        }

        [Test]
        public void FinalizedBlocksAreReleasedByThePlayerLoop()
        {
            for (int i = 0; i < 100; i++)
                new MaterialPropertyBlock().AddFloat("_F", i);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.AreEqual(1, TestCalls.RunPlayerLoopFrames(1));
        }
    }

    // A compute shader made by the test calls: two kernels of one name, one constant buffer.
    [TestFixture]
    public class ComputeShaderTests
    {
        private ComputeShader m_Shader;

        [SetUp]
        public void Make() { m_Shader = ShaderCalls.CreateComputeShader(); }

        [TearDown]
        public void Destroy() { Object.DestroyImmediate(m_Shader, true); }

        [Test]
        public void KernelsAndValueParameters()
        {
            Assert.AreEqual(0, m_Shader.FindKernel("Main"));
            Assert.AreEqual(-1, m_Shader.FindKernel("Missing"));
            m_Shader.SetFloat("_Both", 1.5f);
            Assert.AreEqual(1.5f, ShaderCalls.ConstantAt(m_Shader, 0));
            m_Shader.SetInt("_Both", 0);
            Assert.AreEqual(0.0f, ShaderCalls.ConstantAt(m_Shader, 0));
            m_Shader.SetFloats("_Both", 1, 2, 3);
            Assert.AreEqual(2.0f, ShaderCalls.ConstantAt(m_Shader, 4));
            m_Shader.SetFloats("_Both");
            Assert.AreEqual(1.0f, ShaderCalls.ConstantAt(m_Shader, 0));
            // 16 bytes 8 bytes before the end of the buffer: nothing is written.
            m_Shader.SetVector("_Near", new Vector4(9, 9, 9, 9));
            Assert.AreEqual(0.0f, ShaderCalls.ConstantAt(m_Shader, 24));
            m_Shader.SetInts("_Near", 0x3f800000);
            Assert.AreEqual(1.0f, ShaderCalls.ConstantAt(m_Shader, 24));
        }

        [Test]
        public void DispatchLogsThatComputeIsUnsupported()
        {
            LifecycleCalls.StartLogCapture();
            m_Shader.Dispatch(0, 1, 1, 1);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Platform does not support compute shaders", 1));
        }

        [Test]
        public void NullArgumentsRaiseInTheirOrder()
        {
            NullReferenceException buffer = Assert.Throws<NullReferenceException>(() => m_Shader.SetBuffer(99, "_Out", null));
            Assert.AreEqual("GetRef", buffer.Message);
            Assert.Throws<NullReferenceException>(() => m_Shader.SetTexture(0, "_Tex", null));
            ComputeShader handleOnly = new ComputeShader();
            NullReferenceException shader = Assert.Throws<NullReferenceException>(() => handleOnly.SetBuffer(0, "_Out", null));
            Assert.AreNotEqual("GetRef", shader.Message);
            using (ComputeBuffer live = new ComputeBuffer(4, 4))
                m_Shader.SetBuffer(0, "_Out", live);
        }
    }

    // Compute shaders are assets of the content builder; the buffers are made here.
    [TestFixture]
    public class ComputeBufferTests
    {
        // The test host's recording device keeps no buffer contents: the transfer sizes are
        // checked by the native compute tests; here the calls reach a live buffer.
        [Test]
        public void CountStrideAndTransfersOfALiveBuffer()
        {
            using (ComputeBuffer buffer = new ComputeBuffer(4, 4))
            {
                Assert.AreEqual(4, buffer.count);
                Assert.AreEqual(4, buffer.stride);
                buffer.SetData(new[] { 1, 2, 3, 4, 5, 6 });
                buffer.GetData(new int[2]);
                buffer.SetData(new int[0]);
                buffer.SetData(new Vector4[2]);
                buffer.GetData(new bool[3]);
            }
        }

        [Test]
        public void AReleasedBufferRaisesGetRefAndReleasesOnce()
        {
            ComputeBuffer buffer = new ComputeBuffer(10, 12, ComputeBufferType.Append);
            buffer.Release();
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => { int c = buffer.count; });
            Assert.AreEqual("GetRef", e.Message);
            Assert.Throws<NullReferenceException>(() => buffer.SetData(new float[3]));
            buffer.Release();
            ComputeBuffer.CopyCount(buffer, null, 0);
        }

        [TestCase(-1, 4)]
        [TestCase(4, -4)]
        public void NegativeSizesMakeNoBuffer(int count, int stride)
        {
            LifecycleCalls.StartLogCapture();
            ComputeBuffer buffer = new ComputeBuffer(count, stride);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("must not be negative", 1));
            Assert.Throws<NullReferenceException>(() => { int s = buffer.stride; });
            buffer.Dispose();
        }

        [Test]
        public void MaterialsAndGlobalsTakeBuffers()
        {
            Material material = new Material(TestShaders.Lit);
            using (ComputeBuffer buffer = new ComputeBuffer(1, 16))
            {
                int handle = ShaderCalls.BufferHandle(buffer);
                Assert.AreNotEqual(0, handle, "the buffer has a device handle");
                material.SetBuffer("_Data", buffer);
                Shader.SetGlobalBuffer("_Data", buffer);
                Assert.AreEqual(handle, ShaderCalls.MaterialBuffer(material, "_Data"), "the material's slot");
                Assert.AreEqual(handle, ShaderCalls.GlobalBuffer("_Data"), "the global slot");
                Assert.AreEqual(0, ShaderCalls.MaterialBuffer(material, "_Other"), "another name stays empty");
                material.SetBuffer("_Data", null);
                Shader.SetGlobalBuffer("_Data", null);
                Assert.AreEqual(0, ShaderCalls.MaterialBuffer(material, "_Data"), "null clears the material's slot");
                Assert.AreEqual(0, ShaderCalls.GlobalBuffer("_Data"), "null clears the global slot");
            }
            Object.DestroyImmediate(material.shader, true);
            Object.DestroyImmediate(material, true);
        }
    }
}

namespace VorelTests
{
    // The procedural classes made from script.
    [TestFixture]
    public class ProceduralClassTests
    {
        [Test]
        public void ANewProceduralMaterialIsAMaterialOfTheEmptyShaderText()
        {
            ProceduralMaterial material = new ProceduralMaterial();
            try
            {
                Assert.IsTrue(material != null, "a native material was made");
                Assert.IsInstanceOf<Material>(material);
                Material plain = new Material("");
                Assert.AreEqual(plain.shader.name, material.shader.name);
                Object.DestroyImmediate(plain);
            }
            finally
            {
                Object.DestroyImmediate(material);
            }
        }

        [Test]
        public void ANewProceduralTextureHasNoNativeTexture()
        {
            ProceduralTexture texture = new ProceduralTexture();
            Assert.IsInstanceOf<Texture>(texture);
            Assert.IsTrue(texture == null, "the empty constructor makes no native object");
        }
    }
}
