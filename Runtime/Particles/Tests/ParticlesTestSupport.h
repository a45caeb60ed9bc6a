#pragma once

// Shared pieces of the particle tests: the object model for the mesh and collision cases, stored
// bytes written by hand from the field tables, and transfers of one value to and from bytes.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ParticlesTestSupport
{
inline Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Little-endian stored bytes, appended field by field.
class StoredBytes
{
public:
    template<class T>
    StoredBytes& Add(T value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    StoredBytes& Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
    // A curve as stored: key count, keys (time, value, in, out slopes), the two wrap codes.
    StoredBytes& AddCurve(std::initializer_list<std::pair<float, float>> keys)
    {
        Add(uint32_t(keys.size()));
        for (const auto& key : keys)
            Add(key.first).Add(key.second).Add(0.0f).Add(0.0f);
        return Add(int32_t(2)).Add(int32_t(2));
    }
    // The default MinMaxCurve with the given scalar and state.
    StoredBytes& AddDefaultMinMaxCurve(float scalar, int16_t state = 0)
    {
        Add(scalar);
        AddCurve({{0.0f, 1.0f}, {1.0f, 1.0f}});
        AddCurve({{0.0f, 0.0f}, {1.0f, 0.0f}});
        return Add(state).Align();
    }
    // The default gradient: two opaque white keys of each kind at 0 and 1.
    StoredBytes& AddDefaultGradient()
    {
        for (int i = 0; i < 8; ++i)
            Add(uint32_t(i < 2 ? 0xFFFFFFFFu : 0u));
        for (int kind = 0; kind < 2; ++kind)
            for (int i = 0; i < 8; ++i)
                Add(uint16_t(i == 1 ? 65535 : 0));
        return Add(uint8_t(2)).Add(uint8_t(2)).Align();
    }
    std::vector<uint8_t> bytes;
};

template<class T>
std::vector<uint8_t> WriteValue(T& value, uint32_t flags = 0)
{
    BinaryWriteTransfer writer(flags);
    writer.Transfer(value, "value");
    return writer.GetBuffer();
}

template<class T>
size_t ReadValue(T& value, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size(), flags);
    reader.Transfer(value, "value");
    return reader.GetPosition();
}

template<class T>
TypeTree TreeOf(T& value)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.Transfer(value, "value");
    return tree;
}

// The names of a node's children, in order.
std::vector<std::string> ChildNames(const TypeTree& node);

// Counts the references a remapping walk visits.
class CountingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        visited.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
    std::vector<int32_t> visited;
};
} // namespace ParticlesTestSupport
