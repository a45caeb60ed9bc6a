// Bodies of VorelTests.AudioCalls: the audio kit started on the file writer or the machine's
// output, script clips made through AudioClip::InitScriptClip, playing, updating and seeking them,
// and one reader call as the kit makes it.

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptAudioFilter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Components/UserAuthorization.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AudioCallsDetail
{
AudioManager* s_OwnManager = nullptr;
int s_LastReadLogCount = 0;
// The channel each clip was last played on.
std::map<AudioClip*, FMOD::Channel*> s_Channels;
std::unique_ptr<LogRecorder> s_LogCount;
std::string s_LogCountText;

std::string ToUTF8(MonoString* text)
{
    if (!text)
        return std::string();
    char* bytes = mono_string_to_utf8(text);
    std::string result = bytes ? bytes : "";
    mono_free(bytes);
    return result;
}

AudioClip* ClipOf(MonoObject* clip) { return dynamic_cast<AudioClip*>(ScriptingObjectToObject(clip)); }
} // namespace AudioCallsDetail

using namespace AudioCallsDetail;

MonoBoolean ICall_VorelTests_AudioCalls_StartKit(MonoString* outputPath)
{
    const std::string path = ToUTF8(outputPath);
    if (path.empty())
        unsetenv("VOREL_AUDIO_OUTPUT_FILE");
    else
        setenv("VOREL_AUDIO_OUTPUT_FILE", path.c_str(), 1);
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
    {
        manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerSlot::AudioManager, manager);
        s_OwnManager = manager;
        manager->AfterLoad(kAwakeDefault);
    }
    else
        manager->ReloadAudioSystem();
    return manager->GetStartedSystem() != nullptr;
}

void ICall_VorelTests_AudioCalls_StopKit()
{
    s_Channels.clear();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->CloseAudioSystem();
    unsetenv("VOREL_AUDIO_OUTPUT_FILE");
    if (s_OwnManager)
    {
        SetManagerPtrInContext(ManagerSlot::AudioManager, nullptr);
        DeleteObjectLocked(s_OwnManager);
        s_OwnManager = nullptr;
    }
}

MonoObject* ICall_VorelTests_AudioCalls_NewClip()
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    return ObjectToManagedWrapper(clip);
}

MonoBoolean ICall_VorelTests_AudioCalls_InitScriptClip(MonoObject* clip, MonoString* name, int32_t lengthSamples,
                                                      int32_t channels, int32_t frequency, MonoBoolean stream)
{
    AudioClip* native = ClipOf(clip);
    return native && native->InitScriptClip(ToUTF8(name), lengthSamples, channels, frequency, false, stream);
}

MonoBoolean ICall_VorelTests_AudioCalls_Play(MonoObject* clip)
{
    AudioClip* native = ClipOf(clip);
    FMOD::Channel* channel = native ? native->CreateChannel(nullptr) : nullptr;
    if (!channel || channel->setPaused(false) != FMOD::OK)
        return false;
    s_Channels[native] = channel;
    return true;
}

void ICall_VorelTests_AudioCalls_Update(int32_t times)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        for (int i = 0; i < times; ++i)
            manager->UpdateFor(-1.0); // one mixing block a call
}

MonoBoolean ICall_VorelTests_AudioCalls_SetPosition(MonoObject* clip, int32_t frame)
{
    auto found = s_Channels.find(ClipOf(clip));
    return found != s_Channels.end() && found->second->setPosition(unsigned(frame), FMOD::TIMEUNIT_PCM) == FMOD::OK;
}

float ICall_VorelTests_AudioCalls_ReadBlock(MonoObject* clip, int32_t bytes)
{
    AudioClip* native = ClipOf(clip);
    if (!native || bytes <= 0 || !native->GetSound())
        return -1.0f;
    std::vector<float> block(size_t(bytes) / 4, -7.0f);
    // Script exceptions reach the log's script listener.
    LogRecorder log(LogRecorder::kScriptLog, LogRecorder::kPassOn);
    AudioClip::ScriptRead(native->GetSound(), block.data(), unsigned(bytes));
    s_LastReadLogCount = int(log.Entries().size());
    return block[0];
}

int32_t ICall_VorelTests_AudioCalls_LastReadLogCount() { return s_LastReadLogCount; }

