#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoComponentBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <mono/metadata/class.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/debug-helpers.h>

#include <cstring>
#include <vector>

// The four transfers (header, script reference, name, script fields) are in MonoBehaviourSerialize.cpp.
VOREL_IMPLEMENT_CLASS(MonoBehaviour, &MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass)

namespace MonoBehaviourDetail
{
const uint32_t kWarningMode = 512;
// The first delayed-call pass of the frame, of a fixed step, or after Update.
const int kStartCallMask = 7;

void LogWarningAgainst(const std::string& message, Object& object)
{
    WriteLogEntry(message.c_str(), 0, "", 0, kWarningMode, object.GetInstanceID());
}
}

using namespace MonoBehaviourDetail;

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this),
      m_OnRenderObjectNode(this), m_GUINode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // The audio filter goes first: its unit's release waits for a block in progress on the mixer
    // thread, which reads the instance and the script's methods.
    delete m_AudioCustomFilter;
    m_AudioCustomFilter = nullptr;
    StopAllCoroutines();
    LockObjectCreation();
    ReleaseInstance();
    UnlockObjectCreation();
    if (m_GUIState)
        ScriptingHook::DestroyObjectGUIState(m_GUIState);
    m_GUIState = nullptr;
    UnlinkNodes();
}

namespace MonoBehaviourDetail
{
// An animation curve on "m_Enabled" switches a script behaviour on and off.
class MonoBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const AnimatorBoundCurve& bound) const override
    {
        Behaviour* behaviour = static_cast<Behaviour*>(bound.targetObject);
        return behaviour && behaviour->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const AnimatorBoundCurve& bound, float value) const override
    {
        if (Behaviour* behaviour = static_cast<Behaviour*>(bound.targetObject))
            behaviour->SetEnabled(value > 0.001f || value < -0.001f);
    }
    void SetPPtrValue(const AnimatorBoundCurve&, int) const override {}
    int GetPPtrValue(const AnimatorBoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        if (isPPtrCurve || attribute != "m_Enabled")
            return false;
        out.isPPtrCurve = false;
        return true;
    }
    int BindValue(Object& target, const GenericBinding&, AnimatorBoundCurve& bound) const override
    {
        bound.targetObject = &target;
        return kMessageParamBool;
    }
};

MonoBehaviourPropertyBinding* s_PropertyBinding = nullptr;
}

namespace MonoBehaviourDetail
{
// What animation binding asks of a script behaviour: its script, its class, the instance size.
int AnimationScriptOf(Object& behaviour) { return static_cast<MonoBehaviour&>(behaviour).GetScriptInstanceID(); }
void* AnimationClassOf(Object& behaviour) { return static_cast<MonoBehaviour&>(behaviour).GetClass(); }
size_t AnimationInstanceSize(void* klass) { return size_t(mono_class_instance_size(static_cast<MonoClass*>(klass))); }
}

void MonoBehaviour::InitializeClass()
{
    RegisterScriptMessageHandler(ClassID::MonoBehaviour, &MonoBehaviour::HandleScriptMessage,
                                 &MonoBehaviour::CanHandleScriptMessage);
    RegisterMonoBehaviourPropertyBinding();
    AnimationScriptHooks hooks;
    hooks.getScriptInstanceID = &AnimationScriptOf;
    hooks.getManagedClass = &AnimationClassOf;
    hooks.getInstanceSize = &AnimationInstanceSize;
    SetAnimationScriptHooks(hooks);
}

void MonoBehaviour::CleanupClass()
{
    SetAnimationScriptHooks(AnimationScriptHooks());
    UnregisterMonoBehaviourPropertyBinding();
}

void RegisterMonoBehaviourPropertyBinding()
{
    if (!s_PropertyBinding)
        s_PropertyBinding = new MonoBehaviourPropertyBinding();
    GetAnimationBindingRegistry().RegisterBinding(ClassID::MonoBehaviour, kMonoBehaviourBindingType, s_PropertyBinding);
}

void UnregisterMonoBehaviourPropertyBinding()
{
    GetAnimationBindingRegistry().RegisterBinding(ClassID::MonoBehaviour, kMonoBehaviourBindingType, nullptr);
    delete s_PropertyBinding;
    s_PropertyBinding = nullptr;
}

IAnimationBinding* GetMonoBehaviourPropertyBinding() { return s_PropertyBinding; }

// ---- queries ----

ScriptingObjectPtr MonoBehaviour::GetInstance() const
{
    return static_cast<ScriptingObjectPtr>(GetCachedScriptingObject());
}

bool MonoBehaviour::IsInstanceAlive() const
{
    ScriptingObjectPtr instance = GetInstance();
    return instance && GetScriptingObjectCachedPtr(instance) != nullptr;
}

ScriptingMethod* MonoBehaviour::GetMethod(int slot) const
{
    return m_Methods && m_ScriptCache && size_t(slot) < m_ScriptCache->methods.size() ? m_Methods[slot] : nullptr;
}

