#pragma once

// The audio kit: this project's own software mixer over SDL2's audio output, with WAV and raw PCM
// reading and Ogg Vorbis decoding over libvorbisfile. One System owns channels, channel groups and
// sounds; every operation returns a result code (ErrorString names it). The kit's headers include
// neither SDL nor Vorbis; Docs/Audio.md describes the interface and its numbers.
//
// Threads: every call takes the system lock; the mixer (SDL's callback thread, the no-sound
// output's own thread, or the caller of System::update for the file writer) takes it once per
// block. PCM-read and set-position callbacks run on the mixer thread, in whole blocks, under the
// lock; the roll-off callback runs inside System::update on the calling thread, without the lock.
//
// Behaviours that are this kit's own rather than a fixed contract: the pan law (linear balance,
// unity at the centre), the Doppler formula, the cone and spread curves, the channel stolen among
// equals (the oldest), the stream step limit (8 times the sound's rate), and the DSP designs
// (KitDSP.cpp: cookbook biquads, a feedback echo, a three-voice chorus, a soft-clip distortion,
// the 3D reverb's lines as the SFX reverb).
//
// DSP units run on the mixer thread under the system lock, on the stereo mix of the group they
// are added to, in insertion order, before the group's volume. DSP::release takes the lock, so it
// returns only after a read callback in progress has ended.

#include <cstdint>

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class Reverb;
struct DSP_STATE;

typedef int RESULT;