void ICall_VorelTests_AudioCalls_DestroyClip(MonoObject* clip)
{
    if (AudioClip* native = ClipOf(clip))
    {
        s_Channels.erase(native);
        DeleteObjectLocked(native);
    }
}

namespace AudioCallsDetail
{
AudioSource* SourceOf(MonoObject* gameObject)
{
    GameObject* go = dynamic_cast<GameObject*>(ScriptingObjectToObject(gameObject));
    return go ? go->QueryComponent<AudioSource>() : nullptr;
}

MonoBehaviour* BehaviourOf(MonoObject* behaviour) { return dynamic_cast<MonoBehaviour*>(ScriptingObjectToObject(behaviour)); }
} // namespace AudioCallsDetail

MonoObject* ICall_VorelTests_AudioCalls_NewSourceObject(MonoString* name, MonoObject* clip)
{
    GameObject* go = GameObject::Internal_CreateGameObject(ToUTF8(name).c_str());
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
    source->Reset();
    source->SetPlayOnAwake(false);
    source->SetClip(ClipOf(clip));
    go->AddComponentInternal(*source);
    return ObjectToManagedWrapper(go);
}

MonoBoolean ICall_VorelTests_AudioCalls_PlaySource(MonoObject* gameObject)
{
    AudioSource* source = SourceOf(gameObject);
    if (!source)
        return false;
    source->Play(0.0);
    return source->GetMainChannel() != nullptr;
}

MonoBoolean ICall_VorelTests_AudioCalls_IsSourcePlaying(MonoObject* gameObject)
{
    AudioSource* source = SourceOf(gameObject);
    return source && source->IsPlaying();
}

MonoBoolean ICall_VorelTests_AudioCalls_HasFilterUnit(MonoObject* behaviour)
{
    MonoBehaviour* native = BehaviourOf(behaviour);
    return native && native->GetAudioCustomFilterOwner() != nullptr;
}

MonoBoolean ICall_VorelTests_AudioCalls_IsFilterBypassed(MonoObject* behaviour)
{
    MonoBehaviour* native = BehaviourOf(behaviour);
    FMOD::DSP* dsp = native ? native->GetAudioCustomFilterOwner() : nullptr;
    bool bypass = false;
    return dsp && dsp->getBypass(&bypass) == FMOD::OK && bypass;
}

void ICall_VorelTests_AudioCalls_ReleaseFilterUnit(MonoObject* behaviour)
{
    MonoBehaviour* native = BehaviourOf(behaviour);
    if (FMOD::DSP* dsp = native ? native->GetAudioCustomFilterOwner() : nullptr)
    {
        void* filter = nullptr;
        dsp->getUserData(&filter);
        if (filter)
            static_cast<ScriptAudioFilter*>(filter)->ReleaseDSP();
    }
}

void ICall_VorelTests_AudioCalls_ReloadKit()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->ReloadAudioSystem();
}

void ICall_VorelTests_AudioCalls_BeginLogCount(MonoString* text)
{
    s_LogCountText = ToUTF8(text);
    s_LogCount.reset(new LogRecorder(LogRecorder::kScriptLog, LogRecorder::kPassOn));
}

int32_t ICall_VorelTests_AudioCalls_EndLogCount()
{
    if (!s_LogCount)
        return 0;
    const int32_t count = int32_t(s_LogCount->Count(s_LogCountText));
    s_LogCount.reset();
    return count;
}

namespace AudioCallsDetail
{
// Records every kit call of the manager as "name(arguments)" lines and lets each through.
class KitCallLog : public AudioKitObserver
{
public:
    FMOD::RESULT OnCall(const char* call, const std::string& arguments) override
    {
        text += std::string(call) + "(" + arguments + ")\n";
        return FMOD::OK;
    }
    std::string text;
};
std::unique_ptr<KitCallLog> s_KitCalls;
std::unique_ptr<LogRecorder> s_Log;
} // namespace AudioCallsDetail

void ICall_VorelTests_AudioCalls_BeginKitCalls()
{
    s_KitCalls.reset(new KitCallLog);
    AudioManager::SetKitObserverForTests(s_KitCalls.get());
}

MonoString* ICall_VorelTests_AudioCalls_EndKitCalls()
{
    AudioManager::SetKitObserverForTests(nullptr);
    const std::string text = s_KitCalls ? s_KitCalls->text : std::string();
    s_KitCalls.reset();
    return mono_string_new(mono_domain_get(), text.c_str());
}

