// The packer's value forms: bool one bit; char, short, int, float big-endian fields; view IDs in
// their compact form; strings through the string compressor (at most 4095 bytes); byte blocks raw.

#include "Runtime/Networking/DeltaStatePacker.h"

#include "Platform/NetworkKit/StringCompressor.h"

#include <cmath>
#include <cstring>

using NetworkKit::BitStream;
using NetworkKit::StringCompressor;

DeltaStatePacker::DeltaStatePacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

DeltaStatePacker::DeltaStatePacker(BitStream& stream, DynamicArray<uint8_t>* newState, const uint8_t* previousState,
                                   int previousStateSize, bool reading)
    : m_Stream(stream), m_NewState(newState), m_PreviousState(previousState),
      m_PreviousSize(previousState && previousStateSize > 0 ? previousStateSize : 0), m_Reading(reading)
{
}

void DeltaStatePacker::TakePrevious(void* out, int size)
{
    if (m_PreviousPosition + size <= m_PreviousSize)
        std::memcpy(out, m_PreviousState + m_PreviousPosition, size_t(size));
    else
        std::memset(out, 0, size_t(size));
    m_PreviousPosition += size;
}

void DeltaStatePacker::TakePreviousString(std::string& out)
{
    out.clear();
    uint32_t length = 0;
    if (m_PreviousPosition + 4 <= m_PreviousSize)
        std::memcpy(&length, m_PreviousState + m_PreviousPosition, 4);
    m_PreviousPosition += 4;
    if (length > uint32_t(m_PreviousSize - (m_PreviousPosition < m_PreviousSize ? m_PreviousPosition : m_PreviousSize)))
    {
        // A length past the state's end: the value is the empty string and the place moves to the end.
        m_PreviousPosition = m_PreviousSize > m_PreviousPosition ? m_PreviousSize : m_PreviousPosition;
        return;
    }
    if (length == 0)
        return;
    out.assign(reinterpret_cast<const char*>(m_PreviousState + m_PreviousPosition), length);
    m_PreviousPosition += int(length);
}

void DeltaStatePacker::Append(const void* bytes, int size)
{
    if (size_t(m_NewStatePosition + size) > m_NewState->size())
        m_NewState->resize_uninitialized(size_t(m_NewStatePosition + size));
    std::memcpy(m_NewState->data() + m_NewStatePosition, bytes, size_t(size));
    m_NewStatePosition += size;
}

void DeltaStatePacker::AppendString(const std::string& value)
{
    const uint32_t length = uint32_t(value.size());
    Append(&length, 4);
    if (length)
        Append(value.data(), int(length));
}

void DeltaStatePacker::WriteString(const std::string& value)
{
    StringCompressor::Instance()->EncodeString(value.c_str(), kMaxStringBytes, &m_Stream, 0);
}

bool DeltaStatePacker::ReadString(std::string& value)
{
    char buffer[kMaxStringBytes];
    if (!StringCompressor::Instance()->DecodeString(buffer, kMaxStringBytes, &m_Stream, 0))
        return false;
    value = buffer;
    return true;
}

// Without a previous state the value alone (a write counts as a change). Against one, a changed
// bit and, when set, the value; a failed read keeps the previous value. The field as it now stands
// is appended to the new state either way.
template <class T, class Read, class Write, class Same>
[[gnu::always_inline]] inline void DeltaStatePacker::SerializeAgainstPrevious(T& value, Read read, Write write,
                                                                              Same same)
{
    if (!m_NewState)
    {
        if (m_Reading)
            m_Ok = read(value) && m_Ok;
        else
        {
            write(value);
            m_Changed = true;
        }
        return;
    }
    T previous;
    TakePrevious(&previous, sizeof(T));
    if (m_Reading)
    {
        bool bit;
        if (!m_Stream.Read(bit))
        {
            m_Ok = false;
            value = previous;
        }
        else if (bit)
        {
            if (!read(value))
            {
                m_Ok = false;
                value = previous;
            }
        }
        else
            value = previous;
        Append(&value, sizeof(T));
        return;
    }
    if (same(value, previous))
    {
        m_Stream.Write0();
        Append(&previous, sizeof(T));
        return;
    }
    m_Stream.Write1();
    write(value);
    Append(&value, sizeof(T));
    m_Changed = true;
}

template <class T>
void DeltaStatePacker::SerializeExact(T& value)
{
    SerializeAgainstPrevious(
        value, [this](T& v) { return m_Stream.Read(v); }, [this](const T& v) { m_Stream.Write(v); },
        [](const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; });
}