ScriptingClassPtr MonoBehaviour::GetClass() const { return m_ScriptCache ? m_ScriptCache->klass : nullptr; }

int MonoBehaviour::GetScriptStatus() const { return m_ScriptCache ? m_ScriptCache->scriptType : -1; }

bool MonoBehaviour::IsScriptableObjectKind() const
{
    const int status = GetScriptStatus();
    return status == 1 || status == 2;
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = m_Script)
        return script->GetScriptFullClassName();
    if (ScriptingClassPtr klass = GetClass())
    {
        std::string ns = mono_class_get_namespace(klass);
        return ns.empty() ? std::string(mono_class_get_name(klass)) : ns + "." + mono_class_get_name(klass);
    }
    return std::string();
}

std::string MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = m_Script)
        return script->GetScriptClassName();
    if (ScriptingClassPtr klass = GetClass())
        return mono_class_get_name(klass);
    return std::string();
}

const char* MonoBehaviour::GetName() const
{
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name ? name : "";
}

int MonoBehaviour::GetExecutionOrder() const
{
    MonoScript* script = m_Script;
    return script ? script->GetExecutionOrder() : 0;
}

uint32_t MonoBehaviour::GetMessageMask()
{
    if (!GetInstance() || !m_Methods)
        return 0;
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    auto has = [&](const char* name) {
        int index = registry.GetMessageIndex(name);
        return index >= 0 && GetMethod(kScriptSlotCount + index) != nullptr;
    };
    uint32_t mask = 0;
    if (has("OnCollisionStay"))
        mask |= 1;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 2;
    if (has("OnWillRenderObject"))
        mask |= 16;
    if (has("OnAnimatorMove"))
        mask |= 64;
    if (has("OnAnimatorIK"))
        mask |= 128;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= 256;
    return mask;
}

// ---- calls ----

bool MonoBehaviour::CallMethod(int slot, ScriptingObjectPtr* result)
{
    ScriptingMethod* method = GetMethod(slot);
    ScriptingObjectPtr instance = GetInstance();
    if (!method || !instance)
        return true;
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr answer = ScriptingMethodInvokeVoid(method, instance, &exception);
    if (result)
        *result = answer;
    if (exception)
    {
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), GetInstanceID(), "");
        return false;
    }
    return true;
}

void MonoBehaviour::CallAwake()
{
    m_DidAwake = 1;
    if (!GetMethod(kSlotAwake))
        return;
    if (!CallMethod(kSlotAwake) && IsInstanceAlive())
        SetEnabled(false);
}

void MonoBehaviour::CallStartIfNeeded()
{
    if (m_DidStart || !GetInstance())
        return;
    m_DidStart = 1;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::CallStartDelayed, nullptr, nullptr);
    if (ScriptingMethod* main = GetMethod(kSlotCoroutineMain))
        CallMethodOrStartCoroutine(main, nullptr);
    if (ScriptingMethod* start = GetMethod(kSlotCoroutineStart); start && IsInstanceAlive())
        CallMethodOrStartCoroutine(start, nullptr);
}

ScriptingMethod* MonoBehaviour::FindMethodByName(const char* name) const
{
    return GetInstance() && m_ScriptCache ? m_ScriptCache->FindMethodByName(name) : nullptr;
}

ScriptingObjectPtr MonoBehaviour::CallMethodOrStartCoroutine(ScriptingMethod* method, ScriptingObjectPtr argument,
                                                             Coroutine** started)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception)
    {
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), GetInstanceID(), "");
        return nullptr;
    }
    Coroutine* coroutine = result ? StartCoroutineIfEnumerator(method, result) : nullptr;
    if (started)
        *started = coroutine;
    return result;
}

namespace MonoBehaviourDetail
{
// A boxed number converted to the parameter's numeric type; null when no rule applies.
MonoObject* ConvertBoxedNumber(MonoObject* argument, int parameterCode)
{
    MonoClass* klass = mono_object_get_class(argument);
    const int argumentCode = mono_type_get_type(mono_class_get_type(klass));
    void* value = mono_object_unbox(argument);
    double number = 0;
    if (argumentCode == MONO_TYPE_R8)
        number = *static_cast<double*>(value);
    else if (argumentCode == MONO_TYPE_R4)
        number = *static_cast<float*>(value);
    else if (argumentCode == MONO_TYPE_I4)
        number = *static_cast<int32_t*>(value);
    else
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    if (parameterCode == MONO_TYPE_R8 && (argumentCode == MONO_TYPE_R4 || argumentCode == MONO_TYPE_I4))
        return mono_value_box(domain, mono_get_double_class(), &number);
    if (parameterCode == MONO_TYPE_R4 && (argumentCode == MONO_TYPE_R8 || argumentCode == MONO_TYPE_I4))
    {
        float f = float(number);
        return mono_value_box(domain, mono_get_single_class(), &f);
    }
    if (parameterCode == MONO_TYPE_I4 && (argumentCode == MONO_TYPE_R8 || argumentCode == MONO_TYPE_R4))
    {
        int32_t i = int32_t(number);
        return mono_value_box(domain, mono_get_int32_class(), &i);
    }
    return nullptr;
}

enum : int
{
    kCommonSetupCoroutineInvokeMember = 68
};
}

