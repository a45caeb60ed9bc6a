// The stored input manager: the type tree, a golden byte stream of the default axes written by
// hand from the stored layout, key names that read as no key, non-finite stored values, and
// truncated, flipped and oversized data.

#include "Runtime/Player/InputManager.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
struct StoredAxis
{
    const char* name;
    const char* negative;
    const char* positive;
    const char* altNegative;
    const char* altPositive;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int type;
    int axis;
    int joyNum;
};

// The default axes in the stored field order.
const StoredAxis kStoredDefaults[15] = {
    {"Horizontal", "left", "right", "a", "d", 3.0f, 0.001f, 3.0f, true, false, 0, 0, 0},
    {"Vertical", "down", "up", "s", "w", 3.0f, 0.001f, 3.0f, true, false, 0, 0, 0},
    {"Fire1", "", "left ctrl", "", "mouse 0", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0},
    {"Fire2", "", "left alt", "", "mouse 1", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0},
    {"Fire3", "", "left cmd", "", "mouse 2", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0},
    {"Jump", "", "space", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0},
    {"Mouse X", "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1, 0, 0},
    {"Mouse Y", "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1, 1, 0},
    {"Mouse ScrollWheel", "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1, 2, 0},
    {"Horizontal", "", "", "", "", 0.0f, 0.19f, 1.0f, false, false, 2, 0, 0},
    {"Vertical", "", "", "", "", 0.0f, 0.19f, 1.0f, false, true, 2, 1, 0},
    {"Fire1", "", "joystick button 0", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0},
    {"Fire2", "", "joystick button 1", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0},
    {"Fire3", "", "joystick button 2", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0},
    {"Jump", "", "joystick button 3", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0, 0, 0}};

void AppendAxis(StoredBytes& bytes, const StoredAxis& axis)
{
    bytes.Str(axis.name).Str("").Str("");
    bytes.Str(axis.negative).Str(axis.positive).Str(axis.altNegative).Str(axis.altPositive);
    bytes.F32(axis.gravity).F32(axis.dead).F32(axis.sensitivity);
    bytes.U8(axis.snap).U8(axis.invert).Align();
    bytes.I32(axis.type).I32(axis.axis).I32(axis.joyNum);
}

std::vector<uint8_t> GoldenDefaultAxes()
{
    StoredBytes bytes;
    bytes.U32(15);
    for (const StoredAxis& axis : kStoredDefaults)
        AppendAxis(bytes, axis);
    return bytes.data;
}

class StoredInputManager : public ::testing::Test
{
protected:
    StoredInputManager() : m_Input(ManagerSlot::InputManager) {}
    ScopedManager<InputManager> m_Input;
};
}

TEST_F(StoredInputManager, TheGoldenStreamOfTheDefaultAxesReadsBackAndWritesBackByteEqual)
{
    const std::vector<uint8_t> golden = GoldenDefaultAxes();
    EXPECT_EQ(WriteObjectBytes(*m_Input), golden);
    m_Input->GetAxes().clear();
    ASSERT_TRUE(ReadObjectBytes(*m_Input, golden));
    ExpectDefaultAxes(m_Input->GetAxes());
    EXPECT_EQ(WriteObjectBytes(*m_Input), golden);
}

TEST_F(StoredInputManager, TypeTreeFollowsTheStoredLayout)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree, 0);
    EXPECT_EQ(tree.name, "Base");
    EXPECT_EQ(tree.type, "InputManager");
    const TypeTree* axes = FindTypeTreeByPath(tree, "m_Axes");
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->type, "vector");
    EXPECT_EQ(axes->metaFlags & 0x800, 0x800u);
    const TypeTree* data = FindTypeTreeByPath(tree, "m_Axes.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, "InputAxis");
    EXPECT_EQ(data->version, 3);

    struct Field
    {
        const char* name;
        const char* type;
        bool editorFlag;
    };
    const Field fields[] = {{"m_Name", "string", false},         {"descriptiveName", "string", false},
                            {"descriptiveNegativeName", "string", false}, {"negativeButton", "string", true},
                            {"positiveButton", "string", true},  {"altNegativeButton", "string", true},
                            {"altPositiveButton", "string", true}, {"gravity", "float", false},
                            {"dead", "float", false},             {"sensitivity", "float", true},
                            {"snap", "bool", false},              {"invert", "bool", false},
                            {"type", "int", true},                {"axis", "int", false},
                            {"joyNum", "int", false}};
    ASSERT_EQ(data->children.size(), sizeof(fields) / sizeof(fields[0]));
    int index = 0;
    for (const TypeTree& child : data->children)
    {
        const Field& field = fields[index++];
        EXPECT_EQ(child.name, field.name);
        EXPECT_EQ(child.type, field.type);
        EXPECT_NE(child.metaFlags & 0x800, 0u) << field.name;  // inherited from "m_Axes"
    }
    // An axis described on its own shows the flags of its own fields.
    TypeTree axisTree;
    InputAxis axis;
    TypeTreeTransfer transfer(axisTree, 0, nullptr, 0);
    transfer.Transfer(axis, "data");
    EXPECT_EQ(axisTree.type, "InputAxis");
    EXPECT_EQ(axisTree.version, 3);
    ASSERT_EQ(axisTree.children.size(), sizeof(fields) / sizeof(fields[0]));
    index = 0;
    for (const TypeTree& child : axisTree.children)
    {
        const Field& field = fields[index++];
        EXPECT_EQ((child.metaFlags & 0x800) != 0, field.editorFlag) << field.name;
    }
    // The alignment after the two flags marks "invert".
    EXPECT_NE(FindTypeTreeByPath(tree, "m_Axes.Array.data.invert")->metaFlags & kMetaAlignBytes, 0u);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Axes.Array.data.snap")->metaFlags & kMetaAlignBytes, 0u);
}

