// Script calls of GL: immediate-mode geometry through the device, the device's view, world and
// projection matrices, the pixel and orthographic matrices, a private matrix stack (three stacks
// of 16 slots, so at most 15 pushes outstanding), clears and the device switches. Main thread only.

#include "Runtime/ScriptBindings/GLBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/GraphicsHelper.h"

#include "ICallPrototypes.gen.h"

#include <cstring>

namespace GLBindingsDetail
{
struct ScriptMatrixStack
{
    enum { kSlots = 16 };
    Matrix4x4f slots[kSlots];
    int depth = 1;

    void Reset()
    {
        depth = 1;
        slots[0].SetIdentity();
    }
    void Push(const float* matrix)
    {
        if (depth >= kSlots)
        {
            WriteLogEntry("Matrix stack full depth reached", 0, "", 0, kLogModeError);
            return;
        }
        std::memcpy(slots[depth - 1].m_Data, matrix, sizeof(float) * 16);
        ++depth;
    }
    // The slot a pop restores: the one below the depth after lowering it.
    const float* Pop()
    {
        if (depth <= 1)
            WriteLogEntry("Matrix stack empty", 0, "", 0, kLogModeError);
        else
            --depth;
        return slots[depth - 1].m_Data;
    }
};

ScriptMatrixStack s_ViewStack, s_WorldStack, s_ProjectionStack;

void ResetScriptMatrixStacks()
{
    s_ViewStack.Reset();
    s_WorldStack.Reset();
    s_ProjectionStack.Reset();
}

Matrix4x4f GLMatrixFromScripting(const ScriptingMatrix4x4& matrix)
{
    Matrix4x4f result;
    std::memcpy(result.m_Data, matrix.Data(), sizeof(float) * 16);
    return result;
}

ScriptingMatrix4x4 GLMatrixToScripting(const float* data)
{
    ScriptingMatrix4x4 result;
    std::memcpy(result.Data(), data, sizeof(float) * 16);
    return result;
}
} // namespace GLBindingsDetail

using namespace GLBindingsDetail;

void RegisterGLMatrixStackStartupCallback()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddStaticInitCleanupCallbacks(&ResetScriptMatrixStacks, nullptr, 0);
}

void ICall_VorelEngine_GL_Vertex3(float x, float y, float z) { GetGfxDevice().ImmediateVertex(x, y, z); }
void ICall_VorelEngine_GL_INTERNAL_CALL_Vertex(Vector3f* v) { GetGfxDevice().ImmediateVertex(v->x, v->y, v->z); }
void ICall_VorelEngine_GL_INTERNAL_CALL_Color(ColorRGBA* c) { GetGfxDevice().ImmediateColor(c->r, c->g, c->b, c->a); }
void ICall_VorelEngine_GL_INTERNAL_CALL_TexCoord(Vector3f* v) { GetGfxDevice().ImmediateTexCoordAll(v->x, v->y, v->z); }
void ICall_VorelEngine_GL_TexCoord2(float x, float y) { GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f); }
void ICall_VorelEngine_GL_TexCoord3(float x, float y, float z) { GetGfxDevice().ImmediateTexCoordAll(x, y, z); }
void ICall_VorelEngine_GL_MultiTexCoord2(int32_t unit, float x, float y) { GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f); }
void ICall_VorelEngine_GL_MultiTexCoord3(int32_t unit, float x, float y, float z) { GetGfxDevice().ImmediateTexCoord(unit, x, y, z); }
void ICall_VorelEngine_GL_INTERNAL_CALL_MultiTexCoord(int32_t unit, Vector3f* v) { GetGfxDevice().ImmediateTexCoord(unit, v->x, v->y, v->z); }

void ICall_VorelEngine_GL_Begin(int32_t mode)
{
    GfxPrimitiveType shape;
    switch (mode)
    {
    case 4: shape = kPrimitiveTriangles; break;
    case 5: shape = kPrimitiveTriangleStrip; break;
    case 7: shape = kPrimitiveQuads; break;
    case 1: shape = kPrimitiveLines; break;
    default: RaiseEngineException("Invalid mode for GL.Begin");
    }
    GetGfxDevice().ImmediateBegin(shape);
}

void ICall_VorelEngine_GL_End() { GetGfxDevice().ImmediateEnd(); }

void ICall_VorelEngine_GL_LoadOrtho() { LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false); }

void ICall_VorelEngine_GL_LoadPixelMatrix()
{
    const CameraView* camera = GetRenderManager().GetCurrentCamera();
    if (!camera)
        return;
    LoadPixelMatrix(camera->GetScreenViewportRect(false), GetGfxDevice(), true, false);
}

