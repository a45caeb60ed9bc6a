// The audio kit's channel handles and channel groups.

#include <cstring>
#include <vector>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
ChannelGroupImpl* CreateGroup(SystemImpl& system, const char* name)
{
    ChannelGroupImpl* group = New<ChannelGroupImpl>(MEMORY_NORMAL);
    if (!group)
        return nullptr;
    group->buffer = static_cast<float*>(Allocate(sizeof(float) * 2 * system.blockLength, MEMORY_DSP_BUFFER, "group"));
    if (!group->buffer)
    {
        Delete(group, MEMORY_NORMAL);
        return nullptr;
    }
    std::memset(group->buffer, 0, sizeof(float) * 2 * system.blockLength);
    group->system = &system;
    std::strncpy(group->name, name, sizeof(group->name) - 1);
    group->nextInSystem = system.groups;
    system.groups = group;
    return group;
}

namespace
{
void Detach(ChannelGroupImpl* group)
{
    if (!group->parent)
        return;
    ChannelGroupImpl** link = &group->parent->firstChild;
    while (*link && *link != group)
        link = &(*link)->nextSibling;
    if (*link)
        *link = group->nextSibling;
    group->parent = nullptr;
    group->nextSibling = nullptr;
}

void Attach(ChannelGroupImpl* parent, ChannelGroupImpl* group)
{
    group->parent = parent;
    group->nextSibling = parent->firstChild;
    parent->firstChild = group;
}
} // namespace

// Unhooks a group: its channels and children go to the master group (or nowhere when it is the
// master itself, at close).
void DestroyGroup(SystemImpl& system, ChannelGroupImpl* group)
{
    ChannelGroupImpl* heir = group == system.master ? nullptr : system.master;
    for (int i = 0; i < system.slotCount; ++i)
        if (system.slots[i].group == group)
            system.slots[i].group = heir;
    while (ChannelGroupImpl* child = group->firstChild)
    {
        Detach(child);
        if (heir)
            Attach(heir, child);
    }
    Detach(group);
    while (DSPImpl* dsp = group->firstDSP)
        DetachDSP(*dsp);
    Delete(group->history, MEMORY_DSP_BUFFER);
    ChannelGroupImpl** link = &system.groups;
    while (*link && *link != group)
        link = &(*link)->nextInSystem;
    if (*link)
        *link = group->nextInSystem;
    Free(group->buffer, MEMORY_DSP_BUFFER, "group");
    Delete(group, MEMORY_NORMAL);
}

namespace
{
bool IsAncestor(const ChannelGroupImpl* candidate, const ChannelGroupImpl* group)
{
    for (const ChannelGroupImpl* g = group; g; g = g->parent)
        if (g == candidate)
            return true;
    return false;
}

void CopyWave(const float* stereo, unsigned int frames, float* out, int count, int channelOffset)
{
    for (int i = 0; i < count; ++i)
        out[i] = stereo[2 * (frames - count + i) + channelOffset];
}
} // namespace
} // namespace FMOD::kit

namespace
{
FMOD::kit::SystemImpl* SystemOf(const FMOD::Channel* channel)
{
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(channel));
    return FMOD::kit::SystemAt(static_cast<int>((value >> 4) & 0xF));
}
} // namespace

// Resolves the handle under the system lock; a stale handle answers ERR_INVALID_HANDLE.
#define VOREL_CHANNEL_BEGIN_FOR(channel)                            \
    kit::SystemImpl* system = SystemOf(channel);                    \
    if (!system)                                                    \
        return ERR_INVALID_HANDLE;                                  \
    MutexLock hold(system->lock);                                   \
    kit::ChannelSlot* slot = system->Resolve(channel);              \
    if (!slot)                                                      \
        return ERR_INVALID_HANDLE
#define VOREL_CHANNEL_BEGIN VOREL_CHANNEL_BEGIN_FOR(this)

#define VOREL_CHECK_OUT(pointer) \
    if (!(pointer))              \
        return ERR_INVALID_PARAM

namespace
{
// A 3D setting of the slot kept within [low, high]: a value outside it, or not finite, is refused
// and changes nothing.
RESULT SetBoundedSetting(Channel* self, float value, float low, float high, float kit::ChannelSlot::*setting)
{
    if (!kit::Finite(value) || value < low || value > high)
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN_FOR(self);
    slot->*setting = value;
    return OK;
}

RESULT GetSetting(Channel* self, float* value, float kit::ChannelSlot::*setting)
{
    VOREL_CHANNEL_BEGIN_FOR(self);
    VOREL_CHECK_OUT(value);
    *value = slot->*setting;
    return OK;
}
} // namespace