ScriptingObjectPtr MonoBehaviour::InvokeMethodWithArgument(ScriptingMethod* method, ScriptingObjectPtr argument,
                                                           ScriptingObjectPtr* exceptionOut)
{
    ScriptingObjectPtr instance = GetInstance();
    if (!method || !instance)
        return nullptr;
    const char* methodName = mono_method_get_name(method->method);
    const int count = method->parameterCount;
    if (count == 1 && !argument)
    {
        VOREL_ERROR_FORMAT("Failed to call function %s of class %s\nCalling function %s with no parameters but the "
                           "function requires %d.",
                           methodName, GetScriptClassName().c_str(), methodName, count);
        return nullptr;
    }
    if (count >= 2)
    {
        VOREL_ERROR_FORMAT(argument ? "Failed to call function %s of class %s\nCalling function %s with 1 parameter "
                                      "but the function requires %d."
                                    : "Failed to call function %s of class %s\nCalling function %s with no parameters "
                                      "but the function requires %d.",
                           methodName, GetScriptClassName().c_str(), methodName, count);
        return nullptr;
    }
    if (!IsThreadAttachedToScriptingRuntime())
    {
        WriteLogEntry("Thread is not attached to scripting runtime", 0, "", 0, 0x40001, GetInstanceID());
        return nullptr;
    }
    if (count == 0)
        return ScriptingMethodInvoke(method, instance, nullptr, exceptionOut);

    MonoMethodSignature* signature = mono_method_signature(method->method);
    void* iterator = nullptr;
    MonoType* parameterType = mono_signature_get_params(signature, &iterator);
    const int code = mono_type_get_type(parameterType);
    MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
    MonoClass* argumentClass = mono_object_get_class(argument);
    void* passed = nullptr;
    if (code >= MONO_TYPE_BOOLEAN && code <= MONO_TYPE_R8)
    {
        if (mono_type_get_type(mono_class_get_type(argumentClass)) == code)
            passed = mono_object_unbox(argument);
        else if (MonoObject* converted = MonoBehaviourDetail::ConvertBoxedNumber(argument, code))
            passed = mono_object_unbox(converted);
    }
    else if (code == MONO_TYPE_STRING)
        passed = argumentClass == mono_get_string_class() ? argument : nullptr;
    else if (code == MONO_TYPE_OBJECT)
        passed = argument;
    else if (code == MONO_TYPE_VALUETYPE)
        passed = argumentClass == parameterClass ? mono_object_unbox(argument) : nullptr;
    else if (code == MONO_TYPE_CLASS)
        passed = argumentClass == parameterClass || mono_class_is_subclass_of(argumentClass, parameterClass, false)
                     ? argument
                     : nullptr;
    if (passed)
    {
        void* arguments[1] = {passed};
        return ScriptingMethodInvoke(method, instance, arguments, exceptionOut);
    }
    ScriptingMethod* invokeMember = GetCommonScriptingMethod(MonoBehaviourDetail::kCommonSetupCoroutineInvokeMember);
    if (!invokeMember)
        return nullptr;
    void* arguments[3] = {instance, NewScriptingStringOrEmpty(methodName), argument};
    return ScriptingMethodInvoke(invokeMember, nullptr, arguments, exceptionOut);
}

bool MonoBehaviour::CanHandleScriptMessage(Object* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(receiver);
    return behaviour && behaviour->GetInstance() && behaviour->GetMethod(kScriptSlotCount + messageIndex);
}

