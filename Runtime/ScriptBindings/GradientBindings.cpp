// Script calls of gradients. The handle owns its GradientNEW through its first field (made by
// Init, released by Cleanup on the main thread); every regular call here raises
// NullReferenceException "GetRef" for a handle without one, before anything else. Evaluate_Fast,
// the raw form of Evaluate, neither blocks, raises nor calls managed code: for a handle without a
// record it answers false and the script falls back to the regular call. A key array that is null
// or holds more than 8 keys logs an error and changes nothing. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <algorithm>

namespace GradientBindingsDetail
{
enum
{
    kCommonGradientColorKey = 102,
    kCommonGradientAlphaKey = 103
};

// The managed Gradient is sealed: its handles' m_Ptr offset is read once per layout read.
SealedPointerWrapperClass s_GradientClass("Gradient");

GradientNEW& GradientSelf(MonoObject* self) { return *s_GradientClass.RecordOrRaise<GradientNEW>(self); }

// Steps shared by the setters: a null array or too many keys is refused with its message.
bool AcceptKeys(MonoArray* keys, const char* nullMessage, const char* tooManyFormat)
{
    if (!keys)
    {
        VOREL_ERROR(nullMessage);
        return false;
    }
    const size_t count = GetScriptingArrayLength(keys);
    if (count > size_t(GradientNEW::kMaxKeys))
    {
        VOREL_ERROR(FormatString(tooManyFormat, int(GradientNEW::kMaxKeys), int(count)));
        return false;
    }
    return true;
}

bool AcceptColorKeys(MonoArray* keys)
{
    return AcceptKeys(keys, "SetKeys: Invalid input ColorKey array", "Max number of color keys is %d (given %d)");
}

bool AcceptAlphaKeys(MonoArray* keys)
{
    return AcceptKeys(keys, "SetKeys: Invalid input AlphaKey array", "Max number of alpha keys is %d (given %d)");
}

template<class Key>
const Key* KeyData(MonoArray* keys)
{
    return reinterpret_cast<const Key*>(mono_array_addr_with_size(keys, int(sizeof(Key)), 0));
}

int KeyCount(MonoArray* keys) { return int(GetScriptingArrayLength(keys)); }

// byte / 255 for every byte, computed by the compiler (the quotients exactly as a division gives them).
struct UnitTable
{
    float values[256];
    constexpr UnitTable() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = float(i) / 255.0f;
    }
};
constexpr UnitTable g_Units;

inline float ByteToUnit(uint8_t value) { return g_Units.values[value]; }
inline float TimeToUnit(uint16_t value) { return float(value) / 65535.0f; }
} // namespace GradientBindingsDetail

using namespace GradientBindingsDetail;

ColorRGBA ICall_VorelEngine_Gradient_Evaluate(MonoObject* self, float time)
{
    const GradientColorByte c = GradientSelf(self).Evaluate(time);
    return ColorRGBA(ByteToUnit(c.r), ByteToUnit(c.g), ByteToUnit(c.b), ByteToUnit(c.a));
}

// The colour is written through the pointer: a returned 16-byte record costs the runtime's
// wrapper two more copies.
MonoBoolean ICall_VorelEngine_Gradient_Evaluate_Fast(MonoObject* self, float time, ColorRGBA* color)
{
    const GradientNEW* gradient = s_GradientClass.RecordIfCurrent<GradientNEW>(self);
    if (!gradient)
        return false;
    const GradientColorByte c = gradient->Evaluate(time);
    color->r = ByteToUnit(c.r);
    color->g = ByteToUnit(c.g);
    color->b = ByteToUnit(c.b);
    color->a = ByteToUnit(c.a);
    return true;
}

MonoArray* ICall_VorelEngine_Gradient_get_colorKeys(MonoObject* self)
{
    const GradientNEW& gradient = GradientSelf(self);
    const int count = std::min(int(gradient.m_NumColorKeys), int(GradientNEW::kMaxKeys));
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonGradientColorKey), size_t(count));
    if (!array)
        return nullptr;
    GradientColorKey* keys = reinterpret_cast<GradientColorKey*>(mono_array_addr_with_size(array, int(sizeof(GradientColorKey)), 0));
    for (int i = 0; i < count; ++i)
    {
        const GradientColorByte& slot = gradient.m_Keys[i];
        keys[i].color = ColorRGBA(ByteToUnit(slot.r), ByteToUnit(slot.g), ByteToUnit(slot.b), 1.0f);
        keys[i].time = TimeToUnit(gradient.m_ColorTimes[i]);
    }
    return array;
}

MonoArray* ICall_VorelEngine_Gradient_get_alphaKeys(MonoObject* self)
{
    const GradientNEW& gradient = GradientSelf(self);
    const int count = std::min(int(gradient.m_NumAlphaKeys), int(GradientNEW::kMaxKeys));
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonGradientAlphaKey), size_t(count));
    if (!array)
        return nullptr;
    GradientAlphaKey* keys = reinterpret_cast<GradientAlphaKey*>(mono_array_addr_with_size(array, int(sizeof(GradientAlphaKey)), 0));
    for (int i = 0; i < count; ++i)
    {
        keys[i].alpha = ByteToUnit(gradient.m_Keys[i].a);
        keys[i].time = TimeToUnit(gradient.m_AlphaTimes[i]);
    }
    return array;
}

void ICall_VorelEngine_Gradient_set_colorKeys(MonoObject* self, MonoArray* value)
{
    GradientNEW& gradient = GradientSelf(self);
    if (AcceptColorKeys(value))
        gradient.SetColorKeys(KeyData<GradientColorKey>(value), KeyCount(value));
}

void ICall_VorelEngine_Gradient_set_alphaKeys(MonoObject* self, MonoArray* value)
{
    GradientNEW& gradient = GradientSelf(self);
    if (AcceptAlphaKeys(value))
        gradient.SetAlphaKeys(KeyData<GradientAlphaKey>(value), KeyCount(value));
}

void ICall_VorelEngine_Gradient_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    GradientNEW& gradient = GradientSelf(self);
    // Both arrays are checked (and report) before either kind changes.
    const bool colorsAccepted = AcceptColorKeys(colorKeys);
    const bool alphasAccepted = AcceptAlphaKeys(alphaKeys);
    if (!colorsAccepted || !alphasAccepted)
        return;
    gradient.SetKeys(KeyData<GradientColorKey>(colorKeys), KeyCount(colorKeys), KeyData<GradientAlphaKey>(alphaKeys),
                     KeyCount(alphaKeys));
}
