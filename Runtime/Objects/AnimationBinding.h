#pragma once

// How an animation curve reaches a property of an engine object, for the animator's hash-keyed
// curve names. A curve names its target by a path hash below the animated transform, a class, an
// attribute hash and, for script fields, a script. Binding resolves that name once into an
// AnimatorBoundCurve: the address of a float or bool field, the game object's active flag, or a
// custom IAnimationBinding that a class registers under (class ID, custom type) for properties of
// its own (renderers, sprites, blend shapes, script enable flags). Main thread only; the caches
// are not locked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/PPtr.h"

class Object;
class Transform;
class IAnimationBinding;

// A curve bound by the animator's front end. Kinds: 0 not bound, 5 float field, 6 bool field (one
// byte), 7 a game object's active flag, 20-24 the custom type whose binding writes the value.
// A script field is held as (the behaviour, the byte offset inside its managed instance), since
// the collector may move the instance: GetTargetAddress resolves it afresh from the behaviour's
// current instance at every write.
struct AnimatorBoundCurve
{
    enum Kind : int32_t
    {
        kUnbound = 0,
        kFloatField = 5,
        kBoolField = 6,
        kGameObjectActive = 7
    };

    void* target = nullptr;             // the field's address (native fields), or the binding's own word
    int32_t kind = kUnbound;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
    uint32_t attribute = 0;             // filled by the custom bindings
    int32_t scriptFieldOffset = -1;     // >= 0: a field at this offset inside the behaviour's instance

    // The field's current address (kinds 5 and 6); null when a script behaviour has no instance.
    void* GetTargetAddress() const;

    // Kind 7: activates the game object when the value is above 0.001 or below -0.001; kind 6
    // stores that test as a byte, kind 5 the float; any other bound kind calls the binding.
    void SetFloatValue(float value) const
    {
        // Native fields are direct stores; everything else takes the out-of-line path.
        if (scriptFieldOffset < 0 && target && kind == kFloatField)
            *static_cast<float*>(target) = value;
        else if (scriptFieldOffset < 0 && target && kind == kBoolField)
            *static_cast<uint8_t*>(target) = (value > 0.001f || value < -0.001f) ? 1 : 0;
        else
            SetFloatValueIndirect(value);
    }
    float GetFloatValue() const;
    // Always through the custom binding.
    void SetPPtrValue(int instanceID) const;
    int GetPPtrValue() const;

private:
    void SetFloatValueIndirect(float value) const;
};

// One curve's binding to a property: hashes of the transform path and the property, the script
// class for script components, the animated class, a binding-type index of the class's own bindings
// and whether the curve switches object references. Binding generation fills attribute (and
// isPPtrCurve); a clip stores the whole record (20 bytes in files).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const AnimatorBoundCurve& bound) const = 0;
    virtual void SetFloatValue(const AnimatorBoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const AnimatorBoundCurve& bound, int instanceID) const = 0;
    virtual int GetPPtrValue(const AnimatorBoundCurve& bound) const = 0;
    // True when the attribute names something this binding animates; fills the binding.
    virtual bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const = 0;
    // The value type of a bound curve: 100001 bool, 100002 float, or a class ID; -1 for none.
    virtual int BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return std::string(); }
    virtual std::string CurveAttributeToSerializedPropertyPath(const AnimatorBoundCurve&) const { return std::string(); }
};

// The float and bool fields of one class (native) or one managed class (scripts), sorted by the
// CRC-32 of their dotted paths. One allocation: this header, then count entries.
struct FieldBindingCache
{
    struct Entry
    {
        uint32_t hash;
        int32_t offset;  // from the component (native) or from the managed instance (scripts)
        int32_t kind;    // 5 float, 6 bool
    };

    void* managedClass;  // null for native classes
    int32_t classID;
    int32_t count;

    Entry* GetEntries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* GetEntries() const { return reinterpret_cast<const Entry*>(this + 1); }
    // The entry of the hash; null when the class has no such field.
    const Entry* Find(uint32_t hash) const;
};

