// The state packer: plain and delta round trips of every type over random sequences (fixed
// seed), the float threshold, unchanged passes, short streams and the first pass against an empty
// previous state.

#include "Runtime/Networking/DeltaStatePacker.h"

#include <gtest/gtest.h>

#include <random>

using NetworkKit::BitStream;

namespace
{
// One value of each type the packer carries.
struct State
{
    bool flag = false;
    char letter = 0;
    short small = 0;
    int number = 0;
    float scalar = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 0);
    NetworkViewID view;
    std::string text;

    void Serialize(DeltaStatePacker& packer, float maxDelta)
    {
        packer.Serialize(flag);
        packer.Serialize(letter);
        packer.Serialize(small);
        packer.Serialize(number);
        packer.Serialize(scalar, maxDelta);
        packer.Serialize(position, maxDelta);
        packer.Serialize(rotation, maxDelta);
        packer.Serialize(view);
        packer.Serialize(text);
    }

    bool operator==(const State& o) const
    {
        return flag == o.flag && letter == o.letter && small == o.small && number == o.number && scalar == o.scalar &&
               position.x == o.position.x && position.y == o.position.y && position.z == o.position.z &&
               rotation.x == o.rotation.x && rotation.y == o.rotation.y && rotation.z == o.rotation.z &&
               rotation.w == o.rotation.w && view == o.view && text == o.text;
    }
};

// A random state that keeps each field of `base` with probability `keep`.
State RandomState(std::mt19937& random, const State& base, double keep)
{
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_real_distribution<float> value(-1000, 1000);
    State s = base;
    auto change = [&] { return chance(random) >= keep; };
    if (change()) s.flag = (random() & 1) != 0;
    if (change()) s.letter = char(random());
    if (change()) s.small = short(random());
    if (change()) s.number = int(random());
    if (change()) s.scalar = value(random);
    if (change()) s.position = Vector3f(value(random), value(random), value(random));
    if (change()) s.rotation.y = value(random);
    if (change()) s.view = (random() & 1) ? NetworkViewID::MakeAllocated(random() % 100000)
                                          : NetworkViewID{uint32_t(random() % 32768), uint32_t(random() % 16384), 1};
    if (change()) s.text = std::string(random() % 40, char('a' + random() % 26));
    return s;
}

TEST(PackerPlain, RandomSequencesRoundTrip)
{
    std::mt19937 random(2024);
    State previous;
    for (int pass = 0; pass < 200; ++pass)
    {
        State sent = RandomState(random, previous, 0.3);
        BitStream stream;
        {
            DeltaStatePacker writer(stream, false);
            sent.Serialize(writer, 0.5f);
            EXPECT_TRUE(writer.HasChanged());
        }
        State received;
        DeltaStatePacker reader(stream, true);
        received.Serialize(reader, 0.5f);
        ASSERT_TRUE(reader.IsOk());
        ASSERT_TRUE(received == sent) << "pass " << pass;
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
        previous = sent;
    }
}

// Both sides keep their copies across passes; what the reader rebuilds equals what was sent (no
// threshold) and both copies stay byte-identical.
TEST(PackerDelta, RandomSequencesRoundTripAndCopiesAgree)
{
    std::mt19937 random(99);
    DynamicArray<uint8_t> writerCopy, readerCopy;
    State previous;
    for (int pass = 0; pass < 300; ++pass)
    {
        State sent = RandomState(random, previous, 0.7);
        BitStream stream;
        DynamicArray<uint8_t> nextWriter, nextReader;
        {
            DeltaStatePacker writer(stream, &nextWriter, writerCopy.data(), int(writerCopy.size()), false);
            sent.Serialize(writer, 0.0f);
            nextWriter.resize(size_t(writer.GetNewStateSize()));
        }
        State received;
        DeltaStatePacker reader(stream, &nextReader, readerCopy.data(), int(readerCopy.size()), true);
        received.Serialize(reader, 0.0f);
        nextReader.resize(size_t(reader.GetNewStateSize()));
        ASSERT_TRUE(reader.IsOk());
        ASSERT_TRUE(received == sent) << "pass " << pass;
        ASSERT_EQ(nextWriter.size(), nextReader.size());
        ASSERT_EQ(0, std::memcmp(nextWriter.data(), nextReader.data(), nextWriter.size()));
        writerCopy = nextWriter;
        readerCopy = nextReader;
        previous = sent;
    }
}

// Writes one float against the previous copy; answers whether it was sent and the new copy.
bool DeltaFloat(float value, float previous, float maxDelta, float* kept)
{
    BitStream stream;
    DynamicArray<uint8_t> next;
    DeltaStatePacker writer(stream, &next, reinterpret_cast<const uint8_t*>(&previous), 4, false);
    writer.Serialize(value, maxDelta);
    std::memcpy(kept, next.data(), 4);
    return writer.HasChanged();
}

TEST(PackerDelta, AMaximumDeltaOfZeroOrLessSendsEveryFloat)
{
    float kept;
    EXPECT_TRUE(DeltaFloat(1.0f, 1.0f, 0.0f, &kept));
    EXPECT_TRUE(DeltaFloat(1.0f, 1.0f, -1.0f, &kept));
    EXPECT_FALSE(DeltaFloat(1.0f, 1.0f, 0.001f, &kept));
}