// X(identifier, number, text): every result code, by number; 0 to 95.
#define VOREL_AUDIO_KIT_RESULTS(X) \
    X(OK, 0, "No errors.") \
    X(ERR_ALREADY_LOCKED, 1, "The sound is already locked.") \
    X(ERR_BAD_COMMAND, 2, "This kind of object does not support the call.") \
    X(ERR_CHANNEL_STOLEN, 3, "The channel was stolen by a sound of equal or higher priority.") \
    X(ERR_NO_FREE_CHANNEL, 4, "Every channel is playing a sound of higher priority.") \
    X(ERR_DSP_CONNECTION, 5, "Connecting these DSP units would make a loop.") \
    X(ERR_DSP_FORMAT, 6, "The DSP unit cannot process this sample format.") \
    X(ERR_DSP_NOT_FOUND, 7, "The DSP unit is not in this chain.") \
    X(ERR_DSP_RUNNING, 8, "The DSP unit cannot be changed while it runs.") \
    X(ERR_DSP_TOO_MANY_CONNECTIONS, 9, "The DSP unit has too many inputs or outputs.") \
    X(ERR_FILE_BAD, 10, "The file is damaged or is not a sound file this kit reads.") \
    X(ERR_FILE_NOT_FOUND, 11, "The file could not be opened.") \
    X(ERR_FILE_EJECTED, 12, "The medium holding the file went away.") \
    X(ERR_FILE_DISK_FULL, 13, "The disk is full.") \
    X(ERR_FILE_WRITE, 14, "The file could not be written.") \
    X(ERR_FILE_UNWANTED, 15, "The read was cancelled.") \
    X(ERR_FILE_TOO_LARGE, 16, "The file is larger than the kit addresses.") \
    X(ERR_FILE_PERMISSION, 17, "Permission to open the file was refused.") \
    X(ERR_FILE_IS_DIRECTORY, 18, "The path names a folder, not a file.") \
    X(ERR_FILE_NAME, 19, "The file name is empty or malformed.") \
    X(ERR_FILE_COULDNOTSEEK, 20, "The file could not seek to the requested position.") \
    X(ERR_FILE_READ, 21, "The file could not be read.") \
    X(ERR_FILE_EOF, 22, "The end of the file was reached before the data asked for.") \
    X(ERR_FILE_OFFSET, 23, "The file offset or length lies outside the file.") \
    X(ERR_FILE_TRUNCATED, 24, "The file ends inside its header.") \
    X(ERR_FORMAT, 25, "The sound's format is not one this kit decodes.") \
    X(ERR_CODEC_INIT, 26, "The decoder could not be set up for this sound.") \
    X(ERR_CODEC_DATA, 27, "The decoder met data it cannot decode.") \
    X(ERR_CODEC_SEEK, 28, "The decoder could not seek within this sound.") \
    X(ERR_SUBSOUNDS, 29, "The sound has no sub-sound of that index.") \
    X(ERR_TAG_NOT_FOUND, 30, "The sound has no tag of that name.") \
    X(ERR_TOO_MANY_CHANNELS, 31, "The sound has more channels than the mixer takes.") \
    X(ERR_UNIMPLEMENTED, 32, "This call is not implemented by the kit.") \
    X(ERR_INITIALIZED, 33, "The call is refused while the system is initialised.") \
    X(ERR_ALREADY_INITIALIZED, 34, "The system is already initialised.") \
    X(ERR_NOT_INITIALIZED, 35, "The system is not initialised.") \
    X(ERR_INVALID_HANDLE, 36, "The handle is not valid: the channel ended, was stopped or was stolen.") \
    X(ERR_INVALID_PARAM, 37, "A parameter is out of range or not a finite number.") \
    X(ERR_INVALID_POSITION, 38, "The position lies outside the sound.") \
    X(ERR_INVALID_SPEAKER, 39, "The speaker does not exist in this speaker mode.") \
    X(ERR_INVALID_VECTOR, 40, "The vectors of the 3D orientation are not unit and perpendicular.") \
    X(ERR_INVALID_ADDRESS, 41, "The address is not valid.") \
    X(ERR_INVALID_FLOAT, 42, "A value is not a finite number.") \
    X(ERR_INVALID_SYNCPOINT, 43, "The sync point does not belong to this sound.") \
    X(ERR_INTERNAL, 44, "The kit met an internal fault.") \
    X(ERR_MAX_AUDIBLE, 45, "Too many sounds of this kind are audible.") \
    X(ERR_MEMORY, 46, "The memory callbacks could not supply the memory asked for.") \
    X(ERR_MEMORY_CANT_POINT, 47, "The sound's memory cannot be locked directly.") \
    X(ERR_MEMORY_INIT, 48, "The memory callbacks cannot be installed once a system exists.") \
    X(ERR_NEEDS_2D, 49, "The call needs a 2D sound.") \
    X(ERR_NEEDS_3D, 50, "The call needs a 3D sound.") \
    X(ERR_NEEDS_SOFTWARE, 51, "The call needs a software-mixed sound.") \
    X(ERR_NET_CONNECT, 52, "The network connection failed.") \
    X(ERR_NET_SOCKET, 53, "A network socket failed.") \
    X(ERR_NOTREADY, 54, "The data is not ready yet; try again.") \
    X(ERR_NET_URL, 55, "The address could not be resolved.") \
    X(ERR_NET_WOULD_BLOCK, 56, "The network operation would block.") \
    X(ERR_OUTPUT_ALLOCATED, 57, "The output device is in use by another program.") \
    X(ERR_OUTPUT_CREATEBUFFER, 58, "The output could not create its buffer.") \
    X(ERR_OUTPUT_DRIVERCALL, 59, "A call to the output driver failed.") \
    X(ERR_OUTPUT_ENUMERATION, 60, "The output could not list its devices.") \
    X(ERR_OUTPUT_FORMAT, 61, "The output device does not take this format.") \
    X(ERR_OUTPUT_INIT, 62, "The output device could not be opened.") \
    X(ERR_OUTPUT_NODRIVERS, 63, "There is no output device.") \
    X(ERR_OUTPUT_NOHARDWARE, 64, "The output has no hardware voices.") \
    X(ERR_OUTPUT_NOSOFTWARE, 65, "The output has no software mixer.") \
    X(ERR_OUTPUT_FILE, 66, "The output file could not be written.") \
    X(ERR_PAN, 67, "The pan is out of range.") \
    X(ERR_PLUGIN, 68, "A plug-in failed.") \
    X(ERR_PLUGIN_MISSING, 69, "A plug-in the sound needs is missing.") \
    X(ERR_PLUGIN_RESOURCE, 70, "A plug-in ran out of resources.") \
    X(ERR_PLUGIN_VERSION, 71, "A plug-in is of another version.") \
    X(ERR_RECORD, 72, "Recording failed.") \
    X(ERR_RECORD_DRIVER, 73, "The recording device does not exist.") \
    X(ERR_REVERB_INSTANCE, 74, "The reverb instance does not exist.") \
    X(ERR_REVERB_CHANNELGROUP, 75, "The channel group's reverb cannot be set.") \
    X(ERR_SOUND_BUSY, 76, "The sound is still loading.") \
    X(ERR_SOUND_STREAM_PLAYING, 77, "The stream is already playing on a channel.") \
    X(ERR_SOUND_RELEASED, 78, "The sound was released.") \
    X(ERR_GROUP_LOOP, 79, "Adding the group would make a loop in the group tree.") \
    X(ERR_GROUP_MASTER, 80, "The master group cannot be changed this way.") \
    X(ERR_GROUP_RELEASED, 81, "The channel group was released.") \
    X(ERR_SPEAKER_MODE, 82, "The speaker mode is not supported.") \
    X(ERR_SOFTWARE_FORMAT, 83, "The software format is not supported.") \
    X(ERR_BUFFER_SIZE, 84, "The buffer size is not supported.") \
    X(ERR_THREAD, 85, "The kit could not start its mixer thread.") \
    X(ERR_UPDATE, 86, "The update was called from inside a kit callback.") \
    X(ERR_VERSION, 87, "The data was made by another version.") \
    X(ERR_EVENT_FAILED, 88, "An event failed.") \
    X(ERR_EVENT_INFOONLY, 89, "The event holds information only.") \
    X(ERR_EVENT_INTERNAL, 90, "An event met an internal fault.") \
    X(ERR_EVENT_MAXSTREAMS, 91, "Too many event streams.") \
    X(ERR_EVENT_MISMATCH, 92, "The event data does not match.") \
    X(ERR_EVENT_NAMECONFLICT, 93, "Two events carry the same name.") \
    X(ERR_EVENT_NOTFOUND, 94, "The event was not found.") \
    X(ERR_MUSIC_UNINITIALIZED, 95, "The music system is not initialised.")

