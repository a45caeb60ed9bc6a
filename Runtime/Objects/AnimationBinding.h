#pragma once

// How an animation curve reaches a property of an engine object: each class that can be animated
// in a way of its own registers an IAnimationBinding under (class ID, binding-type index). The
// animation system binds a curve by attribute name once, then reads and writes through the binding.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Runtime/Objects/PPtr.h"

class Object;

// A curve bound to one target object.
struct BoundCurve
{
    Object* targetObject = nullptr;
    uint32_t attribute = 0;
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
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bound) const = 0;
    // True when the attribute names something this binding animates; fills the binding.
    virtual bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const = 0;
    // The value type of a bound curve: 100001 bool, 100002 float, or a class ID; -1 for none.
    virtual int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return std::string(); }
    virtual std::string CurveAttributeToSerializedPropertyPath(const BoundCurve&) const { return std::string(); }
};

class AnimationBindingRegistry
{
public:
    // A later registration under the same key replaces the earlier one; null removes it.
    void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding);
    IAnimationBinding* FindBinding(int classID, int bindingType) const;

private:
    std::map<std::pair<int, int>, IAnimationBinding*> m_Bindings;
};

AnimationBindingRegistry& GetAnimationBindingRegistry();

// Builds, once, the 256-entry table of the standard CRC-32 (reflected polynomial 0x04C11DB7, the
// one zlib computes) that binding hashes use. Any thread after the first call; the start-up and
// ComputeBindingHash call it.
void InitPathHashTable();
// CRC-32 of length bytes (initial value all ones, final complement); 0 for no bytes.
uint32_t ComputeBindingHash(const char* bytes, size_t length);
inline uint32_t ComputeBindingHash(const std::string& text) { return ComputeBindingHash(text.data(), text.size()); }