void MonoBehaviour::HandleScriptMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(receiver);
    if (!behaviour || !behaviour->GetInstance())
        return;
    ScriptingMethod* method = behaviour->GetMethod(kScriptSlotCount + messageIndex);
    if (!method)
        return;
    const MessageIdentifier& identifier = GetMessageHandlerRegistry().GetIdentifier(messageIndex);
    if (!behaviour->GetEnabled() && (identifier.options & kMessageScriptsOnlyWhenEnabled))
        return;
    MonoDomain* domain = mono_domain_get();
    MonoObject* argument = nullptr;
    // A receiver without a parameter gets no argument built (a collision costs two allocations).
    switch (method->parameterCount == 0 ? int(kMessageParamNone) : int(data.type))
    {
    case kMessageParamNone: break;
    case kMessageParamInt:
    {
        // A receiver declaring a 4-byte value type (an enumeration such as NetworkConnectionError,
        // or NetworkPlayer) gets the number boxed as that type, so the call matches its parameter.
        int32_t value = int32_t(data.data);
        MonoClass* boxAs = mono_get_int32_class();
        MonoMethodSignature* signature = mono_method_signature(method->method);
        void* iterator = nullptr;
        MonoType* type = signature ? mono_signature_get_params(signature, &iterator) : nullptr;
        if (type && mono_type_get_type(type) == MONO_TYPE_VALUETYPE)
        {
            MonoClass* declared = mono_class_from_mono_type(type);
            int32_t alignment = 0;
            if (declared && mono_class_value_size(declared, reinterpret_cast<uint32_t*>(&alignment)) == int32_t(sizeof(value)))
                boxAs = declared;
        }
        argument = mono_value_box(domain, boxAs, &value);
        break;
    }
    case kMessageParamBool:
    {
        MonoBoolean value = data.data != 0;
        argument = mono_value_box(domain, mono_get_boolean_class(), &value);
        break;
    }
    case kMessageParamFloatAsInt:
    {
        uint32_t bits = uint32_t(data.data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        argument = mono_value_box(domain, mono_get_single_class(), &value);
        break;
    }
    case kMessageParamControllerHit:
    {
        argument = reinterpret_cast<MonoObject*>(data.scriptParameter);
        std::vector<MonoClass*> parameters;
        MonoMethodSignature* signature = mono_method_signature(method->method);
        void* iterator = nullptr;
        MonoType* type = signature ? mono_signature_get_params(signature, &iterator) : nullptr;
        MonoClass* expected = type ? mono_class_from_mono_type(type) : nullptr;
        MonoClass* actual = argument ? mono_object_get_class(argument) : nullptr;
        if (expected && actual && actual != expected && !mono_class_is_subclass_of(actual, expected, true))
        {
            VOREL_ERROR_FORMAT("%s couldn't be called because the expected parameter %s doesn't match %s.",
                               mono_method_get_name(method->method), mono_class_get_name(expected),
                               mono_class_get_name(actual));
            return;
        }
        break;
    }
    case kMessageParamCollision:
    {
        IPhysics* physics = GetPhysicsModule();
        argument = physics ? physics->CreateScriptCollision(reinterpret_cast<const void*>(data.data)) : nullptr;
        break;
    }
    case kMessageParamCollision2D:
        argument = ScriptingHook::CreateCollision2D(reinterpret_cast<const void*>(data.data));
        break;
    default:
        argument = ObjectToManagedWrapper(reinterpret_cast<Object*>(data.data));
        break;
    }
    const int instanceID = behaviour->GetInstanceID();
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    if (method->parameterCount == 1 && !argument)
    {
        // A collision no module could make arrives as null; a value-type parameter cannot take it.
        MonoMethodSignature* signature = mono_method_signature(method->method);
        void* iterator = nullptr;
        MonoType* type = signature ? mono_signature_get_params(signature, &iterator) : nullptr;
        if (!type || !mono_type_is_reference(type))
            return;
        void* arguments[1] = {nullptr};
        result = ScriptingMethodInvoke(method, behaviour->GetInstance(), arguments, &exception);
    }
    else
        result = behaviour->InvokeMethodWithArgument(method, method->parameterCount == 0 ? nullptr : argument, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), instanceID, "");
    else if (result)
        behaviour->StartCoroutineIfEnumerator(method, result);
}

void MonoBehaviour::CallStartDelayed(Object* object, void*)
{
    if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object))
        behaviour->CallStartIfNeeded();
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    if (!IsInstanceAlive() || !IsActiveInHierarchy())
        return;
    CallStartIfNeeded();
    if (IsInstanceAlive() && IsActiveInHierarchy() && GetEnabled())
        CallMethod(slot);
}

void MonoBehaviour::Update() { CallUpdateMethod(kSlotUpdate); }
void MonoBehaviour::LateUpdate() { CallUpdateMethod(kSlotLateUpdate); }
void MonoBehaviour::FixedUpdate() { CallUpdateMethod(kSlotFixedUpdate); }
void MonoBehaviour::CallOnRenderObject() { CallUpdateMethod(kSlotOnRenderObject); }

// ---- instance ----

void MonoBehaviour::ReleaseInstance()
{
    if (ScriptingObjectPtr instance = GetInstance())
    {
        SetScriptingObjectCachedPtr(instance, nullptr);
        SetScriptingObjectInstanceID(instance, 0);
        Object::SetCachedScriptingObject(*this, nullptr);
    }
    m_Methods = nullptr;
    if (MonoScriptCache* cache = m_ScriptCache)
    {
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void MonoBehaviour::EnsureScriptCache(ScriptingClassPtr klass)
{
    if (m_ScriptCache)
        return;
    bool isEditor = false;
    if (MonoScript* script = m_Script)
    {
        klass = script->GetScriptClass();
        isEditor = script->IsEditorScript();
    }
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    MonoScriptCache* cache = GetOrCreateMonoScriptCache(klass, isEditor, this);
    cache->Retain();
    m_ScriptCache = cache;
}

void MonoBehaviour::RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    ReleaseInstance();
    EnsureScriptCache(klass);
    const int status = GetScriptStatus();
    if (!IsValidScriptStatus(status))
    {
        if (IsWorldPlaying())
            LogWarningAgainst(GetScriptStatusMessage(status, GetScriptFullClassName()), *this);
        return;
    }
    m_Methods = m_ScriptCache->methods.data();
    if (existing)
    {
        BindManagedWrapper(existing, this);
        return;
    }
    ScriptingObjectPtr instance = NewScriptingObject(m_ScriptCache->klass);
    if (!instance)
    {
        if (IsWorldPlaying())
            LogWarningAgainst(FormatString("The script behaviour '%s' could not be instantiated!",
                                           GetScriptFullClassName().c_str()),
                              *this);
        return;
    }
    BindManagedWrapper(instance, this);
    ScriptingObjectPtr exception = nullptr;
    InvokeParameterlessConstructor(instance, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), GetInstanceID(), "");
}

