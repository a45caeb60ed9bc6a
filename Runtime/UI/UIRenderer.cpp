#include "Runtime/UI/UIRenderer.h"

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"

#include <cmath>
#include <cstring>
#include <limits>

// Elements and their list --------------------------------------------------------------------------

CanvasElement CanvasElement::MakeEmpty()
{
    CanvasElement e;
    std::memset(&e, 0, sizeof(e));
    e.matrix.SetIdentity();
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        e.boundsMin[i] = inf;
        e.boundsMax[i] = -inf;
    }
    ComputeElementCanvasRect(e.matrix, e.boundsMin, e.boundsMax, e.rect);
    e.color = ColorRGBA32{255, 255, 255, 255};
    return e;
}

void ComputeElementCanvasRect(const Matrix4x4f& matrix, const float* boundsMin, const float* boundsMax, float* rect)
{
    const Vector3f mn(boundsMin[0], boundsMin[1], boundsMin[2]);
    const Vector3f mx(boundsMax[0], boundsMax[1], boundsMax[2]);
    const AABB local((mn + mx) * 0.5f, (mx - mn) * 0.5f);
    AABB box;
    TransformAABBByMatrixSlow(local, matrix, box);
    rect[0] = box.m_Center.x - box.m_Extent.x;
    rect[1] = box.m_Center.y - box.m_Extent.y;
    rect[2] = 2.0f * box.m_Extent.x;
    rect[3] = 2.0f * box.m_Extent.y;
}

CanvasElementList::CanvasElementList() : rebuild(0), gather(0)
{
    worldToLocal.SetIdentity();
}

CanvasElementList::~CanvasElementList()
{
    ResetSlots();
}

void CanvasElementList::AddElement(ElementSlot* slot)
{
    slot->list = this;
    slot->index = int(elements.size());
    elements.push_back(CanvasElement::MakeEmpty());
    slots.push_back(slot);
    rebuild = 1;
    gather = 1;
}

int CanvasElementList::AddUnownedElement(const CanvasElement& element)
{
    elements.push_back(element);
    slots.push_back(nullptr);
    rebuild = 1;
    return int(elements.size()) - 1;
}

void CanvasElementList::DetachSlot(ElementSlot* slot)
{
    if (slot->list != this)
        return;
    if (slot->index >= 0 && size_t(slot->index) < slots.size())
        slots[size_t(slot->index)] = nullptr;
    slot->list = nullptr;
    slot->index = -1;
    rebuild = 1;
    gather = 1;
}

void CanvasElementList::ResetSlots()
{
    for (ElementSlot* slot : slots)
        if (slot && slot->list == this)
        {
            slot->list = nullptr;
            slot->index = -1;
        }
}

void CanvasElementList::ClearForGather()
{
    ResetSlots();
    slots.clear();
    elements.clear();
}

void CanvasElementList::Release()
{
    ResetSlots();
    std::vector<ElementSlot*>().swap(slots);
    std::vector<CanvasElement>().swap(elements);
}

UI::Canvas* FindNearestCanvas(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject ? static_cast<UI::Canvas*>(QueryComponentInParents(*gameObject, ClassID::Canvas)) : nullptr;
}

// The renderer ----------------------------------------------------------------------------------

namespace UIRendererDetail
{
void OnRendererTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<UI::UIRenderer*>(receiver)->OnTransformChanged(int(data.data));
}

Material* ResolveVariantMaterial(int id)
{
    return id ? InstanceIDToObjectOfClass<Material>(id) : nullptr;
}
} // namespace UIRendererDetail

using namespace UIRendererDetail;

namespace UI
{
UIRenderer::UIRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Color{255, 255, 255, 255}, m_Vertices(nullptr), m_VertexCount(0), m_Material(0),
      m_StencilBeginMaterial(0), m_StencilEndMaterial(0), m_Texture(0), m_Mask(0)
{
}

UIRenderer::~UIRenderer()
{
    DetachFromCanvas();
    ReleaseVertices();
    m_Color = ColorRGBA32{255, 255, 255, 255};
    m_Material = 0;
    DestroyVariants();
}

void UIRenderer::ReleaseVertices()
{
    if (m_Vertices)
        VOREL_FREE(GetMemoryLabel(), m_Vertices);
    m_Vertices = nullptr;
    m_VertexCount = 0;
}

void UIRenderer::DetachFromCanvas()
{
    if (m_FirstSlot.list)
        m_FirstSlot.list->DetachSlot(&m_FirstSlot);
    if (m_SecondSlot.list)
        m_SecondSlot.list->DetachSlot(&m_SecondSlot);
}

void UIRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && gameObject->IsActiveInHierarchy() && !m_FirstSlot.list && !(mode & 1))
        if (Canvas* canvas = FindNearestCanvas(*this))
            canvas->GetElementList().gather = 1;
}

