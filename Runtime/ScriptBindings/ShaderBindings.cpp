// Script calls of shaders and materials: shader lookup, level of detail and queue, the global
// shader state (keywords and properties), property names; material creation, properties by ID,
// tags, passes, queue, copies, interpolation and keywords. Instance calls raise
// NullReferenceException for a null or destroyed handle; missing properties read as defaults.

#include "Runtime/ScriptBindings/ShaderBindings.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Lighting/ShaderWarmup.h"
#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ScriptingPropertyName.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Textures/Texture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ShaderBindingsDetail
{
template<class T>
T* ToNative(MonoObject* handle)
{
    return dynamic_cast<T*>(ScriptingObjectToObject(handle));
}

template<class T>
T& ToNativeOrThrow(MonoObject* handle)
{
    T* object = ToNative<T>(handle);
    if (!object)
        RaiseNullReferenceExceptionEmpty();
    return *object;
}

FastPropertyName PropertyID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

void LogScriptError(const std::string& message) { WriteLogEntry(message.c_str(), 0, "", __LINE__, kLogModeError); }

ComputeBufferID BufferHandle(MonoObject* buffer)
{
    const ComputeBuffer* record = GetWrappedNative<ComputeBuffer>(buffer);
    return record ? record->GetBufferID() : 0;
}
}

using namespace ShaderBindingsDetail;

ScriptPassState& GetScriptPassState()
{
    static ScriptPassState state;
    return state;
}

Shader* GetScriptPassShader()
{
    const int id = GetScriptPassState().shaderInstanceID;
    return id != 0 ? InstanceIDToObjectOfClass<Shader>(id) : nullptr;
}

// ---- Shader ----

MonoObject* ICall_VorelEngine_Shader_Find(MonoString* name)
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(ICallStringToStdString(&name)) : nullptr;
    return ObjectToManagedWrapper(shader);
}

MonoObject* ICall_VorelEngine_Shader_FindBuiltin(MonoString* name)
{
    const ICallString text(name);
    return ObjectToManagedWrapper(FindBuiltinResource(ClassID::Shader, text.c_str()));
}

MonoBoolean ICall_VorelEngine_Shader_get_isSupported(MonoObject* self) { return ToNativeOrThrow<Shader>(self).IsSupported(); }

void ICall_VorelEngine_Shader_EnableKeyword(MonoString* keyword)
{
    GetGlobalShaderKeywords().Enable(ShaderKeywordMap::Create(ICallStringToStdString(&keyword)));
}

void ICall_VorelEngine_Shader_DisableKeyword(MonoString* keyword)
{
    GetGlobalShaderKeywords().Disable(ShaderKeywordMap::Create(ICallStringToStdString(&keyword)));
}

int32_t ICall_VorelEngine_Shader_get_maximumLOD(MonoObject* self) { return ToNativeOrThrow<Shader>(self).GetMaximumLOD(); }

void ICall_VorelEngine_Shader_set_maximumLOD(MonoObject* self, int32_t value) { ToNativeOrThrow<Shader>(self).SetMaximumLOD(value); }

int32_t ICall_VorelEngine_Shader_get_globalMaximumLOD() { return Shader::GetGlobalMaximumLOD(); }

void ICall_VorelEngine_Shader_set_globalMaximumLOD(int32_t value) { Shader::SetGlobalMaximumLOD(value); }

int32_t ICall_VorelEngine_Shader_get_renderQueue(MonoObject* self)
{
    const Tintscript::RuntimeShader* parsed = ToNativeOrThrow<Shader>(self).GetRuntimeShader();
    // A shader always has a parsed form once the error shader exists; the geometry queue before.
    return parsed ? parsed->m_Queue : 2000;
}

void ICall_VorelEngine_Shader_INTERNAL_CALL_SetGlobalColor(int32_t nameID, ColorRGBA* color)
{
    if (Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties())
        sheet->SetVector4(PropertyID(nameID), color->r, color->g, color->b, color->a);
}

