#pragma once

// Class 223: the root of a tree of canvas UI. Gathers the UI renderers below it, merges them into
// one batched mesh and draws it after the cameras in screen space (render mode 0) or queues it as
// transient renderers for the cameras (render mode 1); other modes never draw. Canvases nest: a
// canvas below another is drawn by it at the place of a placeholder element. A screen-overlay
// root lays its rect transform out to fill the screen. Main thread only.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UI/CanvasBatchBuilder.h"
#include "Runtime/UI/UIRenderer.h"

#include <vector>

class Camera;
class IntermediateRendererList;

namespace UI
{
class Canvas : public Behaviour
{
    VOREL_OBJECT_CLASS(Canvas, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum RenderMode { kScreenOverlay = 0, kCameras = 1 };

    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void UpdateParentCanvas();
    void CacheWorldToLocal();
    void LayoutOverlay();
    float GetAccumulatedAlpha() const;
    void Gather();
    bool Prepare();
    void DrawOverlay();
    // Into the camera's own list, or the renderer scene's shared list (every camera) for null.
    void QueueForCameras(IntermediateRendererList* cameraList);
    float GetDepth() const { return m_Depth; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    float GetAlpha() const { return m_Alpha; }
    // Clamped into [0, 1]; a NaN stays (and draws nothing).
    void SetAlpha(float alpha);
    bool GetNormals() const { return m_Normals; }
    void SetNormals(bool normals) { m_Normals = normals; }
    bool GetPositionUVs() const { return m_PositionUVs; }
    void SetPositionUVs(bool positionUVs) { m_PositionUVs = positionUVs; }
    float GetScaleFactor() const { return m_ScaleFactor; }
    void SetScaleFactor(float factor) { m_ScaleFactor = factor < 0.001f ? 0.001f : factor; }
    bool GetPixelPerfect() const { return m_PixelPerfect; }
    PPtr<Camera> GetCamera() const { return m_Camera; }
    void SetCamera(PPtr<Camera> camera) { m_Camera = camera; }

    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    CanvasElementList& GetElementList() { return m_Elements; }
    const CanvasBatchedMesh& GetBatchedMesh() const { return m_Batched; }
    const Matrix4x4f& GetOverlayProjection() const { return m_OverlayProjection; }
    // Both flags of the element list set.
    void SetDirty();

    static void InitializeClass();
    static void CleanupClass();

private:
    void LeaveParentOrRoots();
    void AddPlaceholder(Canvas& nested);
    void DrawBatch(size_t batch);

    int m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_Alpha;
    bool m_Normals;
    bool m_PositionUVs;
    Matrix4x4f m_OverlayProjection;
    CanvasElementList m_Elements;
    CanvasBatchedMesh m_Batched;
    Canvas* m_ParentCanvas;
    float m_Depth;
    float m_ScaleFactor;
    bool m_PixelPerfect;
    std::vector<Canvas*> m_NestedCanvases;
    Matrix4x4f m_PlaceholderMatrix;
    float m_PlaceholderMin[3];
    float m_PlaceholderMax[3];
};

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", 2048);
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_PositionUVs, "m_PositionUVs");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
}
} // namespace UI