void MonoBehaviour::ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildInstance(klass, existing);
    if (added)
        AddToManager();
}

void MonoBehaviour::CheckScriptMissing()
{
    if (!GetClass() && IsWorldPlaying())
        LogWarningAgainst("The referenced script on this Behaviour is missing!", *this);
}

void MonoBehaviour::SetScript(int scriptInstanceID, ScriptingObjectPtr existing)
{
    if (scriptInstanceID == m_Script.GetInstanceID())
    {
        CheckScriptMissing();
        return;
    }
    m_Script = PPtr<MonoScript>(scriptInstanceID);
    // Read on the loading thread, the script is taken from (or read into) the threaded load: the
    // main-thread load would read and awake a second copy of it.
    MonoScript* script = dynamic_cast<MonoScript*>(LoadObjectFromInstanceIDThreaded(scriptInstanceID));
    // A script asset of another file may come back read but not yet awoken (the main-thread load
    // awakes its batch after reading all of it): its class is needed now, for the fields.
    if (script)
        script->ResolveBeforeAwake();
    ChangeScriptClass(script ? script->GetScriptClass() : nullptr, existing);
    CheckScriptMissing();
}

void MonoBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    if (!klass)
    {
        CheckScriptMissing();
        return;
    }
    if (MonoScript* script = FindScriptByClass(klass))
    {
        const int status = script->GetScriptCacheStatus();
        if (!IsValidScriptStatus(status))
            VOREL_ERROR_FORMAT("Instance of %s couldn't be created. The the script class needs to derive from "
                               "ScriptableObject.",
                               mono_class_get_name(klass));
        else if (script->GetScriptClass())
        {
            SetScript(script->GetInstanceID(), existing);
            return;
        }
        else
            VOREL_ERROR_FORMAT("Instance of %s couldn't be created. All script needs to successfully compile first!",
                               mono_class_get_name(klass));
    }
    ChangeScriptClass(klass, existing);
}

void MonoBehaviour::FinishCreation()
{
    Reset();
    ResetAfterCreate();
    AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

// ---- lifecycle ----

void MonoBehaviour::AfterLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject)
        gameObject->RefreshMessageMask();
    if (!GetInstance())
    {
        Behaviour::AfterLoad(mode);
        return;
    }
    if ((mode & kAwakeAnimation) && IsActiveInHierarchy() && GetMethod(kSlotOnDidApplyAnimationProperties))
        CallMethod(kSlotOnDidApplyAnimationProperties);
    if (GetEnabled() && IsActiveInHierarchy())
    {
        Behaviour::AfterLoad(mode);
        return;
    }
    if (!m_DidAwake)
    {
        if (IsActiveInHierarchy() || IsScriptableObjectKind())
        {
            CallAwake();
            if (!IsInstanceAlive())
                return;
        }
        if (IsScriptableObjectKind() && GetMethod(kSlotOnEnable))
        {
            CallMethod(kSlotOnEnable);
            if (!IsInstanceAlive())
                return;
        }
    }
    Behaviour::AfterLoad(mode);
}

