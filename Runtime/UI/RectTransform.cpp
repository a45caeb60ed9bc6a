#include "Runtime/UI/RectTransform.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Sprite.h"

#include <cstring>

namespace RectTransformDetail
{
SpriteRendererSpriteQuery s_SpriteQuery = nullptr;

UI::RectTransform* RectTransformOf(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject ? static_cast<UI::RectTransform*>(gameObject->QueryComponentByDerivedClass(ClassID::RectTransform))
                      : nullptr;
}

// Receiving the message is what matters: it makes rect transforms transform-change receivers.
void OnTransformChangedIgnored(Object*, int, MessageData&) {}

// The saved rect sits in the first four floats of the re-parent state.
void BeforeReparent(Component& component, const Vector3f&, RectTransformReparentState& state)
{
    Vector3f position;
    Rectf rect;
    static_cast<UI::RectTransform&>(component).SaveForReparent(position, rect);
    std::memset(state.values, 0, sizeof(state.values));
    state.values[0] = rect.x;
    state.values[1] = rect.y;
    state.values[2] = rect.width;
    state.values[3] = rect.height;
    state.values[4] = position.x;
    state.values[5] = position.y;
    state.values[6] = position.z;
}

void AfterReparent(Component& component, const Vector3f&, const RectTransformReparentState& state)
{
    const Rectf rect(state.values[0], state.values[1], state.values[2], state.values[3]);
    const Vector3f position(state.values[4], state.values[5], state.values[6]);
    static_cast<UI::RectTransform&>(component).RestoreAfterReparent(position, rect);
}

const RectTransformReparentHooks kReparentHooks = {&BeforeReparent, &AfterReparent};
} // namespace RectTransformDetail

using namespace RectTransformDetail;

void SetSpriteRendererSpriteQuery(SpriteRendererSpriteQuery query)
{
    s_SpriteQuery = query;
}

namespace UI
{
RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Rect(0, 0, 0, 0), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_Position(0, 0), m_SizeDelta(100, 100), m_Pivot(0.5f, 0.5f)
{
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Position = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    if (mode & 4)
    {
        if (Transform* transform = gameObject->GetTransformPtr())
        {
            const Vector3f& local = transform->GetLocalPosition();
            m_Position = Vector2f(local.x, local.y);
        }
    }
    UpdateRectAndNotify();
}

void RectTransform::ResetAfterCreate()
{
    Super::ResetAfterCreate();
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    Component* spriteRenderer = gameObject->QueryComponentByDerivedClass(ClassID::SpriteRenderer);
    if (!spriteRenderer)
        return;
    Sprite* sprite = s_SpriteQuery ? s_SpriteQuery(*spriteRenderer) : nullptr;
    if (!sprite)
    {
        if (m_SizeDelta != Vector2f(1, 1))
        {
            m_SizeDelta = Vector2f(1, 1);
            UpdateRectAndNotify();
        }
        return;
    }
    const float pixelsToUnits = sprite->GetPixelsToUnits();
    const Vector2f size(sprite->GetRect().width / pixelsToUnits, sprite->GetRect().height / pixelsToUnits);
    if (m_SizeDelta != size)
    {
        m_SizeDelta = size;
        UpdateRectAndNotify();
    }
    if (size.x != 0 && size.y != 0)
    {
        const AABB bounds = sprite->GetBounds();
        const Vector2f pivot(-(bounds.GetCenter().x - bounds.GetExtent().x) / size.x,
                             -(bounds.GetCenter().y - bounds.GetExtent().y) / size.y);
        if (m_Pivot != pivot)
        {
            m_Pivot = pivot;
            UpdateRectAndNotify();
        }
    }
}

void RectTransform::Deactivate(int operation)
{
    Super::Deactivate(operation);
    if (operation != 2)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!transform)
        return;
    MessageData data;
    transform->BroadcastMessage(Messages::OnRectTransformRemoved, data);
}

Rectf RectTransform::ComputeRectInParent(Transform& transform)
{
    Rectf parent(0, 0, 0, 0);
    if (Transform* parentTransform = transform.GetParent())
        if (RectTransform* parentRect = RectTransformOf(*parentTransform))
            parent = parentRect->GetRect();
    Rectf r;
    r.x = parent.x + parent.width * m_AnchorMin.x + m_Position.x - m_SizeDelta.x * m_Pivot.x;
    r.y = parent.y + parent.height * m_AnchorMin.y + m_Position.y - m_SizeDelta.y * m_Pivot.y;
    r.width = parent.width * (m_AnchorMax.x - m_AnchorMin.x) + m_SizeDelta.x;
    r.height = parent.height * (m_AnchorMax.y - m_AnchorMin.y) + m_SizeDelta.y;
    return r;
}