TEST_F(StoredInputManager, UnknownAndEmptyKeyNamesReadAsNoKey)
{
    StoredAxis axis = {"Odd", "Left", "", "nosuchkey", "joystick 12 button 0", 1.0f, 0.1f, 2.0f, false, true, 0, 0, 3};
    StoredBytes bytes;
    bytes.U32(2);
    AppendAxis(bytes, axis);
    StoredAxis valid = {"Valid", "left", "x", "", "joystick 2 button 5", 1.0f, 0.1f, 2.0f, true, false, 0, 0, 0};
    AppendAxis(bytes, valid);
    ASSERT_TRUE(ReadObjectBytes(*m_Input, bytes.data));
    ASSERT_EQ(m_Input->GetAxes().size(), 2u);
    const InputAxis& odd = m_Input->GetAxes()[0];
    EXPECT_EQ(odd.negativeButton, 0);
    EXPECT_EQ(odd.positiveButton, 0);
    EXPECT_EQ(odd.altNegativeButton, 0);
    EXPECT_EQ(odd.altPositiveButton, 0);
    EXPECT_EQ(odd.joyNum, 3);
    EXPECT_TRUE(odd.invert);
    const InputAxis& good = m_Input->GetAxes()[1];
    EXPECT_EQ(good.negativeButton, 276);
    EXPECT_EQ(good.positiveButton, 120);
    EXPECT_EQ(good.altPositiveButton, 330 + 40 + 5);
    m_Input->Update(0.1f);
    EXPECT_FALSE(m_Input->GetButton("Odd"));
}

namespace
{
struct NonFiniteCase
{
    const char* name;
    float gravity;
    float dead;
    float sensitivity;
};

class StoredNonFiniteAxis : public StoredInputManager, public ::testing::WithParamInterface<NonFiniteCase>
{
};
}

TEST_P(StoredNonFiniteAxis, TakesTheConstructionDefaultsWithOneErrorNamingTheAxis)
{
    const NonFiniteCase& c = GetParam();
    StoredBytes bytes;
    bytes.U32(2);
    AppendAxis(bytes, {"Broken", "", "right", "", "", c.gravity, c.dead, c.sensitivity, false, false, 0, 0, 0});
    AppendAxis(bytes, {"Fine", "", "up", "", "", 2.0f, 0.5f, 4.0f, false, false, 0, 0, 0});
    LogRecorder log;
    ASSERT_TRUE(ReadObjectBytes(*m_Input, bytes.data));
    EXPECT_EQ(log.Count("Input axis 'Broken'"), 1u);
    EXPECT_EQ(log.Messages().size(), 1u);
    const InputAxis& broken = m_Input->GetAxes()[0];
    EXPECT_EQ(broken.gravity, std::isfinite(c.gravity) ? c.gravity : 0.0f);
    EXPECT_EQ(broken.dead, std::isfinite(c.dead) ? c.dead : 0.001f);
    EXPECT_EQ(broken.sensitivity, std::isfinite(c.sensitivity) ? c.sensitivity : 0.1f);
    const InputAxis& fine = m_Input->GetAxes()[1];
    EXPECT_EQ(fine.gravity, 2.0f);
    EXPECT_EQ(fine.sensitivity, 4.0f);
    m_Input->SetKeyState(StringToKeyCode("right"), true);
    for (int frame = 0; frame < 3; ++frame)
        m_Input->Update(0.1f);
    EXPECT_TRUE(std::isfinite(m_Input->GetAxis("Broken")));
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredNonFiniteAxis,
    ::testing::Values(NonFiniteCase{"GravityNaN", std::nanf(""), 0.1f, 3.0f},
                      NonFiniteCase{"DeadInfinity", 3.0f, std::numeric_limits<float>::infinity(), 3.0f},
                      NonFiniteCase{"SensitivityMinusInfinity", 3.0f, 0.1f, -std::numeric_limits<float>::infinity()},
                      NonFiniteCase{"AllNaN", std::nanf(""), std::nanf(""), std::nanf("")}),
    [](const ::testing::TestParamInfo<NonFiniteCase>& info) { return std::string(info.param.name); });