enum : RESULT
{
#define VOREL_AUDIO_KIT_RESULT_CONSTANT(name, number, text) name = number,
    VOREL_AUDIO_KIT_RESULTS(VOREL_AUDIO_KIT_RESULT_CONSTANT)
#undef VOREL_AUDIO_KIT_RESULT_CONSTANT
    RESULT_COUNT = 96
};

// The text of a result; "Unknown error." for a number outside 0..95.
const char* ErrorString(RESULT result);

typedef unsigned int MODE;
enum : MODE
{
    MODE_DEFAULT = 0,
    MODE_LOOP_OFF = 0x1,
    MODE_LOOP_NORMAL = 0x2,
    MODE_2D = 0x8,
    MODE_3D = 0x10,
    MODE_SOFTWARE = 0x40,
    MODE_CREATESTREAM = 0x80,
    MODE_CREATESAMPLE = 0x100,
    MODE_CREATECOMPRESSEDSAMPLE = 0x200,
    MODE_OPENUSER = 0x400,
    MODE_OPENMEMORY = 0x800,
    MODE_OPENRAW = 0x1000,
    MODE_ACCURATETIME = 0x4000,
    MODE_MPEGSEARCH = 0x8000,
    MODE_UNICODE = 0x1000000,
    MODE_IGNORETAGS = 0x2000000,
    MODE_3D_CUSTOMROLLOFF = 0x4000000
};

typedef unsigned int TIMEUNIT;
enum : TIMEUNIT
{
    TIMEUNIT_MS = 1,
    TIMEUNIT_PCM = 2,
    TIMEUNIT_PCMBYTES = 4,
    TIMEUNIT_RAWBYTES = 8
};

enum SOUND_FORMAT
{
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
    SOUND_FORMAT_PCMFLOAT = 5
};

