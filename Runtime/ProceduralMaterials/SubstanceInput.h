#pragma once

// The named inputs of a procedural material: their stored records, the value on its way to an
// input, and the rules that normalise a value before it is applied.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Flags of an input.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x01,
    kSubstanceInputModified = 0x02,
    kSubstanceInputCached = 0x04,
    kSubstanceInputMustPush = 0x08,
    kSubstanceInputClamp = 0x10,
};

// The script-facing kinds the engine acts on.
enum { kSubstanceInputTypeEnum = 7, kSubstanceInputTypeTexture = 8 };
// The kit's internal type of an image input.
enum { kSubstanceInternalTypeImage = 5 };

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
        transfer.Align();
    }
};

// A stored value: four scalars and a texture.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

// A value on its way to an input: four floats and a texture instance ID (0: not a texture value).
struct SubstanceInputValue
{
    float scalar[4] = {0, 0, 0, 0};
    int32_t texture = 0;
};

// The stored form of an input's affected outputs: a "set" of unsigned ints, ascending.
struct SubstanceUIDList : std::vector<uint32_t>
{
};
template<>
struct SerializeTraits<SubstanceUIDList>
{
    static const SerializeKind kKind = kSerializeArray;
    typedef uint32_t ElementType;
    static const char* GetTypeString() { return "set"; }
};
template<>
struct MayHoldReferences<SubstanceUIDList> : std::false_type
{
};

// Components of a kit input type (0-10); -1 for image, string, font and unknown types.
int SubstanceComponentCount(int32_t internalType);
bool SubstanceIsIntegerType(int32_t internalType);
// (v + 0.5) truncated toward zero, saturated to the int32 range; NaN gives 0.
int32_t SubstanceRoundToInt(float v);
// v truncated toward zero, saturated to the int32 range; NaN gives 0.
int32_t SubstanceTruncateToInt(float v);

struct SubstanceInput
{
    std::string name, label, group;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t runtimeIdentifier = 0; // the run-time copy; linking resets it and the linker renames it
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f, maximum = 3.4028235e38f, step = 0;
    uint32_t flags = kSubstanceInputMustPush;
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    // Normalises a value for this input: enumerations to an existing item, integers rounded,
    // and with Clamp the components kept inside the range.
    void ClampValue(SubstanceInputValue& v) const;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(label, "label");
    transfer.Align();
    transfer.Transfer(group, "group");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    SubstanceUIDList uids;
    if constexpr (!TransferFunction::kIsReading)
        uids.assign(alteredTexturesUID.begin(), alteredTexturesUID.end());
    transfer.Transfer(uids, "alteredTexturesUID");
    if constexpr (TransferFunction::kIsReading)
        alteredTexturesUID = std::set<uint32_t>(uids.begin(), uids.end());
    transfer.Transfer(enumValues, "enumValues");
    if constexpr (TransferFunction::kIsReading)
        flags = (flags & ~uint32_t(kSubstanceInputCached)) | kSubstanceInputMustPush;
}