void ICall_VorelEngine_Shader_SetGlobalFloat(int32_t nameID, float value)
{
    if (Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties())
        sheet->SetFloat(PropertyID(nameID), value);
}

void ICall_VorelEngine_Shader_SetGlobalTexture(int32_t nameID, MonoObject* texture)
{
    if (Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties())
        sheet->SetTexture(PropertyID(nameID), ToNative<Texture>(texture));
}

void ICall_VorelEngine_Shader_INTERNAL_CALL_SetGlobalMatrix(int32_t nameID, ScriptingMatrix4x4* matrix)
{
    if (Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties())
        sheet->SetMatrix(PropertyID(nameID), 16, matrix->Data());
}

void ICall_VorelEngine_Shader_SetGlobalTexGenMode(MonoString* propertyName, int32_t mode)
{
    const FastPropertyName name = ScriptingStringToPropertyName(propertyName);
    Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties();
    if (Tintscript::TexEnvEntry* entry = sheet ? sheet->FindTexEnv(name) : nullptr)
        entry->texEnv->SetTexGen(mode);
}

void ICall_VorelEngine_Shader_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName)
{
    if (GetScriptingStringLength(&propertyName) == 0)
    {
        LogScriptError("SetGlobalTextureMatrixName: Invalid empty propertyName");
        return;
    }
    if (GetScriptingStringLength(&matrixName) == 0)
    {
        LogScriptError("SetGlobalTextureMatrixName: Invalid empty matrixName");
        return;
    }
    const FastPropertyName name = ScriptingStringToPropertyName(propertyName);
    const FastPropertyName matrix = ScriptingStringToPropertyName(matrixName);
    Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties();
    if (Tintscript::TexEnvEntry* entry = sheet ? sheet->FindTexEnv(name) : nullptr)
    {
        entry->texEnv->m_MatrixName = matrix.index;
        entry->texEnv->m_IsIdentity = 0;
    }
}

void ICall_VorelEngine_Shader_SetGlobalBuffer(MonoString* propertyName, MonoObject* buffer)
{
    const FastPropertyName name = ScriptingStringToPropertyName(propertyName);
    if (Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties())
        sheet->SetComputeBuffer(name, BufferHandle(buffer));
}

int32_t ICall_VorelEngine_Shader_PropertyToID(MonoString* name) { return ScriptingStringToPropertyName(name).index; }

// Parses every loaded shader whose parsed form was dropped, then draws each variant of every pass
// once, so that the driver finishes its programs (and the state-dependent code a software
// rasteriser builds at a program's first draw) before gameplay instead of at first use.
void ICall_VorelEngine_Shader_WarmupAllShaders()
{
    std::vector<int> ids;
    FindObjectIDsOfClassID(ClassID::Shader, &ids, true);
    for (int id : ids)
        if (Shader* shader = InstanceIDToObjectOfClass<Shader>(id))
            shader->ParseIfNeeded();
    WarmupAllShaders();
}

// ---- Material ----

MonoObject* ICall_VorelEngine_Material_get_shader(MonoObject* self) { return ObjectToManagedWrapper(ToNativeOrThrow<Material>(self).GetShader()); }

void ICall_VorelEngine_Material_set_shader(MonoObject* self, MonoObject* value)
{
    ToNativeOrThrow<Material>(self).SetShader(ToNative<Shader>(value));
}

void ICall_VorelEngine_Material_INTERNAL_CALL_SetColor(MonoObject* self, int32_t nameID, ColorRGBA* color)
{
    ToNativeOrThrow<Material>(self).SetColor(PropertyID(nameID), *color);
}

ColorRGBA ICall_VorelEngine_Material_GetColor(MonoObject* self, int32_t nameID) { return ToNativeOrThrow<Material>(self).GetColor(PropertyID(nameID)); }

void ICall_VorelEngine_Material_SetTexture(MonoObject* self, int32_t nameID, MonoObject* texture)
{
    ToNativeOrThrow<Material>(self).SetTexture(PropertyID(nameID), ToNative<Texture>(texture));
}