// Container types. Only WAV, raw PCM, Ogg Vorbis and user sounds are decoded; a suggested type of
// any other kind listed here answers ERR_FORMAT.
enum SOUND_TYPE
{
    SOUND_TYPE_UNKNOWN = 0,
    SOUND_TYPE_AIFF = 2,
    SOUND_TYPE_IT = 10,
    SOUND_TYPE_MOD = 12,
    SOUND_TYPE_MPEG = 13,
    SOUND_TYPE_OGGVORBIS = 14,
    SOUND_TYPE_RAW = 16,
    SOUND_TYPE_S3M = 17,
    SOUND_TYPE_USER = 19,
    SOUND_TYPE_WAV = 20,
    SOUND_TYPE_XM = 21,
    SOUND_TYPE_XMA = 22,
    SOUND_TYPE_HARDWARE_DECODER = 24
};

enum OUTPUTTYPE
{
    OUTPUTTYPE_AUTODETECT = 0, // SDL's audio output
    OUTPUTTYPE_NOSOUND = 2,    // a kit thread mixes and discards blocks at real-time pace
    OUTPUTTYPE_FILEWRITER = 5, // one block per System::update (or the time given), appended to a 16-bit stereo WAV file
    OUTPUTTYPE_SDL = 6         // SDL's audio output, asked for by name
};

enum SPEAKERMODE
{
    SPEAKERMODE_RAW = 0,
    SPEAKERMODE_MONO = 1,
    SPEAKERMODE_STEREO = 2,
    SPEAKERMODE_QUAD = 3,
    SPEAKERMODE_SURROUND = 4,
    SPEAKERMODE_5POINT1 = 5,
    SPEAKERMODE_7POINT1 = 6,
    SPEAKERMODE_WIDEST = 7 // the widest mode the device takes
};

typedef unsigned int CAPS;
enum : CAPS
{
    CAPS_NONE = 0,
    CAPS_OUTPUT_MULTICHANNEL = 0x1,
    CAPS_OUTPUT_FORMAT_PCM16 = 0x2,
    CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x4
};

typedef unsigned int INITFLAGS;
enum : INITFLAGS
{
    INIT_NORMAL = 0,
    INIT_ENABLE_PROFILE = 32
};

enum DSP_RESAMPLER
{
    DSP_RESAMPLER_NOINTERP = 0,
    DSP_RESAMPLER_LINEAR = 1
};

typedef int CHANNELINDEX;
enum : CHANNELINDEX
{
    CHANNEL_FREE = -1
};

enum DELAYTYPE
{
    DELAYTYPE_DSPCLOCK_START = 1,
    DELAYTYPE_DSPCLOCK_END = 2
};

enum SYSTEM_CALLBACKTYPE
{
    SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0
};

typedef unsigned int MEMORY_TYPE;
enum : MEMORY_TYPE
{
    MEMORY_STREAM_FILE = 0x1,
    MEMORY_STREAM_DECODE = 0x2,
    MEMORY_SAMPLEDATA = 0x4,
    MEMORY_DSP_BUFFER = 0x8,
    MEMORY_NORMAL = 0x10, // every other allocation: objects, tables, mixer and output buffers
    MEMORY_ALL = 0xFFFFFFFF
};

struct VECTOR
{
    float x, y, z;
};

typedef void* (*MEMORY_ALLOCCALLBACK)(unsigned int size, MEMORY_TYPE type, const char* source);
typedef void* (*MEMORY_REALLOCCALLBACK)(void* block, unsigned int size, MEMORY_TYPE type, const char* source);
typedef void (*MEMORY_FREECALLBACK)(void* block, MEMORY_TYPE type, const char* source);

