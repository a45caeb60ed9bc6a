#pragma once

// Class 222: one element of canvas UI, a small list of quads with a colour, a material and a
// texture. The nearest canvas above the renderer gathers it into its element list; the renderer
// then keeps its element records (one, or two for a stencil mask) current whenever its data or
// its transform change. A mask renderer draws with two copies of its material, one that opens the
// stencil and one that closes it. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Text/UIVertex.h"

#include <vector>

class Material;
class Texture;
class Transform;

namespace UI
{
class Canvas;
}
class CanvasElementList;

// Which element of which list a renderer feeds; (null, -1) when unattached.
struct ElementSlot
{
    CanvasElementList* list = nullptr;
    int index = -1;
};

// What the batch builder reads of one element.
struct CanvasElement
{
    enum StencilMode { kPlain = 0, kMaskBegin = 1, kMaskEnd = 2 };

    int material;  // instance ID; 0 for a nested-canvas placeholder
    int texture;
    Matrix4x4f matrix;  // element space to canvas space
    float boundsMin[3];
    float boundsMax[3];
    float rect[4];  // x, y, width, height in canvas space
    ColorRGBA32 color;
    const UIVertex* vertices;  // not owned
    int vertexCount;
    int stencilMode;
    uint8_t nested;

    // Zeroed, with the empty box and white colour.
    static CanvasElement MakeEmpty();
};

// The elements of one canvas and the slots that own them (same index); a detached entry's slot is
// null.
class CanvasElementList
{
public:
    CanvasElementList();
    ~CanvasElementList();
    CanvasElementList(const CanvasElementList&) = delete;
    CanvasElementList& operator=(const CanvasElementList&) = delete;

    // Binds the slot to a new element at the end; sets both flags.
    void AddElement(ElementSlot* slot);
    // Appends an element no slot owns (a nested-canvas placeholder); its index.
    int AddUnownedElement(const CanvasElement& element);
    // Unbinds an attached slot of this list; sets both flags.
    void DetachSlot(ElementSlot* slot);
    // Every slot of this list unbound, both arrays emptied.
    void ClearForGather();
    // As ClearForGather, and the storage freed.
    void Release();

    Matrix4x4f worldToLocal;
    std::vector<ElementSlot*> slots;
    std::vector<CanvasElement> elements;
    uint8_t rebuild;
    uint8_t gather;

private:
    void ResetSlots();
};

// The canvas rectangle of local bounds carried through a matrix; NaN for the empty box.
void ComputeElementCanvasRect(const Matrix4x4f& matrix, const float* boundsMin, const float* boundsMax, float* rect);

namespace UI
{
class UIRenderer : public Component
{
    VOREL_OBJECT_CLASS(UIRenderer, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Bits of the push masks and of AttachToCanvas's selector.
    enum { kFirstSlot = 1, kSecondSlot = 2 };

    UIRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~UIRenderer() override;

    void AfterLoad(AwakeFromLoadMode mode) override;

    void SetVertices(const UIVertex* vertices, int count);
    void SetColor(const ColorRGBA32& color);
    // New variants only when the material changed; the texture is stored in every case.
    void SetMaterial(Material* material, Texture* texture);
    void SetMask(bool mask);
    // Binds a new element of the canvas's list when the renderer's nearest canvas is that canvas
    // (the second slot with kSecondSlot in the selector) and pushes everything; the nearest canvas.
    Canvas* AttachToCanvas(Canvas* canvas, int selector);
    // Both slots unbound.
    void DetachFromCanvas();

    const ColorRGBA32& GetColor() const { return m_Color; }
    const UIVertex* GetVertices() const { return m_Vertices; }
    int GetVertexCount() const { return m_VertexCount; }
    int GetMaterialID() const { return m_Material; }
    int GetStencilBeginMaterialID() const { return m_StencilBeginMaterial; }
    int GetStencilEndMaterialID() const { return m_StencilEndMaterial; }
    int GetTextureID() const { return m_Texture; }
    bool IsMask() const { return m_Mask != 0; }
    const ElementSlot& GetFirstSlot() const { return m_FirstSlot; }
    const ElementSlot& GetSecondSlot() const { return m_SecondSlot; }

    // The transform-change handler's work (mask of the change).
    void OnTransformChanged(int mask);

    static void InitializeClass();

private:
    int AttachedMask() const;
    CanvasElement* ElementOf(const ElementSlot& slot) const;
    void PushStencilMode(int mask);
    void PushMaterial(int mask);
    void PushColor(int mask);
    void PushVertices(int mask);
    void PushMatrix(int mask);
    void PushLocalBounds(int mask);
    void PushCanvasRect(int mask);
    void DestroyVariants();
    void ReleaseVertices();

    ColorRGBA32 m_Color;
    UIVertex* m_Vertices;
    int m_VertexCount;
    int m_Material;
    int m_StencilBeginMaterial;
    int m_StencilEndMaterial;
    int m_Texture;
    uint8_t m_Mask;
    ElementSlot m_FirstSlot;
    ElementSlot m_SecondSlot;
};

template<class TransferFunction>
void UIRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
} // namespace UI

// The nearest canvas on the game object or above it (class 223 and derived), or null.
UI::Canvas* FindNearestCanvas(Component& component);
