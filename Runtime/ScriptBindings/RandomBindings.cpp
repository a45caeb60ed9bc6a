// Bodies of the VorelEngine.Random internal calls: every call steps the process-wide generator a
// fixed number of times and reads nothing else (all are raw calls).

#include "Runtime/ScriptBindings/ScriptRandom.h"

#include "ICallPrototypes.gen.h"

#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;

// 2π · (1 − u) for the next unit float, the formula of Range(0, 2π).
float RandomAngle(ScriptRandomState& state) { return ScriptRandomRange(state, 0.0f, kTwoPi); }
}

int32_t ICall_VorelEngine_Random_get_seed() { return int32_t(GetScriptRandomState().x); }
void ICall_VorelEngine_Random_set_seed(int32_t value) { SeedScriptRandom(GetScriptRandomState(), uint32_t(value)); }
float ICall_VorelEngine_Random_get_value() { return ScriptRandomUnitFloat(GetScriptRandomState()); }
float ICall_VorelEngine_Random_Range(float min, float max) { return ScriptRandomRange(GetScriptRandomState(), min, max); }
int32_t ICall_VorelEngine_Random_RandomRangeInt(int32_t min, int32_t max) { return ScriptRandomRangeInt(GetScriptRandomState(), min, max); }

Vector3f ICall_VorelEngine_Random_get_onUnitSphere()
{
    ScriptRandomState& state = GetScriptRandomState();
    const float z = 1.0f - 2.0f * ScriptRandomUnitFloat(state);
    const float angle = RandomAngle(state);
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(s * std::cos(angle), s * std::sin(angle), z);
}

Vector3f ICall_VorelEngine_Random_get_insideUnitSphere()
{
    ScriptRandomState& state = GetScriptRandomState();
    const float z = 1.0f - 2.0f * ScriptRandomUnitFloat(state);
    const float angle = RandomAngle(state);
    const float radius = std::pow(ScriptRandomUnitFloat(state), 0.33333334f);
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(radius * s * std::cos(angle), radius * s * std::sin(angle), radius * z);
}

void ICall_VorelEngine_Random_GetRandomUnitCircle(Vector2f* output)
{
    ScriptRandomState& state = GetScriptRandomState();
    const float angle = RandomAngle(state);
    const float radius = std::sqrt(1.0f - ScriptRandomUnitFloat(state));
    *output = Vector2f(radius * std::cos(angle), radius * std::sin(angle));
}

Quaternionf ICall_VorelEngine_Random_get_rotation()
{
    ScriptRandomState& state = GetScriptRandomState();
    float q[4];
    for (float& component : q)
        component = 1.0f - 2.0f * ScriptRandomUnitFloat(state);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float sign = q[3] / length < 0.0f ? -1.0f : 1.0f;
    return Quaternionf(sign * q[0] / length, sign * q[1] / length, sign * q[2] / length, sign * q[3] / length);
}

Quaternionf ICall_VorelEngine_Random_get_rotationUniform()
{
    ScriptRandomState& state = GetScriptRandomState();
    const float u1 = ScriptRandomUnitFloat(state);
    const float angle1 = RandomAngle(state);
    const float angle2 = RandomAngle(state);
    const float a = std::sqrt(u1);
    const float b = std::sqrt(1.0f - u1);
    const float sign = b * std::cos(angle2) < 0.0f ? -1.0f : 1.0f;
    return Quaternionf(sign * a * std::sin(angle1), sign * a * std::cos(angle1), sign * b * std::sin(angle2),
                       sign * b * std::cos(angle2));
}
