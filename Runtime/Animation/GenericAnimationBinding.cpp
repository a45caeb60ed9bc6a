#include "Runtime/Animation/GenericAnimationBinding.h"

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <mono/metadata/class.h>

#include <climits>
#include <cstring>

namespace GenericAnimationBindingDetail
{
GenericAnimationBinding* g_Cache = nullptr;

const uint32_t kMetaBoolFlag = 0x100;
const char kBlendShapePrefix[] = "blendShape.";

bool IsNonZero(float value) { return value > 0.001f || value < -0.001f; }

uint32_t MakeMaterialWord(uint32_t kind, int propertyID, int component)
{
    return (uint32_t(component) << 28) | ((uint32_t(propertyID) & 0xFFFFFFu) << 4) | kind;
}

// A material attribute: "[index]." (optional), the property name, then nothing, a colour or
// vector component, or "scale"/"offset" with a component of the texture's scale and offset.
bool ParseMaterialAttribute(const std::string& attribute, BoundCurve& out)
{
    size_t at = 0;
    int32_t index = 0;
    if (!attribute.empty() && attribute[0] == '[')
    {
        const size_t dot = attribute.find('.');
        if (dot == std::string::npos)
            return false;
        int64_t number = 0;
        for (size_t i = 1; i < dot && attribute[i] >= '0' && attribute[i] <= '9'; ++i)
            number = std::min<int64_t>(number * 10 + (attribute[i] - '0'), INT32_MAX);
        index = int32_t(number);
        at = dot + 1;
    }
    const size_t dot = attribute.find('.', at);
    const std::string name = attribute.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    if (name.empty())
        return false;
    const FastPropertyName property(name.c_str());
    // Built-in names and IDs beyond the kind word's 24 bits cannot be held.
    if (property.index < 0 || property.IsBuiltin() || property.index > 0xFFFFFF)
        return false;
    uint32_t kind = BoundCurve::kMaterialFloat;
    int component = 0;
    if (dot != std::string::npos)
    {
        const char c = dot + 1 < attribute.size() ? attribute[dot + 1] : '\0';
        const char last = attribute.back();
        kind = BoundCurve::kMaterialColor;
        switch (c)
        {
        case 'a': case 'w': component = 3; break;
        case 'b': case 'z': component = 2; break;
        case 'g': case 'y': component = 1; break;
        case 'x': component = 0; break;
        case 'r':
            if (dot + 2 != attribute.size())
                return false;
            component = 0;
            break;
        case 's':
            kind = BoundCurve::kMaterialScaleOffset;
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            kind = BoundCurve::kMaterialScaleOffset;
            component = last == 'x' ? 2 : 3;
            break;
        default: return false;
        }
    }
    out.materialIndex = index;
    out.kindWord = MakeMaterialWord(kind, property.index, component);
    return true;
}

// The node of a dotted path: every segment names a child exactly.
const TypeTree* FindField(const TypeTree& root, const std::string& attribute)
{
    const TypeTree* node = &root;
    size_t at = 0;
    while (true)
    {
        const size_t dot = attribute.find('.', at);
        const size_t length = (dot == std::string::npos ? attribute.size() : dot) - at;
        const TypeTree* next = nullptr;
        for (const TypeTree& child : node->children)
            if (child.name.size() == length && std::memcmp(child.name.data(), attribute.data() + at, length) == 0)
            {
                next = &child;
                break;
            }
        if (!next)
            return nullptr;
        node = next;
        if (dot == std::string::npos)
            return node;
        at = dot + 1;
    }
}

uint32_t FieldKind(const TypeTree& node)
{
    if (node.type == "float")
        return BoundCurve::kFloatField;
    if (node.type == "bool" || (node.type == "UInt8" && (node.metaFlags & kMetaBoolFlag)))
        return BoundCurve::kBoolField;
    if (node.type == "PPtr<Material>")
        return BoundCurve::kMaterialReference;
    if (node.type == "PPtr<Sprite>")
        return BoundCurve::kSpriteReference;
    return BoundCurve::kUnbound;
}

void CreateCaches()
{
    if (!g_Cache)
        g_Cache = new GenericAnimationBinding();
    InitializeAnimationBindingRegistry();
}

void DestroyCaches()
{
    CleanupAnimationBindingRegistry();
    delete g_Cache;
    g_Cache = nullptr;
}
} // namespace GenericAnimationBindingDetail

using namespace GenericAnimationBindingDetail;

// ---- bound curves ----

void* BoundCurve::GetTargetAddress() const
{
    if (scriptFieldOffset < 0)
        return target;
    char* instance = targetObject ? static_cast<char*>(targetObject->GetCachedScriptingObject()) : nullptr;
    return instance ? instance + scriptFieldOffset : nullptr;
}

