using System;
using System.Collections.Generic;
using VorelEngine;

#pragma warning disable 0169, 0414, 0649 // fields are read and written by the engine's serialization

// Script classes whose serialized fields the native serialization tests write, read and describe.
namespace VorelTests.Serialization
{
    public class OneBool : MonoBehaviour { public bool a; }
    public class TwoBools : MonoBehaviour { public bool a; public bool b; }
    public class BoolThenDouble : MonoBehaviour { public bool a; public double d; }
    public class OneString : MonoBehaviour { public string s; }
    public class OneMatrix : MonoBehaviour { public Matrix4x4 m; }
    public class OneInt : MonoBehaviour { public int value; }
    public class IntArray : MonoBehaviour { public int[] values; }
    public class OneRectOffset : MonoBehaviour { public RectOffset offset; }
    public class OneStyle : MonoBehaviour { public GUIStyle style; public GUIStyle[] styles; }
    public class IntList : MonoBehaviour { public List<int> values; }
    public class ReferenceHolder : MonoBehaviour { public ScriptableObject target; public ScriptableObject[] many; }
    public class PlainAsset : ScriptableObject { public int number; }
    public class OtherAsset : ScriptableObject { }
    public class NumbersAndText : MonoBehaviour { public int a; public float b; public string c; public List<string> d; }

    public enum IntEnum { First, Second, Third }
    public enum ByteEnum : byte { Low = 1, High = 200 }
    public enum LongEnum : long { Small = 1, Big = 1L << 40 }

    [Serializable]
    public class Inner
    {
        public int number;
        public string label;
        public ScriptableObject link;
        public Vector3[] points;
    }

    [Serializable]
    public struct InnerValue
    {
        public float weight;
        public Color32 tint;
        public string note;
    }

    [Serializable]
    public class Recording : ISerializationCallbackReceiver
    {
        public int value;
        [NonSerialized] public int before;
        [NonSerialized] public int after;
        public void OnBeforeSerialize() { before += 1; }
        public void OnAfterDeserialize() { after += 1; }
    }

    public class EveryKind : MonoBehaviour
    {
        public bool flag;
        public byte small;
        public int number;
        public float ratio;
        public double precise;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect area;
        public Quaternion turn;
        public Matrix4x4 matrix;
        public Bounds box;
        public Color colour;
        public Color32 colour32;
        public LayerMask mask;
        public IntEnum choice;
        public ByteEnum level;
        public ScriptableObject target;
        public Inner inner;
        public InnerValue innerValue;
        public AnimationCurve curve;
        public Gradient gradient;
        public RectOffset offset;
        public GUIStyle style;

        public bool[] flags;
        public byte[] bytes;
        public int[] numbers;
        public float[] ratios;
        public double[] precises;
        public string[] texts;
        public Vector2[] v2s;
        public Vector3[] v3s;
        public Vector4[] v4s;
        public Rect[] areas;
        public Quaternion[] turns;
        public Matrix4x4[] matrices;
        public Bounds[] boxes;
        public Color[] colours;
        public Color32[] colours32;
        public LayerMask[] masks;
        public IntEnum[] choices;
        public ScriptableObject[] targets;
        public Inner[] inners;
        public InnerValue[] innerValues;
        public AnimationCurve[] curves;
        public Gradient[] gradients;
        public RectOffset[] offsets;
        public GUIStyle[] styles;

        public List<bool> flagList;
        public List<byte> byteList;
        public List<int> numberList;
        public List<float> ratioList;
        public List<double> preciseList;
        public List<string> textList;
        public List<Vector2> v2List;
        public List<Vector3> v3List;
        public List<Vector4> v4List;
        public List<Rect> areaList;
        public List<Quaternion> turnList;
        public List<Matrix4x4> matrixList;
        public List<Bounds> boxList;
        public List<Color> colourList;
        public List<Color32> colour32List;
        public List<LayerMask> maskList;
        public List<ScriptableObject> targetList;
        public List<Inner> innerList;
        public List<InnerValue> innerValueList;
        public List<AnimationCurve> curveList;
        public List<GUIStyle> styleList;

