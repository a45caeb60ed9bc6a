#include "Runtime/Objects/MathSerialize.h"

#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cstring>
#include <vector>

const char* const kMatrix4x4ElementNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};

namespace MathSerializeDetail
{
void Leaf(TypeTreeTransfer& transfer, const char* name, const char* type, int32_t size, uint32_t meta = 0)
{
    transfer.BeginField(name, type, nullptr, meta);
    transfer.SetCurrentByteSize(size);
    transfer.EndField();
}

// A pending resource-image request: (count, offset) in the stream, the keys in the image. The
// request is cleared; keys that do not lie inside the image read as none.
bool ReadKeysFromResourceImage(BinaryReadTransfer& transfer, std::vector<Keyframe>& keys)
{
    CachedReader& reader = transfer.GetCachedReader();
    const ResourceImage* image = reader.GetActiveResourceImage();
    if (!image)
        return false;
    uint32_t count = 0, offset = 0;
    transfer.ReadValue(count);
    transfer.ReadValue(offset);
    const uint64_t bytes = uint64_t(count) * sizeof(Keyframe);
    keys.clear();
    if (count && image->ContainsRange(offset, bytes))
        if (const uint8_t* data = reader.GetResourceImageData(offset))
        {
            keys.resize(count);
            std::memcpy(keys.data(), data, size_t(bytes));
        }
    reader.SetActiveResourceImage(-1);
    return true;
}
}

using namespace MathSerializeDetail;

void TransferColorRGBA32TypeTree(TypeTreeTransfer& transfer) { Leaf(transfer, "rgba", "unsigned int", 4); }

void TransferBitFieldTypeTree(TypeTreeTransfer& transfer, const char* name, uint32_t metaFlags)
{
    transfer.BeginField(name, "BitField", nullptr, metaFlags);
    transfer.SetVersion(2);
    Leaf(transfer, "m_Bits", "unsigned int", 4, 0x400001);
    transfer.EndField();
}

// ---- the float curve ----

template<>
void AnimationCurveTpl<float>::TransferRead(BinaryReadTransfer& transfer)
{
    std::vector<Keyframe> keys;
    if (!ReadKeysFromResourceImage(transfer, keys))
    {
        uint32_t count = 0;
        transfer.ReadValue(count);
        if (!transfer.CheckCount(count, sizeof(Keyframe)))
            count = 0;
        keys.resize(count);
        if (count)
            transfer.ReadDirect(keys.data(), size_t(count) * sizeof(Keyframe));
    }
    int32_t pre = kCurveWrapClamp, post = kCurveWrapClamp;
    transfer.ReadValue(pre);
    transfer.ReadValue(post);
    Assign(keys.data(), int(keys.size()), pre, post);
}

template<>
void AnimationCurveTpl<float>::TransferWrite(BinaryWriteTransfer& transfer)
{
    transfer.WriteValue(uint32_t(m_Curve.size()));
    transfer.WriteDirect(m_Curve.data(), m_Curve.size() * sizeof(Keyframe));
    transfer.WriteValue(int32_t(m_PreInfinity));
    transfer.WriteValue(int32_t(m_PostInfinity));
}

template<>
void AnimationCurveTpl<float>::TransferTypeTree(TypeTreeTransfer& transfer)
{
    std::vector<Keyframe> keys;
    transfer.Transfer(keys, "m_Curve");
    int32_t mode = 0;
    transfer.Transfer(mode, "m_PreInfinity");
    transfer.Transfer(mode, "m_PostInfinity");
}

// ---- the vector and rotation curves ----