bool BoundCurve::SetFloatValueIndirect(const BoundCurve& curve, float value)
{
    switch (curve.GetKind())
    {
    case kFloatField:
        if (void* address = curve.GetTargetAddress())
        {
            std::memcpy(address, &value, sizeof(value));
            return true;
        }
        return false;
    case kBoolField:
        if (void* address = curve.GetTargetAddress())
        {
            *static_cast<uint8_t*>(address) = IsNonZero(value) ? 1 : 0;
            return true;
        }
        return false;
    case kBlendShape:
        if (!curve.targetObject)
            return false;
        static_cast<SkinnedMeshRenderer*>(curve.targetObject)->SetBlendShapeWeight(curve.GetBlendShapeIndex(), value);
        return true;
    case kGameObjectActive:
        if (!curve.targetObject)
            return false;
        static_cast<GameObject*>(curve.targetObject)->Activate(IsNonZero(value));
        return true;
    case kMaterialFloat:
    case kMaterialColor:
    case kMaterialScaleOffset:
    {
        Renderer* renderer = static_cast<Renderer*>(curve.targetObject);
        if (!renderer || curve.materialIndex < 0 || curve.materialIndex >= renderer->GetMaterialCount())
            return false;
        Material* material = renderer->GetMaterialInstance(curve.materialIndex, true);
        if (!material)
            return false;
        FastPropertyName name;
        name.index = curve.GetPropertyID();
        if (curve.GetKind() == kMaterialFloat)
            material->SetFloat(name, value);
        else if (curve.GetKind() == kMaterialColor)
            material->SetColorIndexed(name, curve.GetComponent(), value);
        else
            material->SetTextureScaleAndOffsetIndexed(name, curve.GetComponent(), value);
        return true;
    }
    default: return false;
    }
}

void BoundCurve::DidModify(const BoundCurve& curve)
{
    const uint32_t kind = curve.GetKind();
    if ((kind == kFloatField || kind == kBoolField) && curve.targetObject)
        curve.targetObject->AfterLoad(kAwakeAnimation);
}

// ---- binding ----

GenericAnimationBinding::~GenericAnimationBinding() { ClearCachedTrees(); }

void GenericAnimationBinding::ClearCachedTrees()
{
    for (auto& entry : m_Trees)
        delete entry.second;
    m_Trees.clear();
}

const TypeTree& GenericAnimationBinding::GetTypeTree(Object& object, TypeTree& scratch)
{
    const int classID = object.GetClassID();
    if (classID == ClassID::MonoBehaviour)
    {
        GenerateTypeTree(object, scratch, 0);
        return scratch;
    }
    // Kept per class of the object itself: byte positions of one derived class do not hold for
    // another class derived from the same base.
    auto found = m_Trees.find(classID);
    if (found != m_Trees.end())
        return *found->second;
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(object, *tree, 0);
    m_Trees[classID] = tree;
    return *tree;
}

bool GenericAnimationBinding::FindBindingTarget(int classID, Object& object, const std::string& attribute, BoundCurve& out)
{
    out.target = nullptr;
    out.kindWord = BoundCurve::kUnbound;
    out.scriptFieldOffset = -1;
    if (classID == ClassID::GameObject && attribute == "m_IsActive")
    {
        out.target = &object;
        out.kindWord = BoundCurve::kGameObjectActive;
        return true;
    }
    if (classID == ClassID::Transform)
    {
        Transform& transform = static_cast<Transform&>(object);
        if (attribute == "m_LocalPosition")
        {
            out.target = transform.GetLocalPositionAddress();
            out.kindWord = BoundCurve::kLocalPosition;
            return true;
        }
        if (attribute == "m_LocalRotation")
        {
            out.target = transform.GetLocalRotationAddress();
            out.kindWord = BoundCurve::kLocalRotation;
            return true;
        }
        if (attribute == "m_LocalScale")
        {
            out.target = transform.GetLocalScaleAddress();
            out.kindWord = BoundCurve::kLocalScale;
            return true;
        }
    }
    else if (classID == ClassID::Material)
        return ParseMaterialAttribute(attribute, out);
    else if (classID == ClassID::SkinnedMeshRenderer && attribute.compare(0, sizeof(kBlendShapePrefix) - 1, kBlendShapePrefix) == 0)
    {
        SkinnedMeshRenderer& renderer = static_cast<SkinnedMeshRenderer&>(object);
        Mesh* mesh = renderer.GetMesh();
        const int index = mesh ? mesh->GetBlendShapeIndex(attribute.substr(sizeof(kBlendShapePrefix) - 1)) : -1;
        if (index >= 0)
        {
            out.target = &renderer;
            out.kindWord = (uint32_t(index) << 4) | BoundCurve::kBlendShape;
            return true;
        }
    }

    TypeTree scratch;
    const TypeTree& tree = GetTypeTree(object, scratch);
    const TypeTree* field = attribute.empty() ? nullptr : FindField(tree, attribute);
    const uint32_t kind = field ? FieldKind(*field) : BoundCurve::kUnbound;
    if (kind == BoundCurve::kUnbound)
        return false;
    if (field->byteOffset >= 0)
    {
        out.target = reinterpret_cast<char*>(&object) + field->byteOffset;
        out.kindWord = kind;
        return true;
    }
    if (object.GetClassID() != ClassID::MonoBehaviour)
        return false;
    // A script field: its storage must lie inside the behaviour's managed instance.
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    const char* instance = static_cast<const char*>(behaviour.GetCachedScriptingObject());
    MonoClass* klass = instance ? behaviour.GetClass() : nullptr;
    const char* address = static_cast<const char*>(field->directPointer);
    const size_t size = kind == BoundCurve::kFloatField ? sizeof(float) : kind == BoundCurve::kBoolField ? 1 : sizeof(int32_t);
    if (!klass || !address || address < instance || size_t(address - instance) + size > size_t(mono_class_instance_size(klass)))
        return false;
    out.scriptFieldOffset = int32_t(address - instance);
    out.kindWord = kind;
    return true;
}