void MonoBehaviour::AddToManager()
{
    if (!GetInstance())
        return;
    if (GetMethod(kSlotCoroutineStart) || GetMethod(kSlotCoroutineMain))
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            if (!m_DidStart)
                manager->CallDelayed(&MonoBehaviour::CallStartDelayed, GetInstanceID(), 0.0f, nullptr, 0.0f, nullptr,
                                     kStartCallMask);
    const int order = GetExecutionOrder();
    if (GetMethod(kSlotUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kSlotOnRenderObject))
        ScriptingHook::RenderManagerAddOnRenderObject(m_OnRenderObjectNode);
    if (GetMethod(kSlotOnGUI))
        ScriptingHook::GUIManagerAddGUIScript(m_GUINode);
    if (!m_DidAwake)
    {
        CallAwake();
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    if (GetMethod(kSlotOnEnable))
    {
        if (IsActiveInHierarchy())
            CallMethod(kSlotOnEnable);
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    if (GetMethod(kSlotOnRenderImage))
        if (Component* camera = GetCameraComponent())
            ScriptingHook::CameraAddImageFilter(*camera, MakeImageFilter());
    SetAudioFilterBypass(false);
}

void MonoBehaviour::UnlinkNodes()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_OnRenderObjectNode.Unlink();
    m_GUINode.Unlink();
}

void MonoBehaviour::RemoveFromManager()
{
    UnlinkNodes();
    if (!GetInstance())
        return;
    if (GetMethod(kSlotOnRenderImage))
        if (Component* camera = GetCameraComponent())
            ScriptingHook::CameraRemoveImageFilter(*camera, MakeImageFilter());
    if (IsInstanceAlive() && m_DidAwake && GetMethod(kSlotOnDisable))
        CallMethod(kSlotOnDisable);
    if (IsInstanceAlive() && m_DidAwake && GetMethod(kSlotOnDisableINTERNAL))
        CallMethod(kSlotOnDisableINTERNAL);
    if (IsInstanceAlive() && (GetMethod(kSlotCoroutineStart) || GetMethod(kSlotCoroutineMain)))
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::CallStartDelayed, nullptr, nullptr);
    if (IsInstanceAlive())
        SetAudioFilterBypass(true);
}

void MonoBehaviour::WillDestroyComponent()
{
    if (m_IsDestroying)
    {
        VOREL_ERROR("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        return;
    }
    m_IsDestroying = 1;
    StopAllCoroutines();
    if (!GetInstance() || !m_DidAwake)
        return;
    if (IsScriptableObjectKind())
    {
        if (GetMethod(kSlotOnDisable))
            CallMethod(kSlotOnDisable);
        if (IsInstanceAlive() && GetMethod(kSlotOnDisableINTERNAL))
            CallMethod(kSlotOnDisableINTERNAL);
    }
    if (IsInstanceAlive() && GetMethod(kSlotOnDestroy))
        CallMethod(kSlotOnDestroy);
}

void MonoBehaviour::Deactivate(int operation)
{
    // Any deactivation but the kind 1 ends the coroutines; disabling alone does not.
    if (operation != 1)
        StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

// ---- the component rules' bridge ----

namespace MonoBehaviourDetail
{
MonoBehaviour* AsBehaviour(Component& component) { return dynamic_cast<MonoBehaviour*>(&component); }

MonoClass* ClassOfReflectionType(MonoObject* type)
{
    return type ? mono_class_from_mono_type(mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type)))
                : nullptr;
}

MonoObject* ReflectionTypeOf(MonoClass* klass)
{
    return klass ? reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)))
                 : nullptr;
}

enum : int
{
    kCommonGetRequiredComponents = 78,
    kCommonGetParentTypeDisallowingMultipleInclusion = 79,
    kCommonCheckIsEditorScript = 70
};

MonoObject* CallAttributeHelper(int entry, MonoClass* klass)
{
    ScriptingMethod* method = GetCommonScriptingMethod(entry);
    if (!method || !klass)
        return nullptr;
    void* arguments[1] = {ReflectionTypeOf(klass)};
    ScriptingObjectPtr exception = nullptr;
    MonoObject* result = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), 0, "");
        return nullptr;
    }
    return result;
}
}

namespace MonoComponentBridge
{
_MonoClass* BehaviourClass(Component& behaviour)
{
    MonoBehaviour* b = MonoBehaviourDetail::AsBehaviour(behaviour);
    return b ? b->GetClass() : nullptr;
}

bool WillDestroyRan(Component& behaviour)
{
    MonoBehaviour* b = MonoBehaviourDetail::AsBehaviour(behaviour);
    return b && b->HasWillDestroyRun();
}

void SetScript(Component& behaviour, int scriptInstanceID)
{
    if (MonoBehaviour* b = MonoBehaviourDetail::AsBehaviour(behaviour))
        b->SetScript(scriptInstanceID, nullptr);
}

void CreateInstance(Component& behaviour, _MonoClass* klass)
{
    if (MonoBehaviour* b = MonoBehaviourDetail::AsBehaviour(behaviour))
        b->CreateScriptInstance(klass, nullptr);
}

_MonoClass* ClassForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetClassForClassID(classID) : nullptr;
}

bool IsSubclassOf(_MonoClass* klass, _MonoClass* base)
{
    return klass && base && (klass == base || mono_class_is_subclass_of(klass, base, true));
}

std::string ClassName(_MonoClass* klass) { return klass ? mono_class_get_name(klass) : ""; }
std::string ClassNamespace(_MonoClass* klass) { return klass ? mono_class_get_namespace(klass) : ""; }

Object* FindScriptForClass(_MonoClass* klass)
{
    if (!klass)
        return nullptr;
    if (MonoScript* script = FindScriptByClass(klass))
        return script;
    // A class that has no asset yet gets one made at run time.
    return CreateMonoScriptForClass(klass);
}

Object* FindScriptByName(const char* name) { return FindScriptByClassName(name); }