// What the registry asks of the scripting runtime about a script behaviour (class 114), which it
// cannot include: installed by the scripting runtime's class initialiser, null without one.
struct AnimationScriptHooks
{
    // The instance ID of the behaviour's script asset (0 for none).
    int (*getScriptInstanceID)(Object& behaviour) = nullptr;
    // The managed class of the behaviour's instance (null without an instance).
    void* (*getManagedClass)(Object& behaviour) = nullptr;
    // The byte size of an instance of the managed class, header included.
    size_t (*getInstanceSize)(void* managedClass) = nullptr;
};
void SetAnimationScriptHooks(const AnimationScriptHooks& hooks);
const AnimationScriptHooks& GetAnimationScriptHooks();

class AnimationBindingRegistry
{
public:
    enum
    {
        kCustomTypeCount = 25,   // custom types index the type table; larger ones never bind
        kNativeCacheCount = 236  // native field caches by class ID 0..235
    };

    AnimationBindingRegistry();
    ~AnimationBindingRegistry();
    AnimationBindingRegistry(const AnimationBindingRegistry&) = delete;
    AnimationBindingRegistry& operator=(const AnimationBindingRegistry&) = delete;

    // A later registration under the same custom type replaces the earlier one; null removes it.
    // Custom types outside 0..24 are refused (they could never be reached).
    void RegisterBinding(int classID, int customType, IAnimationBinding* binding);
    // The binding of the custom type when it was registered under this class ID; null otherwise.
    IAnimationBinding* FindBinding(int classID, int customType) const;
    // The binding of the custom type whatever its class; null when none or out of range.
    IAnimationBinding* GetBindingOfType(int customType) const;
    struct Registration
    {
        int classID;
        int customType;
    };
    // In registration order.
    const DynamicArray<Registration>& GetRegistrations() const { return m_Registrations; }

    // Binds a float curve against the transform that its path resolved to; the value-type code
    // (100001 bool, 100002 float, or a custom binding's code) or -1 when it does not bind.
    int BindFloatCurve(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound);
    // Object-reference curves: only custom types bind them.
    int BindPPtrCurve(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound);
    int BindCustomCurve(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound);
    int BindScriptField(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound);
    int BindNativeField(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound);

    // The native cache of the class (null before its first binding or beyond the table).
    // Native caches are kept per class of the component bound (a cache built from one class
    // derived from the binding's class could not serve another).
    const FieldBindingCache* GetNativeFieldCache(int classID) const;
    int GetScriptFieldCacheCount() const { return int(m_ScriptCaches.size()); }
    // Frees every script field cache (managed classes change only with a new domain).
    void ClearScriptFieldCaches();
    // Frees the script caches and the native ones (the engine's shut-down).
    void ClearFieldCaches();
    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }

private:
    Object* FindScriptBehaviour(const GenericBinding& binding, Transform& transform) const;

    DynamicArray<Registration> m_Registrations;
    IAnimationBinding* m_Types[kCustomTypeCount];
    int m_TypeClassIDs[kCustomTypeCount];
    FieldBindingCache* m_NativeCaches[kNativeCacheCount];
    DynamicArray<FieldBindingCache*> m_ScriptCaches;
    uint32_t m_IsActiveHash;
};

// The process-wide registry: a function-local instance, so that class initialisers may register
// into it before any start-up function ran.
AnimationBindingRegistry& GetAnimationBindingRegistry();
// Start-up: builds the shared hash table and enters the script-cache clear in the animation
// callback table. Shut-down: removes it and frees every field cache. Idempotent both.
void InitializeAnimationBindingRegistry();
void CleanupAnimationBindingRegistry();

// Builds the field cache of an object: every float and bool field (and "UInt8" flagged as bool)
// with a known position and without meta flag 0x800000, hashed by its dotted path. For a script
// behaviour, managedInstance and managedClass name its instance and only fields inside that
// instance join, with offsets from it. Null when the allocation fails. Free with VOREL_FREE under
// the animation label.
FieldBindingCache* BuildFieldBindingCache(int classID, Object& object, void* managedInstance, void* managedClass);

// Builds, once, the CRC-32 table that binding hashes share (the digest's own). Any thread.
void InitPathHashTable();
// CRC-32 of length bytes (zlib's checksum: initial value all ones, final complement); 0 for none.
uint32_t ComputeBindingHash(const char* bytes, size_t length);
inline uint32_t ComputeBindingHash(const std::string& text) { return ComputeBindingHash(text.data(), text.size()); }
