using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Per-draw property overrides. Adding a name twice keeps both records; lookups take the first
    // record of the name and shape. The native block lives from the constructor to the finalizer.
    public sealed class MaterialPropertyBlock
    {
        internal IntPtr m_Ptr;

        public MaterialPropertyBlock()
        {
            InitBlock();
        }

        ~MaterialPropertyBlock()
        {
            DestroyBlock();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void InitBlock();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void DestroyBlock();

        public void AddFloat(string name, float value)
        {
            AddFloat(Shader.PropertyToID(name), value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddFloat(int nameID, float value);

        public void AddVector(string name, Vector4 value)
        {
            AddVector(Shader.PropertyToID(name), value);
        }

        public void AddVector(int nameID, Vector4 value)
        {
            INTERNAL_CALL_AddVector(this, nameID, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AddVector(MaterialPropertyBlock self, int nameID, ref Vector4 value);

        // Converted to the linear colour space when the game renders in it.
        public void AddColor(string name, Color value)
        {
            AddColor(Shader.PropertyToID(name), value);
        }

        public void AddColor(int nameID, Color value)
        {
            INTERNAL_CALL_AddColor(this, nameID, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AddColor(MaterialPropertyBlock self, int nameID, ref Color value);

        public void AddMatrix(string name, Matrix4x4 value)
        {
            AddMatrix(Shader.PropertyToID(name), value);
        }

        public void AddMatrix(int nameID, Matrix4x4 value)
        {
            INTERNAL_CALL_AddMatrix(this, nameID, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AddMatrix(MaterialPropertyBlock self, int nameID, ref Matrix4x4 value);

        public void AddTexture(string name, Texture value)
        {
            AddTexture(Shader.PropertyToID(name), value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddTexture(int nameID, Texture value);

        public float GetFloat(string name)
        {
            return GetFloat(Shader.PropertyToID(name));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetFloat(int nameID);

        public Vector4 GetVector(string name)
        {
            return GetVector(Shader.PropertyToID(name));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector4 GetVector(int nameID);

        public Matrix4x4 GetMatrix(string name)
        {
            return GetMatrix(Shader.PropertyToID(name));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Matrix4x4 GetMatrix(int nameID);

        public Texture GetTexture(string name)
        {
            return GetTexture(Shader.PropertyToID(name));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture GetTexture(int nameID);

        // Empties the block and keeps its storage.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();
    }
}
