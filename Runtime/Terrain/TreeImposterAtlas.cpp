#include "Runtime/Terrain/TreeImposterAtlas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kTwoPi = 6.28318530718f;
const float kRadToDeg = 57.29578f;
// A tenth of a degree, in radians.
const float kTurnThreshold = 0.0017453292f;

// The signed difference of two angles, wrapped into (-pi, pi].
float WrappedDifference(float angle, float last)
{
    float d = angle - last;
    d -= std::floor(d / kTwoPi) * kTwoPi;
    if (d > kTwoPi * 0.5f)
        d -= kTwoPi;
    return d;
}
} // namespace

bool TreeImposterAtlas::ComputeLayout(const std::vector<float>& aspectRatios, Layout& layout)
{
    layout = Layout();
    if (aspectRatios.empty())
        return false;
    float sum = 0;
    for (float a : aspectRatios)
        sum += float(kTextureHeight) * std::min(a, 1.0f) + 1;
    const int n = int(std::floor(sum + 0.5f));
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    int width = (n - p / 2 < p - n) ? p / 2 : p;
    width = std::min(width, int(kMaxTextureWidth));
    if (width <= 0)
        return false;

    std::vector<Rectf> rectangles;
    rectangles.reserve(aspectRatios.size());
    float x = 0;
    const float texel = 1.0f / float(width);
    for (float a : aspectRatios)
    {
        const float w = float(kTextureHeight) * std::min(a, 1.0f) / sum;
        // The one-pixel gaps on both sides must leave a column of non-negative width.
        if (!(w * float(width) >= 2.0f))
            return false;
        rectangles.push_back(Rectf(x + texel, 0, w - 2 * texel, 1));
        x += w;
    }
    layout.width = width;
    layout.rectangles.swap(rectangles);
    return true;
}

TreeImposterAtlas::TreeImposterAtlas(TreeDatabase& database)
    : m_Database(&database), m_LastPitch(std::numeric_limits<float>::infinity()),
      m_LastYaw(std::numeric_limits<float>::infinity())
{
    m_CameraToWorld.SetIdentity();
    if (!RenderTexture::IsSupported())
        return;

    // A database without prototypes, or only of flat ones, has nothing to picture: no texture of
    // width 0 is asked for.
    const std::vector<TreeDatabase::Prototype>& records = database.GetPrototypeRecords();
    bool anyHeight = false;
    std::vector<float> aspects;
    aspects.reserve(records.size());
    for (const TreeDatabase::Prototype& record : records)
    {
        anyHeight |= record.treeHeight > 0;
        aspects.push_back(record.treeAspectRatio);
    }
    if (!anyHeight)
        return;
    Layout layout;
    if (!ComputeLayout(aspects, layout))
    {
        VOREL_WARNING("Too many tree prototypes for the imposter texture");
        return;
    }
    m_Supported = true;
    m_Rectangles.swap(layout.rectangles);

    m_Texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    m_Texture->Reset();
    m_Texture->SetHideFlags(kTextureHideFlags);
    m_Texture->SetWidth(layout.width);
    m_Texture->SetHeight(kTextureHeight);
    m_Texture->SetColorFormat(0);
    m_Texture->SetDepthFormat(1);
    m_Texture->SetName("Tree Imposter Texture");
    m_Texture->SetMipMap(true);
    m_Texture->SetMipMapBias(-1);
    m_Texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);

    m_CameraObject = CreateGameObject("Imposter Camera", true, kCameraHideFlags, {"Camera"});
    m_Camera = m_CameraObject ? m_CameraObject->QueryComponent<Camera>() : nullptr;
    if (m_Camera == nullptr)
    {
        // Without its camera the atlas cannot render: it gives its objects back and stays unsupported.
        if (m_CameraObject)
            DestroyObjectImmediate(m_CameraObject, false);
        m_CameraObject = nullptr;
        DestroyObjectImmediate(m_Texture, false);
        m_Texture = nullptr;
        m_Rectangles.clear();
        m_Supported = false;
        return;
    }
    m_Camera->SetTargetTexture(m_Texture);
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBA(0.2f, 0.2f, 0.2f, 0));
    m_Camera->SetOrthographic(true);
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

TreeImposterAtlas::~TreeImposterAtlas()
{
    if (m_CameraObject)
        DestroyObjectImmediate(m_CameraObject, false);
    if (m_Texture)
        DestroyObjectImmediate(m_Texture, false);
    m_CameraObject = nullptr;
    m_Camera = nullptr;
    m_Texture = nullptr;
}