void ICall_VorelTests_AudioCalls_BeginLog() { s_Log.reset(new LogRecorder(LogRecorder::kPreprocess, LogRecorder::kPassOn)); }

// The entries since BeginLog, one "message|instance ID" line each.
MonoString* ICall_VorelTests_AudioCalls_EndLog()
{
    std::string text;
    if (s_Log)
        for (const LogRecorder::Entry& entry : s_Log->Entries())
            text += entry.message + "|" + std::to_string(entry.instanceID) + "\n";
    s_Log.reset();
    return mono_string_new(mono_domain_get(), text.c_str());
}

// Replaces the kit's record drivers by silent test drivers of these names and grants the
// microphone right.
MonoBoolean ICall_VorelTests_AudioCalls_SetRecordDrivers(MonoArray* names)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->GetKitSystem())
        return false;
    std::vector<std::string> texts;
    for (uintptr_t i = 0; names && i < mono_array_length(names); ++i)
        texts.push_back(ToUTF8(mono_array_get(names, MonoString*, i)));
    std::vector<const char*> list;
    for (const std::string& text : texts)
        list.push_back(text.c_str());
    GetUserAuthorizationManager().SetGrantedRights(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
    return FMOD::Record_SetTestDrivers(manager->GetKitSystem(), list.data(), int(list.size()), FMOD::CAPS_RECORD_PCM16) == FMOD::OK;
}

// Calls the registered body of a boolean setter (by its method name) with a whole 32-bit register: the low byte is the
// managed bool, the bytes above it what the caller left there. -1 when the compiler assumes
// widened booleans (then the call itself would be outside its rules).
int32_t ICall_VorelTests_AudioCalls_CallBooleanSetter(MonoString* name, MonoObject* self, int32_t registerValue)
{
#if defined(__clang__)
    (void)name;
    (void)self;
    (void)registerValue;
    return -1;
#else
    MonoMethod* method = self ? mono_class_get_method_from_name(mono_object_get_class(self), ToUTF8(name).c_str(), 1) : nullptr;
    const void* body = method ? mono_lookup_internal_call(method) : nullptr;
    if (!body)
        return 0;
    reinterpret_cast<void (*)(MonoObject*, uint32_t)>(const_cast<void*>(body))(self, uint32_t(registerValue));
    return 1;
#endif
}

void ICall_VorelTests_AudioCalls_EmptySetFloat(MonoObject*, float) {}
MonoBoolean ICall_VorelTests_AudioCalls_EmptyGetBool(MonoObject* self) { return self != nullptr; }

namespace AudioCallsDetail
{
const unsigned kBenchBlockFloats = 1024 * 2;
} // namespace AudioCallsDetail

MonoBoolean ICall_VorelTests_AudioCalls_RunKitThreadReads(MonoObject* clip, int32_t blocks)
{
    AudioClip* native = ClipOf(clip);
    FMOD::Sound* sound = native ? native->GetSound() : nullptr;
    if (!sound)
        return false;
    std::thread([sound, blocks] {
        std::vector<float> block(kBenchBlockFloats);
        for (int32_t i = 0; i < blocks; ++i)
            AudioClip::ScriptRead(sound, block.data(), kBenchBlockFloats * 4u);
    }).join();
    return true;
}

MonoBoolean ICall_VorelTests_AudioCalls_RunKitThreadLoop(int32_t blocks)
{
    MonoImage* image = mono_image_loaded("VorelScriptingTests");
    MonoClass* klass = image ? mono_class_from_name(image, "VorelTests", "AudioReaderBenchmark") : nullptr;
    MonoMethod* loop = klass ? mono_class_get_method_from_name(klass, "Loop", 2) : nullptr;
    if (!loop)
        return false;
    MonoDomain* domain = mono_domain_get();
    bool failed = false;
    std::thread([&] {
        MonoThread* thread = mono_thread_attach(domain);
        MonoArray* array = mono_array_new(domain, mono_get_single_class(), kBenchBlockFloats);
        int32_t count = blocks;
        void* arguments[2] = {array, &count};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
        failed = exception != nullptr;
        mono_thread_detach(thread);
    }).join();
    return !failed;
}
