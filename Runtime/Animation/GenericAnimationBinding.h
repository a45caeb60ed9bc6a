#pragma once

// The string-keyed curve binding of the legacy animation and of GameObject sampling: a CurveID is
// resolved once, against the animated root, into a BoundCurve that later writes go through
// without any lookup. Fields are found by name in type trees generated from the first object of
// each class (kept until shut-down; a script behaviour's tree depends on its script and is never
// kept). Main thread only.

#include "Runtime/Animation/CurveID.h"

#include <cstdint>
#include <map>
#include <vector>

class GameObject;
class Object;
class Transform;
struct TypeTree;

// One curve's bound target. Kinds (low 4 bits of the kind word): 0 not bound; 1, 2, 3 a
// transform's local position, rotation, scale (written by the blender); 5 float field; 6 bool field;
// 7 a blend shape weight (bits 4-31 the shape index); 8 a game object's active flag; 9 and 10 a
// material and a sprite reference (recognised, never written as floats); 11, 12, 13 a float
// property, one colour or vector component, one texture scale-and-offset component of a
// renderer's material (bits 4-27 the property name's ID, bits 28-29 the component; target holds
// the material index). A script field is held as (the behaviour, the offset inside its managed
// instance) and resolved from the behaviour's current instance at every write.
struct BoundCurve
{
    enum Kind : uint32_t
    {
        kUnbound = 0,
        kLocalPosition = 1,
        kLocalRotation = 2,
        kLocalScale = 3,
        kFloatField = 5,
        kBoolField = 6,
        kBlendShape = 7,
        kGameObjectActive = 8,
        kMaterialReference = 9,
        kSpriteReference = 10,
        kMaterialFloat = 11,
        kMaterialColor = 12,
        kMaterialScaleOffset = 13
    };

    int32_t targetInstanceID = 0;
    union
    {
        void* target;
        int32_t materialIndex;
    };
    uint32_t kindWord = 0;
    uint32_t reserved = 0;          // the blender's; binding leaves it alone
    Object* targetObject = nullptr;
    int32_t scriptFieldOffset = -1; // >= 0: a field at this offset inside the behaviour's instance

    BoundCurve() : target(nullptr) {}

    uint32_t GetKind() const { return kindWord & 0xFu; }
    int GetBlendShapeIndex() const { return int(kindWord >> 4); }
    int GetPropertyID() const { return int((kindWord >> 4) & 0xFFFFFFu); }
    int GetComponent() const { return int((kindWord >> 28) & 3u); }
    // The field's current address (kinds 1-3, 5, 6); null when a behaviour has no instance.
    void* GetTargetAddress() const;

    // Writes the value by kind; false when nothing was written.
    static bool SetFloatValue(const BoundCurve& curve, float value)
    {
        // Native fields are direct stores; everything else takes the out-of-line path.
        const uint32_t kind = curve.kindWord & 0xFu;
        if (curve.scriptFieldOffset < 0 && curve.target && kind == kFloatField)
        {
            *static_cast<float*>(curve.target) = value;
            return true;
        }
        if (curve.scriptFieldOffset < 0 && curve.target && kind == kBoolField)
        {
            *static_cast<uint8_t*>(curve.target) = (value > 0.001f || value < -0.001f) ? 1 : 0;
            return true;
        }
        return SetFloatValueIndirect(curve, value);
    }
    static bool SetFloatValueIndirect(const BoundCurve& curve, float value);
    // Kinds 5 and 6: the target's after-load step with the animation mode (16), so that it derives
    // state from the field written. Called once per run of curves with the same target.
    static void DidModify(const BoundCurve& curve);
};

class GenericAnimationBinding
{
public:
    GenericAnimationBinding() = default;
    ~GenericAnimationBinding();
    GenericAnimationBinding(const GenericAnimationBinding&) = delete;
    GenericAnimationBinding& operator=(const GenericAnimationBinding&) = delete;

    // The target of an attribute on an object of the class (for class 21, the object is the
    // renderer). Fills target (or material index), kind word and script offset; false when the
    // attribute names nothing bindable.
    bool FindBindingTarget(int classID, Object& object, const std::string& attribute, BoundCurve& out);
    // Resolves the path below root, the target object, then the attribute; false when missing.
    bool BindCurveToTarget(const CurveID& curve, Transform& root, BoundCurve& out);
    // Binds every live curve of the lookup (one bound curve per index), marks the transforms that
    // curves animate (and only those), collects the topmost of them depth first into affected,
    // and answers the change mask of the transform curves (2 rotation, 1 position, 8 scale).
    int BindCurves(CurveIDLookup& lookup, Transform& root, std::vector<BoundCurve>& bound,
                   std::vector<Transform*>& affected);

    size_t GetCachedTreeCount() const { return m_Trees.size(); }
    void ClearCachedTrees();

private:
    // The type tree of the object's class, generated on first use (class 114 into scratch).
    const TypeTree& GetTypeTree(Object& object, TypeTree& scratch);
    Object* FindTargetObject(const CurveID& curve, Transform& transform) const;

    std::map<int, TypeTree*> m_Trees;
};

// The global instance (null before start-up and after shut-down).
GenericAnimationBinding& GetGenericBindingCache();
bool HasGenericBindingCache();

// Erasing the unbound curves' IDs from the lookup is the caller's; this moves the bound curves of
// the live entries to the front in order, renumbers the entries and shortens the array.
void CompactBoundCurves(CurveIDLookup& lookup, std::vector<BoundCurve>& bound);

// Enters the binding caches' creation and destruction (this one and the animator's registry) in
// the engine's start-up and shut-down table.
void RegisterAnimationBindingCallbacks();