// A user sound's sample source: fill `length` bytes of the sound's format. Runs on the mixer thread.
typedef RESULT (*SOUND_PCMREADCALLBACK)(Sound* sound, void* data, unsigned int length);
typedef RESULT (*SOUND_PCMSETPOSCALLBACK)(Sound* sound, int subsound, unsigned int position, TIMEUNIT unit);
// User file access. Read answers OK, ERR_FILE_EOF (fewer bytes than asked, the stream ends) or
// ERR_NOTREADY (nothing now: the stream plays silence for that block and asks again).
typedef RESULT (*FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
typedef RESULT (*FILE_CLOSECALLBACK)(void* handle, void* userData);
typedef RESULT (*FILE_READCALLBACK)(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
typedef RESULT (*FILE_SEEKCALLBACK)(void* handle, unsigned int position, void* userData);
// The gain (0 to 1) of a 3D channel at a distance; runs inside System::update.
typedef float (*CB_3D_ROLLOFFCALLBACK)(Channel* channel, float distance);
typedef RESULT (*SYSTEM_CALLBACK)(System* system, SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
// Kit events when the debug level is above 0.
typedef void (*DEBUG_CALLBACK)(int level, const char* message);

// The DSP unit types the kit builds; createDSPByType answers ERR_UNIMPLEMENTED for the others.
enum DSP_TYPE
{
    DSP_TYPE_UNKNOWN = 0,
    DSP_TYPE_LOWPASS = 3,    // cutoff Hz (10..22000), resonance Q (1..10)
    DSP_TYPE_HIGHPASS = 5,   // cutoff Hz (10..22000), resonance Q (1..10)
    DSP_TYPE_ECHO = 6,       // delay ms (10..5000), decay ratio (0..1), max channels (0..16), dry (0..1), wet (0..1)
    DSP_TYPE_DISTORTION = 8, // level (0..1)
    DSP_TYPE_CHORUS = 12,    // dry, wet 1-3 (0..1), delay ms (0.1..100), rate Hz (0..20), depth (0..1)
    DSP_TYPE_SFXREVERB = 17  // the 14 parameters below
};

// The SFX reverb's parameters, by index: levels in millibels, times in seconds.
enum DSP_SFXREVERB
{
    DSP_SFXREVERB_DRYLEVEL,         // -10000..0
    DSP_SFXREVERB_ROOM,             // -10000..0
    DSP_SFXREVERB_ROOMHF,           // -10000..0
    DSP_SFXREVERB_DECAYTIME,        // 0.1..20
    DSP_SFXREVERB_DECAYHFRATIO,     // 0.1..2
    DSP_SFXREVERB_REFLECTIONSLEVEL, // -10000..1000
    DSP_SFXREVERB_REFLECTIONSDELAY, // 0..0.3
    DSP_SFXREVERB_REVERBLEVEL,      // -10000..2000
    DSP_SFXREVERB_REVERBDELAY,      // 0..0.1
    DSP_SFXREVERB_DIFFUSION,        // 0..100 %
    DSP_SFXREVERB_DENSITY,          // 0..100 %
    DSP_SFXREVERB_HFREFERENCE,      // 20..20000 Hz
    DSP_SFXREVERB_ROOMLF,           // -10000..0
    DSP_SFXREVERB_LFREFERENCE       // 20..10000 Hz
};

// The windows of getSpectrum. Of a fixed width: callers hand on numbers from scripts, and
// getSpectrum refuses one outside this list.
enum DSP_FFT_WINDOW : int
{
    DSP_FFT_WINDOW_RECT = 0,
    DSP_FFT_WINDOW_TRIANGLE = 1,
    DSP_FFT_WINDOW_HAMMING = 2,
    DSP_FFT_WINDOW_HANNING = 3,
    DSP_FFT_WINDOW_BLACKMAN = 4,
    DSP_FFT_WINDOW_BLACKMANHARRIS = 5
};

// A custom unit's view of itself in its read callback.
struct DSP_STATE
{
    DSP* instance;
    void* plugindata;
};
// A custom unit's block: `length` frames of `inChannels` interleaved floats in `in`; `out` comes
// filled with a copy of the input and has as many channels. Runs on the mixer thread, under the
// system lock, in blocks of the DSP buffer length. Samples that are not finite are replaced by 0.
typedef RESULT (*DSP_READCALLBACK)(DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                   int outChannels);

// A custom unit: zero it and set the read callback (and the user data, if wanted).
struct DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels; // 0: the mix's channel count
    DSP_READCALLBACK read;
    void* userdata;
};

// Record driver capability bits (getRecordDriverCaps).
enum : CAPS
{
    CAPS_RECORD_PCM8 = 0x8,
    CAPS_RECORD_PCM16 = 0x10,
    CAPS_RECORD_PCM24 = 0x20,
    CAPS_RECORD_PCM32 = 0x40,
    CAPS_RECORD_PCMFLOAT = 0x80
};

// Replaces the record drivers SDL reports by `count` drivers of these names and caps that record
// silence (test doubles); count 0 returns to SDL's drivers.
RESULT Record_SetTestDrivers(System* system, const char* const* names, int count, CAPS caps);

// The creation information of System::createSound; zero it and set cbsize = sizeof.
struct CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;       // bytes of memory data, of a file range, or of a user sound
    unsigned int fileoffset;   // where the sound starts in a file
    int numchannels;           // raw and user sounds
    int defaultfrequency;      // raw and user sounds
    SOUND_FORMAT format;       // raw and user sounds
    unsigned int decodebuffersize; // frames a stream decodes ahead; 0 for the default
    SOUND_TYPE suggestedsoundtype;
    SOUND_PCMREADCALLBACK pcmreadcallback;
    SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    FILE_OPENCALLBACK useropen;
    FILE_CLOSECALLBACK userclose;
    FILE_READCALLBACK userread;
    FILE_SEEKCALLBACK userseek;
    void* userdata;
    int hardwaredecoderpolicy; // stored; there is no hardware decoder
};

// The channel's send into the shared 3D reverb: Room in millibels (0 full, -10000 nothing).
struct REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    DSP* ConnectionPoint;
};