void TreeImposterAtlas::UpdateImposters(Camera& camera)
{
    if (!m_Supported)
        return;
    Transform* viewTransform = camera.GetTransformPtr();
    if (viewTransform == nullptr)
        return;
    const Vector3f euler = QuaternionToEuler(viewTransform->GetRotation());
    const float pitch = euler.x;
    const float yaw = euler.y;
    if (m_Texture->IsCreated() && std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw))
    {
        if (std::fabs(WrappedDifference(pitch, m_LastPitch)) < kTurnThreshold &&
            std::fabs(WrappedDifference(yaw, m_LastYaw)) < kTurnThreshold)
            return;
    }
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    ++m_RenderCount;

    Transform* transform = m_Camera->GetTransformPtr();
    transform->SetLocalEulerAngles(Vector3f(pitch * kRadToDeg, yaw * kRadToDeg, 0));
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();

    // The renders below leave the imposter camera current with its target, viewport and
    // matrices; the caller (a camera in its cull) gets its whole state back.
    CameraRenderStateBackup backup;
    m_Camera->SaveRenderState(backup);

    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    m_Camera->StandaloneRender(kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState, nullptr, std::string());
    for (size_t i = 0; i < m_Rectangles.size(); ++i)
        RenderImposter(m_Rectangles[i], int(i));

    m_Camera->RestoreRenderState(backup);
}

void TreeImposterAtlas::RenderImposter(const Rectf& rectangle, int prototypeIndex)
{
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypeRecords();
    if (!m_Supported || prototypeIndex < 0 || size_t(prototypeIndex) >= records.size())
        return;
    const TreeDatabase::Prototype& record = records[size_t(prototypeIndex)];
    Mesh* mesh = record.mesh.Get();
    if (record.imposterMaterials.empty() || mesh == nullptr)
        return;
    const float h = record.treeHeight;
    const float w = record.treeWidth;

    Transform* transform = m_Camera->GetTransformPtr();
    const Vector3f back = transform->TransformDirection(Vector3f(0, 0, 1)) * (-2 * (h + w));
    transform->SetPosition(Vector3f(0, record.treeVisibleHeight - h * 0.5f, 0) + back);

    m_Camera->SetClearFlags(kCameraClearNothing);
    m_Camera->SetNormalizedViewportRect(rectangle);
    m_Camera->SetAspect(std::min(record.treeAspectRatio, 1.0f));
    m_Camera->SetOrthographicSize(std::max(h, w) * 0.5f);
    // Flag 8 leaves the imposter camera current: the draws below use its view and viewport.
    m_Camera->StandaloneRender(kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState, nullptr, std::string());

    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kHalfOverCutoff("_HalfOverCutoff");
    static const FastPropertyName kBendTree("_TerrainEngineBendTree");
    Matrix4x4f identity;
    identity.SetIdentity();
    for (size_t j = 0; j < record.imposterMaterials.size(); ++j)
    {
        Material* material = record.imposterMaterials[j];
        if (material == nullptr)
            continue;
        material->SetColor(kColor, j < record.materialColors.size() ? record.materialColors[j] : ColorRGBA(1, 1, 1, 1));
        material->SetFloat(kHalfOverCutoff, j < record.inverseAlphaCutoff.size() ? record.inverseAlphaCutoff[j] : 1.0f);
        material->SetMatrix(kBendTree, identity.m_Data);
        Shader* shader = material->GetShader();
        const Tintscript::RuntimeShader* parsed = shader ? shader->GetRuntimeShader() : nullptr;
        const Tintscript::SubShader* sub =
            parsed && parsed->GetSubShaderCount() > 0 ? &parsed->GetSubShader(0) : nullptr;
        const int passes = material->GetPassCount();
        for (int p = 0; p < passes; ++p)
        {
            if (sub && p < sub->GetPassCount() &&
                !Tintscript::IsPassEnabledForDevice(*sub->GetPass(p), material->EnsurePropertySheet()))
                continue;
            if (const ChannelAssigns* channels = material->SetPass(p))
                DrawMeshNowWithTransform(*channels, *mesh, Vector3f(0, 0, 0), Quaternionf::identity, int(j));
        }
    }
}

void TreeImposterAtlas::GetPitchFactors(float& a, float& b) const
{
    float g = m_LastPitch * 180.0f / 3.14159265358979f;
    if (g > 90)
        g -= 360;
    a = 1 - std::cos(g / 180.0f * 3.14159265358979f);
    const float magnitude = std::fabs(g);
    if (magnitude < 40)
    {
        b = 0.1f;
        return;
    }
    const float t = std::min(std::max((magnitude - 40) / 50, 0.0f), 1.0f);
    const float s = 3 * t * t - 2 * t * t * t;
    b = std::max(s, 0.1f);
}
