using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls for the shader, material and compute tests; bodies in
    // Runtime/Mono/Tests/ShaderCalls.cpp.
    public static class ShaderCalls
    {
        // A compute shader with kernels "Main" and "Main" (twins) and one 32-byte constant buffer
        // holding "_Near" at 24 and "_Both" at 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ComputeShader CreateComputeShader();

        // The float at a byte offset of the constant-buffer data.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float ConstantAt(ComputeShader shader, int offset);

        // Adds the shader to the name map under the name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RegisterShaderName(Shader shader, string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GlobalKeywordEnabled(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GlobalFloat(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 GlobalVector(string name);

        // The compute-buffer handle held for the name by the material's sheet and by the global
        // sheet (0 for none), and a compute buffer's own device handle.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int MaterialBuffer(Material material, string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GlobalBuffer(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int BufferHandle(ComputeBuffer buffer);

        // The shader of the last successful script SetPass.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader LastPassShader();
    }
}