RESULT Channel::stop()
{
    VOREL_CHANNEL_BEGIN;
    system->EndChannel(*slot);
    return OK;
}

RESULT Channel::setPaused(bool paused)
{
    VOREL_CHANNEL_BEGIN;
    slot->paused = paused;
    return OK;
}

RESULT Channel::getPaused(bool* paused)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(paused);
    *paused = slot->paused;
    return OK;
}

RESULT Channel::isPlaying(bool* playing)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(playing);
    *playing = true;
    return OK;
}

RESULT Channel::setPosition(unsigned int position, TIMEUNIT unit)
{
    VOREL_CHANNEL_BEGIN;
    if (!slot->sound)
        return OK; // a generator has no position
    kit::SoundImpl& sound = *slot->sound;
    uint64_t frame;
    if (unit == TIMEUNIT_MS)
        frame = static_cast<uint64_t>(double(position) * sound.defaultFrequency / 1000.0 + 0.5);
    else if (unit == TIMEUNIT_PCM)
        frame = position;
    else if (unit == TIMEUNIT_PCMBYTES)
        frame = position / uint64_t(sound.channels * kit::BytesPerSample(sound.format));
    else
        return ERR_INVALID_PARAM;
    if (sound.lengthFrames && frame >= sound.lengthFrames)
        return ERR_INVALID_POSITION;
    if (sound.kind == kit::SoundImpl::kSample)
    {
        slot->position = static_cast<double>(frame);
        slot->mixed = true;
    }
    else
    {
        // The decoder seeks on the mixer thread, before the channel's next block.
        slot->seekPending = true;
        slot->seekFrame = frame;
    }
    return OK;
}

RESULT Channel::getPosition(unsigned int* position, TIMEUNIT unit)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(position);
    if (!slot->sound)
    {
        *position = 0;
        return OK;
    }
    kit::SoundImpl& sound = *slot->sound;
    double frame = slot->position;
    if (sound.kind != kit::SoundImpl::kSample)
    {
        const kit::FrameWindow& w = slot->window;
        double base = slot->position >= double(w.loopBase) ? double(w.loopBase) : double(w.previousBase);
        frame = slot->seekPending ? double(slot->seekFrame) : slot->position - base;
        if (frame < 0)
            frame = 0;
    }
    if (unit == TIMEUNIT_MS)
        *position = static_cast<unsigned int>(frame * 1000.0 / sound.defaultFrequency);
    else if (unit == TIMEUNIT_PCM)
        *position = static_cast<unsigned int>(frame);
    else if (unit == TIMEUNIT_PCMBYTES)
        *position = static_cast<unsigned int>(frame) * sound.channels * kit::BytesPerSample(sound.format);
    else
        return ERR_INVALID_PARAM;
    return OK;
}

RESULT Channel::setFrequency(float frequency)
{
    if (!kit::Finite(frequency))
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    slot->frequency = frequency;
    return OK;
}

RESULT Channel::getFrequency(float* frequency) { return GetSetting(this, frequency, &kit::ChannelSlot::frequency); }

RESULT Channel::setVolume(float volume)
{
    if (!kit::Finite(volume))
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    slot->volume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    return OK;
}

RESULT Channel::getVolume(float* volume) { return GetSetting(this, volume, &kit::ChannelSlot::volume); }

RESULT Channel::setPan(float pan)
{
    if (!kit::Finite(pan))
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    slot->pan = pan < -1 ? -1 : pan > 1 ? 1 : pan;
    return OK;
}

RESULT Channel::getPan(float* pan) { return GetSetting(this, pan, &kit::ChannelSlot::pan); }

RESULT Channel::setMute(bool mute)
{
    VOREL_CHANNEL_BEGIN;
    slot->mute = mute;
    return OK;
}

RESULT Channel::getMute(bool* mute)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(mute);
    *mute = slot->mute;
    return OK;
}

RESULT Channel::setPriority(int priority)
{
    if (priority < 0 || priority > 255)
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    slot->priority = priority;
    return OK;
}

RESULT Channel::getPriority(int* priority)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(priority);
    *priority = slot->priority;
    return OK;
}