MonoObject* ICall_VorelEngine_Material_GetTexture(MonoObject* self, int32_t nameID)
{
    return ObjectToManagedWrapper(ToNativeOrThrow<Material>(self).GetTexture(PropertyID(nameID)));
}

void ICall_VorelEngine_Material_Internal_GetTextureOffset(MonoObject* mat, MonoString* name, Vector2f* output)
{
    Material& material = ToNativeOrThrow<Material>(mat);
    *output = material.Internal_GetTextureOffset(ScriptingStringToPropertyName(name));
}

void ICall_VorelEngine_Material_Internal_GetTextureScale(MonoObject* mat, MonoString* name, Vector2f* output)
{
    Material& material = ToNativeOrThrow<Material>(mat);
    *output = material.Internal_GetTextureScale(ScriptingStringToPropertyName(name));
}

void ICall_VorelEngine_Material_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* propertyName, Vector2f* offset)
{
    Material& material = ToNativeOrThrow<Material>(self);
    material.SetTextureOffset(ScriptingStringToPropertyName(propertyName), *offset);
}

void ICall_VorelEngine_Material_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* propertyName, Vector2f* scale)
{
    Material& material = ToNativeOrThrow<Material>(self);
    material.SetTextureScale(ScriptingStringToPropertyName(propertyName), *scale);
}

void ICall_VorelEngine_Material_INTERNAL_CALL_SetMatrix(MonoObject* self, int32_t nameID, ScriptingMatrix4x4* matrix)
{
    ToNativeOrThrow<Material>(self).SetMatrix(PropertyID(nameID), matrix->Data());
}

ScriptingMatrix4x4 ICall_VorelEngine_Material_GetMatrix(MonoObject* self, int32_t nameID)
{
    ScriptingMatrix4x4 result;
    ToNativeOrThrow<Material>(self).GetMatrix(PropertyID(nameID), result.Data());
    return result;
}

void ICall_VorelEngine_Material_SetFloat(MonoObject* self, int32_t nameID, float value)
{
    ToNativeOrThrow<Material>(self).SetFloat(PropertyID(nameID), value);
}

float ICall_VorelEngine_Material_GetFloat(MonoObject* self, int32_t nameID) { return ToNativeOrThrow<Material>(self).GetFloat(PropertyID(nameID)); }

void ICall_VorelEngine_Material_SetBuffer(MonoObject* self, MonoString* propertyName, MonoObject* buffer)
{
    const FastPropertyName name = ScriptingStringToPropertyName(propertyName);
    ToNativeOrThrow<Material>(self).SetBuffer(name, BufferHandle(buffer));
}

MonoBoolean ICall_VorelEngine_Material_HasProperty(MonoObject* self, int32_t nameID)
{
    return ToNativeOrThrow<Material>(self).HasProperty(PropertyID(nameID));
}

MonoString* ICall_VorelEngine_Material_GetTag(MonoObject* self, MonoString* tag, MonoBoolean searchFallbacks, MonoString* defaultValue)
{
    const Material& material = ToNativeOrThrow<Material>(self);
    return StdStringToScriptingString(
        material.GetTag(ICallStringToStdString(&tag), searchFallbacks == 0, ICallStringToStdString(&defaultValue)));
}

void ICall_VorelEngine_Material_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    Material& from = ToNativeOrThrow<Material>(start);
    Material& to = ToNativeOrThrow<Material>(end);
    Material& material = ToNativeOrThrow<Material>(self);
    from.EnsurePropertySheet();
    to.EnsurePropertySheet();
    material.EnsurePropertySheet();
    material.Lerp(from, to, std::min(std::max(t, 0.0f), 1.0f));
}

int32_t ICall_VorelEngine_Material_get_passCount(MonoObject* self) { return ToNativeOrThrow<Material>(self).GetPassCount(); }

