#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <cmath>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Projector)
VOREL_IMPLEMENT_CLASS(Projector, &Projector::InitializeClass, nullptr, nullptr)

namespace ProjectorDetail
{
const float kMinimumClipGap = 0.01f;
const float kMinimumMagnitude = 1e-8f;

// A value too close to zero keeps its sign at the smallest usable magnitude (0 becomes positive).
float AwayFromZero(float v)
{
    if (std::fabs(v) >= kMinimumMagnitude)
        return v;
    return v < 0.0f ? -kMinimumMagnitude : kMinimumMagnitude;
}

bool ShaderIgnoresProjectors(const Material* material)
{
    if (!material)
        return false;
    const Shader* shader = material->GetShader();
    const Tintscript::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    return runtime && runtime->m_IgnoreProjector;
}

// The culling mask of the camera the render manager is drawing; 0 without a current camera.
bool CurrentCameraSeesLayer(int layer, bool& hasCamera)
{
    hasCamera = false;
    CameraView* view = GetRenderManager().GetCurrentCamera();
    if (!view)
        return false;
    hasCamera = true;
    Object* object = InstanceIDToObjectNoLock(view->GetViewInstanceID());
    // A view that is no camera object draws everything it is given.
    if (!object || !object->IsDerivedFromClassID(ClassID::Camera))
        return true;
    const uint32_t mask = static_cast<Camera*>(object)->GetCullingMask();
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}
} // namespace ProjectorDetail

using namespace ProjectorDetail;

Projector::Projector(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_NearClipPlane(0.1f), m_FarClipPlane(100.0f), m_FieldOfView(60.0f),
      m_AspectRatio(1.0f), m_Orthographic(false), m_OrthographicSize(10.0f), m_IgnoreLayers(0), m_Registered(false)
{
}

Projector::~Projector()
{
    if (m_Registered)
        GetRenderManager().RemoveCameraRenderable(this);
}

void Projector::InitializeClass()
{
    RegisterSerializedFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterSerializedFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_Material = PPtr<Material>();
    m_IgnoreLayers = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Orthographic)
    {
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < kMinimumClipGap)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - kMinimumClipGap
                                                             : m_NearClipPlane + kMinimumClipGap;
    }
    else
    {
        if (m_NearClipPlane < kMinimumClipGap)
            m_NearClipPlane = kMinimumClipGap;
        if (m_FarClipPlane < m_NearClipPlane + kMinimumClipGap)
            m_FarClipPlane = m_NearClipPlane + kMinimumClipGap;
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

int Projector::GetRegistrationQueue() const
{
    const Material* material = m_Material.Get();
    if (!material)
        return kDefaultQueue;
    const int queue = material->GetRenderQueue();
    return queue == kOpaqueQueue ? kDefaultQueue : queue;
}

void Projector::AddToManager()
{
    RenderManager& manager = GetRenderManager();
    if (m_Registered)
        manager.RemoveCameraRenderable(this);
    manager.AddCameraRenderable(this, GetRegistrationQueue());
    m_Registered = true;
}

void Projector::RemoveFromManager()
{
    if (!m_Registered)
        return;
    GetRenderManager().RemoveCameraRenderable(this);
    m_Registered = false;
}

void Projector::CalculateMatrices(Material* material, Matrices& out) const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        const float halfWidth = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane,
                            m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);

    Matrix4x4f view;
    view.SetIdentity();
    if (const Transform* transform = GetTransformPtr())
        view = transform->GetWorldToLocalMatrixNoScale();

    Matrix4x4f flipZ, half, offset, zToX;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    half.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    offset.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    zToX.SetIdentity();
    zToX.Get(0, 0) = 0.0f;
    zToX.Get(0, 2) = 1.0f;

    // Frustum: P · Z · V.
    Matrix4x4f zView = flipZ;
    zView.MultiplyAssign(view);
    out.frustum = projection;
    out.frustum.MultiplyAssign(zView);

    // Projection base: T · P · Z · H · V.
    Matrix4x4f zHalfView = flipZ;
    zHalfView.MultiplyAssign(half).MultiplyAssign(view);
    out.projection = offset;
    out.projection.MultiplyAssign(projection).MultiplyAssign(zHalfView);

    const float invFar = 1.0f / m_FarClipPlane;
    out.distance = zToX;
    out.distance.Scale(Vector3f(invFar, invFar, invFar)).MultiplyAssign(view);

    const float invRange = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    out.clip = zToX;
    out.clip.Scale(Vector3f(invRange, invRange, invRange))
        .Translate(Vector3f(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane))
        .MultiplyAssign(view);

    out.material = material;
    out.shader = material ? material->GetShader() : nullptr;
    out.passCount = 0;
    if (out.shader)
        if (const Tintscript::RuntimeShader* runtime = out.shader->GetRuntimeShader())
            if (runtime->GetSubShaderCount() > 0)
                out.passCount = runtime->GetSubShader(0).GetPassCount();
}

