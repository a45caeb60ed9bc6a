// Bodies of VorelTests.ShaderCalls: fixtures and probes of the shader, material and compute
// script API tests.

#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ScriptingPropertyName.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ScriptBindings/ShaderBindings.h"
#include "Runtime/GfxDevice/PropertySheet.h"

#include "ICallPrototypes.gen.h"

#include <cstring>

namespace ShaderCallsDetail
{
ComputeShaderResource CallsResource(const char* name, int bindPoint)
{
    ComputeShaderResource r;
    r.name = FastPropertyName(name);
    r.bindPoint = bindPoint;
    return r;
}

ComputeShaderParam CallsParam(const char* name, int offset)
{
    ComputeShaderParam p;
    p.name = FastPropertyName(name);
    p.offset = offset;
    return p;
}
}

using namespace ShaderCallsDetail;

MonoObject* ICall_VorelTests_ShaderCalls_CreateComputeShader()
{
    ComputeShader* shader = static_cast<ComputeShader*>(Object::Produce(ClassID::ComputeShader, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName("ScriptCS");
    ComputeShaderKernel main;
    main.name = FastPropertyName("Main");
    main.cbs = {CallsResource("CB0", 3)};
    main.textures = {CallsResource("_Tex", 0)};
    main.outBuffers = {CallsResource("_Out", 2)};
    main.code = {1, 2, 3};
    shader->GetKernels() = {main, main};
    ComputeShaderCB cb0;
    cb0.name = FastPropertyName("CB0");
    cb0.byteSize = 32;
    cb0.params = {CallsParam("_Near", 24), CallsParam("_Both", 0)};
    shader->GetConstantBuffers() = {cb0};
    shader->AfterLoad(kAwakeDidLoadFromDisk);
    return ObjectToManagedWrapper(shader);
}

float ICall_VorelTests_ShaderCalls_ConstantAt(MonoObject* shader, int32_t offset)
{
    ComputeShader* native = dynamic_cast<ComputeShader*>(ScriptingObjectToObjectOrThrow(shader));
    if (!native)
        RaiseNullReferenceExceptionEmpty();
    const std::vector<uint8_t>& data = native->GetConstantBufferData();
    float value = 0.0f;
    if (offset >= 0 && size_t(offset) + sizeof(float) <= data.size())
        memcpy(&value, data.data() + offset, sizeof(float));
    return value;
}

void ICall_VorelTests_ShaderCalls_RegisterShaderName(MonoObject* shader, MonoString* name)
{
    Shader* native = dynamic_cast<Shader*>(ScriptingObjectToObjectOrThrow(shader));
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (native && mapper)
        mapper->AddShader(native, ICallStringToStdString(&name));
}

MonoBoolean ICall_VorelTests_ShaderCalls_GlobalKeywordEnabled(MonoString* keyword)
{
    return GetGlobalShaderKeywords().IsEnabled(ShaderKeywordMap::Create(ICallStringToStdString(&keyword)));
}

float ICall_VorelTests_ShaderCalls_GlobalFloat(MonoString* name)
{
    return Tintscript::PropertySheet::GetFloatValue(Tintscript::GetGlobalProperties(), ScriptingStringToPropertyName(name));
}

Vector4f ICall_VorelTests_ShaderCalls_GlobalVector(MonoString* name)
{
    return Tintscript::PropertySheet::GetVectorValue(Tintscript::GetGlobalProperties(), ScriptingStringToPropertyName(name));
}

int32_t ICall_VorelTests_ShaderCalls_MaterialBuffer(MonoObject* material, MonoString* name)
{
    Material* native = dynamic_cast<Material*>(ScriptingObjectToObjectOrThrow(material));
    if (!native)
        RaiseNullReferenceExceptionEmpty();
    const Tintscript::PropertySheet* sheet = native->GetPropertySheet();
    return sheet ? int32_t(sheet->GetComputeBuffer(ScriptingStringToPropertyName(name))) : 0;
}

int32_t ICall_VorelTests_ShaderCalls_GlobalBuffer(MonoString* name)
{
    const Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties();
    return sheet ? int32_t(sheet->GetComputeBuffer(ScriptingStringToPropertyName(name))) : 0;
}

int32_t ICall_VorelTests_ShaderCalls_BufferHandle(MonoObject* buffer)
{
    const ComputeBuffer* record = GetWrappedNative<ComputeBuffer>(buffer);
    return record ? int32_t(record->GetBufferID()) : 0;
}

MonoObject* ICall_VorelTests_ShaderCalls_LastPassShader() { return ObjectToManagedWrapper(GetScriptPassShader()); }