MonoBoolean ICall_VorelEngine_Material_SetPass(MonoObject* self, int32_t pass)
{
    Material& material = ToNativeOrThrow<Material>(self);
    const int count = material.GetPassCount();
    if (pass < 0 || pass >= count)
    {
        LogScriptError(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                                    material.GetName(), count));
        return 0;
    }
    Shader* shader = material.GetShader();
    // A pass the device cannot run answers false and leaves the recorded pass as it was.
    const Tintscript::RuntimeShader* parsed = shader ? shader->GetRuntimeShader() : nullptr;
    if (parsed && parsed->GetSubShaderCount() > 0)
    {
        const Tintscript::SubShader& sub = parsed->GetSubShader(0);
        if (pass < sub.GetPassCount() && !Tintscript::IsPassEnabledForDevice(*sub.GetPass(pass), material.EnsurePropertySheet()))
            return 0;
    }
    ScriptPassState& state = GetScriptPassState();
    state.shaderInstanceID = shader ? shader->GetInstanceID() : 0;
    state.channels = material.SetPass(pass);
    return state.channels != nullptr;
}

int32_t ICall_VorelEngine_Material_get_renderQueue(MonoObject* self) { return ToNativeOrThrow<Material>(self).GetRenderQueue(); }

void ICall_VorelEngine_Material_set_renderQueue(MonoObject* self, int32_t value)
{
    Material& material = ToNativeOrThrow<Material>(self);
    if (material.GetCustomRenderQueue() != value)
        material.SetCustomRenderQueue(value);
}

namespace ShaderBindingsDetail
{
void BindCreatedMaterial(MonoObject* wrapper, Material* material)
{
    if (!material)
        return;
    BindManagedWrapper(wrapper, material);
    material->OnCreatedByScript();
}
}

void ICall_VorelEngine_Material_Internal_CreateWithString(MonoObject* mono, MonoString* contents)
{
    BindCreatedMaterial(mono, Material::CreateFromShaderText(ICallStringToStdString(&contents), 0));
}

void ICall_VorelEngine_Material_Internal_CreateWithShader(MonoObject* mono, MonoObject* shader)
{
    Shader& source = ToNativeOrThrow<Shader>(shader);
    BindCreatedMaterial(mono, Material::CreateMaterial(&source, 0));
}

void ICall_VorelEngine_Material_Internal_CreateWithMaterial(MonoObject* mono, MonoObject* source)
{
    const Material& original = ToNativeOrThrow<Material>(source);
    BindCreatedMaterial(mono, Material::CreateMaterialCopy(original, 0));
}

void ICall_VorelEngine_Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* mat)
{
    Material* other = ToNative<Material>(mat);
    if (!other)
    {
        LogScriptError("Trying to copy properties from null material.");
        return;
    }
    ToNativeOrThrow<Material>(self).CopyPropertiesFromMaterial(*other);
}

void ICall_VorelEngine_Material_EnableKeyword(MonoObject* self, MonoString* keyword)
{
    ToNativeOrThrow<Material>(self).EnableKeyword(ICallStringToStdString(&keyword));
}

void ICall_VorelEngine_Material_DisableKeyword(MonoObject* self, MonoString* keyword)
{
    ToNativeOrThrow<Material>(self).DisableKeyword(ICallStringToStdString(&keyword));
}

MonoArray* ICall_VorelEngine_Material_get_shaderKeywords(MonoObject* self)
{
    const std::vector<std::string>& keywords = ToNativeOrThrow<Material>(self).GetShaderKeywords();
    ScriptingArrayPtr array = NewScriptingArray(reinterpret_cast<ScriptingClassPtr>(mono_get_string_class()), keywords.size());
    for (size_t i = 0; i < keywords.size(); ++i)
        SetScriptingArrayStringElement(array, i, StdStringToScriptingString(keywords[i]));
    return reinterpret_cast<MonoArray*>(array);
}

void ICall_VorelEngine_Material_set_shaderKeywords(MonoObject* self, MonoArray* value)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(value);
    std::vector<std::string> keywords;
    const size_t count = GetScriptingArrayLength(array);
    keywords.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr element = GetScriptingArrayStringElement(array, i);
        keywords.push_back(ICallStringToStdString(&element));
    }
    ToNativeOrThrow<Material>(self).SetShaderKeywords(keywords);
}