int UIRenderer::AttachedMask() const
{
    return (m_FirstSlot.list ? kFirstSlot : 0) | (m_SecondSlot.list ? kSecondSlot : 0);
}

CanvasElement* UIRenderer::ElementOf(const ElementSlot& slot) const
{
    if (!slot.list || slot.index < 0 || size_t(slot.index) >= slot.list->elements.size())
        return nullptr;
    slot.list->rebuild = 1;
    return &slot.list->elements[size_t(slot.index)];
}

// Each push writes the elements of the slots in the mask.
#define VOREL_FOR_SLOTS(mask, body)                                                                  \
    do                                                                                               \
    {                                                                                                \
        const ElementSlot* slotsOfPush[2] = {&m_FirstSlot, &m_SecondSlot};                           \
        for (int s = 0; s < 2; ++s)                                                                  \
            if ((mask) & (1 << s))                                                                   \
                if (CanvasElement* e = ElementOf(*slotsOfPush[s]))                                   \
                {                                                                                    \
                    const bool second = s == 1;                                                      \
                    (void)second;                                                                    \
                    body                                                                             \
                }                                                                                    \
    } while (0)

void UIRenderer::PushStencilMode(int mask)
{
    VOREL_FOR_SLOTS(mask, { e->stencilMode = second ? CanvasElement::kMaskEnd : (m_Mask ? CanvasElement::kMaskBegin : CanvasElement::kPlain); });
}

void UIRenderer::PushMaterial(int mask)
{
    VOREL_FOR_SLOTS(mask, {
        e->material = e->stencilMode == CanvasElement::kMaskEnd     ? m_StencilEndMaterial
                      : e->stencilMode == CanvasElement::kMaskBegin ? m_StencilBeginMaterial
                                                                    : m_Material;
        e->texture = m_Texture;
    });
}

void UIRenderer::PushColor(int mask)
{
    VOREL_FOR_SLOTS(mask, { e->color = m_Color; });
}

void UIRenderer::PushVertices(int mask)
{
    VOREL_FOR_SLOTS(mask, {
        e->vertices = m_Vertices;
        e->vertexCount = m_VertexCount;
    });
}

void UIRenderer::PushMatrix(int mask)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!transform)
        return;
    Matrix4x4f localToWorld;
    transform->CalculateLocalToWorldMatrix(localToWorld);
    VOREL_FOR_SLOTS(mask, { MultiplyMatrices3x4(slotsOfPush[s]->list->worldToLocal, localToWorld, e->matrix); });
}

void UIRenderer::PushLocalBounds(int mask)
{
    const float inf = std::numeric_limits<float>::infinity();
    float mn[3] = {inf, inf, inf}, mx[3] = {-inf, -inf, -inf};
    for (int i = 0; i < m_VertexCount; ++i)
    {
        const Vector3f& p = m_Vertices[i].position;
        const float v[3] = {p.x, p.y, p.z};
        for (int c = 0; c < 3; ++c)
        {
            mn[c] = v[c] < mn[c] ? v[c] : mn[c];
            mx[c] = v[c] > mx[c] ? v[c] : mx[c];
        }
    }
    VOREL_FOR_SLOTS(mask, {
        std::memcpy(e->boundsMin, mn, sizeof(mn));
        std::memcpy(e->boundsMax, mx, sizeof(mx));
    });
}

void UIRenderer::PushCanvasRect(int mask)
{
    VOREL_FOR_SLOTS(mask, { ComputeElementCanvasRect(e->matrix, e->boundsMin, e->boundsMax, e->rect); });
}
#undef VOREL_FOR_SLOTS

