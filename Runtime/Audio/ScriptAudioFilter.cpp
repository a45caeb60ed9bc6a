#include "Runtime/Audio/ScriptAudioFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>

ScriptAudioFilter::ScriptAudioFilter(MonoBehaviour* behaviour)
    : m_Domain(nullptr), m_DSP(nullptr), m_Behaviour(behaviour), m_Busy(false), m_PlayingSource(nullptr),
      m_ArrayHandle(0), m_ArrayFloats(0)
{
    CreateDSP();
}

ScriptAudioFilter::~ScriptAudioFilter()
{
    if (AudioSource* source = m_PlayingSource)
    {
        m_PlayingSource = nullptr;
        source->Stop(true);
    }
    ReleaseDSP();
    if (m_ArrayHandle)
        mono_gchandle_free(m_ArrayHandle);
}

void ScriptAudioFilter::CreateDSP()
{
    if (m_DSP)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetStartedSystem() : nullptr;
    if (!system)
        return;
    m_Domain = mono_domain_get();
    // One block of the mix (stereo) per call: the array has exactly that many floats.
    unsigned length = 0;
    int count = 0;
    system->getDSPBufferSize(&length, &count);
    const unsigned floats = length * 2u;
    if (m_Domain && floats && floats != m_ArrayFloats)
    {
        if (m_ArrayHandle)
            mono_gchandle_free(m_ArrayHandle);
        MonoArray* array = mono_array_new(static_cast<MonoDomain*>(m_Domain), mono_get_single_class(), floats);
        m_ArrayHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
        m_ArrayFloats = floats;
    }
    FMOD::DSP_DESCRIPTION description;
    std::memset(&description, 0, sizeof(description));
    description.read = &ScriptAudioFilter::ReadCallback;
    description.userdata = this;
    FMOD::DSP* dsp = nullptr;
    const FMOD::RESULT result = system->createDSP(&description, &dsp);
    if (result != FMOD::OK)
    {
        VOREL_ERROR(FMOD::ErrorString(result));
        return;
    }
    m_DSP = dsp;
    m_DSP->setBypass(true);
}

FMOD::DSP* ScriptAudioFilter::GetOrCreateDSP()
{
    CreateDSP();
    return m_DSP;
}

void ScriptAudioFilter::ReleaseDSP()
{
    if (!m_DSP)
        return;
    // Takes the mixer lock: a callback in progress ends before the unit goes.
    const FMOD::RESULT result = m_DSP->release();
    if (result != FMOD::OK)
        VOREL_ERROR(FMOD::ErrorString(result));
    m_DSP = nullptr;
}

ScriptAudioFilter* ScriptAudioFilter::FromDSP(FMOD::DSP* dsp)
{
    void* data = nullptr;
    if (!dsp || dsp->getUserData(&data) != FMOD::OK)
        return nullptr;
    return static_cast<ScriptAudioFilter*>(data);
}

FMOD::RESULT ScriptAudioFilter::ReadCallback(FMOD::DSP_STATE* state, float* in, float* out, unsigned int length,
                                             int inChannels, int)
{
    ScriptAudioFilter* filter = state ? static_cast<ScriptAudioFilter*>(state->plugindata) : nullptr;
    if (!filter || !filter->m_Behaviour || !filter->m_Behaviour->GetEnabled())
        return FMOD::OK;
    filter->Process(in, out, length, inChannels);
    return FMOD::OK;
}

void ScriptAudioFilter::Process(const float* in, float* out, unsigned int length, int channels)
{
    m_Busy.store(true, std::memory_order_release);
    const bool attached = ScriptingThreadAttachIfNeeded(static_cast<MonoDomain*>(m_Domain)) != nullptr;
    MonoArray* array = m_ArrayHandle ? reinterpret_cast<MonoArray*>(mono_gchandle_get_target(m_ArrayHandle)) : nullptr;
    ScriptingObjectPtr instance = m_Behaviour->GetInstance();
    ScriptingMethod* method = m_Behaviour->GetMethod(kSlotOnAudioFilterRead);
    if (array && instance && method)
    {
        // A shorter block (a generator starting inside one) fills a prefix; the rest reads silence.
        const size_t n = std::min<size_t>(size_t(length) * size_t(channels), m_ArrayFloats);
        float* data = reinterpret_cast<float*>(mono_array_addr_with_size(array, 4, 0));
        std::memcpy(data, in, n * sizeof(float));
        std::memset(data + n, 0, (m_ArrayFloats - n) * sizeof(float));
        int channelCount = channels;
        void* arguments[2] = {array, &channelCount};
        ScriptingObjectPtr exception = nullptr;
        ScriptingMethodInvoke(method, instance, arguments, &exception);
        if (exception)
            LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception),
                                            m_Behaviour->GetInstanceID(), std::string());
        else
            std::memcpy(out, data, n * sizeof(float));
    }
    if (attached)
        ScriptingThreadDetachIfAttached();
    m_Busy.store(false, std::memory_order_release);
}
