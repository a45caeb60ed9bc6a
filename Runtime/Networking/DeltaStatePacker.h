#pragma once

// Reads or writes a sequence of typed values over a bit stream for one serialization pass, either
// plainly or delta-compressed against the previous state of the same object. In the delta form
// each value is compared with the value at the same place of the previous state (a flat copy in
// native byte order: bool and char 1 byte, short 2, int and float 4, view ID 12, string as u32
// length and bytes); an equal value travels as a 0 bit, a changed one as a 1 bit and its wire
// form; both directions append every value to the new state, which the caller keeps as the next
// previous state. Reads never fail loudly: a short stream clears ok and yields the previous
// values. One thread.

#include "Platform/NetworkKit/BitStream.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <cmath>
#include <cstring>
#include <string>

class DeltaStatePacker
{
public:
    // Longest string, with its terminator.
    static const int kMaxStringBytes = 4096;

    // The plain form.
    DeltaStatePacker(NetworkKit::BitStream& stream, bool reading);
    // The delta form: newState receives the values (overwritten from its start, grown as needed);
    // previousState may be null with size 0 (every value then compares with its zero).
    DeltaStatePacker(NetworkKit::BitStream& stream, DynamicArray<uint8_t>* newState, const uint8_t* previousState,
                     int previousStateSize, bool reading);

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(short& value);
    void Serialize(int& value);
    void Serialize(unsigned int& value) { Serialize(reinterpret_cast<int&>(value)); }
    // Changes smaller than maxDelta (in either direction) count as equal; maxDelta <= 0 counts
    // every value as changed.
    void Serialize(float& value, float maxDelta = -1.0f)
    {
        if (m_NewState && !m_Reading)
            WriteDeltaFloat(value, maxDelta);
        else
            SerializeExact(value);
    }
    void Serialize(Vector3f& value, float maxDelta = -1.0f);
    void Serialize(Quaternionf& value, float maxDelta = -1.0f);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Plain form only: length raw bytes.
    void Serialize(char* bytes, int length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    bool IsDelta() const { return m_NewState != nullptr; }
    // Bytes written to the new state.
    int GetNewStateSize() const { return m_NewStatePosition; }

private:
    // The previous value at the current place (zero past the end); the place moves on.
    void TakePrevious(void* out, int size);
    void TakePreviousString(std::string& out);
    void Append(const void* bytes, int size);
    void AppendString(const std::string& value);
    template <class T> void SerializeExact(T& value);
    // One field against the previous state, read(value) and write(value) moving it through the
    // stream and same(value, previous) comparing it.
    template <class T, class Read, class Write, class Same>
    void SerializeAgainstPrevious(T& value, Read read, Write write, Same same);
    // The hot path of state sends, inline: the values stay in registers as bit patterns and the
    // change bit goes out with the value in one store.
    void WriteDeltaFloat(float value, float maxDelta)
    {
        uint32_t previousBits = 0;
        if (m_PreviousPosition + 4 <= m_PreviousSize)
            std::memcpy(&previousBits, m_PreviousState + m_PreviousPosition, 4);
        m_PreviousPosition += 4;
        float previous;
        std::memcpy(&previous, &previousBits, 4);
        if (size_t(m_NewStatePosition + 4) > m_NewState->size())
            m_NewState->resize_uninitialized(size_t(m_NewStatePosition + 4));
        uint8_t* const slot = m_NewState->data() + m_NewStatePosition;
        m_NewStatePosition += 4;
        if (maxDelta > 0.0f && std::fabs(value - previous) < maxDelta)
        {
            m_Stream.Write0();
            std::memcpy(slot, &previousBits, 4);
            return;
        }
        uint32_t valueBits;
        std::memcpy(&valueBits, &value, 4);
        m_Stream.WriteBitsBE((uint64_t(1) << 32) | valueBits, 33);
        std::memcpy(slot, &valueBits, 4);
        m_Changed = true;
    }
    // Count floats in a row, each written as WriteDeltaFloat writes it: the places taken and the
    // new state grown once, the packer's fields held in locals across the stream writes.
    template <int Count> void WriteDeltaFloats(const float (&values)[Count], float maxDelta);
    void WriteString(const std::string& value);
    bool ReadString(std::string& value);

    NetworkKit::BitStream& m_Stream;
    DynamicArray<uint8_t>* m_NewState = nullptr;
    const uint8_t* m_PreviousState = nullptr;
    int m_PreviousSize = 0;
    int m_PreviousPosition = 0;
    int m_NewStatePosition = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};
