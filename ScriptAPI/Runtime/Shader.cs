using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How a fixed-function texture stage makes its coordinates.
    public enum TexGenMode
    {
        None = 0,
        SphereMap = 1,
        Object = 2,
        EyeLinear = 3,
        CubeReflect = 4,
        CubeNormal = 5
    }

    // A shader asset: lookup by name, its level of detail and queue, and the global shader state
    // (keywords and the properties every material sees). Names become property IDs through
    // PropertyToID; the name overloads look the ID up on every call.
    public sealed class Shader : Object
    {
        public Shader()
        {
        }

        // Null when no shader has that name (old built-in names are tried after the name itself).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Shader FindBuiltin(string name);

        // False when the shader fell back to the error shader.
        public extern bool isSupported
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EnableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DisableKeyword(string keyword);

        public extern int maximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int globalMaximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int renderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static void SetGlobalColor(string propertyName, Color color)
        {
            SetGlobalColor(PropertyToID(propertyName), color);
        }

        // Stored as authored: global colours are not converted to the linear colour space.
        public static void SetGlobalColor(int nameID, Color color)
        {
            INTERNAL_CALL_SetGlobalColor(nameID, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetGlobalColor(int nameID, ref Color color);

        public static void SetGlobalVector(string propertyName, Vector4 vector)
        {
            SetGlobalColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
        }

        public static void SetGlobalVector(int nameID, Vector4 vector)
        {
            SetGlobalColor(nameID, new Color(vector.x, vector.y, vector.z, vector.w));
        }

        public static void SetGlobalFloat(string propertyName, float value)
        {
            SetGlobalFloat(PropertyToID(propertyName), value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalFloat(int nameID, float value);

        public static void SetGlobalInt(string propertyName, int value)
        {
            SetGlobalFloat(propertyName, (float)value);
        }

        public static void SetGlobalInt(int nameID, int value)
        {
            SetGlobalFloat(nameID, (float)value);
        }

        public static void SetGlobalTexture(string propertyName, Texture tex)
        {
            SetGlobalTexture(PropertyToID(propertyName), tex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalTexture(int nameID, Texture tex);

        public static void SetGlobalMatrix(string propertyName, Matrix4x4 mat)
        {
            SetGlobalMatrix(PropertyToID(propertyName), mat);
        }

        public static void SetGlobalMatrix(int nameID, Matrix4x4 mat)
        {
            INTERNAL_CALL_SetGlobalMatrix(nameID, ref mat);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetGlobalMatrix(int nameID, ref Matrix4x4 mat);

        // Both only change a global texture property that exists.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalTexGenMode(string propertyName, TexGenMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalTextureMatrixName(string propertyName, string matrixName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalBuffer(string propertyName, ComputeBuffer buffer);

        // Equal names give equal IDs for the whole run; a null name gives -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyToID(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WarmupAllShaders();
    }
}
