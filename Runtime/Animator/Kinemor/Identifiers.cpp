#include "Runtime/Animator/Kinemor/Identifiers.h"

#include <zlib.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

namespace Kinemor
{
uint32_t ComputeCRC32(const void* bytes, size_t length)
{
    // zlib's routine keeps its own table: no table is held here. Lengths beyond uInt go in pieces.
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* cursor = static_cast<const Bytef*>(bytes);
    while (length > 0)
    {
        const uInt piece = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
        crc = crc32(crc, cursor, piece);
        cursor += piece;
        length -= piece;
    }
    return static_cast<uint32_t>(crc);
}

uint32_t ComputeCRC32(const char* name)
{
    return name ? ComputeCRC32(name, std::strlen(name)) : 0;
}

namespace
{
const char* const kWellKnownValueNames[kWellKnownValueCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};

std::atomic<int> s_TableBuildCount{0};

struct WellKnownValueTable
{
    WellKnownValue entries[kWellKnownValueCount];

    WellKnownValueTable()
    {
        std::memset(entries, 0, sizeof(entries));
        for (int i = 0; i < kWellKnownValueCount; ++i)
        {
            entries[i].m_ID = ComputeCRC32(kWellKnownValueNames[i]);
            entries[i].m_Name = kWellKnownValueNames[i];
        }
        s_TableBuildCount.fetch_add(1, std::memory_order_relaxed);
    }
};
} // namespace

const WellKnownValue* GetWellKnownValueTable()
{
    static const WellKnownValueTable table;
    return table.entries;
}

uint32_t GetWellKnownValueID(int index)
{
    return GetWellKnownValueTable()[index].m_ID;
}

int GetWellKnownValueTableBuildCount()
{
    return s_TableBuildCount.load(std::memory_order_relaxed);
}

void Damper::SetValue(Damper& damper, float target, float deltaTime)
{
    const float dt = std::fabs(deltaTime);
    if (damper.m_DampTime > 0.0f)
        damper.m_Value += dt * (target - damper.m_Value) / (damper.m_DampTime + dt);
    else
        damper.m_Value = target;
}
} // namespace Kinemor