RESULT Channel::set3DAttributes(const VECTOR* position, const VECTOR* velocity)
{
    if ((position && !(kit::Finite(position->x) && kit::Finite(position->y) && kit::Finite(position->z))) ||
        (velocity && !(kit::Finite(velocity->x) && kit::Finite(velocity->y) && kit::Finite(velocity->z))))
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    if (position)
        slot->position3D = *position;
    if (velocity)
        slot->velocity3D = *velocity;
    return OK;
}

RESULT Channel::get3DAttributes(VECTOR* position, VECTOR* velocity)
{
    VOREL_CHANNEL_BEGIN;
    if (position)
        *position = slot->position3D;
    if (velocity)
        *velocity = slot->velocity3D;
    return OK;
}

RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (!kit::Finite(minDistance) || !kit::Finite(maxDistance) || minDistance < 0 || maxDistance < minDistance)
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    slot->minDistance = minDistance;
    slot->maxDistance = maxDistance;
    return OK;
}

RESULT Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    VOREL_CHANNEL_BEGIN;
    if (minDistance)
        *minDistance = slot->minDistance;
    if (maxDistance)
        *maxDistance = slot->maxDistance;
    return OK;
}

RESULT Channel::set3DPanLevel(float level) { return SetBoundedSetting(this, level, 0, 1, &kit::ChannelSlot::panLevel); }

RESULT Channel::get3DPanLevel(float* level) { return GetSetting(this, level, &kit::ChannelSlot::panLevel); }

RESULT Channel::set3DSpread(float degrees) { return SetBoundedSetting(this, degrees, 0, 360, &kit::ChannelSlot::spread); }

RESULT Channel::get3DSpread(float* degrees) { return GetSetting(this, degrees, &kit::ChannelSlot::spread); }

RESULT Channel::set3DDopplerLevel(float level) { return SetBoundedSetting(this, level, 0, 5, &kit::ChannelSlot::dopplerLevel); }

RESULT Channel::get3DDopplerLevel(float* level) { return GetSetting(this, level, &kit::ChannelSlot::dopplerLevel); }

RESULT Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    if (!kit::Finite(insideAngle) || !kit::Finite(outsideAngle) || !kit::Finite(outsideVolume) || insideAngle < 0 ||
        insideAngle > 360 || outsideAngle < insideAngle || outsideAngle > 360 || outsideVolume < 0 || outsideVolume > 1)
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    slot->coneInside = insideAngle;
    slot->coneOutside = outsideAngle;
    slot->coneOutsideVolume = outsideVolume;
    return OK;
}

RESULT Channel::get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume)
{
    VOREL_CHANNEL_BEGIN;
    if (insideAngle)
        *insideAngle = slot->coneInside;
    if (outsideAngle)
        *outsideAngle = slot->coneOutside;
    if (outsideVolume)
        *outsideVolume = slot->coneOutsideVolume;
    return OK;
}

RESULT Channel::set3DConeOrientation(const VECTOR* orientation)
{
    if (!orientation || !kit::Finite(orientation->x) || !kit::Finite(orientation->y) || !kit::Finite(orientation->z))
        return ERR_INVALID_PARAM;
    VOREL_CHANNEL_BEGIN;
    slot->coneOrientation = *orientation;
    return OK;
}

RESULT Channel::setReverbProperties(const REVERB_CHANNELPROPERTIES* properties)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(properties);
    slot->reverb = *properties;
    return OK;
}

RESULT Channel::getReverbProperties(REVERB_CHANNELPROPERTIES* properties)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(properties);
    *properties = slot->reverb;
    return OK;
}

RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    VOREL_CHANNEL_BEGIN;
    kit::ChannelGroupImpl* target = static_cast<kit::ChannelGroupImpl*>(group);
    if (target && target->system != system)
        return ERR_INVALID_PARAM;
    slot->group = target ? target : system->master;
    return OK;
}

RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(group);
    *group = slot->group;
    return OK;
}

RESULT Channel::setDelay(DELAYTYPE type, unsigned int high, unsigned int low)
{
    VOREL_CHANNEL_BEGIN;
    uint64_t clock = (uint64_t(high) << 32) | low;
    if (type == DELAYTYPE_DSPCLOCK_START)
        slot->delayStart = clock;
    else if (type == DELAYTYPE_DSPCLOCK_END)
        slot->delayEnd = clock;
    else
        return ERR_INVALID_PARAM;
    return OK;
}

