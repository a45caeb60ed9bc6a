// Curve names and their table: the identity hash against the reference model, dense indices in
// insertion order, growth and shrinking of the slot count, and lookups that stay right through
// random insertions and erasures (against std::map). The wrap of play times by wrap mode.

#include "Runtime/Animation/AnimationWrap.h"
#include "Runtime/Animation/CurveID.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>

namespace
{
struct HashRow
{
    const char* path;
    const char* attribute;
    uint32_t hash;
};
const HashRow kHashTable[] = {
#include "Runtime/Animation/Tests/Oracle/CurveHashTable.inc"
};

CurveID Numbered(int n, int classID = 4)
{
    const std::string path = "Root/Bone" + std::to_string(n % 37) + "/Tip" + std::to_string(n);
    return CurveID(path.c_str(), classID, n % 2 ? "m_LocalPosition" : "m_LocalRotation", nullptr);
}

typedef std::tuple<std::string, int, std::string> MapKey;
MapKey KeyOf(const CurveID& id) { return MapKey(id.path, id.classID, id.attribute); }
} // namespace

TEST(CurveIDHash, MatchesTheReferenceModel)
{
    for (const HashRow& row : kHashTable)
        EXPECT_EQ(CurveID::ComputeHash(row.path, row.attribute), row.hash) << row.path << " / " << row.attribute;
    EXPECT_EQ(CurveID::ComputeHash("", ""), 4u);
    // ELF("Arm/Hand") ^ 4 ^ ELF("m_LocalPosition") from the model; a constructed ID carries it.
    EXPECT_EQ(CurveID::ComputeHash("Arm/Hand", "m_LocalPosition"), 0x0CDA5AAEu);
    EXPECT_EQ(CurveID("Arm/Hand", 4, "m_LocalPosition", nullptr).hash, 0x0CDA5AAEu);
    // Hashes 0 and 1 mark empty and erased slots: the attributes "\x04" and "\x05" meet the
    // root's 4 there and are raised to 2.
    EXPECT_EQ(CurveID::ComputeHash("", "\x04"), 2u);
    EXPECT_EQ(CurveID::ComputeHash("", "\x05"), 2u);
}

TEST(CurveIDLookupTable, GivesDenseIndicesInInsertionOrder)
{
    CurveIDLookup lookup;
    EXPECT_EQ(lookup.GetSlotCount(), 4096u);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(lookup.Insert(Numbered(n)), n);
    EXPECT_EQ(lookup.size(), 1000u);
    for (int n = 0; n < 1000; n += 7)
    {
        EXPECT_EQ(lookup.Insert(Numbered(n)), n) << "an equal key answers its index";
        EXPECT_EQ(lookup.Find(Numbered(n)), n);
    }
    EXPECT_EQ(lookup.size(), 1000u);
    // Keys that differ in one part only are different curves.
    EXPECT_EQ(lookup.Find(Numbered(3, 1)), -1);
    CurveID scripted = Numbered(3);
    scripted.script = reinterpret_cast<Object*>(&lookup);
    EXPECT_EQ(lookup.Find(scripted), -1);
    CurveID colliding("", 4, "\x05", nullptr);
    EXPECT_EQ(lookup.Insert(colliding), 1000);
    EXPECT_EQ(lookup.Insert(CurveID("", 4, "\x04", nullptr)), 1001) << "equal hashes, different texts";
}