void ICall_VorelEngine_GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, false);
}

void ICall_VorelEngine_GL_INTERNAL_CALL_Viewport(ScriptingRect* rect)
{
    Rectf r;
    std::memcpy(&r, rect, sizeof(r));
    SetGLViewport(r);
}

void ICall_VorelEngine_GL_INTERNAL_CALL_LoadProjectionMatrix(ScriptingMatrix4x4* matrix)
{
    GetGfxDevice().SetProjectionMatrix(matrix->Data());
}

void ICall_VorelEngine_GL_LoadIdentity()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    GetGfxDevice().SetViewMatrix(identity.m_Data);
}

void ICall_VorelEngine_GL_INTERNAL_get_modelview(ScriptingMatrix4x4* value)
{
    float matrix[16];
    GetGfxDevice().GetWorldViewMatrix(matrix);
    *value = GLMatrixToScripting(matrix);
}

void ICall_VorelEngine_GL_INTERNAL_set_modelview(ScriptingMatrix4x4* value) { GetGfxDevice().SetViewMatrix(value->Data()); }
void ICall_VorelEngine_GL_INTERNAL_CALL_MultMatrix(ScriptingMatrix4x4* matrix) { GetGfxDevice().SetWorldMatrix(matrix->Data()); }

void ICall_VorelEngine_GL_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    s_ViewStack.Push(device.GetViewMatrix());
    s_WorldStack.Push(device.GetWorldMatrix());
    s_ProjectionStack.Push(device.GetProjectionMatrix());
}

void ICall_VorelEngine_GL_PopMatrix()
{
    GfxDevice& device = GetGfxDevice();
    // The view first: setting it resets the world matrix.
    device.SetViewMatrix(s_ViewStack.Pop());
    device.SetWorldMatrix(s_WorldStack.Pop());
    device.SetProjectionMatrix(s_ProjectionStack.Pop());
}

// Unchanged on a device that inverts projections itself; otherwise y is flipped for a render
// texture and clip depth -1..1 becomes 0..1.
ScriptingMatrix4x4 ICall_VorelEngine_GL_INTERNAL_CALL_GetGPUProjectionMatrix(ScriptingMatrix4x4* proj, MonoBoolean renderIntoTexture)
{
    Matrix4x4f m = GLMatrixFromScripting(*proj);
    if (!GetGfxDevice().GetInvertProjectionMatrix())
    {
        for (int column = 0; column < 4; ++column)
        {
            if (renderIntoTexture)
                m.Get(1, column) = -m.Get(1, column);
            m.Get(2, column) = (m.Get(2, column) + m.Get(3, column)) * 0.5f;
        }
    }
    return GLMatrixToScripting(m.m_Data);
}

MonoBoolean ICall_VorelEngine_GL_get_wireframe() { return GetGfxDevice().GetWireframe(); }
void ICall_VorelEngine_GL_set_wireframe(MonoBoolean value) { GetGfxDevice().SetWireframe(value != 0); }
MonoBoolean ICall_VorelEngine_GL_get_sRGBWrite() { return GetGfxDevice().GetSRGBWrite(); }
void ICall_VorelEngine_GL_set_sRGBWrite(MonoBoolean value) { GetGfxDevice().SetSRGBWrite(value != 0); }
void ICall_VorelEngine_GL_SetRevertBackfacing(MonoBoolean revert) { GetGfxDevice().SetUserBackfaceMode(revert != 0); }

void ICall_VorelEngine_GL_INTERNAL_CALL_Internal_Clear(MonoBoolean clearDepth, MonoBoolean clearColor, ColorRGBA* color, float depth)
{
    const uint32_t flags = (clearColor ? 1u : 0u) | (clearDepth ? 2u | 4u : 0u);
    const float values[4] = {color->r, color->g, color->b, color->a};
    ClearRenderTarget(flags, values, depth, 0);
}

void ICall_VorelEngine_GL_ClearWithSkybox(MonoBoolean clearDepth, MonoObject* camera)
{
    GL::ClearWithSkybox(clearDepth != 0, ScriptingObjectToCamera(camera));
}

void ICall_VorelEngine_GL_InvalidateState()
{
    ICall_VorelEngine_GL_PushMatrix();
    GetGfxDevice().InvalidateState();
    ICall_VorelEngine_GL_PopMatrix();
}

void ICall_VorelEngine_GL_IssuePluginEvent(int32_t eventID) { GetGfxDevice().IssuePluginEvent(eventID); }
