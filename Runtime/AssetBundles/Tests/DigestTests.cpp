#include <gtest/gtest.h>

#include <zlib.h>

#include "Platform/Host/Digests.h"
#include "Runtime/AssetBundles/Tests/AssetBundleTestSupport.h"

namespace
{
uint32_t Crc32Pieces(const Bytes& data, uint32_t seed)
{
    Bytes cuts = RandomBytes(data.size() + 1, seed);
    uint32_t crc = Crc32Init();
    size_t position = 0, i = 0;
    while (position < data.size())
    {
        size_t n = std::min<size_t>(1 + cuts[i++ % cuts.size()] % 37, data.size() - position);
        crc = Crc32Update(crc, data.data() + position, n);
        position += n;
    }
    return Crc32Finish(crc);
}
}

TEST(DigestTests, Crc32MatchesPythonZlibInOneCallAndInPieces)
{
    const std::vector<Bytes> inputs = {Bytes(),
                                       Bytes{'a'},
                                       Bytes{'a', 'b', 'c'},
                                       Bytes{'n', 'a', 'm', 'e', '@', '5'},
                                       Bytes(1000, 0),
                                       Bytes(777, 0xFF),
                                       RandomBytes(3, 1),
                                       RandomBytes(4097, 2),
                                       RandomBytes(1 << 20, 3)};
    // One Python run over all inputs, each preceded by its length (8 bytes, little-endian).
    Bytes packed;
    for (const Bytes& data : inputs)
    {
        for (int b = 0; b < 8; ++b)
            packed.push_back(static_cast<unsigned char>(uint64_t(data.size()) >> (8 * b)));
        packed.insert(packed.end(), data.begin(), data.end());
    }
    std::string oracle = RunWithFile(
        "python3 -c \"import zlib,sys,struct\n"
        "d=open(sys.argv[1],'rb').read(); p=0\n"
        "while p < len(d):\n"
        " n=struct.unpack('<Q', d[p:p+8])[0]; print(zlib.crc32(d[p+8:p+8+n]) & 0xffffffff); p+=8+n\" {}",
        packed);
    std::vector<uint32_t> expected;
    size_t start = 0;
    while (start < oracle.size())
    {
        size_t stop = oracle.find('\n', start);
        if (stop == std::string::npos)
            stop = oracle.size();
        expected.push_back(uint32_t(std::stoul(oracle.substr(start, stop - start))));
        start = stop + 1;
    }
    ASSERT_EQ(inputs.size(), expected.size()) << "python3 oracle did not run";
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const Bytes& data = inputs[i];
        uint32_t whole = Crc32Finish(Crc32Update(Crc32Init(), data.data(), data.size()));
        EXPECT_EQ(expected[i], whole) << "input " << i;
        EXPECT_EQ(expected[i], Crc32Pieces(data, uint32_t(i) + 7)) << "input " << i;
    }
    EXPECT_EQ(0u, Crc32Finish(Crc32Init()));
    // The table is the standard reflected table.
    EXPECT_EQ(0x77073096u, Crc32BuildTable()[1]);
    EXPECT_EQ(0x2D02EF8Du, Crc32BuildTable()[255]);
}

// Long pieces take the folding path: every length around its 64- and 16-byte steps, from
// unaligned starts and from a running register, must agree with zlib.
TEST(DigestTests, Crc32LongPiecesMatchZlibAtEveryAlignmentAndLength)
{
    const Bytes data = RandomBytes(70000, 11);
    for (size_t length : {255u, 256u, 257u, 271u, 272u, 300u, 319u, 320u, 335u, 1023u, 4096u, 65541u})
        for (size_t offset : {0u, 1u, 3u, 8u, 15u})
        {
            const uint32_t expected = uint32_t(crc32(0, data.data() + offset, uInt(length)));
            EXPECT_EQ(expected, Crc32Finish(Crc32Update(Crc32Init(), data.data() + offset, length)))
                << length << " bytes at offset " << offset;
            // After a short first piece the register is no longer the initial one.
            const uint32_t running = Crc32Update(Crc32Init(), data.data() + offset, 5);
            EXPECT_EQ(expected, Crc32Finish(Crc32Update(running, data.data() + offset + 5, length - 5)))
                << length << " bytes at offset " << offset << " after 5";
        }
}

TEST(DigestTests, Sha1HexMatchesSha1sum)
{
    const std::vector<Bytes> inputs = {Bytes(), Bytes{'a', 'b', 'c'}, Bytes{'n', 'a', 'm', 'e', '@', '5'},
                                       Bytes(55, 'x'), Bytes(56, 'x'), Bytes(64, 'y'), RandomBytes(1000000, 9)};
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        std::string oracle = RunWithFile("sha1sum {} | cut -c1-40", inputs[i]);
        ASSERT_EQ(40u, oracle.size()) << "sha1sum did not run";
        EXPECT_EQ(oracle, Sha1HexString(inputs[i].data(), inputs[i].size())) << "input " << i;
    }
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", Sha1HexString(nullptr, 0));
}
