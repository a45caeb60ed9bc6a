#pragma once

// Class 119: lays its material over the visible renderers inside its frustum. An enabled projector
// registers itself with the render manager as a renderable at its material's render queue; when a
// camera's loop reaches that queue, every visible renderer that meets the frustum is drawn again
// with the projector's material, after the three projection matrices of that renderer are set.
// Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/RenderManager.h"

class Material;
class Shader;

class Projector : public Behaviour, public Renderable
{
    VOREL_OBJECT_CLASS(Projector, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // A material without a queue of its own, or at the opaque queue, draws after the opaque
    // geometry.
    enum
    {
        kDefaultQueue = 2501,
        kOpaqueQueue = 2000
    };

    // The projection bases, the frustum matrix and what the passes need.
    struct Matrices
    {
        Matrix4x4f projection; // T · P · Z · H · V
        Matrix4x4f distance;   // X · S(1/far) · V: x becomes the distance along the view axis / far
        Matrix4x4f clip;       // X · S(1/(far-near)) · T(-near) · V: x runs 0..1 from near to far
        Matrix4x4f frustum;    // P · Z · V
        Material* material;
        Shader* shader;
        int passCount;
    };

    Projector(MemoryLabel label, ObjectCreationMode mode);
    ~Projector() override;

    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void RenderRenderable(const CullResults& results) override;
    void CalculateMatrices(Material* material, Matrices& out) const;
    // The queue AddToManager registers at.
    int GetRegistrationQueue() const;
    bool IsRegistered() const { return m_Registered; }

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float v);
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float v);
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float v);
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float v);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool v);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float v);
    PPtr<Material> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Material> material);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers = layers; }

    // The script API's stores: the value exactly as given, without the consistency step the
    // setters above run.
    void SetNearClipPlaneAsGiven(float v) { m_NearClipPlane = v; }
    void SetFarClipPlaneAsGiven(float v) { m_FarClipPlane = v; }
    void SetFieldOfViewAsGiven(float v) { m_FieldOfView = v; }
    void SetAspectRatioAsGiven(float v) { m_AspectRatio = v; }
    void SetOrthographicAsGiven(bool v) { m_Orthographic = v; }
    void SetOrthographicSizeAsGiven(float v) { m_OrthographicSize = v; }

    // Registers the renames of the older field names.
    static void InitializeClass();

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    PPtr<Material> m_Material;
    uint32_t m_IgnoreLayers;
    bool m_Registered;
};

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    if constexpr (TransferFunction::kIsTypeTree)
        TransferBitFieldTypeTree(transfer, "m_IgnoreLayers", 0);
    else
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}
