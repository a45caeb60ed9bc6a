#pragma once

// How the transfer visitors see the math records stored in object data: "Vector2f" (x, y),
// "Vector3f" (x, y, z), "Vector4f" and "Quaternionf" (x, y, z, w), "Rectf" (x, y, width, height), each a structure of "float" fields;
// "Matrix4x4f" (children "e00" to "e33", "erc" being element (r, c) of the column-major matrix,
// so the stream holds the matrix row by row); "AABB" (m_Center, m_Extent); the float colour
// "ColorRGBA" (r, g, b, a); "Keyframe"; "RectOffset"; the curve and the gradient through their
// own transfers. Script fields use the same routines.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/RectOffset.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <type_traits>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeTransfer;

VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(Vector2f, "Vector2f")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(Vector3f, "Vector3f")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(Vector4f, "Vector4f")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(Rectf, "Rectf")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(Quaternionf, "Quaternionf")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(Matrix4x4f, "Matrix4x4f")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(AABB, "AABB")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(ColorRGBA, "ColorRGBA")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(Keyframe, "Keyframe")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(RectOffset, "RectOffset")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(KeyframeTpl<Vector3f>, "Keyframe")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(KeyframeTpl<Quaternionf>, "Keyframe")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(AnimationCurve, "AnimationCurve")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(AnimationCurveVec3, "AnimationCurve")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(AnimationCurveQuat, "AnimationCurve")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(GradientNEW, "GradientNEW")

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
inline void TransferStructFields(Vector4f& data, TransferFunction& transfer)
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

// "Rectf" (x, y, width, height), type-tree version 2.
template<class TransferFunction>
inline void TransferStructFields(Rectf& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.height, "height");
}

template<class TransferFunction>
inline void TransferStructFields(Quaternionf& data, TransferFunction& transfer)
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}


// Child r * 4 + c names element (r, c), number r + 4c of the storage.
extern const char* const kMatrix4x4ElementNames[16];

template<class TransferFunction>
inline void TransferStructFields(Matrix4x4f& data, TransferFunction& transfer)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transfer.Transfer(data.m_Data[r + 4 * c], kMatrix4x4ElementNames[r * 4 + c]);
}

template<class TransferFunction>
inline void TransferStructFields(AABB& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_Center, "m_Center");
    transfer.Transfer(data.m_Extent, "m_Extent");
}

template<class TransferFunction>
inline void TransferStructFields(ColorRGBA& data, TransferFunction& transfer)
{
    transfer.Transfer(data.r, "r");
    transfer.Transfer(data.g, "g");
    transfer.Transfer(data.b, "b");
    transfer.Transfer(data.a, "a");
}

template<class Value, class TransferFunction>
inline void TransferStructFields(KeyframeTpl<Value>& data, TransferFunction& transfer)
{
    transfer.Transfer(data.time, "time");
    transfer.Transfer(data.value, "value");
    transfer.Transfer(data.inSlope, "inSlope");
    transfer.Transfer(data.outSlope, "outSlope");
}

template<class TransferFunction>
inline void TransferStructFields(RectOffset& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_Left, "m_Left");
    transfer.Transfer(data.m_Right, "m_Right");
    transfer.Transfer(data.m_Top, "m_Top");
    transfer.Transfer(data.m_Bottom, "m_Bottom");
}

// The curve and the gradient have a transfer of their own per visitor; they hold no references.
template<class Value, class TransferFunction>
inline void TransferOwnFields(Value& data, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
        data.TransferRead(transfer);
    else if constexpr (TransferFunction::kIsWriting)
        data.TransferWrite(transfer);
    else if constexpr (TransferFunction::kIsTypeTree)
        data.TransferTypeTree(transfer);
}

template<class Value, class TransferFunction>
inline void TransferStructFields(AnimationCurveTpl<Value>& data, TransferFunction& transfer)
{
    TransferOwnFields(data, transfer);
}

template<class TransferFunction>
inline void TransferStructFields(GradientNEW& data, TransferFunction& transfer)
{
    TransferOwnFields(data, transfer);
}

// A 32-bit colour's node children: one "rgba" of type "unsigned int" (the node, "ColorRGBA", is
// the caller's).
void TransferColorRGBA32TypeTree(TypeTreeTransfer& transfer);
// A bit field ("BitField", version 2) named name: one child "m_Bits", "unsigned int", meta flags
// 0x400001, size 4.
void TransferBitFieldTypeTree(TypeTreeTransfer& transfer, const char* name, uint32_t metaFlags);