RESULT Channel::getDelay(DELAYTYPE type, unsigned int* high, unsigned int* low)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(high && low);
    uint64_t clock;
    if (type == DELAYTYPE_DSPCLOCK_START)
        clock = slot->delayStart;
    else if (type == DELAYTYPE_DSPCLOCK_END)
        clock = slot->delayEnd;
    else
        return ERR_INVALID_PARAM;
    *high = static_cast<unsigned int>(clock >> 32);
    *low = static_cast<unsigned int>(clock);
    return OK;
}

RESULT Channel::setMode(MODE mode)
{
    VOREL_CHANNEL_BEGIN;
    if (mode & MODE_LOOP_NORMAL)
        slot->mode = (slot->mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | MODE_LOOP_NORMAL;
    else if (mode & MODE_LOOP_OFF)
        slot->mode = (slot->mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | MODE_LOOP_OFF;
    if (mode & MODE_3D)
        slot->mode = (slot->mode & ~MODE_2D) | MODE_3D;
    else if (mode & MODE_2D)
        slot->mode = (slot->mode & ~MODE_3D) | MODE_2D;
    if (mode & MODE_3D_CUSTOMROLLOFF)
        slot->mode |= MODE_3D_CUSTOMROLLOFF;
    return OK;
}

RESULT Channel::getMode(MODE* mode)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(mode);
    *mode = slot->mode;
    return OK;
}

RESULT Channel::getCurrentSound(Sound** sound)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(sound);
    *sound = slot->sound;
    return OK;
}

RESULT Channel::getIndex(int* index)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(index);
    *index = static_cast<int>(slot - system->slots);
    return OK;
}

RESULT Channel::setUserData(void* data)
{
    VOREL_CHANNEL_BEGIN;
    slot->userData = data;
    return OK;
}

RESULT Channel::getUserData(void** data)
{
    VOREL_CHANNEL_BEGIN;
    VOREL_CHECK_OUT(data);
    *data = slot->userData;
    return OK;
}

RESULT Channel::getWaveData(float* data, int count, int channelOffset)
{
    VOREL_CHANNEL_BEGIN;
    if (!data || count < 0 || count > static_cast<int>(system->blockLength) || channelOffset < 0 || channelOffset > 1)
        return ERR_INVALID_PARAM;
    if (!slot->wave)
    {
        // Kept from the next block on: a channel nobody asks about costs the mixer nothing.
        slot->wave = static_cast<float*>(kit::Allocate(sizeof(float) * 2 * system->blockLength, MEMORY_DSP_BUFFER, "channel wave"));
        if (!slot->wave)
            return ERR_MEMORY;
        std::memset(slot->wave, 0, sizeof(float) * 2 * system->blockLength);
    }
    kit::CopyWave(slot->wave, system->blockLength, data, count, channelOffset);
    return OK;
}

namespace
{
// Copies the kept frames under the lock (or starts keeping them: zeros this time), then runs the
// transform without it.
template<class Owner>
RESULT SpectrumOf(kit::SystemImpl& system, Owner resolve, float* spectrum, int count, int channelOffset,
                  DSP_FFT_WINDOW window)
{
    if (!kit::SpectrumArgumentsValid(spectrum, count, channelOffset, window))
        return ERR_INVALID_PARAM;
    std::vector<float> samples(static_cast<size_t>(2 * count));
    {
        MutexLock hold(system.lock);
        kit::SpectrumHistory** history = resolve();
        if (!history)
            return ERR_INVALID_HANDLE;
        if (!*history)
        {
            *history = kit::New<kit::SpectrumHistory>(MEMORY_DSP_BUFFER);
            if (!*history)
                return ERR_MEMORY;
            std::memset((*history)->frames, 0, sizeof((*history)->frames));
            std::memset(spectrum, 0, sizeof(float) * size_t(count));
            return OK;
        }
        kit::CopyHistory(**history, 2 * count, channelOffset, samples.data());
    }
    kit::ComputeSpectrum(samples.data(), count, window, spectrum);
    return OK;
}
} // namespace

RESULT Channel::getSpectrum(float* spectrum, int count, int channelOffset, DSP_FFT_WINDOW window)
{
    kit::SystemImpl* system = SystemOf(this);
    if (!system)
        return ERR_INVALID_HANDLE;
    return SpectrumOf(*system, [&]() -> kit::SpectrumHistory** {
        kit::ChannelSlot* slot = system->Resolve(this);
        return slot ? &slot->history : nullptr;
    }, spectrum, count, channelOffset, window);
}

