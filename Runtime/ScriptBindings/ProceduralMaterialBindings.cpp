// Bodies of the VorelEngine.ProceduralMaterial and VorelEngine.ProceduralTexture calls. They
// convert names and values and forward to the procedural material's own operations, which take the
// input mutex where the worker reads; the bindings add the description records, the two flag
// words and the pixel array. Main thread only.

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "ICallPrototypes.gen.h"

#include <algorithm>
#include <cstring>

namespace
{
ProceduralMaterial& MaterialSelf(MonoObject* self) { return *ScriptingObjectToProceduralMaterialOrThrow(self); }
// The procedural material behind the handle, or null for a script-made one (`new
// ProceduralMaterial()` runs the material constructor, so its object is a plain material): it has
// no inputs. A dead or foreign handle raises as elsewhere.
ProceduralMaterial* InputsOf(MonoObject* self)
{
    return dynamic_cast<ProceduralMaterial*>(ScriptingObjectToOrThrow<Material>(self));
}
ProceduralTexture& TextureSelf(MonoObject* self) { return *ScriptingObjectToProceduralTextureOrThrow(self); }

ScriptingObjectPtr AsObject(void* value) { return reinterpret_cast<ScriptingObjectPtr>(value); }

template<class T>
void StoreField(ScriptingObjectPtr object, ScriptingFieldPtr field, T value)
{
    std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// The managed description class and its fields, looked up per call (a call is rare).
struct DescriptionClass
{
    ScriptingClassPtr klass = nullptr;
    ScriptingFieldPtr name, label, group, type, hasRange, minimum, maximum, step, enumOptions, componentLabels;

    DescriptionClass()
    {
        klass = GetCommonScriptingClass(kCommonProceduralPropertyDescription);
        if (!klass)
            RaiseNullException("VorelEngine.ProceduralPropertyDescription is not loaded");
        ScriptingFieldPtr* slots[] = {&name, &label, &group, &type, &hasRange, &minimum, &maximum, &step, &enumOptions, &componentLabels};
        const char* names[] = {"name", "label", "group", "type", "hasRange", "minimum", "maximum", "step", "enumOptions", "componentLabels"};
        for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
            if (!(*slots[i] = ScriptingClassGetField(klass, names[i])))
                RaiseNullException("VorelEngine.ProceduralPropertyDescription has no field %s", names[i]);
    }

    void Fill(const SubstanceInput& input, ScriptingObjectPtr object) const
    {
        SetScriptingObjectReferenceField(object, name, AsObject(StdStringToScriptingString(input.name)));
        SetScriptingObjectReferenceField(object, label, AsObject(StdStringToScriptingString(input.label)));
        SetScriptingObjectReferenceField(object, group, AsObject(StdStringToScriptingString(input.group)));
        StoreField<int32_t>(object, type, input.type);
        StoreField<uint8_t>(object, hasRange, (input.flags & kSubstanceInputClamp) != 0 ? 1 : 0);
        StoreField<float>(object, minimum, input.minimum);
        StoreField<float>(object, maximum, input.maximum);
        StoreField<float>(object, step, input.step);
        std::vector<std::string> options;
        options.reserve(input.enumValues.size());
        for (const SubstanceEnumItem& item : input.enumValues)
            options.push_back(item.text);
        SetScriptingObjectReferenceField(object, enumOptions, AsObject(StringVectorToScriptingArray(options)));
        SetScriptingObjectReferenceField(object, componentLabels, AsObject(StringVectorToScriptingArray(input.componentLabels)));
    }
};
} // namespace

// ---- ProceduralMaterial ----

MonoArray* ICall_VorelEngine_ProceduralMaterial_GetProceduralPropertyDescriptions(MonoObject* self)
{
    ProceduralMaterial& material = MaterialSelf(self);
    const DescriptionClass descriptions;
    // A copy under the input mutex: the loading thread may replace the list while it links.
    std::vector<SubstanceInput> inputs;
    {
        MutexLock lock(GetSubstanceInputMutex());
        inputs = material.GetInputs();
    }
    return RecordVectorToScriptingArray(inputs, descriptions.klass,
                                        [&](const SubstanceInput& input, ScriptingObjectPtr object) { descriptions.Fill(input, object); });
}

MonoBoolean ICall_VorelEngine_ProceduralMaterial_HasProceduralProperty(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial* material = InputsOf(self);
    return material != nullptr && material->HasProceduralProperty(ICallStringToStdString(&inputName));
}

MonoBoolean ICall_VorelEngine_ProceduralMaterial_GetProceduralBoolean(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    return material.GetProceduralBoolean(ICallStringToStdString(&inputName));
}

void ICall_VorelEngine_ProceduralMaterial_SetProceduralBoolean(MonoObject* self, MonoString* inputName, MonoBoolean value)
{
    ProceduralMaterial& material = MaterialSelf(self);
    material.SetProceduralBoolean(ICallStringToStdString(&inputName), value != 0);
}

float ICall_VorelEngine_ProceduralMaterial_GetProceduralFloat(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    return material.GetProceduralFloat(ICallStringToStdString(&inputName));
}

void ICall_VorelEngine_ProceduralMaterial_SetProceduralFloat(MonoObject* self, MonoString* inputName, float value)
{
    ProceduralMaterial& material = MaterialSelf(self);
    material.SetProceduralFloat(ICallStringToStdString(&inputName), value);
}

Vector4f ICall_VorelEngine_ProceduralMaterial_GetProceduralVector(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    float value[4];
    material.GetProceduralVector(ICallStringToStdString(&inputName), value);
    return Vector4f(value[0], value[1], value[2], value[3]);
}

// The vector's value goes through the material's general input setter.
void ICall_VorelEngine_ProceduralMaterial_INTERNAL_CALL_SetProceduralVector(MonoObject* self, MonoString* inputName, Vector4f* value)
{
    ProceduralMaterial* material = InputsOf(self);
    if (material == nullptr)
        return;
    SubstanceInputValue input;
    input.scalar[0] = value->x;
    input.scalar[1] = value->y;
    input.scalar[2] = value->z;
    input.scalar[3] = value->w;
    material->SetInputValue(ICallStringToStdString(&inputName), input);
}

ColorRGBA ICall_VorelEngine_ProceduralMaterial_GetProceduralColor(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    float value[4];
    material.GetProceduralColor(ICallStringToStdString(&inputName), value);
    return ColorRGBA(value[0], value[1], value[2], value[3]);
}

void ICall_VorelEngine_ProceduralMaterial_INTERNAL_CALL_SetProceduralColor(MonoObject* self, MonoString* inputName, ColorRGBA* value)
{
    ProceduralMaterial* material = InputsOf(self);
    if (material == nullptr)
        return;
    const float components[4] = {value->r, value->g, value->b, value->a};
    material->SetProceduralColor(ICallStringToStdString(&inputName), components);
}

int32_t ICall_VorelEngine_ProceduralMaterial_GetProceduralEnum(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    return material.GetProceduralEnum(ICallStringToStdString(&inputName));
}

void ICall_VorelEngine_ProceduralMaterial_SetProceduralEnum(MonoObject* self, MonoString* inputName, int32_t value)
{
    ProceduralMaterial& material = MaterialSelf(self);
    material.SetProceduralEnum(ICallStringToStdString(&inputName), value);
}

MonoObject* ICall_VorelEngine_ProceduralMaterial_GetProceduralTexture(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    return ObjectToManagedWrapper(material.GetProceduralTexture(ICallStringToStdString(&inputName)));
}

void ICall_VorelEngine_ProceduralMaterial_SetProceduralTexture(MonoObject* self, MonoString* inputName, MonoObject* value)
{
    ProceduralMaterial& material = MaterialSelf(self);
    material.SetProceduralTexture(ICallStringToStdString(&inputName), ScriptingObjectToTexture2D(value));
}

MonoBoolean ICall_VorelEngine_ProceduralMaterial_IsProceduralPropertyCached(MonoObject* self, MonoString* inputName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    return material.IsProceduralPropertyCached(ICallStringToStdString(&inputName));
}

void ICall_VorelEngine_ProceduralMaterial_CacheProceduralProperty(MonoObject* self, MonoString* inputName, MonoBoolean value)
{
    ProceduralMaterial& material = MaterialSelf(self);
    material.CacheProceduralProperty(ICallStringToStdString(&inputName), value != 0);
}

void ICall_VorelEngine_ProceduralMaterial_ClearCache(MonoObject* self) { MaterialSelf(self).ClearCache(); }

int32_t ICall_VorelEngine_ProceduralMaterial_get_cacheSize(MonoObject* self) { return MaterialSelf(self).GetCacheSize(); }
void ICall_VorelEngine_ProceduralMaterial_set_cacheSize(MonoObject* self, int32_t value) { MaterialSelf(self).SetCacheSize(value); }

int32_t ICall_VorelEngine_ProceduralMaterial_get_animationUpdateRate(MonoObject* self) { return MaterialSelf(self).GetAnimationUpdateRate(); }
void ICall_VorelEngine_ProceduralMaterial_set_animationUpdateRate(MonoObject* self, int32_t value)
{
    MaterialSelf(self).SetAnimationUpdateRate(value);
}

void ICall_VorelEngine_ProceduralMaterial_RebuildTextures(MonoObject* self) { MaterialSelf(self).RebuildTextures(); }
void ICall_VorelEngine_ProceduralMaterial_RebuildTexturesImmediately(MonoObject* self) { MaterialSelf(self).RebuildTexturesImmediately(); }
MonoBoolean ICall_VorelEngine_ProceduralMaterial_get_isProcessing(MonoObject* self) { return MaterialSelf(self).GetIsProcessing(); }

// The system's queue holds every material's rebuilds: any material clears it, none is needed.
void ICall_VorelEngine_ProceduralMaterial_StopRebuilds()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ClearRenderQueue();
}