// A 3D reverb's environment, 20 fields of 4 bytes in this order. Levels are in millibels,
// times in seconds, diffusion and density in percent.
struct REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};
static_assert(sizeof(REVERB_PROPERTIES) == 80, "20 fields of 4 bytes");

// Routes every allocation of the kit through the three callbacks (types outside typeMask use
// malloc). Only before the first System_Create or after the last system's release; no pool.
RESULT Memory_Initialize(void* pool, int poolLength, MEMORY_ALLOCCALLBACK allocate,
                         MEMORY_REALLOCCALLBACK reallocate, MEMORY_FREECALLBACK release, MEMORY_TYPE typeMask);
RESULT System_Create(System** system);
// A level above 0 sends the kit's events to the debug callback.
RESULT Debug_SetLevel(int level);
RESULT Debug_GetLevel(int* level);
RESULT Debug_SetCallback(DEBUG_CALLBACK callback);

class System
{
public:
    RESULT init(int maxChannels, INITFLAGS flags, void* extraDriverData);
    // Stops everything and releases the channel groups; the system can be initialised again.
    RESULT close();
    // Closes when initialised and frees the system and its sounds.
    RESULT release();
    // Runs the roll-off callback over the playing 3D channels, raises device callbacks and, on the
    // file writer, mixes one block.
    RESULT update();
    // As update, but the file writer writes the frames of `seconds` (the sample rate times the
    // time, the fraction of a frame carried to the next call), so the file keeps the caller's
    // time; the other outputs keep their own pace. A negative time is the plain update.
    RESULT update(double seconds);

