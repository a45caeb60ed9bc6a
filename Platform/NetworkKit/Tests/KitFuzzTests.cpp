// Outside bytes: RPC packets and bit streams fed truncations at every byte, flipped bytes, bit
// lengths beyond the bytes and names of 10^5 bytes. Each answers an error text or reads what is
// there, and nothing is read past the bytes given (ASan: every input lives in a block of exactly
// its size).

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Platform/NetworkKit/StringCompressor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace NetworkKit;

namespace
{
int g_Calls = 0;
void Counted(RPCParameters* p)
{
    // Touch every parameter byte: a length beyond the packet shows under ASan.
    unsigned sum = 0;
    for (unsigned i = 0; i < (p->numberOfBitsOfData + 7) / 8; ++i)
        sum += p->input[i];
    g_Calls += 1 + int(sum & 0);
}

std::vector<unsigned char> RPCPacket(const std::string& name, const std::vector<unsigned char>& parameters, uint32_t bits,
                                     bool stamped)
{
    BitStream s;
    if (stamped)
    {
        s.Write(uint8_t(ID_TIMESTAMP));
        s.Write(uint64_t(12345));
    }
    s.Write(uint8_t(ID_RPC));
    s.Write(uint16_t(name.size()));
    s.Write(name.data(), unsigned(name.size()));
    s.Write(bits);
    s.Write(reinterpret_cast<const char*>(parameters.data()), unsigned(parameters.size()));
    return std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

// Runs the entry over a copy in a block of exactly its size.
const char* Handle(RakPeerInterface& peer, const std::vector<unsigned char>& bytes)
{
    std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    return peer.HandleRPCPacket(exact.get(), int(bytes.size()), SystemAddress::FromBytes(127, 0, 0, 5, 9));
}

TEST(KitFuzz, RPCPacketsAnswerAnErrorOrRun)
{
    RakPeerInterface peer;
    peer.RegisterAsRemoteProcedureCall("Move", &Counted);
    const std::vector<unsigned char> good = RPCPacket("Move", {1, 2, 3}, 20, true);
    g_Calls = 0;
    ASSERT_EQ(Handle(peer, good), nullptr);
    ASSERT_EQ(g_Calls, 1);
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        const char* error = Handle(peer, std::vector<unsigned char>(good.begin(), good.begin() + cut));
        ASSERT_NE(error, nullptr) << cut;
        EXPECT_STREQ(error, "Malformed RPC packet");
    }
    std::mt19937 random(53);
    for (int i = 0; i < 5000; ++i)
    {
        std::vector<unsigned char> bytes = good;
        bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
        const char* error = Handle(peer, bytes);
        if (error)
            EXPECT_TRUE(std::strcmp(error, "Malformed RPC packet") == 0 || std::strncmp(error, "Unknown RPC ", 12) == 0) << error;
    }
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* error;
    };
    const Case cases[] = {
        {RPCPacket("Move", {1, 2, 3}, 25, false), "Malformed RPC packet"},   // bits beyond the bytes
        {RPCPacket("Move", {1, 2, 3}, 0xFFFFFFFFu, false), "Malformed RPC packet"},
        {RPCPacket(std::string(100000, 'n'), {}, 0, false), "Malformed RPC packet"}, // its count wraps
        {RPCPacket(std::string(300, 'n'), {}, 0, false), "Malformed RPC packet"},
        {RPCPacket("", {}, 0, false), "Malformed RPC packet"},
        {RPCPacket(std::string("Mo\0e", 4), {}, 0, false), "Malformed RPC packet"},
        {RPCPacket("Jump", {}, 0, false), "Unknown RPC Jump"},
        {{ID_TIMESTAMP, 1, 2}, "Malformed RPC packet"},
        {{ID_USER_PACKET_ENUM}, "Malformed RPC packet"},
        {{}, "Malformed RPC packet"},
    };
    for (const Case& c : cases)
    {
        const char* error = Handle(peer, c.bytes);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, c.error);
    }
}

// Random streams read by every reader: nothing past the bytes, every failed read leaves the
// position where it was.
TEST(KitFuzz, BitStreamReadsStayInsideTheirBytes)
{
    std::mt19937 random(15);
    for (int round = 0; round < 3000; ++round)
    {
        const size_t length = random() % 40;
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[length ? length : 1]);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = uint8_t(random());
        BitStream s(bytes.get(), unsigned(length), false);
        while (s.GetNumberOfUnreadBits() > 0)
        {
            const BitSize_t before = s.GetReadOffset();
            bool ok = false;
            switch (random() % 8)
            {
                case 0: { uint32_t v; ok = s.Read(v); break; }
                case 1: { uint64_t v; ok = s.Read(v); break; }
                case 2: { SystemAddress v; ok = s.Read(v); break; }
                case 3: { char text[64]; ok = StringCompressor::Instance()->DecodeString(text, 64, &s, 0); break; }
                case 4: { unsigned char v[8]; ok = s.ReadBits(v, BitSize_t(1 + random() % 64)); break; }
                case 5: { unsigned char v[8]; ok = s.ReadAlignedBytes(v, unsigned(random() % 8)); break; }
                case 6: { char v[8]; ok = s.Read(v, unsigned(random() % 8)); break; }
                default: ok = s.IgnoreBits(BitSize_t(random() % 9)); break;
            }
            if (!ok)
            {
                ASSERT_EQ(s.GetReadOffset(), before);
                if (!s.IgnoreBits(1))
                    break;
            }
        }
    }
}
} // namespace