namespace
{
template<class T>
void ReadKeyedCurve(BinaryReadTransfer& transfer, AnimationCurveTpl<T>& curve)
{
    typedef KeyframeTpl<T> Key;
    uint32_t count = 0;
    transfer.ReadValue(count);
    if (!transfer.CheckCount(count, sizeof(Key)))
        count = 0;
    std::vector<Key> keys(count);
    if (count)
        transfer.ReadDirect(keys.data(), size_t(count) * sizeof(Key));
    int32_t pre = kCurveWrapClamp, post = kCurveWrapClamp;
    transfer.ReadValue(pre);
    transfer.ReadValue(post);
    curve.Assign(keys.data(), int(keys.size()), pre, post);
}

template<class T>
void WriteKeyedCurve(BinaryWriteTransfer& transfer, const AnimationCurveTpl<T>& curve)
{
    transfer.WriteValue(uint32_t(curve.GetKeyCount()));
    transfer.WriteDirect(curve.GetKeys().data(), curve.GetKeys().size() * sizeof(KeyframeTpl<T>));
    transfer.WriteValue(int32_t(curve.GetPreInfinityCode()));
    transfer.WriteValue(int32_t(curve.GetPostInfinityCode()));
}

template<class T>
void DescribeKeyedCurve(TypeTreeTransfer& transfer)
{
    transfer.SetVersion(2);
    std::vector<KeyframeTpl<T>> keys;
    transfer.Transfer(keys, "m_Curve", 1);
    int32_t mode = 0;
    transfer.Transfer(mode, "m_PreInfinity", 1);
    transfer.Transfer(mode, "m_PostInfinity", 1);
}
}

template<> void AnimationCurveTpl<Vector3f>::TransferRead(BinaryReadTransfer& transfer) { ReadKeyedCurve(transfer, *this); }
template<> void AnimationCurveTpl<Vector3f>::TransferWrite(BinaryWriteTransfer& transfer) { WriteKeyedCurve(transfer, *this); }
template<> void AnimationCurveTpl<Vector3f>::TransferTypeTree(TypeTreeTransfer& transfer) { DescribeKeyedCurve<Vector3f>(transfer); }
template<> void AnimationCurveTpl<Quaternionf>::TransferRead(BinaryReadTransfer& transfer) { ReadKeyedCurve(transfer, *this); }
template<> void AnimationCurveTpl<Quaternionf>::TransferWrite(BinaryWriteTransfer& transfer) { WriteKeyedCurve(transfer, *this); }
template<> void AnimationCurveTpl<Quaternionf>::TransferTypeTree(TypeTreeTransfer& transfer) { DescribeKeyedCurve<Quaternionf>(transfer); }

// ---- the gradient ----

void GradientNEW::TransferRead(BinaryReadTransfer& transfer)
{
    transfer.ReadDirect(m_Keys, sizeof(m_Keys));
    transfer.ReadDirect(m_ColorTimes, sizeof(m_ColorTimes));
    transfer.ReadDirect(m_AlphaTimes, sizeof(m_AlphaTimes));
    transfer.ReadValue(m_NumColorKeys);
    transfer.ReadValue(m_NumAlphaKeys);
    transfer.Align();
    // More than 8 keys would index past the key arrays.
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    // Fewer than 2 keys of a kind become two copies of slot 0 at times 0 and 1, whatever the
    // stored count (0 or 1) and first time.
    if (m_NumColorKeys < 2)
    {
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
        m_NumColorKeys = 2;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
        m_NumAlphaKeys = 2;
    }
}

void GradientNEW::TransferWrite(BinaryWriteTransfer& transfer)
{
    transfer.WriteDirect(m_Keys, sizeof(m_Keys));
    transfer.WriteDirect(m_ColorTimes, sizeof(m_ColorTimes));
    transfer.WriteDirect(m_AlphaTimes, sizeof(m_AlphaTimes));
    transfer.WriteValue(m_NumColorKeys);
    transfer.WriteValue(m_NumAlphaKeys);
    transfer.Align();
}

void GradientNEW::TransferTypeTree(TypeTreeTransfer& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                         "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                         "atime4", "atime5", "atime6", "atime7"};
    for (const char* name : kKeyNames)
    {
        transfer.BeginField(name, "ColorRGBA", nullptr, 0);
        TransferColorRGBA32TypeTree(transfer);
        transfer.EndField();
    }
    for (const char* name : kColorTimeNames)
        Leaf(transfer, name, "UInt16", 2);
    for (const char* name : kAlphaTimeNames)
        Leaf(transfer, name, "UInt16", 2);
    Leaf(transfer, "m_NumColorKeys", "UInt8", 1);
    Leaf(transfer, "m_NumAlphaKeys", "UInt8", 1);
    transfer.Align();
}