MonoBoolean ICall_VorelEngine_ProceduralMaterial_get_isCachedDataAvailable(MonoObject* self)
{
    return MaterialSelf(self).GetIsCachedDataAvailable();
}

MonoBoolean ICall_VorelEngine_ProceduralMaterial_get_isLoadTimeGenerated(MonoObject* self) { return MaterialSelf(self).IsLoadTimeGenerated(); }
void ICall_VorelEngine_ProceduralMaterial_set_isLoadTimeGenerated(MonoObject* self, MonoBoolean value)
{
    MaterialSelf(self).SetLoadTimeGenerated(value != 0);
}

int32_t ICall_VorelEngine_ProceduralMaterial_get_loadingBehavior(MonoObject* self) { return MaterialSelf(self).GetLoadingBehavior(); }
MonoBoolean ICall_VorelEngine_ProceduralMaterial_get_isSupported() { return ProceduralMaterial::GetIsSupported(); }
int32_t ICall_VorelEngine_ProceduralMaterial_get_proceduralProcessorUsage() { return ProceduralMaterial::GetProceduralProcessorUsage(); }
void ICall_VorelEngine_ProceduralMaterial_set_proceduralProcessorUsage(int32_t value) { ProceduralMaterial::SetProceduralProcessorUsage(value); }