_MonoClass* ScriptClass(Object& script)
{
    MonoScript* s = dynamic_cast<MonoScript*>(&script);
    return s ? s->GetScriptClass() : nullptr;
}

int RulesScriptStatus(Object& script)
{
    MonoScript* s = dynamic_cast<MonoScript*>(&script);
    const int status = s ? s->GetScriptCacheStatus() : -1;
    switch (status)
    {
    case kScriptStatusBehaviour: return IsEditorScript(script) ? -2 : 0;
    case kScriptStatusAbstract: return -4;
    case kScriptStatusInterface: return -5;
    case kScriptStatusGeneric: return -6;
    case kScriptStatusMissing:
    case kScriptStatusNotInitialized: return -1;
    default: return -2;
    }
}

bool IsEditorScript(Object& script)
{
    MonoScript* s = dynamic_cast<MonoScript*>(&script);
    if (!s)
        return false;
    if (s->IsEditorScript())
        return true;
    MonoObject* answer = MonoBehaviourDetail::CallAttributeHelper(MonoBehaviourDetail::kCommonCheckIsEditorScript, s->GetScriptClass());
    return answer && IsBoxedBooleanTrue(answer);
}

std::vector<_MonoClass*> RequiredComponents(_MonoClass* klass)
{
    std::vector<_MonoClass*> out;
    MonoObject* result = MonoBehaviourDetail::CallAttributeHelper(MonoBehaviourDetail::kCommonGetRequiredComponents, klass);
    MonoArray* array = reinterpret_cast<MonoArray*>(result);
    for (size_t i = 0, n = GetScriptingArrayLength(array); i < n; ++i)
        out.push_back(MonoBehaviourDetail::ClassOfReflectionType(GetScriptingArrayObjectElement(array, i)));
    return out;
}

_MonoClass* ParentDisallowingMultiple(_MonoClass* klass)
{
    return MonoBehaviourDetail::ClassOfReflectionType(MonoBehaviourDetail::CallAttributeHelper(
        MonoBehaviourDetail::kCommonGetParentTypeDisallowingMultipleInclusion, klass));
}

void RaiseEngine(const std::string& message) { RaiseEngineException("%s", message.c_str()); }
}

int GetMonoBehaviourExecutionOrder(Object* object)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
    MonoScript* script = behaviour ? behaviour->GetScript() : nullptr;
    return script ? script->GetExecutionOrder() : 0;
}

// ---- GUI, rendering, audio, asset clean-up ----

namespace MonoBehaviourDetail
{
enum : int
{
    kCommonGUIUtilityBeginGUI = 80,
    kCommonGUIUtilityEndGUI = 81,
    kCommonImageEffectOpaque = 94,
    kCommonImageEffectTransformsToLDR = 95
};
const int kGUIEventUsed = 12;

bool MethodHasAttribute(MonoMethod* method, MonoClass* attribute)
{
    if (!method || !attribute)
        return false;
    MonoCustomAttrInfo* info = mono_custom_attrs_from_method(method);
    if (!info)
        return false;
    const bool has = mono_custom_attrs_has_attr(info, attribute) != 0;
    mono_custom_attrs_free(info);
    return has;
}

// A GUI call whose exception is logged against the behaviour.
void InvokeGUIStatic(ScriptingMethod* method, void** arguments, int instanceID)
{
    if (!method)
        return;
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), instanceID, "");
}
}

bool CallEndGUIFromException(ScriptingObjectPtr exception)
{
    ScriptingMethod* beginGUI = GetCommonScriptingMethod(kCommonGUIUtilityBeginGUI);
    MonoMethod* endFromException =
        beginGUI ? mono_class_get_method_from_name(mono_method_get_class(beginGUI->method), "EndGUIFromException", 1)
                 : nullptr;
    if (!endFromException || !exception)
        return false;
    void* arguments[1] = {exception};
    MonoObject* thrown = nullptr;
    MonoObject* handled = mono_runtime_invoke(endFromException, nullptr, arguments, &thrown);
    return !thrown && handled && IsBoxedBooleanTrue(handled);
}

ObjectGUIState* MonoBehaviour::GetObjectGUIState()
{
    if (!m_GUIState)
        m_GUIState = ScriptingHook::CreateObjectGUIState();
    return m_GUIState;
}