Object* GenericAnimationBinding::FindTargetObject(const CurveID& curve, Transform& transform) const
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    if (curve.classID == ClassID::GameObject)
        return gameObject;
    if (curve.classID == ClassID::Transform)
        return &transform;
    const int classID = curve.classID == ClassID::Material ? int(ClassID::Renderer) : curve.classID;
    return QueryComponentWithScript(*gameObject, classID, curve.script);
}

bool GenericAnimationBinding::BindCurveToTarget(const CurveID& curve, Transform& root, BoundCurve& out)
{
    Transform* transform = curve.path.empty() ? &root : root.FindByPath(curve.path.c_str());
    if (!transform)
        return false;
    Object* target = FindTargetObject(curve, *transform);
    if (!target || !FindBindingTarget(curve.classID, *target, curve.attribute, out))
        return false;
    out.targetInstanceID = target->GetInstanceID();
    out.targetObject = target;
    return true;
}

int GenericAnimationBinding::BindCurves(CurveIDLookup& lookup, Transform& root, std::vector<BoundCurve>& bound,
                                        std::vector<Transform*>& affected)
{
    bound.assign(lookup.size(), BoundCurve());
    affected.clear();
    int mask = 0;
    root.SetAnimated(false);
    Transform::WalkSubtree(root, [](Transform& t) { t.SetAnimated(false); return true; }, [](Transform&) {});

    lookup.ForEach([&](CurveIDLookup::Entry& entry) {
        if (entry.index < 0 || size_t(entry.index) >= bound.size())
            return;
        BoundCurve& curve = bound[entry.index];
        const uint32_t reserved = curve.reserved;
        curve = BoundCurve();
        curve.reserved = reserved;
        const CurveID& id = entry.key;
        Transform* transform = id.path.empty() ? &root : root.FindByPath(id.path.c_str());
        if (!transform)
            return;
        Object* target = FindTargetObject(id, *transform);
        if (!target || !FindBindingTarget(id.classID, *target, id.attribute, curve))
        {
            curve.kindWord = BoundCurve::kUnbound;
            curve.target = nullptr;
            curve.scriptFieldOffset = -1;
            return;
        }
        curve.targetInstanceID = target->GetInstanceID();
        curve.targetObject = target;
        if (id.classID == ClassID::Transform)
        {
            transform->SetAnimated(true);
            const uint32_t kind = curve.GetKind();
            mask |= kind == BoundCurve::kLocalRotation ? kRotationChanged
                  : kind == BoundCurve::kLocalPosition ? kPositionChanged
                  : kind == BoundCurve::kLocalScale    ? kScaleChanged
                                                       : 0;
        }
    });

    if (root.IsAnimated())
        affected.push_back(&root);
    else
        Transform::WalkSubtree(
            root,
            [&](Transform& t) {
                if (!t.IsAnimated())
                    return true;
                affected.push_back(&t);
                return false;
            },
            [](Transform&) {});
    return mask;
}

void CompactBoundCurves(CurveIDLookup& lookup, std::vector<BoundCurve>& bound)
{
    if (lookup.size() == bound.size())
        return;
    if (lookup.size() == 0)
    {
        bound.clear();
        return;
    }
    // New positions: the bound curves in their order.
    std::vector<int> moved(bound.size(), -1);
    size_t next = 0;
    for (size_t i = 0; i < bound.size(); ++i)
        if (bound[i].GetKind() != BoundCurve::kUnbound)
        {
            moved[i] = int(next);
            bound[next++] = bound[i];
        }
    lookup.ForEach([&](CurveIDLookup::Entry& entry) {
        if (entry.index >= 0 && size_t(entry.index) < moved.size())
            entry.index = moved[entry.index];
    });
    bound.resize(lookup.size() < next ? lookup.size() : next);
}

GenericAnimationBinding& GetGenericBindingCache() { return *g_Cache; }
bool HasGenericBindingCache() { return g_Cache != nullptr; }

void RegisterAnimationBindingCallbacks() { AddStaticInitCleanupCallbacks(&CreateCaches, &DestroyCaches); }
