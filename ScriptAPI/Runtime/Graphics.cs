using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The queued draw's settings, passed by reference (layout of the native record).
    internal struct Internal_DrawMeshTRArguments
    {
        public int layer;
        public int submeshIndex;
        public Quaternion rotation;
        public Vector3 position;
        public int castShadows;
        public int receiveShadows;
    }

    internal struct Internal_DrawMeshMatrixArguments
    {
        public int layer;
        public int submeshIndex;
        public Matrix4x4 matrix;
        public int castShadows;
        public int receiveShadows;
    }

    internal struct InternalDrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material mat;
    }

    // Drawing outside the scene: meshes queued for this frame's cameras or drawn at once with the
    // current pass, procedural draws, screen-space textures, full-screen blits and the active
    // render target. Main thread only.
    public sealed class Graphics
    {
        // ---- queued meshes ----

        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer)
        {
            DrawMesh(mesh, position, rotation, material, layer, null, 0, null, true, true);
        }

        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                    Camera camera, int submeshIndex, MaterialPropertyBlock properties,
                                    bool castShadows, bool receiveShadows)
        {
            var arguments = new Internal_DrawMeshTRArguments();
            arguments.position = position;
            arguments.rotation = rotation;
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshTR(ref arguments, properties, material, mesh, camera);
        }

        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer)
        {
            DrawMesh(mesh, matrix, material, layer, null, 0, null, true, true);
        }

        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                    int submeshIndex, MaterialPropertyBlock properties, bool castShadows,
                                    bool receiveShadows)
        {
            var arguments = new Internal_DrawMeshMatrixArguments();
            arguments.matrix = matrix;
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshMatrix(ref arguments, properties, material, mesh, camera);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_DrawMeshTR(ref Internal_DrawMeshTRArguments arguments, MaterialPropertyBlock properties,
                                                       Material material, Mesh mesh, Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_DrawMeshMatrix(ref Internal_DrawMeshMatrixArguments arguments, MaterialPropertyBlock properties,
                                                           Material material, Mesh mesh, Camera camera);

        // ---- immediate meshes (after a material's SetPass) ----

        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation) { DrawMeshNow(mesh, position, rotation, -1); }
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation, materialIndex);
        }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, materialIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawMeshNow1(Mesh mesh, ref Vector3 position, ref Quaternion rotation, int materialIndex);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, ref Matrix4x4 matrix, int materialIndex);

        // ---- procedural draws ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawProcedural(MeshTopology topology, int vertexCount, int instanceCount);
        public static void DrawProcedural(MeshTopology topology, int vertexCount) { DrawProcedural(topology, vertexCount, 1); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs, int argsOffset);
        public static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs)
        {
            DrawProceduralIndirect(topology, bufferWithArgs, 0);
        }

        // ---- screen textures (pixel coordinates, y down) ----

        public static void DrawTexture(Rect screenRect, Texture texture) { DrawTexture(screenRect, texture, null); }
        public static void DrawTexture(Rect screenRect, Texture texture, Material mat)
        {
            DrawTexture(screenRect, texture, 0, 0, 0, 0, mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder,
                                       int bottomBorder, Material mat)
        {
            DrawTexture(screenRect, texture, new Rect(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                       int topBorder, int bottomBorder, Material mat)
        {
            DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder,
                        new Color(0.5f, 0.5f, 0.5f, 0.5f), mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                       int topBorder, int bottomBorder, Color color, Material mat)
        {
            var arguments = new InternalDrawTextureArguments();
            arguments.screenRect = screenRect;
            arguments.texture = texture;
            arguments.sourceRect = sourceRect;
            arguments.leftBorder = leftBorder;
            arguments.rightBorder = rightBorder;
            arguments.topBorder = topBorder;
            arguments.bottomBorder = bottomBorder;
            arguments.color = color;
            arguments.mat = mat;
            DrawTexture(ref arguments);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void DrawTexture(ref InternalDrawTextureArguments arguments);

        // ---- blits ----

        // Copies source into dest (the back buffer for null) with the built-in copy shader.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Blit(Texture source, RenderTexture dest);

        public static void Blit(Texture source, RenderTexture dest, Material mat) { Blit(source, dest, mat, -1); }
        // pass -1 draws every pass of the material's shader.
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass)
        {
            Internal_BlitMaterial(source, dest, mat, pass, true);
        }
        public static void Blit(Texture source, Material mat) { Blit(source, mat, -1); }
        public static void Blit(Texture source, Material mat, int pass) { Internal_BlitMaterial(source, null, mat, pass, false); }

        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, params Vector2[] offsets)
        {
            Internal_BlitMultiTap(source, dest, mat, offsets);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, Material mat, int pass, bool setRT);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_BlitMultiTap(Texture source, RenderTexture dest, Material mat, Vector2[] offsets);

        // ---- render targets ----

        public static void SetRenderTarget(RenderTexture rt) { Internal_SetRT(rt, 0, -1); }
        public static void SetRenderTarget(RenderTexture rt, int mipLevel) { Internal_SetRT(rt, mipLevel, -1); }
        public static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
        {
            Internal_SetRTBuffer(ref colorBuffer, ref depthBuffer);
        }
        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer)
        {
            Internal_SetRTBuffers(colorBuffers, ref depthBuffer);
        }

        public static RenderBuffer activeColorBuffer { get { RenderBuffer buffer; GetActiveColorBuffer(out buffer); return buffer; } }
        public static RenderBuffer activeDepthBuffer { get { RenderBuffer buffer; GetActiveDepthBuffer(out buffer); return buffer; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetRT(RenderTexture rt, int mipLevel, int face);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetRTBuffer(ref RenderBuffer colorBuffer, ref RenderBuffer depthBuffer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetRTBuffers(RenderBuffer[] colorBuffers, ref RenderBuffer depthBuffer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetActiveColorBuffer(out RenderBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetActiveDepthBuffer(out RenderBuffer buffer);

        // ---- random-write targets ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearRandomWriteTargets();
        public static void SetRandomWriteTarget(int index, RenderTexture uav) { Internal_SetRandomWriteTargetRT(index, uav); }
        public static void SetRandomWriteTarget(int index, ComputeBuffer uav) { Internal_SetRandomWriteTargetBuffer(index, uav); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetRandomWriteTargetRT(int index, RenderTexture uav);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetRandomWriteTargetBuffer(int index, ComputeBuffer uav);

        // ---- vertex lights ----

        // The lights (null elements skipped) become the device's vertex lights, with the ambient light.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetupVertexLights(Light[] lights);
    }
}
