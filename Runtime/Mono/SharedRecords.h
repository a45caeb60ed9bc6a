#pragma once

// The native side of the shared-record catalogue (ScriptAPI/Runtime/SharedRecords.cs): value
// records that cross internal calls with the same layout on both sides. Each must be trivially
// copyable; the generated prototypes assert it and ScriptingTests compares the field offsets.
// The binding issues add their records here, beside their catalogue rows.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Mono/SensorRecords.h"
#include "Runtime/Mono/Touch.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Textures/Image.h"

#include <cstdint>

// VorelEngine.Matrix4x4: sixteen floats in column order (m<row><column>), the layout of
// Matrix4x4f's m_Data under the script API's field names.
struct ScriptingMatrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    const float* Data() const { return &m00; }
    float* Data() { return &m00; }
};
static_assert(sizeof(ScriptingMatrix4x4) == 16 * sizeof(float), "ScriptingMatrix4x4 is sixteen packed floats");

// The GameCenter records (VorelEngine.SocialPlatforms.GameCenter): texts are managed strings and
// images managed Texture2D references, one pointer-sized word each, so the records are larger
// than their 32-bit layouts; the offsets come from the runtime and are checked against these.
struct GcUserProfileData
{
    ScriptingStringPtr m_UserName;
    ScriptingStringPtr m_UserID;
    int32_t m_IsFriend;
    ScriptingObjectPtr m_Image;
};

struct GcAchievementDescriptionData
{
    ScriptingStringPtr m_Identifier;
    ScriptingStringPtr m_Title;
    ScriptingObjectPtr m_Image;
    ScriptingStringPtr m_AchievedDescription;
    ScriptingStringPtr m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};

struct GcAchievementData
{
    ScriptingStringPtr m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};

struct GcScoreData
{
    ScriptingStringPtr m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    ScriptingStringPtr m_FormattedValue;
    ScriptingStringPtr m_PlayerID;
    int32_t m_Rank;
};

// VorelEngine.WebCamDevice: the camera's name (a managed reference, so the record is 16 bytes on
// 64-bit, not the 8 of a 32-bit runtime) and its flags (bit 0: front-facing).
struct ScriptingWebCamDevice
{
    ScriptingStringPtr m_Name;
    int32_t m_Flags;
};
