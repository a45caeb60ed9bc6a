#pragma once

// Class 114: the native half of every script component and ScriptableObject instance. It owns one
// managed object of a script class and calls its methods at fixed points of its life: Awake,
// OnEnable, Start (a delayed call of the first pass, or lazily before the first update call), the
// update calls from the behaviour managers by the script's execution order, OnDisable and
// OnDestroy. Main thread only.

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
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
struct ObjectGUIState;
class AudioCustomFilter;
namespace FMOD
{
class DSP;
}

class MonoBehaviour : public Behaviour
{
    VOREL_OBJECT_CLASS(MonoBehaviour, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    // Calls the script's parameterless Reset while the world is not playing (never in the player).
    void ResetAfterCreate() override;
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
    // Takes the other behaviour's script asset when it resolves, else its class (cloning).
    void CopyScriptFrom(const MonoBehaviour& other);
    // Before an unreferenced asset is destroyed: OnDisable and OnDisableINTERNAL for the
    // ScriptableObject kind; answers whether the instance is still alive (true without one).
    bool WillUnloadScriptableObject();
    // The types the class's RequiresComponents attributes name (a managed Type array), or null.
    ScriptingArrayPtr GetRequiredComponentTypes() const;

    std::string GetScriptFullClassName() const;
    std::string GetScriptClassName() const;
    ScriptingClassPtr GetClass() const;
    // The per-class cache (null before the script is resolved).
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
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
    // The per-behaviour GUI state, made on first call (null while the GUI rows are empty).
    ObjectGUIState* GetObjectGUIState();

    // One OnGUI pass framed by the GUI's begin and end calls; true when the event was used.
    bool DoGUI(int layoutFlag, int mode);
    // Called by the render manager for each behaviour in its OnRenderObject list.
    void CallOnRenderObject();
    // The image-effect callback registered on cameras for a script with OnRenderImage.
    static void RenderImageFilter(Object* behaviour, Object* source, Object* destination);

    // The DSP unit of the behaviour's custom audio filter, made when OnAudioFilterRead exists and
    // the game object is active; null without audio module.
    FMOD::DSP* GetAudioCustomFilter();
    void SetAudioFilterBypass(bool bypass);
    // The DSP of the existing filter, or null.
    FMOD::DSP* GetAudioCustomFilterOwner();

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
    Component* GetCameraComponent() const;
    ImageFilter MakeImageFilter() const;
    void CallUpdateMethod(int slot);

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    ScriptingMethod* const* m_Methods = nullptr;
    CoroutineList m_Coroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_OnRenderObjectNode;
    BehaviourListNode m_GUINode;
    ObjectGUIState* m_GUIState = nullptr;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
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
// Hands a script exception of a GUI pass (OnGUI or a window function) to the managed GUI
// utility's "EndGUIFromException"; true when that answered true (the exception needs no log).
bool CallEndGUIFromException(ScriptingObjectPtr exception);

void RegisterMonoBehaviourPropertyBinding();
void UnregisterMonoBehaviourPropertyBinding();

// The component rules' view of the scripting runtime (installed when the runtime starts).
void InstallMonoComponentScripting();
// The script execution order of a script behaviour (0 for others).
int GetMonoBehaviourExecutionOrder(Object* object);