// Bad data: every case is refused with the "corrupted" message and keeps the previous axes, or
// reads into axes that work; nothing reads or allocates beyond the input.
TEST_F(StoredInputManager, HugeAxisCountsAreRefusedAndKeepThePreviousAxes)
{
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu, 16u})
    {
        std::vector<uint8_t> data = GoldenDefaultAxes();
        std::memcpy(data.data(), &count, 4);
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*m_Input, data)) << count;
        EXPECT_TRUE(log.Contains("corrupted")) << count;
        ExpectDefaultAxes(m_Input->GetAxes());
    }
}

TEST_F(StoredInputManager, HugeStringLengthsAreRefused)
{
    const std::vector<uint8_t> golden = GoldenDefaultAxes();
    for (size_t offset : {size_t(4), size_t(4 + 4 + 12), size_t(4 + 4 + 12 + 4 + 4)})
        for (uint32_t length : {0x80000000u, 0xFFFFFFFFu})
        {
            std::vector<uint8_t> data = golden;
            std::memcpy(&data[offset], &length, 4);
            LogRecorder log;
            EXPECT_FALSE(ReadObjectBytes(*m_Input, data));
            EXPECT_TRUE(log.Contains("corrupted"));
            ExpectDefaultAxes(m_Input->GetAxes());
        }
}

TEST_F(StoredInputManager, EveryTruncationIsRefusedAndKeepsThePreviousAxes)
{
    const std::vector<uint8_t> golden = GoldenDefaultAxes();
    for (size_t length = 0; length < golden.size(); ++length)
    {
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*m_Input, std::vector<uint8_t>(golden.begin(), golden.begin() + length)));
        EXPECT_TRUE(log.Contains("corrupted")) << length;
        ASSERT_EQ(m_Input->GetAxes().size(), 15u) << length;
    }
    ExpectDefaultAxes(m_Input->GetAxes());
}

TEST_F(StoredInputManager, FlippedBytesAreRefusedOrGiveWorkingAxes)
{
    const std::vector<uint8_t> golden = GoldenDefaultAxes();
    for (size_t index = 0; index < golden.size(); ++index)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> data = golden;
            data[index] ^= mask;
            LogRecorder log;
            m_Input->Reset();
            const bool read = ReadObjectBytes(*m_Input, data);
            if (!read)
            {
                EXPECT_GE(m_Input->GetAxes().size(), 1u) << index;
            }
            for (const InputAxis& axis : m_Input->GetAxes())
            {
                EXPECT_TRUE(std::isfinite(axis.gravity) && std::isfinite(axis.dead) && std::isfinite(axis.sensitivity))
                    << index;
            }
            m_Input->SetKeyState(StringToKeyCode("right"), true);
            m_Input->SetJoystickAxis(1, 0, 1.0f);
            m_Input->Update(0.1f);
            m_Input->EndFrame();
            m_Input->ResetInput();
        }
    m_Input->Reset();
    ExpectDefaultAxes(m_Input->GetAxes());
}

TEST_F(StoredInputManager, AnEmptyListReadsAsNoAxes)
{
    ASSERT_TRUE(ReadObjectBytes(*m_Input, StoredBytes().U32(0).data));
    EXPECT_TRUE(m_Input->GetAxes().empty());
    m_Input->Update(0.1f);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(WriteObjectBytes(*m_Input), StoredBytes().U32(0).data);
}

TEST_F(StoredInputManager, TheRemapTransferVisitsNoAxis)
{
    PPtrRemapTransfer remap(0, true);
    m_Input->TransferRemap(remap);
    EXPECT_EQ(remap.GetMetaFlags(), 0u);
    ExpectDefaultAxes(m_Input->GetAxes());
}