    RESULT setOutput(OUTPUTTYPE output);
    RESULT getOutput(OUTPUTTYPE* output);
    RESULT getNumDrivers(int* count);
    RESULT getDriver(int* driver);
    RESULT setDriver(int driver);
    RESULT getDriverCaps(int driver, CAPS* caps, int* maxFrequency, SPEAKERMODE* speakerMode);
    RESULT setSpeakerMode(SPEAKERMODE mode);
    RESULT getSpeakerMode(SPEAKERMODE* mode);
    RESULT setSoftwareFormat(int sampleRate, SOUND_FORMAT format, int outputChannels, int maxInputChannels,
                             DSP_RESAMPLER resampler);
    RESULT getSoftwareFormat(int* sampleRate, SOUND_FORMAT* format, int* outputChannels, int* maxInputChannels,
                             DSP_RESAMPLER* resampler, int* bits);
    RESULT setDSPBufferSize(unsigned int length, int count);
    RESULT getDSPBufferSize(unsigned int* length, int* count);
    RESULT setStreamBufferSize(unsigned int size, TIMEUNIT unit);
    RESULT getStreamBufferSize(unsigned int* size, TIMEUNIT* unit);
    RESULT setCallback(SYSTEM_CALLBACK callback);
    RESULT set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback);
    RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    RESULT get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    RESULT set3DListenerAttributes(int listener, const VECTOR* position, const VECTOR* velocity,
                                   const VECTOR* forward, const VECTOR* up);
    RESULT get3DListenerAttributes(int listener, VECTOR* position, VECTOR* velocity, VECTOR* forward, VECTOR* up);

    RESULT getMasterChannelGroup(ChannelGroup** group);
    RESULT createChannelGroup(const char* name, ChannelGroup** group);
    // A 3D reverb (inactive, off until it gets properties); freed at close.
    RESULT createReverb(Reverb** reverb);
    RESULT createSound(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* info, Sound** sound);
    RESULT createStream(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* info, Sound** sound);
    RESULT playSound(CHANNELINDEX index, Sound* sound, bool paused, Channel** channel);
    // A channel whose samples come from a unit (taken out of any group it sat in): the unit's read
    // callback gets silence in and writes the channel's stereo block.
    RESULT playDSP(CHANNELINDEX index, DSP* dsp, bool paused, Channel** channel);
    // A unit of a built-in type with its default parameters, bypass off, active, in no group.
    RESULT createDSPByType(DSP_TYPE type, DSP** dsp);
    // A custom unit whose samples come from description->read.
    RESULT createDSP(const DSP_DESCRIPTION* description, DSP** dsp);

    // Recording over SDL's capture devices (or the test drivers). recordStart records into a
    // one-channel user sound (MODE_OPENUSER) from its start, wrapping when `loop` is set, else
    // stopping when it is full; the device's samples are converted to the sound's rate and format.
    RESULT getRecordNumDrivers(int* count);
    // The name, cut to nameLength - 1 bytes and terminated.
    RESULT getRecordDriverInfo(int id, char* name, int nameLength);
    RESULT getRecordDriverCaps(int id, CAPS* caps, int* minFrequency, int* maxFrequency);
    RESULT recordStart(int id, Sound* sound, bool loop);
    RESULT recordStop(int id);
    RESULT isRecording(int id, bool* recording);
    // The frame the next recorded sample goes to.
    RESULT getRecordPosition(int id, unsigned int* position);
    RESULT getChannelsPlaying(int* count);
    // Frames mixed since init, as a 64-bit count split into words.
    RESULT getDSPClock(unsigned int* high, unsigned int* low);
    RESULT getInitFlags(INITFLAGS* flags);
    RESULT setUserData(void* data);
    RESULT getUserData(void** data);

protected:
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    // Stops the channels playing it, then frees it.
    RESULT release();
    RESULT getSystemObject(System** system);
    RESULT setMode(MODE mode);
    RESULT getMode(MODE* mode);
    RESULT getFormat(SOUND_TYPE* type, SOUND_FORMAT* format, int* channels, int* bits);
    RESULT setDefaults(float frequency, float volume, float pan, int priority);
    RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    RESULT getLength(unsigned int* length, TIMEUNIT unit);
    // A sample's bytes in its own format: at most two regions (this kit always answers one).
    RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                unsigned int* len2);
    RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    RESULT setUserData(void* data);
    RESULT getUserData(void** data);

protected:
    Sound() = default;
    ~Sound() = default;
};