        // Every field and element holds a value that differs from its default.
        public void Fill()
        {
            flag = true; small = 7; number = -12; ratio = 0.25f; precise = 1.0 / 3.0; text = "héllo";
            v2 = new Vector2(1, 2); v3 = new Vector3(3, 4, 5); v4 = new Vector4(6, 7, 8, 9);
            area = new Rect(1, 2, 3, 4); turn = new Quaternion(0, 0, 0.5f, 0.5f);
            for (int i = 0; i < 16; ++i) matrix[i] = i + 1;
            box = new Bounds(new Vector3(1, 1, 1), new Vector3(2, 4, 6));
            colour = new Color(0.1f, 0.2f, 0.3f, 0.4f); colour32 = new Color32(1, 2, 3, 4); mask = 0x55;
            choice = IntEnum.Third; level = ByteEnum.High;
            inner = new Inner { number = 5, label = "inner", points = new[] { new Vector3(1, 2, 3) } };
            innerValue = new InnerValue { weight = 2.5f, tint = new Color32(9, 8, 7, 6), note = "value" };
            flags = new[] { true, false, true }; bytes = new byte[] { 1, 2, 3, 4, 5 };
            numbers = new[] { 1, -2, 3 }; ratios = new[] { 0.5f }; precises = new[] { 2.0, -4.0 };
            texts = new[] { "a", null, "ccc" }; v2s = new[] { v2 }; v3s = new[] { v3, v3 }; v4s = new[] { v4 };
            areas = new[] { area }; turns = new[] { turn }; matrices = new[] { matrix, matrix }; boxes = new[] { box };
            colours = new[] { colour }; colours32 = new[] { colour32 }; masks = new LayerMask[] { 3, 4 };
            choices = new[] { IntEnum.Second }; targets = new ScriptableObject[] { null };
            inners = new[] { new Inner { number = 1 }, null, new Inner { label = "third" } };
            innerValues = new[] { innerValue, new InnerValue { weight = 1 } };
            flagList = new List<bool>(flags); byteList = new List<byte>(bytes); numberList = new List<int>(numbers);
            ratioList = new List<float>(ratios); preciseList = new List<double>(precises);
            textList = new List<string> { "x", "yy" }; v2List = new List<Vector2>(v2s); v3List = new List<Vector3>(v3s);
            v4List = new List<Vector4>(v4s); areaList = new List<Rect>(areas); turnList = new List<Quaternion>(turns);
            matrixList = new List<Matrix4x4>(matrices); boxList = new List<Bounds>(boxes);
            colourList = new List<Color>(colours); colour32List = new List<Color32>(colours32);
            maskList = new List<LayerMask>(masks); targetList = new List<ScriptableObject> { null };
            innerList = new List<Inner> { new Inner { number = 42 } }; innerValueList = new List<InnerValue>(innerValues);
            curve = new AnimationCurve(new Keyframe(1, 2), new Keyframe(0, 1, 0.5f, 0.25f));
            gradient = new Gradient(); offset = new RectOffset(); style = new GUIStyle();
            curves = new[] { curve, null }; gradients = new[] { gradient }; offsets = new RectOffset[] { null, offset };
            styles = new[] { style }; curveList = new List<AnimationCurve> { null }; styleList = new List<GUIStyle> { style };
        }
    }

    // Field selection.
    public class Selection : MonoBehaviour
    {
        [SerializeField] private int privateMarked;
        public static int publicStatic;
        public readonly int publicReadonly;
        public const int publicConst = 3;
        [NonSerialized] public int notSerialized;
        public Action callback;
        private int privatePlain;
        public Selection self;
        public SelfValue selfValue;
        public int last;
    }

    [Serializable]
    public class SelfValue
    {
        public SelfValue again;
        public int kept;
    }

    [SerializePrivateVariables]
    public class PrivateVariables : MonoBehaviour
    {
        private int hidden;
        public int shown;
    }

    public class BaseScript : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int baseField;
        [NonSerialized] public int before;
        [NonSerialized] public int after;
        public void OnBeforeSerialize() { before += 1; }
        public void OnAfterDeserialize() { after += 1; }
    }

    public class DerivedScript : BaseScript
    {
        public int derivedField;
        public Recording recording;
        public Recording[] recordings;
    }

    // Composition cycles end at the depth limit.
    [Serializable] public class ChainA { public int a; public ChainB next; public ChainB other; public int[] values; }
    [Serializable] public class ChainB { public int b; public ChainA next; }
    public class Deep : MonoBehaviour { public ChainA root; }

    public class UnsupportedEnum : MonoBehaviour { public LongEnum wide; public int after; }

    // The nested-class gate.
    public class NotMarked { public int x; }
    [Serializable] public abstract class AbstractMarked { public int x; }
    public interface IShape { }
    public class Gate : MonoBehaviour
    {
        public NotMarked notMarked;
        public AbstractMarked abstractMarked;
        public IShape shape;
        public Version coreLibrary;
        public NUnit.Framework.AssertionException otherAssembly;
        public int kept;
    }

    public class ManyReferences : MonoBehaviour { public ScriptableObject[] items; public List<ScriptableObject> list; }

    // The benchmark's class: twenty fields.
    public class TwentyFields : MonoBehaviour
    {
        public int i0, i1, i2, i3, i4, i5;
        public float f0, f1, f2, f3, f4, f5, f6, f7, f8, f9;
        public Vector3 position;
        public string label;
        public float[] samples;
        public int i6;
        public void Fill()
        {
            i0 = 1; i1 = 2; i2 = 3; i3 = 4; i4 = 5; i5 = 6; i6 = 7;
            f0 = 0.5f; f1 = 1.5f; f2 = 2.5f; f3 = 3.5f; f4 = 4.5f; f5 = 5.5f; f6 = 6.5f; f7 = 7.5f; f8 = 8.5f; f9 = 9.5f;
            position = new Vector3(1, 2, 3);
            label = "twenty fields";
            samples = new float[16];
            for (int i = 0; i < 16; ++i) samples[i] = i;
        }
    }
}