#define VOREL_GROUP_BEGIN                                                        \
    kit::ChannelGroupImpl& self = *static_cast<kit::ChannelGroupImpl*>(this);    \
    kit::SystemImpl& system = *self.system;                                      \
    MutexLock hold(system.lock)

RESULT ChannelGroup::release()
{
    VOREL_GROUP_BEGIN;
    if (&self == system.master)
        return ERR_GROUP_MASTER;
    kit::DestroyGroup(system, &self);
    return OK;
}

RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    VOREL_GROUP_BEGIN;
    kit::ChannelGroupImpl* child = static_cast<kit::ChannelGroupImpl*>(group);
    if (!child || child->system != &system)
        return ERR_INVALID_PARAM;
    if (child == system.master)
        return ERR_GROUP_MASTER;
    if (kit::IsAncestor(child, &self))
        return ERR_GROUP_LOOP;
    kit::Detach(child);
    kit::Attach(&self, child);
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    VOREL_CHECK_OUT(group);
    VOREL_GROUP_BEGIN;
    *group = self.parent;
    return OK;
}

RESULT ChannelGroup::getNumGroups(int* count)
{
    VOREL_CHECK_OUT(count);
    VOREL_GROUP_BEGIN;
    int n = 0;
    for (kit::ChannelGroupImpl* c = self.firstChild; c; c = c->nextSibling)
        ++n;
    *count = n;
    return OK;
}

RESULT ChannelGroup::getNumChannels(int* count)
{
    VOREL_CHECK_OUT(count);
    VOREL_GROUP_BEGIN;
    int n = 0;
    for (int i = 0; i < system.slotCount; ++i)
        n += system.slots[i].active && system.slots[i].group == &self ? 1 : 0;
    *count = n;
    return OK;
}

RESULT ChannelGroup::setVolume(float volume)
{
    if (!kit::Finite(volume))
        return ERR_INVALID_PARAM;
    VOREL_GROUP_BEGIN;
    self.volume = volume < 0 ? 0 : volume;
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume)
{
    VOREL_CHECK_OUT(volume);
    VOREL_GROUP_BEGIN;
    *volume = self.volume;
    return OK;
}

RESULT ChannelGroup::setMute(bool mute)
{
    VOREL_GROUP_BEGIN;
    self.mute = mute;
    return OK;
}

RESULT ChannelGroup::getMute(bool* mute)
{
    VOREL_CHECK_OUT(mute);
    VOREL_GROUP_BEGIN;
    *mute = self.mute;
    return OK;
}

RESULT ChannelGroup::setPaused(bool paused)
{
    VOREL_GROUP_BEGIN;
    self.paused = paused;
    return OK;
}

RESULT ChannelGroup::getPaused(bool* paused)
{
    VOREL_CHECK_OUT(paused);
    VOREL_GROUP_BEGIN;
    *paused = self.paused;
    return OK;
}

RESULT ChannelGroup::getName(char* name, int length)
{
    if (!name || length < 1)
        return ERR_INVALID_PARAM;
    VOREL_GROUP_BEGIN;
    std::strncpy(name, self.name, static_cast<size_t>(length) - 1);
    name[length - 1] = 0;
    return OK;
}

RESULT ChannelGroup::getWaveData(float* data, int count, int channelOffset)
{
    VOREL_GROUP_BEGIN;
    if (!data || count < 0 || count > static_cast<int>(system.blockLength) || channelOffset < 0 || channelOffset > 1)
        return ERR_INVALID_PARAM;
    kit::CopyWave(self.buffer, system.blockLength, data, count, channelOffset);
    return OK;
}

RESULT ChannelGroup::getSpectrum(float* spectrum, int count, int channelOffset, DSP_FFT_WINDOW window)
{
    kit::ChannelGroupImpl& self = *static_cast<kit::ChannelGroupImpl*>(this);
    return SpectrumOf(*self.system, [&]() { return &self.history; }, spectrum, count, channelOffset, window);
}

RESULT ChannelGroup::setUserData(void* data)
{
    VOREL_GROUP_BEGIN;
    self.userData = data;
    return OK;
}

RESULT ChannelGroup::getUserData(void** data)
{
    VOREL_CHECK_OUT(data);
    VOREL_GROUP_BEGIN;
    *data = self.userData;
    return OK;
}
} // namespace FMOD