bool MonoBehaviour::DoGUI(int layoutFlag, int mode)
{
    ScriptingMethod* onGUI = GetMethod(kSlotOnGUI);
    if (!GetInstance() || !onGUI)
        return false;
    CallStartIfNeeded();
    if (!IsInstanceAlive())
        return false;
    const int instanceID = GetInstanceID();
    ScriptingHook::GUIClipStateBeginOnGUI();
    ScriptingHook::GUIStateBeginOnGUI(GetObjectGUIState());

    ScriptingMethod* beginGUI = GetCommonScriptingMethod(kCommonGUIUtilityBeginGUI);
    int32_t beginArguments[3] = {mode, instanceID, layoutFlag};
    void* beginPointers[3] = {&beginArguments[0], &beginArguments[1], &beginArguments[2]};
    InvokeGUIStatic(beginGUI, beginPointers, instanceID);

    ScriptingObjectPtr exception = nullptr;
    if (ScriptingObjectPtr instance = GetInstance())
        ScriptingMethodInvoke(onGUI, instance, nullptr, &exception);
    if (exception)
    {
        // The managed GUI decides whether the exception is worth a log entry.
        const bool handled = CallEndGUIFromException(exception);
        ScriptingHook::GUIClipStateResetStack();
        ScriptingHook::GUIStateEndOnGUI();
        if (!handled)
            LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), instanceID, "");
        return false;
    }
    int32_t endArgument = layoutFlag;
    void* endPointers[1] = {&endArgument};
    InvokeGUIStatic(GetCommonScriptingMethod(kCommonGUIUtilityEndGUI), endPointers, instanceID);
    ScriptingHook::GUIStateEndOnGUI();
    ScriptingHook::GUIClipStateEndOnGUI();
    return ScriptingHook::GUIStateGetCurrentEventType() == kGUIEventUsed;
}

Component* MonoBehaviour::GetCameraComponent() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->QueryComponentByDerivedClass(ClassID::Camera) : nullptr;
}

ImageFilter MonoBehaviour::MakeImageFilter() const
{
    ScriptingMethod* method = GetMethod(kSlotOnRenderImage);
    MonoMethod* runtimeMethod = method ? method->method : nullptr;
    ImageFilter filter;
    filter.behaviour = const_cast<MonoBehaviour*>(this);
    filter.callback = &MonoBehaviour::RenderImageFilter;
    filter.transformsToLDR = MethodHasAttribute(runtimeMethod, GetCommonScriptingClass(kCommonImageEffectTransformsToLDR));
    filter.opaque = MethodHasAttribute(runtimeMethod, GetCommonScriptingClass(kCommonImageEffectOpaque));
    return filter;
}

void MonoBehaviour::RenderImageFilter(Object* object, Object* source, Object* destination)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
    if (!behaviour || !behaviour->GetInstance())
        return;
    behaviour->CallStartIfNeeded();
    ScriptingMethod* method = behaviour->GetMethod(kSlotOnRenderImage);
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (!method || !instance || !behaviour->IsInstanceAlive())
        return;
    void* arguments[2] = {ObjectToManagedWrapper(source), ObjectToManagedWrapper(destination)};
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(method, instance, arguments, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), behaviour->GetInstanceID(), "");
}

FMOD::DSP* MonoBehaviour::GetAudioCustomFilter()
{
    IAudio* audio = GetAudioModule();
    if (!audio)
        return nullptr;
    if (!m_AudioCustomFilter)
    {
        if (!GetMethod(kSlotOnAudioFilterRead) || !IsActiveInHierarchy())
            return nullptr;
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
        if (!m_AudioCustomFilter)
            return nullptr;
    }
    return audio->GetCustomFilterDSP(m_AudioCustomFilter);
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    IAudio* audio = GetAudioModule();
    if (!audio)
        return;
    if (FMOD::DSP* dsp = GetAudioCustomFilter())
        audio->SetDSPBypass(dsp, bypass);
}

FMOD::DSP* MonoBehaviour::GetAudioCustomFilterOwner()
{
    IAudio* audio = GetAudioModule();
    return audio && m_AudioCustomFilter ? audio->GetExistingCustomFilterDSP(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::ResetAfterCreate()
{
    ScriptingObjectPtr instance = GetInstance();
    if (!instance || IsWorldPlaying())
        return;
    for (MonoClass* klass = GetClass(); klass; klass = mono_class_get_parent(klass))
        if (MonoMethod* reset = mono_class_get_method_from_name(klass, "Reset", 0))
        {
            MonoObject* thrown = nullptr;
            mono_runtime_invoke(reset, instance, nullptr, &thrown);
            if (thrown)
                LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(thrown), GetInstanceID(), "");
            return;
        }
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& other)
{
    if (MonoScript* script = other.m_Script)
        SetScript(script->GetInstanceID(), nullptr);
    else
        CreateScriptInstance(other.GetClass(), nullptr);
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    MonoScript* script = m_Script;
    if (!script || !GetInstance() || !IsScriptableObjectKind())
        return true;
    if (GetMethod(kSlotOnDisable))
        CallMethod(kSlotOnDisable);
    if (IsInstanceAlive() && GetMethod(kSlotOnDisableINTERNAL))
        CallMethod(kSlotOnDisableINTERNAL);
    return IsInstanceAlive();
}

ScriptingArrayPtr MonoBehaviour::GetRequiredComponentTypes() const
{
    return reinterpret_cast<ScriptingArrayPtr>(
        MonoBehaviourDetail::CallAttributeHelper(MonoBehaviourDetail::kCommonGetRequiredComponents, GetClass()));
}
