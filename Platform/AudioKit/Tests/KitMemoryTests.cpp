// Memory routing: every allocation of a system's life goes through the three callbacks with its
// memory type, into the engine's labelled allocator, and all of it is back when the system goes.

#include <map>
#include <mutex>
#include "Platform/AudioKit/Tests/KitTestSupport.h"
#include "Platform/AudioKit/Tests/VorbisEncoder.h"
#include "Platform/AudioKit/Tests/KitMemoryRouting.h"

using namespace kittest;

namespace
{
struct Ledger
{
    std::mutex lock;
    std::map<void*, std::pair<unsigned int, MemoryLabel>> blocks;
    std::map<MemoryLabel, long long> liveBytes;
    std::map<FMOD::MEMORY_TYPE, unsigned int> largestByType;
    int badTypes = 0;
    int labelMismatches = 0;
};
Ledger* g_Ledger = nullptr;


void Note(FMOD::MEMORY_TYPE type, unsigned int size)
{
    if (type != FMOD::MEMORY_STREAM_FILE && type != FMOD::MEMORY_STREAM_DECODE && type != FMOD::MEMORY_SAMPLEDATA &&
        type != FMOD::MEMORY_DSP_BUFFER && type != FMOD::MEMORY_NORMAL)
        ++g_Ledger->badTypes;
    unsigned int& largest = g_Ledger->largestByType[type];
    if (size > largest)
        largest = size;
}

void* RoutedAlloc(unsigned int size, FMOD::MEMORY_TYPE type, const char*)
{
    MemoryLabel label = kittest::LabelOfKitMemory(type);
    void* block = MemAlloc(size, 16, label);
    std::lock_guard<std::mutex> hold(g_Ledger->lock);
    Note(type, size);
    g_Ledger->blocks[block] = {size, label};
    g_Ledger->liveBytes[label] += size;
    return block;
}

void* RoutedRealloc(void* old, unsigned int size, FMOD::MEMORY_TYPE type, const char*)
{
    MemoryLabel label = kittest::LabelOfKitMemory(type);
    void* block = MemRealloc(old, size, 16, label);
    std::lock_guard<std::mutex> hold(g_Ledger->lock);
    Note(type, size);
    auto found = g_Ledger->blocks.find(old);
    if (found != g_Ledger->blocks.end())
    {
        if (found->second.second != label)
            ++g_Ledger->labelMismatches;
        g_Ledger->liveBytes[found->second.second] -= found->second.first;
        g_Ledger->blocks.erase(found);
    }
    g_Ledger->blocks[block] = {size, label};
    g_Ledger->liveBytes[label] += size;
    return block;
}

void RoutedFree(void* block, FMOD::MEMORY_TYPE type, const char*)
{
    MemoryLabel label = kittest::LabelOfKitMemory(type);
    {
        std::lock_guard<std::mutex> hold(g_Ledger->lock);
        auto found = g_Ledger->blocks.find(block);
        if (found == g_Ledger->blocks.end())
            ++g_Ledger->labelMismatches; // a block the callbacks never gave out
        else
        {
            if (found->second.second != label)
                ++g_Ledger->labelMismatches;
            g_Ledger->liveBytes[found->second.second] -= found->second.first;
            g_Ledger->blocks.erase(found);
        }
    }
    MemFree(block, label);
}

TEST(AudioKitMemory, EveryAllocationGoesThroughTheCallbacksByTypeAndReturns)
{
    Ledger ledger;
    g_Ledger = &ledger;
    ASSERT_EQ(FMOD::OK, FMOD::Memory_Initialize(nullptr, 0, &RoutedAlloc, &RoutedRealloc, &RoutedFree, FMOD::MEMORY_ALL));
    TempFolder folder;
    std::string path = folder.File("out.wav");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    EXPECT_EQ(FMOD::ERR_INITIALIZED, FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0))
        << "the routing cannot change while a system exists";
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
    ASSERT_EQ(FMOD::OK, system->init(32, FMOD::INIT_NORMAL, const_cast<char*>(path.c_str())));

    std::vector<float> tone = Sine(440, kRate, kRate, 0.5f);
    std::vector<uint8_t> wav = MakeWav(1, 1, kRate, 16, ToPcm16(tone));
    std::vector<uint8_t> ogg = EncodeVorbis(tone, 1, kRate, 0.5f);
    FMOD::Sound *sample, *stream, *compressed;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(system, wav, FMOD::MODE_CREATESAMPLE, &sample));
    EXPECT_GE(ledger.largestByType[FMOD::MEMORY_SAMPLEDATA], 2u * kRate) << "sample data is type 4";
    ASSERT_EQ(FMOD::OK, CreateFromMemory(system, ogg, FMOD::MODE_CREATESTREAM, &stream));
    EXPECT_GT(ledger.largestByType[FMOD::MEMORY_STREAM_FILE], 0u) << "the stream's decoder is type 1";
    ASSERT_EQ(FMOD::OK, CreateFromMemory(system, ogg, FMOD::MODE_CREATECOMPRESSEDSAMPLE, &compressed));
    FMOD::Channel *a, *b, *c;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sample, false, &a));
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, stream, false, &b));
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, compressed, false, &c));
    EXPECT_GT(ledger.largestByType[FMOD::MEMORY_STREAM_DECODE], 0u) << "a playing stream's frames are type 2";
    float wave[256];
    ASSERT_EQ(FMOD::OK, a->getWaveData(wave, 256, 0));
    EXPECT_GT(ledger.largestByType[FMOD::MEMORY_DSP_BUFFER], 0u) << "mixing buffers are type 8";
    FMOD::ChannelGroup* group;
    ASSERT_EQ(FMOD::OK, system->createChannelGroup("g", &group));
    ASSERT_EQ(FMOD::OK, b->setChannelGroup(group));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(FMOD::OK, system->update());
    ASSERT_EQ(FMOD::OK, sample->release());
    EXPECT_GT(ledger.liveBytes[kMemFMOD], 0);
    ASSERT_EQ(FMOD::OK, system->release());

    EXPECT_EQ(0, ledger.badTypes);
    EXPECT_EQ(0, ledger.labelMismatches) << "a block is freed under the label that allocated it";
    EXPECT_TRUE(ledger.blocks.empty()) << ledger.blocks.size() << " blocks still live";
    for (MemoryLabel label : {kMemFMOD, kMemFMODStream, kMemFMODSample, kMemFMODExtraDSP})
        EXPECT_EQ(0, ledger.liveBytes[label]) << GetMemoryLabelName(label);
    ASSERT_EQ(FMOD::OK, FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, FMOD::Memory_Initialize(nullptr, 0, &RoutedAlloc, nullptr, nullptr, FMOD::MEMORY_ALL));
    g_Ledger = nullptr;
}
} // namespace