// A handle: a slot and a generation. Once the channel ends, is stopped or is stolen, every call on
// it answers ERR_INVALID_HANDLE.
class Channel
{
public:
    RESULT stop();
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT isPlaying(bool* playing);
    RESULT setPosition(unsigned int position, TIMEUNIT unit);
    RESULT getPosition(unsigned int* position, TIMEUNIT unit);
    // Hz; a negative frequency plays backwards.
    RESULT setFrequency(float frequency);
    RESULT getFrequency(float* frequency);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setPan(float pan);
    RESULT getPan(float* pan);
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);
    RESULT setPriority(int priority);
    RESULT getPriority(int* priority);
    RESULT set3DAttributes(const VECTOR* position, const VECTOR* velocity);
    RESULT get3DAttributes(VECTOR* position, VECTOR* velocity);
    RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance);
    RESULT set3DPanLevel(float level);
    RESULT get3DPanLevel(float* level);
    RESULT set3DSpread(float degrees);
    RESULT get3DSpread(float* degrees);
    RESULT set3DDopplerLevel(float level);
    RESULT get3DDopplerLevel(float* level);
    RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    RESULT get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume);
    RESULT set3DConeOrientation(const VECTOR* orientation);
    RESULT setReverbProperties(const REVERB_CHANNELPROPERTIES* properties);
    RESULT getReverbProperties(REVERB_CHANNELPROPERTIES* properties);
    RESULT setChannelGroup(ChannelGroup* group);
    RESULT getChannelGroup(ChannelGroup** group);
    // Start (DSPCLOCK_START) or end (DSPCLOCK_END) at a frame of the mixing clock; 0 clears it.
    RESULT setDelay(DELAYTYPE type, unsigned int high, unsigned int low);
    RESULT getDelay(DELAYTYPE type, unsigned int* high, unsigned int* low);
    RESULT setMode(MODE mode);
    RESULT getMode(MODE* mode);
    RESULT getCurrentSound(Sound** sound);
    RESULT getIndex(int* index);
    RESULT setUserData(void* data);
    RESULT getUserData(void** data);
    // The last `count` frames the channel mixed, of one output channel (0 left, 1 right).
    RESULT getWaveData(float* data, int count, int channelOffset);
    // `count` magnitudes (0 to 1, count a power of two from 64 to 8192) over 0 to half the rate, of
    // the last 2 x count frames mixed, through a window. Kept from the first call on.
    RESULT getSpectrum(float* spectrum, int count, int channelOffset, DSP_FFT_WINDOW window);

protected:
    Channel() = default;
    ~Channel() = default;
};

class ChannelGroup
{
public:
    // Its channels and child groups move to the master group. The master group cannot be released.
    RESULT release();
    // Moves `group` under this one, detaching it from its old parent.
    RESULT addGroup(ChannelGroup* group);
    RESULT getParentGroup(ChannelGroup** group);
    RESULT getNumGroups(int* count);
    RESULT getNumChannels(int* count);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT getName(char* name, int length);
    // The last `count` frames of the group's output, of one output channel.
    RESULT getWaveData(float* data, int count, int channelOffset);
    RESULT getSpectrum(float* spectrum, int count, int channelOffset, DSP_FFT_WINDOW window);
    // Appends a unit to the group's chain (taking it out of where it was).
    RESULT addDSP(DSP* dsp);
    RESULT setUserData(void* data);
    RESULT getUserData(void** data);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

// A DSP unit: a built-in filter or a custom read callback. Parameters are clamped into their
// ranges (a value that is not finite is refused).
class DSP
{
public:
    // Detaches and frees the unit, after the block in progress; a channel it generates stops.
    RESULT release();
    // Detaches the unit from its group or channel.
    RESULT remove();
    RESULT getType(DSP_TYPE* type);
    RESULT getNumParameters(int* count);
    RESULT setParameter(int index, float value);
    RESULT getParameter(int index, float* value);
    RESULT setBypass(bool bypass);
    RESULT getBypass(bool* bypass);
    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT setUserData(void* data);
    RESULT getUserData(void** data);

protected:
    DSP() = default;
    ~DSP() = default;
};

// A spherical zone of the one shared reverb on the master output: with the listener inside the
// minimum distance it weighs 1, falling linearly to 0 at the maximum. The wet level is the sum
// of the active zones' weights (at most 1); their properties are blended by the weights.
class Reverb
{
public:
    RESULT release();
    RESULT set3DAttributes(const VECTOR* position, float minDistance, float maxDistance);
    RESULT get3DAttributes(VECTOR* position, float* minDistance, float* maxDistance);
    RESULT setProperties(const REVERB_PROPERTIES* properties);
    RESULT getProperties(REVERB_PROPERTIES* properties);
    RESULT setActive(bool active);
    RESULT getActive(bool* active);

protected:
    Reverb() = default;
    ~Reverb() = default;
};
} // namespace FMOD