int RectTransform::UpdateRect(Transform& transform)
{
    const Rectf r = ComputeRectInParent(transform);
    int result = 0;
    const float pivotX = r.x + r.width * m_Pivot.x;
    const float pivotY = r.y + r.height * m_Pivot.y;
    const Vector3f& local = transform.GetLocalPosition();
    if (local.x != pivotX || local.y != pivotY)
    {
        transform.SetLocalPosition(Vector3f(pivotX, pivotY, local.z));
        transform.SendTransformChanged(0x41);
        result |= kTransformMoved;
    }
    const Rectf rect(r.x - pivotX, r.y - pivotY, r.width, r.height);
    if (rect != m_Rect)
    {
        m_Rect = rect;
        result |= kRectChanged;
    }
    return result;
}

Rectf RectTransform::GetRect()
{
    if (m_Rect.x == 0 && m_Rect.y == 0 && m_Rect.width == 0 && m_Rect.height == 0)
        if (GameObject* gameObject = GetGameObjectPtr())
            if (Transform* transform = gameObject->GetTransformPtr())
                UpdateRect(*transform);
    return m_Rect;
}

void RectTransform::UpdateChildren(Transform& transform)
{
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (!child)
            continue;
        RectTransform* rect = RectTransformOf(*child);
        if (rect && (rect->UpdateRect(*child) & kRectChanged))
            rect->UpdateChildren(*child);
    }
}

void RectTransform::UpdateRectAndNotify()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!transform)
        return;
    const int changed = UpdateRect(*transform);
    if (changed & kRectChanged)
        UpdateChildren(*transform);
    if (changed)
    {
        MessageData data;
        transform->BroadcastMessage(Messages::OnRectTransformDimensionsChange, data);
    }
}

void RectTransform::SaveForReparent(Vector3f& worldPosition, Rectf& rect)
{
    rect = GetRect();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    worldPosition = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void RectTransform::RestoreAfterReparent(const Vector3f& worldPosition, const Rectf& rect)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!transform)
        return;
    UpdateRect(*transform);
    m_SizeDelta.x += rect.width - m_Rect.width;
    m_SizeDelta.y += rect.height - m_Rect.height;
    UpdateRect(*transform);
    const Vector3f delta = worldPosition - transform->GetPosition();
    // Without a parent the local space is the world space: the object's own world-to-local
    // matrix would turn the correction by the object's own rotation and scale.
    Transform* parent = transform->GetParent();
    Matrix4x4f m;
    if (parent)
        m = parent->GetWorldToLocalMatrix();
    else
        m.SetIdentity();
    m_Position.x += m.Get(0, 0) * delta.x + m.Get(0, 1) * delta.y + m.Get(0, 2) * delta.z;
    m_Position.y += m.Get(1, 0) * delta.x + m.Get(1, 1) * delta.y + m.Get(1, 2) * delta.z;
    UpdateRectAndNotify();
}

void RectTransform::SetAnchorMin(const Vector2f& v) { m_AnchorMin = v; UpdateRectAndNotify(); }
void RectTransform::SetAnchorMax(const Vector2f& v) { m_AnchorMax = v; UpdateRectAndNotify(); }
void RectTransform::SetAnchoredPosition(const Vector2f& v) { m_Position = v; UpdateRectAndNotify(); }
void RectTransform::SetSizeDelta(const Vector2f& v) { m_SizeDelta = v; UpdateRectAndNotify(); }
void RectTransform::SetPivot(const Vector2f& v) { m_Pivot = v; UpdateRectAndNotify(); }

void RectTransform::InitializeClass()
{
    RegisterMessageHandler(ClassID::RectTransform, Messages::OnTransformChanged, &OnTransformChangedIgnored,
                           kMessageParamInt);
    SetRectTransformReparentHooks(&kReparentHooks);
}

void RectTransform::CleanupClass()
{
    SetRectTransformReparentHooks(nullptr);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)
VOREL_IMPLEMENT_CLASS(RectTransform, &RectTransform::InitializeClass, nullptr, &RectTransform::CleanupClass)
} // namespace UI