TEST(PackerDelta, DriftIsSentOnceItReachesTheThreshold)
{
    float lastSent = 10.0f;
    float value = 10.0f;
    int sentAt = -1;
    for (int pass = 1; pass <= 10 && sentAt < 0; ++pass)
    {
        value += 0.3f; // below the threshold each pass
        float kept;
        if (DeltaFloat(value, lastSent, 1.0f, &kept))
            sentAt = pass;
        lastSent = kept;
    }
    // 0.9 after three passes stays below 1.0; 1.2 after four does not.
    EXPECT_EQ(sentAt, 4);
    EXPECT_FLOAT_EQ(lastSent, value);
}

TEST(PackerDelta, AnUnchangedPassLeavesChangedFalse)
{
    std::mt19937 random(5);
    State state = RandomState(random, State(), 0.0);
    BitStream first;
    DynamicArray<uint8_t> copy;
    {
        DeltaStatePacker writer(first, &copy, nullptr, 0, false);
        state.Serialize(writer, 0.1f);
        copy.resize(size_t(writer.GetNewStateSize()));
    }
    BitStream second;
    DynamicArray<uint8_t> next;
    DeltaStatePacker writer(second, &next, copy.data(), int(copy.size()), false);
    state.Serialize(writer, 0.1f);
    EXPECT_FALSE(writer.HasChanged());
}

TEST(PackerDelta, AShortStreamClearsOkAndKeepsThePreviousValues)
{
    std::mt19937 random(11);
    const State old = RandomState(random, State(), 0.0);
    DynamicArray<uint8_t> copy;
    {
        BitStream stream;
        State s = old;
        DeltaStatePacker writer(stream, &copy, nullptr, 0, false);
        s.Serialize(writer, 0.0f);
        copy.resize(size_t(writer.GetNewStateSize()));
    }
    State changed = RandomState(random, old, 0.0);
    BitStream full;
    {
        DynamicArray<uint8_t> scratch;
        DeltaStatePacker writer(full, &scratch, copy.data(), int(copy.size()), false);
        changed.Serialize(writer, 0.0f);
    }
    // Only the first 20 bits arrive: the bool (1 bit), the change bit and 8 bits of the char, the
    // change bit and 10 of the short's 16.
    BitStream cut(full.GetData(), 3, true);
    cut.SetWriteOffset(20);
    State received;
    DynamicArray<uint8_t> next;
    DeltaStatePacker reader(cut, &next, copy.data(), int(copy.size()), true);
    received.Serialize(reader, 0.0f);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(received.flag, changed.flag);
    EXPECT_EQ(received.letter, changed.letter);
    State expected = old;
    expected.flag = changed.flag;
    expected.letter = changed.letter;
    EXPECT_TRUE(received == expected);
}

TEST(PackerDelta, FirstPassAgainstNothingSendsOnlyNonZeroValues)
{
    BitStream stream;
    DynamicArray<uint8_t> copy;
    int zero = 0, seven = 7;
    float nothing = 0.0f, half = 0.5f;
    NetworkViewID unassigned;
    std::string empty;
    DeltaStatePacker writer(stream, &copy, nullptr, 0, false);
    writer.Serialize(zero);
    writer.Serialize(seven);
    writer.Serialize(nothing, 0.01f);
    writer.Serialize(half, 0.01f);
    writer.Serialize(unassigned);
    writer.Serialize(empty);
    // 0 | 1 + 32 bits | 0 | 1 + 32 bits | 0 | 0
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), 1u + 33u + 1u + 33u + 1u + 1u);
    BitStream& s = stream;
    s.ResetReadPointer();
    int32_t readInt;
    float readFloat;
    EXPECT_FALSE(s.ReadBit());
    EXPECT_TRUE(s.ReadBit());
    ASSERT_TRUE(s.Read(readInt));
    EXPECT_EQ(readInt, 7);
    EXPECT_FALSE(s.ReadBit());
    EXPECT_TRUE(s.ReadBit());
    ASSERT_TRUE(s.Read(readFloat));
    EXPECT_EQ(readFloat, 0.5f);
    EXPECT_FALSE(s.ReadBit());
    EXPECT_FALSE(s.ReadBit());
}

TEST(PackerDelta, AnEmptyStringEqualsAMissingPreviousString)
{
    const int32_t previousNumber = 3;
    BitStream stream;
    DynamicArray<uint8_t> copy;
    std::string empty;
    int number = 3;
    DeltaStatePacker writer(stream, &copy, reinterpret_cast<const uint8_t*>(&previousNumber), 4, false);
    writer.Serialize(number);
    writer.Serialize(empty);
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 2u);
}

TEST(PackerPlain, ByteBlocksAndUndecodableStrings)
{
    BitStream stream;
    char block[5] = {'a', 'b', 'c', 'd', 'e'};
    {
        DeltaStatePacker writer(stream, false);
        writer.Serialize(block, 5);
    }
    stream.Write(uint16_t(60000)); // a string count beyond the limit
    DeltaStatePacker reader(stream, true);
    char back[5] = {};
    reader.Serialize(back, 5);
    EXPECT_EQ(std::string(back, 5), "abcde");
    std::string text = "kept?";
    reader.Serialize(text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(reader.IsOk());
    int missing = 4;
    reader.Serialize(missing);
    EXPECT_FALSE(reader.IsOk());
}
} // namespace
