// Script calls of the static Graphics class: meshes queued for this frame's cameras and meshes
// drawn at once with the current script pass, procedural draws, screen textures, blits, the
// active render target and its buffers, random-write targets and vertex lights. Refusals are
// error log entries and leave the device untouched. Main thread only.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/ScriptBindings/GraphicsBindings.h"
#include "Runtime/ScriptBindings/RenderBufferRecords.h"
#include "Runtime/ScriptBindings/ShaderBindings.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

namespace GraphicsBindingsDetail
{
// Colour buffers one SetRenderTarget call takes.
const int kMaxScriptColorBuffers = 4;

void LogGraphicsError(const char* message) { WriteLogEntry(message, 0, "", 0, kLogModeError); }

Matrix4x4f MatrixFromScripting(const ScriptingMatrix4x4& matrix)
{
    Matrix4x4f result;
    std::memcpy(result.m_Data, matrix.Data(), sizeof(float) * 16);
    return result;
}

// The queued draw: no argument raises (a null camera queues for every camera, a null mesh draws
// nothing); a passed block with a record is copied into the renderer, so later script changes to
// the block do not reach this frame's draw.
void QueueMesh(const Matrix4x4f& matrix, int layer, int submeshIndex, bool castShadows, bool receiveShadows,
               MonoObject* properties, MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    Camera* target = ScriptingObjectToCamera(camera);
    MeshIntermediateRenderer* renderer =
        DrawMeshIntermediate(matrix, ScriptingObjectToMesh(mesh), PPtr<Material>(ScriptingObjectToMaterial(material)), layer,
                             castShadows, receiveShadows, submeshIndex, target ? &target->GetIntermediateRenderers() : nullptr);
    if (!renderer || !properties)
        return;
    if (const MaterialPropertyBlock* block = static_cast<const MaterialPropertyBlock*>(*GetPointerWrapperSlot(properties)))
        renderer->SetPropertyBlock(*block);
}

// The immediate draws need a pass that a script's SetPass made current; its channel assignments
// feed the draw.
const ChannelAssigns* CurrentScriptPassChannels()
{
    const ChannelAssigns* channels = GetScriptPassState().channels;
    if (!GetScriptPassShader() || !channels)
    {
        LogGraphicsError("DrawMesh requires material.SetPass before!");
        return nullptr;
    }
    return channels;
}

// Colour and depth buffers from render textures or both from the screen; the records are
// checked before any device call.
void SetRenderTargetBuffers(const ScriptingRenderBuffer* colors, int count, const ScriptingRenderBuffer& depth)
{
    RenderTexture* colorTextures[kMaxScriptColorBuffers];
    RenderSurfaceHandle colorSurfaces[kMaxScriptColorBuffers];
    for (int i = 0; i < count; ++i)
        if (!ResolveScriptRenderBuffer(colors[i], colorTextures[i], colorSurfaces[i]))
            return;
    RenderTexture* depthTexture = nullptr;
    RenderSurfaceHandle depthSurface = nullptr;
    if (!ResolveScriptRenderBuffer(depth, depthTexture, depthSurface))
        return;
    const bool colorFromScreen = colorTextures[0] == nullptr;
    const bool depthFromScreen = depthTexture == nullptr;
    if (colorFromScreen && !depthFromScreen)
    {
        LogGraphicsError("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set color buffer from the screen.");
        return;
    }
    if (!colorFromScreen && depthFromScreen)
    {
        LogGraphicsError("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth buffer from the screen.");
        return;
    }
    if (colorFromScreen)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        return;
    }
    RenderTexture::SetActiveBuffers(count, colorSurfaces, depthSurface, colorTextures[0], 0, -1, 0);
}

void GetActiveBuffer(ScriptingRenderBuffer* out, bool depth)
{
    out->m_RenderTextureInstanceID = 0;
    out->m_BufferPtr = nullptr;
    RenderTexture* active = RenderTexture::GetActive();
    if (!active)
        return;
    GfxDevice& device = GetGfxDevice();
    out->m_RenderTextureInstanceID = active->GetInstanceID();
    out->m_BufferPtr = depth ? device.GetActiveRenderDepthSurface() : device.GetActiveRenderColorSurface(0);
}
} // namespace GraphicsBindingsDetail

using namespace GraphicsBindingsDetail;

void ICall_VorelEngine_Graphics_Internal_DrawMeshTR(ScriptingDrawMeshTRArguments* arguments, MonoObject* properties,
                                                    MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    Matrix4x4f matrix;
    matrix.SetTR(arguments->position, arguments->rotation);
    QueueMesh(matrix, arguments->layer, arguments->submeshIndex, arguments->castShadows != 0, arguments->receiveShadows != 0,
              properties, material, mesh, camera);
}

void ICall_VorelEngine_Graphics_Internal_DrawMeshMatrix(ScriptingDrawMeshMatrixArguments* arguments, MonoObject* properties,
                                                        MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    QueueMesh(MatrixFromScripting(arguments->matrix), arguments->layer, arguments->submeshIndex, arguments->castShadows != 0,
              arguments->receiveShadows != 0, properties, material, mesh, camera);
}

void ICall_VorelEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, Vector3f* position, Quaternionf* rotation,
                                                                    int32_t materialIndex)
{
    const ChannelAssigns* channels = CurrentScriptPassChannels();
    if (!channels)
        return;
    DrawMeshNowWithTransform(*channels, *ScriptingObjectToMeshOrThrow(mesh), *position, *rotation, materialIndex);
}

