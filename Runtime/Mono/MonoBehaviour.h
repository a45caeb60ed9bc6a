#pragma once

// Class 114: the native half of every script component and ScriptableObject instance. It owns one
// managed object of a script class and calls its methods at fixed points of its life: Awake,
// OnEnable, Start (a delayed call of the first pass, or lazily before the first update call), the
// update calls from the behaviour managers by the script's execution order, OnDisable and
// OnDestroy. Main thread only.

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

#include <string>

#include "Runtime/Mono/MonoScript.h"
struct MessageData;
struct MonoScriptCache;
struct ScriptingMethod;

class MonoBehaviour : public Behaviour
{
    VOREL_OBJECT_CLASS(MonoBehaviour, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void ResetAfterCreate() override {}
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool HasScriptSerialization() const override { return true; }
    uint32_t GetMessageMask() override;
    void WillDestroyGameObject() override { WillDestroyComponent(); }
    void Deactivate(int operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Run before the behaviour is destroyed: OnDestroy for an awoken behaviour.
    void WillDestroyComponent();
    bool HasWillDestroyRun() const { return m_IsDestroying != 0; }

    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void SetScript(int scriptInstanceID, ScriptingObjectPtr existing);
    void ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void ReleaseInstance();
    void FinishCreation();

    std::string GetScriptFullClassName() const;
    std::string GetScriptClassName() const;
    ScriptingClassPtr GetClass() const;
    int GetScriptStatus() const;
    bool IsScriptableObjectKind() const;
    MonoScript* GetScript() const { return m_Script; }
    int GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    ScriptingObjectPtr GetInstance() const;
    // The wrapper still holds the native pointer.
    bool IsInstanceAlive() const;
    ScriptingMethod* GetMethod(int slot) const;
    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // Start (or Main) once, before the first update call that needs it.
    void CallStartIfNeeded();
    // Calls the method of a slot without arguments; false when it raised (the exception is logged).
    bool CallMethod(int slot, ScriptingObjectPtr* result = nullptr);

    // Calls a method of the instance with no or one argument, converting a boxed number to the
    // parameter's numeric type and falling back to the script API's reflection call; wrong counts
    // are logged and call nothing. A thrown exception goes to exceptionOut.
    ScriptingObjectPtr InvokeMethodWithArgument(ScriptingMethod* method, ScriptingObjectPtr argument,
                                                ScriptingObjectPtr* exceptionOut);
    ScriptingMethod* FindMethodByName(const char* name) const;
    // Engine messages to scripts (the script message handler of class 114).
    static void HandleScriptMessage(Object* receiver, int messageIndex, MessageData& data);
    static bool CanHandleScriptMessage(Object* receiver, int messageIndex, MessageData& data);
    // Invokes with one optional argument; an exception is logged and gives null.
    ScriptingObjectPtr CallMethodOrStartCoroutine(ScriptingMethod* method, ScriptingObjectPtr argument,
                                                  Coroutine** started = nullptr);

    // Coroutines. CreateCoroutine runs the first step at once and answers null when nothing holds
    // the record afterwards (the enumerator finished or the coroutine was stopped).
    Coroutine* CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethod* method);
    // Starts a coroutine when the method returns an enumerator.
    Coroutine* StartCoroutineIfEnumerator(ScriptingMethod* method, ScriptingObjectPtr result);
    // The script API's starts: null (logged) on an inactive game object or an unknown method.
    ScriptingObjectPtr StartCoroutine(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutine_Auto(ScriptingObjectPtr enumerator);
    void StopCoroutine(const char* name);
    void StopCoroutine_Auto(ScriptingObjectPtr enumerator);
    void StopAllCoroutines();
    CoroutineList& GetCoroutineList() { return m_Coroutines; }

    // Delayed invokes of a parameterless method by name: one delayed call each (callback
    // InvokeDelayedCallback, the name copy as user data). A repeat rate must be 0 or above 0.00001
    // (else VorelException, nothing scheduled). Entries of other callbacks are never touched.
    void InvokeDelayed(const char* methodName, float delay, float repeatRate);
    void CancelInvoke(const char* methodName);
    void CancelInvokeAll();
    bool IsInvoking(const char* methodName) const;
    bool IsInvokingAll() const;
    static void InvokeDelayedCallback(Object* object, void* userData);

    // Before the unused-asset collection deletes it: OnDisable and OnDisableINTERNAL of a
    // ScriptableObject-kind instance. False when the instance did not survive the calls.
    bool WillUnloadScriptableObject();

    static void InitializeClass();
    static void CleanupClass();

private:
    void EnsureScriptCache(ScriptingClassPtr klass);
    void CheckScriptMissing();
    void CallAwake();
    static void CallStartDelayed(Object* object, void* userData);
    void UnlinkNodes();
    static void StopCoroutineRecord(Coroutine* coroutine);
    ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);
    int GetExecutionOrder() const;

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    ScriptingMethod* const* m_Methods = nullptr;
    CoroutineList m_Coroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_IsDestroying = 0;
};

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
}

// The animation binding of script behaviours (binding-type index 24): "m_Enabled" on a value curve.
enum { kMonoBehaviourBindingType = 24 };
class IAnimationBinding;
// Made by the class's initialisation; null before it and after clean-up.
IAnimationBinding* GetMonoBehaviourPropertyBinding();
void RegisterMonoBehaviourPropertyBinding();
void UnregisterMonoBehaviourPropertyBinding();

// The component rules' view of the scripting runtime (installed when the runtime starts).
void InstallMonoComponentScripting();
// The script execution order of a script behaviour (0 for others).
int GetMonoBehaviourExecutionOrder(Object* object);