template void DeltaStatePacker::SerializeExact<float>(float& value);

void DeltaStatePacker::Serialize(bool& value)
{
    if (!m_NewState)
    {
        SerializeExact(value);
        return;
    }
    uint8_t previous;
    TakePrevious(&previous, 1);
    if (m_Reading)
    {
        bool bit = value;
        if (!m_Stream.Read(bit))
            m_Ok = false;
        value = bit;
        const uint8_t stored = value ? 1 : 0;
        Append(&stored, 1);
        return;
    }
    const uint8_t current = value ? 1 : 0;
    m_Stream.Write(value);
    if ((previous != 0) == (current != 0))
    {
        const uint8_t stored = previous ? 1 : 0;
        Append(&stored, 1);
    }
    else
    {
        Append(&current, 1);
        m_Changed = true;
    }
}

void DeltaStatePacker::Serialize(char& value) { SerializeExact(value); }
void DeltaStatePacker::Serialize(short& value) { SerializeExact(value); }
void DeltaStatePacker::Serialize(int& value) { SerializeExact(value); }

template <int Count>
[[gnu::always_inline]] inline void DeltaStatePacker::WriteDeltaFloats(const float (&current)[Count], float maxDelta)
{
    constexpr int count = Count;
    const uint8_t* const previousState = m_PreviousState;
    const int previousSize = m_PreviousSize;
    const int previousAt = m_PreviousPosition;
    const int newAt = m_NewStatePosition;
    m_PreviousPosition = previousAt + 4 * count;
    m_NewStatePosition = newAt + 4 * count;
    if (size_t(m_NewStatePosition) > m_NewState->size())
        m_NewState->resize_uninitialized(size_t(m_NewStatePosition));
    uint8_t* const slots = m_NewState->data() + newAt;
    NetworkKit::BitStream& stream = m_Stream;
    uint32_t stored[Count];
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        const int at = previousAt + 4 * i;
        uint32_t previousBits = 0;
        if (at + 4 <= previousSize)
            std::memcpy(&previousBits, previousState + at, 4);
        float previous;
        std::memcpy(&previous, &previousBits, 4);
        if (maxDelta > 0.0f && std::fabs(current[i] - previous) < maxDelta)
        {
            stream.Write0();
            stored[i] = previousBits;
            continue;
        }
        uint32_t valueBits;
        std::memcpy(&valueBits, &current[i], 4);
        stream.WriteBitsBE((uint64_t(1) << 32) | valueBits, 33);
        stored[i] = valueBits;
        changed = true;
    }
    std::memcpy(slots, stored, sizeof stored);
    if (changed)
        m_Changed = true;
}

void DeltaStatePacker::Serialize(Vector3f& value, float maxDelta)
{
    if (m_NewState && !m_Reading)
    {
        const float values[3] = {value.x, value.y, value.z};
        WriteDeltaFloats(values, maxDelta);
        return;
    }
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void DeltaStatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    if (m_NewState && !m_Reading)
    {
        const float values[4] = {value.x, value.y, value.z, value.w};
        WriteDeltaFloats(values, maxDelta);
        return;
    }
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void DeltaStatePacker::Serialize(NetworkViewID& value)
{
    SerializeAgainstPrevious(
        value, [this](NetworkViewID& v) { return v.Read(m_Stream); },
        [this](const NetworkViewID& v) { v.Write(m_Stream); },
        [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; });
}

void DeltaStatePacker::Serialize(std::string& value)
{
    if (!m_NewState)
    {
        if (m_Reading)
        {
            // A string that cannot be decoded reads as empty; ok stays as it was.
            if (!ReadString(value))
                value.clear();
        }
        else
        {
            WriteString(value);
            m_Changed = true;
        }
        return;
    }
    std::string previous;
    TakePreviousString(previous);
    if (m_Reading)
    {
        bool bit;
        if (!m_Stream.Read(bit))
        {
            m_Ok = false;
            value = previous;
        }
        else if (!bit || !ReadString(value))
            value = previous;
        AppendString(value);
        return;
    }
    if (value == previous)
    {
        m_Stream.Write0();
        AppendString(previous);
        return;
    }
    m_Stream.Write1();
    WriteString(value);
    AppendString(value);
    m_Changed = true;
}

void DeltaStatePacker::Serialize(char* bytes, int length)
{
    if (length <= 0 || !bytes)
        return;
    if (m_Reading)
        m_Ok = m_Stream.Read(bytes, unsigned(length)) && m_Ok;
    else
    {
        m_Stream.Write(bytes, unsigned(length));
        m_Changed = true;
    }
}
