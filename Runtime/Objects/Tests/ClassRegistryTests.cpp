#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct ListRow
{
    int id;
    const char* name;
    int base;
    bool isAbstract;
};

const ListRow kRows[] = {
#define CLASS_ROW(id, name, base, abstract) {id, #name, base, abstract},
    VOREL_CLASS_LIST(CLASS_ROW)
#undef CLASS_ROW
};

const ListRow* Row(int id)
{
    for (const ListRow& row : kRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Ancestry straight from the list, independent of the registry's tables.
bool ListDerives(int derived, int base)
{
    for (const ListRow* row = Row(derived); row; row = Row(row->base))
        if (row->id == base)
            return true;
    return false;
}
}

TEST(ClassRegistry, EveryListedClassIsRegisteredWithItsNameAndBase)
{
    EXPECT_EQ(size_t(kRegisteredClassCount), sizeof(kRows) / sizeof(kRows[0]));
    EXPECT_EQ(GetRegisteredClassCount(), size_t(kRegisteredClassCount));
    for (const ListRow& row : kRows)
    {
        SCOPED_TRACE(row.name);
        const ClassRecord* record = FindClassRecord(row.id);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, row.name);
        EXPECT_STREQ(GetClassName(row.id), row.name);
        EXPECT_EQ(StringToClassID(row.name), row.id);
        EXPECT_EQ(record->isAbstract, row.isAbstract);
        EXPECT_EQ(GetSuperClassID(row.id), row.base < 0 ? 0 : row.base);
        EXPECT_EQ(record->base ? record->base->classID : -1, row.base);
    }
}

TEST(ClassRegistry, DerivationTableMatchesTheListForEveryPair)
{
    int mismatches = 0;
    for (int derived = -1; derived <= kMaxClassID + 1; ++derived)
        for (int base = -1; base <= kMaxClassID + 1; ++base)
        {
            const bool expected = Row(derived) && Row(base) && ListDerives(derived, base);
            if (IsDerivedFrom(derived, base) != expected)
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

struct DerivationCase
{
    int derived;
    int base;
    bool expected;
};

class ClassDerivation : public ::testing::TestWithParam<DerivationCase>
{
};

TEST_P(ClassDerivation, AnswersOneBit)
{
    const DerivationCase& c = GetParam();
    EXPECT_EQ(IsDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassDerivation,
                         ::testing::Values(DerivationCase{4, 2, true}, DerivationCase{2, 4, false},
                                           DerivationCase{4, 4, true}, DerivationCase{78, 9, true},
                                           DerivationCase{233, 8, true}, DerivationCase{60, 53, true},
                                           DerivationCase{7, 7, false}, DerivationCase{7, 0, false},
                                           DerivationCase{236, 0, false}, DerivationCase{-1, 0, false},
                                           DerivationCase{0, 0, true}, DerivationCase{109, 49, true}));

TEST(ClassRegistry, SuperClassAndUnknownLookups)
{
    EXPECT_EQ(GetSuperClassID(0), 0);
    EXPECT_EQ(GetSuperClassID(3), 9);
    EXPECT_EQ(GetSuperClassID(7), 0);
    EXPECT_STREQ(GetClassName(7), "");
    EXPECT_EQ(FindClassRecord(7), nullptr);
    EXPECT_EQ(FindClassRecord(500), nullptr);
    EXPECT_EQ(StringToClassID("NoSuchClass"), -1);
    EXPECT_EQ(ManagerNameToClassID("TagManager"), 78);
}

TEST(ClassRegistry, ShaderProgramTextClassKeepsItsIDUnderANeutralName)
{
    EXPECT_STREQ(GetClassName(109), "ProgramSource");
    EXPECT_EQ(StringToClassID("ProgramSource"), 109);
    EXPECT_EQ(GetSuperClassID(109), ClassID::TextAsset);
}

TEST(ClassRegistry, FindDerivedClassIDsWithAndWithoutAbstractClasses)
{
    std::vector<int> concrete;
    FindDerivedClassIDs(ClassID::GameManager, concrete, true);
    EXPECT_TRUE(std::find(concrete.begin(), concrete.end(), 78) != concrete.end());
    for (int abstractID : {3, 6, 9})
        EXPECT_TRUE(std::find(concrete.begin(), concrete.end(), abstractID) == concrete.end()) << abstractID;

    std::vector<int> all;
    FindDerivedClassIDs(ClassID::GameManager, all, false);
    for (int abstractID : {3, 6, 9, 78})
        EXPECT_TRUE(std::find(all.begin(), all.end(), abstractID) != all.end()) << abstractID;
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    // Every answer agrees with the list, for every base.
    for (const ListRow& base : kRows)
    {
        std::vector<int> found;
        FindDerivedClassIDs(base.id, found, true);
        std::vector<int> expected;
        for (const ListRow& row : kRows)
            if (!row.isAbstract && ListDerives(row.id, base.id))
                expected.push_back(row.id);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << base.name;
    }
}

TEST(ClassRegistry, RegistrationOutsideTheTableRangeIsRefused)
{
    LogRecorder log;
    RegisterClass(236, 0, "TooHigh", 0, nullptr, false);
    RegisterClass(-3, 0, "Negative", 0, nullptr, false);
    EXPECT_EQ(FindClassRecord(236), nullptr);
    EXPECT_EQ(StringToClassID("TooHigh"), -1);
    EXPECT_EQ(StringToClassID("Negative"), -1);
    EXPECT_EQ(log.Count("outside the range 0..235"), 2u);
}

TEST(ClassRegistry, SecondRegistrationOfAnIDKeepsTheFirstRecord)
{
    RegisterClass(ClassID::TagManager, 0, "Impostor", 1, nullptr, true);
    EXPECT_STREQ(GetClassName(ClassID::TagManager), "TagManager");
    EXPECT_EQ(StringToClassID("Impostor"), -1);
}

TEST(ClassRegistry, ProduceRefusesClassesThatCannotBeMade)
{
    EXPECT_EQ(Object::Produce(ClassID::GameManager, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(ClassID::NamedObject, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(ClassID::Camera, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(7, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(400, 0, kMemBaseObject, kCreateObjectDefault), nullptr);

    ScopedObject made(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made.Get()->GetCachedClassID(), ClassID::TagManager);
    EXPECT_STREQ(made.Get()->GetClassName(), "TagManager");
    EXPECT_EQ(made.Get()->GetMemoryLabel(), kMemBaseObject);
    EXPECT_STREQ(made.Get()->GetName(), "TagManager");
    EXPECT_TRUE(made.Get()->BooleanClassQuery());
}