TEST(CurveIDLookupTable, GrowsPastHalfFullAndShrinksBelowAFifth)
{
    CurveIDLookup lookup;
    for (int n = 0; n < 2048; ++n)
        lookup.Insert(Numbered(n));
    EXPECT_EQ(lookup.GetSlotCount(), 8192u) << "2048 entries would fill half of 4096";
    EXPECT_LT(lookup.size() * 2, lookup.GetSlotCount());
    size_t slots = lookup.GetSlotCount();
    for (int n = 2047; n >= 0; --n)
    {
        ASSERT_TRUE(lookup.Erase(Numbered(n)));
        const size_t now = lookup.GetSlotCount();
        if (now != slots)
        {
            EXPECT_LT(now, slots);
            EXPECT_GE(now, 32u);
            EXPECT_LT(lookup.size() * 2, now) << "shrinking never leaves it half full";
            slots = now;
        }
        for (int m = 0; m < n; m += 97)
            ASSERT_EQ(lookup.Find(Numbered(m)), m) << "after erasing " << n;
    }
    EXPECT_EQ(lookup.GetSlotCount(), 32u);
    EXPECT_FALSE(lookup.Erase(Numbered(0)));
    EXPECT_EQ(lookup.size(), 0u);
}

TEST(CurveIDLookupTable, StaysRightUnderRandomInsertsAndErasures)
{
    std::mt19937 random(173);
    CurveIDLookup lookup;
    std::map<MapKey, int> reference;
    for (int step = 0; step < 20000; ++step)
    {
        const CurveID id = Numbered(int(random() % 3000), 4 + int(random() % 2));
        const MapKey key = KeyOf(id);
        if (random() % 3 == 0)
        {
            ASSERT_EQ(lookup.Erase(id), reference.erase(key) == 1) << step;
        }
        else
        {
            auto found = reference.find(key);
            const int index = lookup.Insert(id);
            if (found != reference.end())
                ASSERT_EQ(index, found->second) << step;
            else
            {
                ASSERT_EQ(index, int(reference.size())) << step;
                reference[key] = index;
            }
        }
        ASSERT_EQ(lookup.size(), reference.size());
        if (step % 1000 == 0)
        {
            size_t live = 0;
            lookup.ForEach([&](CurveIDLookup::Entry& entry) {
                auto it = reference.find(KeyOf(entry.key));
                ASSERT_NE(it, reference.end());
                EXPECT_EQ(entry.index, it->second);
                ++live;
            });
            EXPECT_EQ(live, reference.size());
        }
    }
}

TEST(AnimationWrap, MapsTimesIntoTheRangeByMode)
{
    const struct
    {
        float t;
        float clamped;   // modes 1 and 8
        float loop;      // mode 2
        float pingPong;  // mode 4
    } cases[] = {
        {0.5f, 1.0f, 2.5f, 1.5f}, {2.0f, 2.0f, 2.0f, 2.0f}, {3.0f, 3.0f, 1.0f, 3.0f},
        {4.5f, 3.0f, 2.5f, 1.5f}, {5.5f, 3.0f, 1.5f, 1.5f}, {-3.0f, 1.0f, 1.0f, 1.0f}, {-0.5f, 1.0f, 1.5f, 2.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(WrapTime(c.t, 1, 3, kWrapOnce), c.clamped) << c.t;
        EXPECT_FLOAT_EQ(WrapTime(c.t, 1, 3, kWrapClampForever), c.clamped) << c.t;
        EXPECT_FLOAT_EQ(WrapTime(c.t, 1, 3, kWrapLoop), c.loop) << c.t;
        EXPECT_FLOAT_EQ(WrapTime(c.t, 1, 3, kWrapPingPong), c.pingPong) << c.t;
        EXPECT_FLOAT_EQ(WrapTime(c.t, 1, 3, kWrapDefault), c.t) << c.t;
        EXPECT_FLOAT_EQ(WrapTime(c.t, 1, 3, 5), c.t) << "an invalid mode leaves the time";
    }
    // A range without length has no cycle: loops and ping-pongs stay at its start (no NaN).
    EXPECT_EQ(WrapTime(4.0f, 2, 2, kWrapLoop), 2.0f);
    EXPECT_EQ(WrapTime(4.0f, 2, 2, kWrapPingPong), 2.0f);
    EXPECT_EQ(WrapTime(4.0f, 2, 2, kWrapOnce), 2.0f);
}