void UIRenderer::SetVertices(const UIVertex* vertices, int count)
{
    if (count < 0)
        count = 0;
    if (count != m_VertexCount)
    {
        ReleaseVertices();
        if (count > 0)
            m_Vertices = static_cast<UIVertex*>(VOREL_MALLOC_ALIGNED(GetMemoryLabel(), sizeof(UIVertex) * size_t(count), 16));
    }
    m_VertexCount = count;
    if (count > 0)
        std::memcpy(m_Vertices, vertices, sizeof(UIVertex) * size_t(count));
    const int mask = AttachedMask();
    PushVertices(mask);
    PushLocalBounds(mask);
    PushCanvasRect(mask);
}

void UIRenderer::SetColor(const ColorRGBA32& color)
{
    if (std::memcmp(&color, &m_Color, sizeof(color)) == 0)
        return;
    m_Color = color;
    PushColor(AttachedMask());
}

void UIRenderer::DestroyVariants()
{
    for (int* id : {&m_StencilBeginMaterial, &m_StencilEndMaterial})
    {
        if (Material* variant = ResolveVariantMaterial(*id))
            DestroyObjectImmediate(variant, false);
        *id = 0;
    }
}

void UIRenderer::SetMaterial(Material* material, Texture* texture)
{
    const int materialID = material ? material->GetInstanceID() : 0;
    const int textureID = texture ? texture->GetInstanceID() : 0;
    const bool materialChanged = materialID != m_Material;
    const bool textureChanged = textureID != m_Texture;
    m_Material = materialID;
    if (materialChanged)
    {
        DestroyVariants();
        if (material)
        {
            Material* begin = Material::CreateMaterialCopy(*material, 13);
            begin->SetFloat(FastPropertyName("_StencilOp"), 3.0f);
            m_StencilBeginMaterial = begin->GetInstanceID();
            Material* end = Material::CreateMaterialCopy(*material, 13);
            end->SetFloat(FastPropertyName("_StencilOp"), 4.0f);
            end->SetFloat(FastPropertyName("_ColorMask"), 0.0f);
            const FastPropertyName stencil("_Stencil");
            if (material->HasProperty(stencil))
                end->SetFloat(stencil, material->GetFloat(stencil) + 1.0f);
            m_StencilEndMaterial = end->GetInstanceID();
        }
    }
    m_Texture = textureID;
    if (materialChanged || textureChanged)
        PushMaterial(AttachedMask());
}

void UIRenderer::SetMask(bool mask)
{
    m_Mask = mask ? 1 : 0;
    if (Canvas* canvas = FindNearestCanvas(*this))
        canvas->SetDirty();
}

Canvas* UIRenderer::AttachToCanvas(Canvas* canvas, int selector)
{
    Canvas* nearest = FindNearestCanvas(*this);
    if (nearest && nearest == canvas)
    {
        ElementSlot* slot = (selector & kSecondSlot) ? &m_SecondSlot : &m_FirstSlot;
        canvas->GetElementList().AddElement(slot);
        const int mask = AttachedMask();
        PushStencilMode(mask);
        PushMaterial(mask);
        PushColor(mask);
        PushVertices(mask);
        PushMatrix(mask);
        PushLocalBounds(mask);
        PushCanvasRect(mask);
    }
    return nearest;
}

void UIRenderer::OnTransformChanged(int mask)
{
    if (mask & kParentChanged)
    {
        if (Canvas* canvas = FindNearestCanvas(*this))
        {
            canvas->GetElementList().gather = 1;
            if (m_FirstSlot.list && m_FirstSlot.list != &canvas->GetElementList())
                m_FirstSlot.list->gather = 1;
        }
        else if (m_FirstSlot.list)
            m_FirstSlot.list->gather = 1;
    }
    const int attached = AttachedMask();
    PushMatrix(attached);
    PushCanvasRect(attached);
}

void UIRenderer::InitializeClass()
{
    RegisterMessageHandler(ClassID::UIRenderer, Messages::OnTransformChanged, &OnRendererTransformChanged,
                           kMessageParamInt);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(UIRenderer)
VOREL_IMPLEMENT_CLASS(UIRenderer, &UIRenderer::InitializeClass, nullptr, nullptr)
} // namespace UI