void Projector::RenderRenderable(const CullResults& results)
{
    Material* material = m_Material.Get();
    if (!material || results.replacementShader)
        return;
    bool hasCamera = false;
    if (!CurrentCameraSeesLayer(GetGameObjectPtr() ? int(GetGameObjectPtr()->GetLayer()) : 0, hasCamera) ||
        !hasCamera)
        return;

    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);

    Matrices matrices;
    CalculateMatrices(material, matrices);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(matrices.frustum, planes);

    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    for (const VisibleRenderer& visible : results.visibleRenderers)
    {
        BaseRenderer* renderer = visible.renderer;
        if (!renderer || !IntersectAABBFrustumFull(visible.worldAABB, planes))
            continue;
        const int layer = renderer->GetLayer();
        if (layer >= 0 && layer < 32 && (m_IgnoreLayers & (1u << layer)) != 0)
            continue;
        if (renderer->IsTransformDirty() || renderer->IsBoundsDirty())
        {
            renderer->UpdateTransformInfo();
            renderer->ClearDirtyFlags();
        }
        // The renderer's own (just refreshed) transform: the record holds its copy from the cull.
        const Matrix4x4f& world = renderer->GetWorldMatrix();
        Matrix4x4f m = matrices.projection;
        params.SetMatrixParam(kShaderMatProjector, m.MultiplyAssign(world));
        m = matrices.distance;
        params.SetMatrixParam(kShaderMatProjectorDistance, m.MultiplyAssign(world));
        m = matrices.clip;
        params.SetMatrixParam(kShaderMatProjectorClip, m.MultiplyAssign(world));
        SetupObjectMatrix(world, renderer->GetTransformType());

        const int slots = renderer->GetMaterialCount();
        for (int pass = 0; pass < matrices.passCount; ++pass)
        {
            const ChannelAssigns* channels = material->SetPassWithShader(pass, matrices.shader, 0);
            if (!channels)
                continue;
            for (int k = 0; k < slots; ++k)
            {
                if (ShaderIgnoresProjectors(renderer->GetMaterial(k).Get()))
                    continue;
                renderer->Render(renderer->GetSubsetIndex(k), *channels);
            }
        }
    }

    RestoreDeviceMatrices(saved);
}

void Projector::SetNearClipPlane(float v)
{
    m_NearClipPlane = v;
    CheckConsistency();
}
void Projector::SetFarClipPlane(float v)
{
    m_FarClipPlane = v;
    CheckConsistency();
}
void Projector::SetFieldOfView(float v)
{
    m_FieldOfView = v;
    CheckConsistency();
}
void Projector::SetAspectRatio(float v)
{
    m_AspectRatio = v;
    CheckConsistency();
}
void Projector::SetOrthographic(bool v)
{
    m_Orthographic = v;
    CheckConsistency();
}
void Projector::SetOrthographicSize(float v)
{
    m_OrthographicSize = v;
    CheckConsistency();
}
void Projector::SetMaterial(PPtr<Material> material)
{
    m_Material = material;
}
