#pragma once

// How the transfer visitors see the math records stored in object data: "Vector2f" (x, y),
// "Vector3f" (x, y, z) and "Quaternionf" (x, y, z, w), each a structure of "float" fields.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

template<>
struct SerializeTraits<Vector2f>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "Vector2f"; }
};

template<>
struct SerializeTraits<Vector3f>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "Vector3f"; }
};

template<>
struct SerializeTraits<Quaternionf>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "Quaternionf"; }
};

template<>
struct MayHoldReferences<Vector2f> : std::false_type
{
};

template<>
struct MayHoldReferences<Vector3f> : std::false_type
{
};

template<>
struct MayHoldReferences<Quaternionf> : std::false_type
{
};

template<class TransferFunction>
inline void TransferStructFields(Vector2f& data, TransferFunction& transfer)
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
}

template<class TransferFunction>
inline void TransferStructFields(Vector3f& data, TransferFunction& transfer)
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
}

template<class TransferFunction>
inline void TransferStructFields(Quaternionf& data, TransferFunction& transfer)
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}