MonoString* ICall_VorelEngine_ProceduralMaterial_get_preset(MonoObject* self) { return StdStringToScriptingString(MaterialSelf(self).GetPreset()); }
void ICall_VorelEngine_ProceduralMaterial_set_preset(MonoObject* self, MonoString* value)
{
    ProceduralMaterial& material = MaterialSelf(self);
    material.SetPreset(ICallStringToStdString(&value));
}

MonoArray* ICall_VorelEngine_ProceduralMaterial_GetGeneratedTextures(MonoObject* self)
{
    ProceduralMaterial& material = MaterialSelf(self);
    const std::vector<PPtr<ProceduralTexture>>& textures = material.GetTextures();
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr textureClass = manager ? manager->GetScriptingClassForClassID(ClassID::Texture) : nullptr;
    if (!textureClass)
        RaiseNullException("VorelEngine.Texture is not loaded");
    ScriptingArrayPtr array = NewScriptingArray(textureClass, textures.size());
    for (size_t i = 0; i < textures.size(); ++i)
        SetScriptingArrayElement(array, i, ObjectToManagedWrapper(textures[i].Get()));
    return array;
}

MonoObject* ICall_VorelEngine_ProceduralMaterial_GetGeneratedTexture(MonoObject* self, MonoString* textureName)
{
    ProceduralMaterial& material = MaterialSelf(self);
    return ObjectToManagedWrapper(material.GetGeneratedTexture(ICallStringToStdString(&textureName)));
}

MonoBoolean ICall_VorelEngine_ProceduralMaterial_get_isReadable(MonoObject* self) { return MaterialSelf(self).IsReadable(); }
void ICall_VorelEngine_ProceduralMaterial_set_isReadable(MonoObject* self, MonoBoolean value)
{
    ProceduralMaterial& material = MaterialSelf(self);
    if (value)
        material.AddFlags(kProceduralReadable);
    else
        material.ClearFlags(kProceduralReadable);
}

// ---- ProceduralTexture ----

int32_t ICall_VorelEngine_ProceduralTexture_GetProceduralOutputType(MonoObject* self) { return TextureSelf(self).GetType(); }

MonoObject* ICall_VorelEngine_ProceduralTexture_GetProceduralMaterial(MonoObject* self)
{
    ProceduralTexture& texture = TextureSelf(self);
    ProceduralMaterial* material = texture.GetResolvedMaterial();
    return ObjectToManagedWrapper(material ? material : texture.GetSubstanceMaterial());
}

// Alpha sources 0 and 1 carry alpha.
MonoBoolean ICall_VorelEngine_ProceduralTexture_get_hasAlpha(MonoObject* self) { return TextureSelf(self).GetAlphaSource() < 2; }
MonoBoolean ICall_VorelEngine_ProceduralTexture_HasBeenGenerated(MonoObject* self) { return TextureSelf(self).HasBeenGenerated(); }
int32_t ICall_VorelEngine_ProceduralTexture_get_format(MonoObject* self) { return TextureSelf(self).GetScriptFormat(); }

// max(width, 1) x max(height, 1) colours, counted in 64 bits: a block larger than the texture is
// refused before anything is allocated.
MonoArray* ICall_VorelEngine_ProceduralTexture_GetPixels32(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    const int64_t width = std::max<int64_t>(blockWidth, 1), height = std::max<int64_t>(blockHeight, 1);
    ProceduralTexture& texture = TextureSelf(self);
    const int64_t textureWidth = std::max(texture.GetDataWidth(), 1), textureHeight = std::max(texture.GetDataHeight(), 1);
    if (width > textureWidth || height > textureHeight)
        RaiseArgumentException("GetPixels32: a block of %lld x %lld pixels is larger than the %lld x %lld texture",
                               static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(textureWidth),
                               static_cast<long long>(textureHeight));
    const size_t count = size_t(width * height);
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClass(kCommonColor32), count);
    texture.GetPixels32(x, y, blockWidth, blockHeight, reinterpret_cast<ColorRGBA32*>(GetScriptingArrayElementAddress(array, 0, 4)), count);
    return array;
}
