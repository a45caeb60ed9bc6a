using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A shader with values for its properties. Properties are reached by ID (Shader.PropertyToID)
    // or by name; vectors are stored through the colour property of their name and integers
    // through the float property.
    public class Material : Object
    {
        private const string kMainColorName = "_Color";
        private const string kMainTextureName = "_MainTex";

        // A new material with a shader parsed from the text.
        public Material(string contents)
        {
            Internal_CreateWithString(this, contents);
        }

        public Material(Shader shader)
        {
            Internal_CreateWithShader(this, shader);
        }

        // A copy of the source's shader and properties.
        public Material(Material source)
        {
            Internal_CreateWithMaterial(this, source);
        }

        public static Material Create(string scriptContents)
        {
            return new Material(scriptContents);
        }

        // The error shader when the material has none.
        public extern Shader shader
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color color
        {
            get { return GetColor(kMainColorName); }
            set { SetColor(kMainColorName, value); }
        }

        public Texture mainTexture
        {
            get { return GetTexture(kMainTextureName); }
            set { SetTexture(kMainTextureName, value); }
        }

        public Vector2 mainTextureOffset
        {
            get { return GetTextureOffset(kMainTextureName); }
            set { SetTextureOffset(kMainTextureName, value); }
        }

        public Vector2 mainTextureScale
        {
            get { return GetTextureScale(kMainTextureName); }
            set { SetTextureScale(kMainTextureName, value); }
        }

        public void SetColor(string propertyName, Color color)
        {
            SetColor(Shader.PropertyToID(propertyName), color);
        }

        public void SetColor(int nameID, Color color)
        {
            INTERNAL_CALL_SetColor(this, nameID, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetColor(Material self, int nameID, ref Color color);

        public Color GetColor(string propertyName)
        {
            return GetColor(Shader.PropertyToID(propertyName));
        }

        // (0, 0, 0, 0) for a missing property.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetColor(int nameID);

        public void SetVector(string propertyName, Vector4 vector)
        {
            SetColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
        }

        public void SetVector(int nameID, Vector4 vector)
        {
            SetColor(nameID, new Color(vector.x, vector.y, vector.z, vector.w));
        }

        public Vector4 GetVector(string propertyName)
        {
            Color c = GetColor(propertyName);
            return new Vector4(c.r, c.g, c.b, c.a);
        }

        public Vector4 GetVector(int nameID)
        {
            Color c = GetColor(nameID);
            return new Vector4(c.r, c.g, c.b, c.a);
        }

        public void SetTexture(string propertyName, Texture texture)
        {
            SetTexture(Shader.PropertyToID(propertyName), texture);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(int nameID, Texture texture);

        public Texture GetTexture(string propertyName)
        {
            return GetTexture(Shader.PropertyToID(propertyName));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture GetTexture(int nameID);

        // (0, 0) offset and (1, 1) scale when the material has no such texture.
        public Vector2 GetTextureOffset(string propertyName)
        {
            Vector2 offset;
            Internal_GetTextureOffset(this, propertyName, out offset);
            return offset;
        }

        public Vector2 GetTextureScale(string propertyName)
        {
            Vector2 scale;
            Internal_GetTextureScale(this, propertyName, out scale);
            return scale;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_GetTextureOffset(Material mat, string name, out Vector2 output);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_GetTextureScale(Material mat, string name, out Vector2 output);

        public void SetTextureOffset(string propertyName, Vector2 offset)
        {
            INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset);
        }

        public void SetTextureScale(string propertyName, Vector2 scale)
        {
            INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetTextureOffset(Material self, string propertyName, ref Vector2 offset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetTextureScale(Material self, string propertyName, ref Vector2 scale);

        public void SetMatrix(string propertyName, Matrix4x4 matrix)
        {
            SetMatrix(Shader.PropertyToID(propertyName), matrix);
        }

        public void SetMatrix(int nameID, Matrix4x4 matrix)
        {
            INTERNAL_CALL_SetMatrix(this, nameID, ref matrix);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetMatrix(Material self, int nameID, ref Matrix4x4 matrix);

        public Matrix4x4 GetMatrix(string propertyName)
        {
            return GetMatrix(Shader.PropertyToID(propertyName));
        }

        // The identity for a missing property.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Matrix4x4 GetMatrix(int nameID);

        public void SetFloat(string propertyName, float value)
        {
            SetFloat(Shader.PropertyToID(propertyName), value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(int nameID, float value);

        public float GetFloat(string propertyName)
        {
            return GetFloat(Shader.PropertyToID(propertyName));
        }

        // 0 for a missing property.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetFloat(int nameID);

        public void SetInt(string propertyName, int value)
        {
            SetFloat(propertyName, (float)value);
        }

        public void SetInt(int nameID, int value)
        {
            SetFloat(nameID, (float)value);
        }

        // The float value truncated toward zero.
        public int GetInt(string propertyName)
        {
            return (int)GetFloat(propertyName);
        }

        public int GetInt(int nameID)
        {
            return (int)GetFloat(nameID);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetBuffer(string propertyName, ComputeBuffer buffer);

        public bool HasProperty(string propertyName)
        {
            return HasProperty(Shader.PropertyToID(propertyName));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasProperty(int nameID);

        public string GetTag(string tag, bool searchFallbacks)
        {
            return GetTag(tag, searchFallbacks, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetTag(string tag, bool searchFallbacks, string defaultValue);

        // Floats and colours become start * (1 - t) + end * t, with t clamped into 0..1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Lerp(Material start, Material end, float t);

        public extern int passCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Makes the pass current on the device; false (with an error for a pass out of range)
        // when it cannot.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetPass(int pass);

        // The shader's queue while the material has no queue of its own (-1).
        public extern int renderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateWithString(Material mono, string contents);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateWithShader(Material mono, Shader shader);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateWithMaterial(Material mono, Material source);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyPropertiesFromMaterial(Material mat);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void EnableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableKeyword(string keyword);

        public extern string[] shaderKeywords
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
