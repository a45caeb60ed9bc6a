// Bit streams and strings: exact bytes of each kind of write at every bit offset, round trips of
// every type at every offset, reads past the end that change nothing, the growth limit, and the
// string compressor's cut and refusals.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/StringCompressor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace NetworkKit;

namespace
{
std::vector<uint8_t> BytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The reference: bits appended one by one, most significant first within each byte.
struct BitList
{
    std::vector<int> bits;
    void Add(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(int((value >> i) & 1));
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                out[i / 8] |= uint8_t(0x80 >> (i % 8));
        return out;
    }
};

struct WriteCase
{
    const char* name;
    std::function<void(BitStream&)> write;
    std::vector<uint8_t> expected;
};

class BitStreamExactBytes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BitStreamExactBytes, WritesTheseBytes)
{
    BitStream stream;
    GetParam().write(stream);
    EXPECT_EQ(BytesOf(stream), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Writes, BitStreamExactBytes, ::testing::Values(
    WriteCase{"one", [](BitStream& s) { s.Write1(); }, {0x80}},
    WriteCase{"zeroOne", [](BitStream& s) { s.Write0(); s.Write1(); s.Write1(); }, {0x60}},
    WriteCase{"u16", [](BitStream& s) { s.Write(uint16_t(0x1234)); }, {0x12, 0x34}},
    WriteCase{"u32", [](BitStream& s) { s.Write(uint32_t(0x01020304)); }, {0x01, 0x02, 0x03, 0x04}},
    WriteCase{"i32", [](BitStream& s) { s.Write(int32_t(-2)); }, {0xFF, 0xFF, 0xFF, 0xFE}},
    WriteCase{"u64", [](BitStream& s) { s.Write(uint64_t(0x0102030405060708ull)); }, {1, 2, 3, 4, 5, 6, 7, 8}},
    WriteCase{"float", [](BitStream& s) { s.Write(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
    WriteCase{"double", [](BitStream& s) { s.Write(-2.0); }, {0xC0, 0, 0, 0, 0, 0, 0, 0}},
    WriteCase{"bitThenByte", [](BitStream& s) { s.Write1(); s.Write(uint8_t(0xFF)); }, {0xFF, 0x80}},
    WriteCase{"bitThenRawBytes", [](BitStream& s) { s.Write1(); s.Write("\x01\x02", 2); }, {0x80, 0x81, 0x00}},
    WriteCase{"bitThenAlignedBytes", [](BitStream& s) { s.Write1(); s.WriteAlignedBytes((const unsigned char*)"\x01\x02", 2); }, {0x80, 0x01, 0x02}},
    WriteCase{"address", [](BitStream& s) { s.Write(SystemAddress::FromBytes(127, 0, 0, 1, 0x1234)); }, {0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34}},
    // 14 bits of 0x1234 over its little-endian bytes: all of 0x34, then the low 6 bits of 0x12.
    WriteCase{"rightAligned14", [](BitStream& s) { const unsigned char v[] = {0x34, 0x12}; s.WriteBits(v, 14); }, {0x34, 0x48}},
    WriteCase{"leftAligned4", [](BitStream& s) { const unsigned char v[] = {0xA0}; s.WriteBits(v, 4, false); }, {0xA0}},
    WriteCase{"fieldOf33Bits", [](BitStream& s) { s.Write1(); s.WriteBitsBE((1ull << 32) | 0x80000001u, 33); }, {0xE0, 0, 0, 0, 0x40}},
    WriteCase{"fieldsOfNoneOr58BitsAreRefused", [](BitStream& s) { s.WriteBitsBE(1, 0); s.WriteBitsBE(1, 58); }, {}},
    WriteCase{"bitsAfterMovingTheEndBack", [](BitStream& s) { s.Write(uint8_t(0xFF)); s.SetWriteOffset(3); s.Write0(); s.Write0(); }, {0xE0}},
    WriteCase{"bitsOverAWrapMovedBack", [](BitStream& s) {
        static unsigned char bytes[2] = {0xFF, 0xFF};
        BitStream wrap(bytes, 2, false);
        wrap.SetWriteOffset(4);
        wrap.Write0();
        wrap.Write1();
        s.Write(reinterpret_cast<const char*>(wrap.GetData()), wrap.GetNumberOfBytesUsed());
        s.Write(uint8_t(bytes[0]));
    }, {0xF4, 0xFF}},
    WriteCase{"bitsAfterBits", [](BitStream& s) { const unsigned char v[] = {0x05}; s.Write1(); s.WriteBits(v, 3); }, {0xD0}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Right-aligned fields of 1 to 32 bits behind every offset of 0 to 15 leading bits match the
// bit-by-bit reference and read back.
TEST(BitStreamFields, RightAlignedFieldsAtEveryOffset)
{
    std::mt19937 random(7);
    for (int offset = 0; offset < 16; ++offset)
        for (int width = 1; width <= 32; ++width)
        {
            const uint32_t value = uint32_t(random()) & (width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1));
            BitStream stream;
            BitList reference;
            for (int i = 0; i < offset; ++i)
            {
                const bool bit = (random() & 1) != 0;
                stream.Write(bit);
                reference.Add(bit, 1);
            }
            const unsigned char little[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
            ASSERT_TRUE(stream.WriteBits(little, BitSize_t(width), true));
            // Over little-endian bytes: each whole byte in order, then the last byte's low bits.
            for (int b = 0; b * 8 < width; ++b)
            {
                const int bits = width - b * 8 >= 8 ? 8 : width - b * 8;
                reference.Add(little[b] & ((1u << bits) - 1), bits);
            }
            ASSERT_EQ(BytesOf(stream), reference.Bytes()) << "offset " << offset << " width " << width;
            ASSERT_TRUE(stream.IgnoreBits(BitSize_t(offset)));
            unsigned char back[4] = {0xEE, 0xEE, 0xEE, 0xEE};
            ASSERT_TRUE(stream.ReadBits(back, BitSize_t(width), true));
            const uint32_t read = uint32_t(back[0]) | uint32_t(back[1]) << 8 | uint32_t(back[2]) << 16 | uint32_t(back[3]) << 24;
            const uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
            EXPECT_EQ(read & mask, value) << "offset " << offset << " width " << width;
            EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
        }
}

// Every type after every leading bit offset of 0 to 7 reads back as written, and the bytes are
// the big-endian reference.
TEST(BitStreamFields, EveryTypeRoundTripsAtEveryOffset)
{
    for (int offset = 0; offset < 8; ++offset)
    {
        BitStream stream;
        BitList reference;
        for (int i = 0; i < offset; ++i)
        {
            stream.Write1();
            reference.Add(1, 1);
        }
        stream.Write(true);                       reference.Add(1, 1);
        stream.Write(uint8_t(0xA5));              reference.Add(0xA5, 8);
        stream.Write(int8_t(-3));                 reference.Add(0xFD, 8);
        stream.Write(uint16_t(0xBEEF));           reference.Add(0xBEEF, 16);
        stream.Write(int16_t(-2));                reference.Add(0xFFFE, 16);
        stream.Write(uint32_t(0xDEADBEEF));       reference.Add(0xDEADBEEF, 32);
        stream.Write(int32_t(-100000));           reference.Add(uint32_t(-100000), 32);
        stream.Write(uint64_t(0x0123456789ABCDEFull)); reference.Add(0x0123456789ABCDEFull, 64);
        stream.Write(int64_t(-5));                reference.Add(uint64_t(-5), 64);
        stream.Write(3.5f);                       reference.Add(0x40600000, 32);
        stream.Write(0.1);                        reference.Add(0x3FB999999999999Aull, 64);
        stream.Write(RakNetGUID(42));             reference.Add(42, 64);
        stream.Write(SystemAddress::FromBytes(10, 1, 2, 3, 80));
        reference.Add(0xF5FEFDFC, 32);
        reference.Add(80, 16);
        stream.Write("xy", 2);                    reference.Add('x', 8); reference.Add('y', 8);
        ASSERT_EQ(BytesOf(stream), reference.Bytes()) << "offset " << offset;

        ASSERT_TRUE(stream.IgnoreBits(BitSize_t(offset)));
        bool b; uint8_t u8; int8_t i8; uint16_t u16; int16_t i16; uint32_t u32; int32_t i32;
        uint64_t u64; int64_t i64; float f; double d; RakNetGUID g; SystemAddress a; char raw[2];
        ASSERT_TRUE(stream.Read(b) && stream.Read(u8) && stream.Read(i8) && stream.Read(u16) && stream.Read(i16) &&
                    stream.Read(u32) && stream.Read(i32) && stream.Read(u64) && stream.Read(i64) && stream.Read(f) &&
                    stream.Read(d) && stream.Read(g) && stream.Read(a) && stream.Read(raw, 2));
        EXPECT_TRUE(b);
        EXPECT_EQ(u8, 0xA5); EXPECT_EQ(i8, -3); EXPECT_EQ(u16, 0xBEEF); EXPECT_EQ(i16, -2);
        EXPECT_EQ(u32, 0xDEADBEEFu); EXPECT_EQ(i32, -100000); EXPECT_EQ(u64, 0x0123456789ABCDEFull); EXPECT_EQ(i64, -5);
        EXPECT_EQ(f, 3.5f); EXPECT_EQ(d, 0.1); EXPECT_EQ(g, RakNetGUID(42));
        EXPECT_EQ(a, SystemAddress::FromBytes(10, 1, 2, 3, 80));
        EXPECT_EQ(std::string(raw, 2), "xy");
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

// A read that would pass the end answers false and leaves value and position as they were; over
// a wrapped buffer nothing past its bytes is touched (ASan).
TEST(BitStreamBounds, ReadsPastTheEndChangeNothing)
{
    std::vector<unsigned char> bytes = {0xAB, 0xCD, 0xEF};
    BitStream stream(bytes.data(), 3, false);
    ASSERT_TRUE(stream.IgnoreBits(3));
    uint32_t u32 = 7;
    uint64_t u64 = 9;
    float f = 1.5f;
    SystemAddress a = SystemAddress::FromBytes(1, 2, 3, 4, 5);
    char raw[4] = {'q', 'q', 'q', 'q'};
    unsigned char bits[4] = {1, 2, 3, 4};
    EXPECT_FALSE(stream.Read(u32));
    EXPECT_FALSE(stream.Read(u64));
    EXPECT_FALSE(stream.Read(f));
    EXPECT_FALSE(stream.Read(a));
    EXPECT_FALSE(stream.Read(raw, 3));
    EXPECT_FALSE(stream.ReadBits(bits, 22));
    EXPECT_FALSE(stream.ReadAlignedBytes(bits, 3));
    EXPECT_FALSE(stream.IgnoreBits(22));
    EXPECT_EQ(u32, 7u);
    EXPECT_EQ(u64, 9u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(a, SystemAddress::FromBytes(1, 2, 3, 4, 5));
    EXPECT_EQ(raw[0], 'q');
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(stream.GetReadOffset(), 3u);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 21u);
    uint16_t u16 = 0;
    ASSERT_TRUE(stream.Read(u16));
    EXPECT_EQ(u16, uint16_t(((0xABCDEF << 3) >> 8) & 0xFFFF));
    EXPECT_EQ(stream.GetReadOffset(), 19u);
    // The wrap read its bytes in place.
    EXPECT_EQ(stream.GetData(), bytes.data());
}

TEST(BitStreamBounds, GrowthBeyondTheLimitFailsTheWrite)
{
    BitStream stream;
    std::vector<char> block(1 << 20, 'x');
    for (size_t i = 0; i < BitStream::kMaxBytes / block.size(); ++i)
        ASSERT_TRUE(stream.Write(block.data(), unsigned(block.size())));
    const BitSize_t used = stream.GetNumberOfBitsUsed();
    EXPECT_FALSE(stream.Write(uint8_t(1)));
    EXPECT_FALSE(stream.Write(block.data(), 1));
    EXPECT_TRUE(stream.HasWriteFailed());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), used);
}

// A read-only wrap copies its bytes on the first write and leaves the wrapped buffer alone.
TEST(BitStreamBounds, WritingToAWrapCopiesFirst)
{
    unsigned char bytes[2] = {0x12, 0x34};
    BitStream stream(bytes, 2, false);
    ASSERT_TRUE(stream.Write(uint8_t(0x56)));
    EXPECT_NE(stream.GetData(), bytes);
    EXPECT_EQ(BytesOf(stream), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
    EXPECT_EQ(bytes[1], 0x34);
}

TEST(BitStreamCopy, WritesTheUnreadBitsOfAnotherStream)
{
    BitStream source;
    source.Write1();
    source.Write(uint16_t(0xF00D));
    source.Write0();
    ASSERT_TRUE(source.IgnoreBits(1));
    BitStream target;
    target.Write0();
    ASSERT_TRUE(target.Write(source));
    EXPECT_EQ(source.GetNumberOfUnreadBits(), 0u);
    BitList reference;
    reference.Add(0, 1);
    reference.Add(0xF00D, 16);
    reference.Add(0, 1);
    EXPECT_EQ(BytesOf(target), reference.Bytes());
    EXPECT_FALSE(target.Write(source, 1));
}

TEST(StringCompressorTest, LongStringsArriveCutToTheLimit)
{
    const std::string text(5000, 'k');
    BitStream stream;
    stream.Write1();
    ASSERT_TRUE(StringCompressor::Instance()->EncodeString(text.c_str(), 4096, &stream, 0));
    ASSERT_TRUE(stream.IgnoreBits(1));
    std::vector<char> buffer(4096);
    ASSERT_TRUE(StringCompressor::Instance()->DecodeString(buffer.data(), 4096, &stream, 0));
    EXPECT_EQ(std::string(buffer.data()), text.substr(0, 4095));
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

struct DecodeCase
{
    const char* name;
    uint16_t count;
    int bytesBehind;
    int max;
    bool accepted;
};

class StringDecodeRefusals : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StringDecodeRefusals, RefusesCountsItCannotHold)
{
    const DecodeCase& c = GetParam();
    BitStream stream;
    stream.Write(c.count);
    for (int i = 0; i < c.bytesBehind; ++i)
        stream.Write(char('a' + i % 26));
    std::vector<char> buffer(size_t(c.max) + 1, 'z');
    EXPECT_EQ(StringCompressor::Instance()->DecodeString(buffer.data(), c.max, &stream, 0), c.accepted);
    if (c.accepted)
        EXPECT_EQ(std::strlen(buffer.data()), size_t(c.count));
    else
    {
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(stream.GetReadOffset(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, StringDecodeRefusals, ::testing::Values(
    DecodeCase{"belowMax", 99, 99, 100, true},
    DecodeCase{"empty", 0, 0, 100, true},
    DecodeCase{"equalToMax", 100, 100, 100, false},
    DecodeCase{"aboveMax", 4000, 4000, 100, false},
    DecodeCase{"beyondTheBits", 50, 49, 100, false}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(SystemAddressTest, TextForms)
{
    SystemAddress address;
    ASSERT_TRUE(address.SetBinaryAddress("127.0.0.2:4567"));
    EXPECT_EQ(address.ToString(true, ':'), "127.0.0.2:4567");
    EXPECT_EQ(address.ToString(true, '|'), "127.0.0.2|4567");
    EXPECT_EQ(address.ToString(false), "127.0.0.2");
    ASSERT_TRUE(address.SetBinaryAddress("localhost"));
    EXPECT_EQ(address.ToString(false), "127.0.0.1");
    EXPECT_EQ(address.port, 4567);
    EXPECT_FALSE(address.SetBinaryAddress("1.2.3.4:99999"));
    EXPECT_FALSE(address.SetBinaryAddress(""));
    EXPECT_TRUE(UNASSIGNED_SYSTEM_ADDRESS.IsUnassigned());
    RakNetGUID guid(18446744073709551000ull);
    EXPECT_EQ(guid.ToString(), "18446744073709551000");
    RakNetGUID back;
    ASSERT_TRUE(back.FromString(guid.ToString().c_str()));
    EXPECT_EQ(back, guid);
    EXPECT_FALSE(back.FromString("12x"));
}
} // namespace