void ICall_VorelEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, ScriptingMatrix4x4* matrix, int32_t materialIndex)
{
    const ChannelAssigns* channels = CurrentScriptPassChannels();
    if (!channels)
        return;
    DrawMeshNowWithMatrix(*channels, *ScriptingObjectToMeshOrThrow(mesh), MatrixFromScripting(*matrix), materialIndex);
}

void ICall_VorelEngine_Graphics_DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    DrawProcedural(GfxPrimitiveType(topology), vertexCount, instanceCount);
}

void ICall_VorelEngine_Graphics_DrawProceduralIndirect(int32_t topology, MonoObject* bufferWithArgs, int32_t argsOffset)
{
    ComputeBuffer* buffer = bufferWithArgs ? static_cast<ComputeBuffer*>(*GetPointerWrapperSlot(bufferWithArgs)) : nullptr;
    DrawProceduralIndirect(GfxPrimitiveType(topology), buffer ? buffer->GetBufferID() : ComputeBufferID(), uint32_t(argsOffset));
}

void (*g_ScriptDrawTextureObserver)(const ScriptingDrawTextureArguments& arguments) = nullptr;

void ICall_VorelEngine_Graphics_DrawTexture(ScriptingDrawTextureArguments* arguments)
{
    if (g_ScriptDrawTextureObserver)
        g_ScriptDrawTextureObserver(*arguments);
    Rectf screen, source;
    std::memcpy(&screen, &arguments->screenRect, sizeof(screen));
    std::memcpy(&source, &arguments->sourceRect, sizeof(source));
    DrawGUITexture(screen, ScriptingObjectToTexture(arguments->texture), source, arguments->leftBorder, arguments->rightBorder,
                   arguments->topBorder, arguments->bottomBorder, arguments->color, ScriptingObjectToMaterial(arguments->mat));
}

void ICall_VorelEngine_Graphics_Blit(MonoObject* source, MonoObject* dest)
{
    ImageFilters::Blit(ScriptingObjectToTexture(source), ScriptingObjectToRenderTexture(dest));
}

void ICall_VorelEngine_Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* dest, MonoObject* material, int32_t pass,
                                                      MonoBoolean setRT)
{
    Material* mat = ScriptingObjectToMaterial(material);
    if (!mat)
    {
        LogGraphicsError("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::BlitWithMaterial(ScriptingObjectToTexture(source), ScriptingObjectToRenderTexture(dest), *mat, pass, setRT != 0);
}

void ICall_VorelEngine_Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* dest, MonoObject* material, MonoArray* offsets)
{
    Material* mat = ScriptingObjectToMaterial(material);
    if (!mat)
    {
        LogGraphicsError("Graphics.BlitMultiTap: material is null");
        return;
    }
    const ScriptingArrayRange<Vector2f> taps = GetScriptingArrayRange<Vector2f>(offsets);
    Graphics::Internal_BlitMultiTap(ScriptingObjectToTexture(source), ScriptingObjectToRenderTexture(dest), *mat, taps.elements,
                                    int(taps.length));
}

void ICall_VorelEngine_Graphics_Internal_SetRT(MonoObject* rt, int32_t mipLevel, int32_t face)
{
    RenderTexture::SetActive(ScriptingObjectToRenderTexture(rt), mipLevel, face, 0);
}

void ICall_VorelEngine_Graphics_Internal_SetRTBuffer(ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth)
{
    SetRenderTargetBuffers(color, 1, *depth);
}

void ICall_VorelEngine_Graphics_Internal_SetRTBuffers(MonoArray* colors, ScriptingRenderBuffer* depth)
{
    const ScriptingArrayRange<ScriptingRenderBuffer> buffers = GetScriptingArrayRange<ScriptingRenderBuffer>(colors);
    if (buffers.length < 1 || buffers.length > size_t(kMaxScriptColorBuffers))
    {
        LogGraphicsError("Invalid color buffer count for SetRenderTarget");
        return;
    }
    SetRenderTargetBuffers(buffers.elements, int(buffers.length), *depth);
}

void ICall_VorelEngine_Graphics_GetActiveColorBuffer(ScriptingRenderBuffer* buffer) { GetActiveBuffer(buffer, false); }
void ICall_VorelEngine_Graphics_GetActiveDepthBuffer(ScriptingRenderBuffer* buffer) { GetActiveBuffer(buffer, true); }

void ICall_VorelEngine_Graphics_ClearRandomWriteTargets() { GetGfxDevice().ClearRandomWriteTargets(); }

void ICall_VorelEngine_Graphics_Internal_SetRandomWriteTargetRT(int32_t index, MonoObject* uav)
{
    RenderTexture* texture = ScriptingObjectToRenderTexture(uav);
    GetGfxDevice().SetRandomWriteTargetTexture(index, texture ? texture->GetTextureID() : TextureID());
}

void ICall_VorelEngine_Graphics_Internal_SetRandomWriteTargetBuffer(int32_t index, MonoObject* uav)
{
    ComputeBuffer* buffer = GetPointerWrapperRecordOrRaise<ComputeBuffer>(uav);
    GetGfxDevice().SetRandomWriteTargetBuffer(index, buffer->GetBufferID());
}

void ICall_VorelEngine_Graphics_SetupVertexLights(MonoArray* lights)
{
    const ScriptingArrayRange<MonoObject*> elements = GetScriptingArrayRange<MonoObject*>(lights);
    std::vector<Light*> converted(elements.length);
    for (size_t i = 0; i < elements.length; ++i)
        converted[i] = ScriptingObjectToLight(elements.elements[i]);
    Graphics::SetupVertexLights(GetGfxDevice(), converted.data(), int(converted.size()));
}
