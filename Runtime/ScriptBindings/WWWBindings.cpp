// Script calls of downloads (VorelEngine.WWW) and of the bundle download cache (VorelEngine.Caching).
// A script download owns one reference on its native download through its first field, m_Ptr
// (null once disposed). The download threads retain and release the same download, so only the
// decrement of a count above 1 may run off the main thread; the last release is queued for the
// main thread, where downloads live.

#include "Platform/Network/URLConnection.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/CachedDownload.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace WWWBindingsDetail
{
const char* const kDisposedMessage = "WWW class has already been disposed.";
const char* const kPolicyMessage = "No valid crossdomain policy available to allow access";
const double kGetURLTimeoutSeconds = 30.0;

void ReleaseDownload(void* pointer) { static_cast<WWW*>(pointer)->Release(); }

// The download of a live script object; NullReferenceException when it was disposed.
WWW& DownloadOrRaise(MonoObject* self)
{
    WWW* download = self ? static_cast<WWW*>(GetPointerWrapperRecord(self)) : nullptr;
    if (!download)
        RaiseNullException("%s", kDisposedMessage);
    return *download;
}

bool IsCached(WWW& download) { return download.GetType() == kWWWTypeCached; }

void CheckPolicyOrRaise(WWW& download)
{
    if (!download.GetSecurityPolicy())
        RaiseSecurityException("%s", kPolicyMessage);
}

// A header text as the log shows it: CR, LF and NUL spelled out.
std::string ShowHeaderText(const std::string& text)
{
    std::string shown;
    for (char c : text)
    {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

// A header string in UTF-8; false when it holds CR, LF or NUL, and then the text is the string with
// those characters kept (non-ASCII shown as '?'), for the error.
bool HeaderStringToUTF8(MonoString* string, std::string& text)
{
    text.clear();
    if (!string)
        return true;
    const uint16_t* units = ScriptingStringUnits(string);
    const int count = ScriptingStringLength(string);
    bool clean = true;
    for (int i = 0; i < count; ++i)
        clean = clean && units[i] != 0 && units[i] != '\r' && units[i] != '\n';
    if (clean)
    {
        text = MonoStringToUTF8String(string);
        return true;
    }
    for (int i = 0; i < count; ++i)
        text += units[i] < 0x80 ? char(units[i]) : '?';
    return false;
}

// Pairs of the array (a repeated name keeps its last value, an odd last element is ignored); a pair
// whose name or value holds CR, LF or NUL would change the request and is left out with an error.
WWWHeaders HeadersFromArray(MonoArray* array)
{
    WWWHeaders headers;
    const size_t count = array ? GetScriptingArrayLength(array) : 0;
    for (size_t i = 0; i + 1 < count; i += 2)
    {
        std::string name, value;
        const bool nameClean = HeaderStringToUTF8(GetScriptingArrayStringElement(array, i), name);
        const bool valueClean = HeaderStringToUTF8(GetScriptingArrayStringElement(array, i + 1), value);
        if (!nameClean || !valueClean)
        {
            VOREL_ERROR("WWW: the header \"" + ShowHeaderText(name) +
                        "\" is not sent: a header name or value may not hold CR, LF or NUL (value \"" +
                        ShowHeaderText(value) + "\")");
            continue;
        }
        headers[name] = value;
    }
    return headers;
}

MonoArray* NewByteArray(const unsigned char* data, size_t size)
{
    MonoArray* array = NewScriptingArray(mono_get_byte_class(), size);
    if (array && size && data)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, 1), data, size);
    return array;
}

// A new empty Texture2D made as the platform's script textures are; its decoder sets its size and
// format.
Texture2D* NewScriptTexture()
{
    return static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
}

void SetField(MonoObject* object, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    if (field)
        mono_field_set_value(object, field, value);
}
} // namespace WWWBindingsDetail

using namespace WWWBindingsDetail;

void ICall_VorelEngine_WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    CheckNotNullOrRaise(self);
    const ICallString address(url);
    const WWWHeaders headerMap = HeadersFromArray(headers);
    // The connection copies the body when it starts, inside Create: the array's storage is read only
    // here, while no collection can move it.
    const char* body = nullptr;
    int bodyLength = -1;
    if (postData)
    {
        bodyLength = int(GetScriptingArrayLength(postData));
        body = bodyLength ? GetScriptingArrayElementAddress(postData, 0, 1) : nullptr;
    }
    WWW* download = WWW::Create(address.c_str(), body, bodyLength, headerMap);
    WWW* previous = static_cast<WWW*>(GetPointerWrapperRecord(self));
    SetPointerWrapperRecord(self, download);
    if (previous)
        previous->Release();
}

void ICall_VorelEngine_WWW__ctor(MonoObject* self, MonoString* url, int32_t version, uint32_t crc)
{
    CheckNotNullOrRaise(self);
    const ICallString address(url);
    WWW* download = new WWWCached(address.c_str(), version, crc);
    WWW* previous = static_cast<WWW*>(GetPointerWrapperRecord(self));
    SetPointerWrapperRecord(self, download);
    if (previous)
        previous->Release();
}

// Also the finalizer's call: off the main thread only a decrement that cannot be the last runs at
// once; the last release is queued for the main thread.
void ICall_VorelEngine_WWW_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    if (!self)
        return;
    WWW* download = static_cast<WWW*>(GetPointerWrapperRecord(self));
    SetPointerWrapperRecord(self, nullptr);
    if (!download)
        return;
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (cancel && mainThread)
        download->Cancel();
    if (mainThread)
        download->Release();
    else
        PushDeferredRelease(&ReleaseDownload, download);
}

MonoBoolean ICall_VorelEngine_WWW_get_isDone(MonoObject* self) { return DownloadOrRaise(self).IsDone(); }

float ICall_VorelEngine_WWW_get_progress(MonoObject* self)
{
    WWW& download = DownloadOrRaise(self);
    return download.IsDone() ? 1.0f : download.GetProgress();
}

float ICall_VorelEngine_WWW_get_uploadProgress(MonoObject* self) { return DownloadOrRaise(self).GetUploadProgress(); }

int32_t ICall_VorelEngine_WWW_get_bytesDownloaded(MonoObject* self) { return DownloadOrRaise(self).GetPartialSize(); }

int32_t ICall_VorelEngine_WWW_get_size(MonoObject* self)
{
    WWW& download = DownloadOrRaise(self);
    return download.IsDone() ? download.GetSize() : 0;
}

MonoString* ICall_VorelEngine_WWW_get_error(MonoObject* self)
{
    const char* error = DownloadOrRaise(self).GetError();
    return error ? NewScriptingStringOrEmpty(error) : nullptr;
}

MonoString* ICall_VorelEngine_WWW_get_url(MonoObject* self) { return NewScriptingStringOrEmpty(DownloadOrRaise(self).GetUrl()); }

MonoString* ICall_VorelEngine_WWW_get_responseHeadersString(MonoObject* self)
{
    return StdStringToScriptingString(DownloadOrRaise(self).GetResponseHeaders());
}

MonoArray* ICall_VorelEngine_WWW_get_bytes(MonoObject* self)
{
    WWW& download = DownloadOrRaise(self);
    if (IsCached(download))
    {
        VOREL_ERROR(kCachedDataError);
        return nullptr;
    }
    CheckPolicyOrRaise(download);
    if (!download.IsDone())
        return NewByteArray(nullptr, 0);
    const unsigned char* data = download.GetData();
    return NewByteArray(data, data ? size_t(download.GetSize()) : 0);
}

MonoObject* ICall_VorelEngine_WWW_GetTexture(MonoObject* self, MonoBoolean markNonReadable)
{
    WWW& download = DownloadOrRaise(self);
    if (IsCached(download))
    {
        VOREL_ERROR(kCachedDataError);
        return nullptr;
    }
    Texture2D* texture = NewScriptTexture();
    if (!texture)
        return nullptr;
    // The texture's creation may run script code: the download is looked up again.
    WWW* current = static_cast<WWW*>(GetPointerWrapperRecord(self));
    if (!current)
        RaiseNullException("GetRef");
    if (current->IsDone())
        LoadMemoryBufferIntoTexture(*texture, current->GetData(), current->GetSize(), false, markNonReadable ? 1 : 0);
    else
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0);
    return ObjectToManagedWrapper(texture);
}

void ICall_VorelEngine_WWW_LoadImageIntoTexture(MonoObject* self, MonoObject* tex)
{
    WWW& download = DownloadOrRaise(self);
    if (IsCached(download))
    {
        VOREL_ERROR(kCachedDataError);
        return;
    }
    if (!download.IsDone())
        return;
    Texture2D* texture = dynamic_cast<Texture2D*>(ScriptingObjectToObject(tex));
    if (!texture)
        RaiseNullReferenceExceptionEmpty();
    const TextureFormat format = texture->GetTextureFormat();
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    LoadMemoryBufferIntoTexture(*texture, download.GetData(), download.GetSize(), compress);
}

MonoObject* ICall_VorelEngine_WWW_GetAudioClip(MonoObject* self, MonoBoolean threeD, MonoBoolean stream, int32_t audioType)
{
    WWW& download = DownloadOrRaise(self);
    IAudio* audio = GetAudioModule();
    if (!audio)
        return nullptr;
    if (IsCached(download))
    {
        VOREL_ERROR(kCachedDataError);
        return nullptr;
    }
    Object* clip = audio->CreateAudioClipFromStream(download, threeD, stream, audioType);
    return clip ? ObjectToManagedWrapper(clip) : nullptr;
}

// This platform's audio module decodes Ogg Vorbis from memory, so the clip is made.
MonoObject* ICall_VorelEngine_WWW_get_oggVorbis(MonoObject* self)
{
    WWW& download = DownloadOrRaise(self);
    IAudio* audio = GetAudioModule();
    if (!audio)
        return nullptr;
    if (IsCached(download))
    {
        VOREL_ERROR(kCachedDataError);
        return nullptr;
    }
    if (!download.IsDone())
        return nullptr;
    Object* clip = audio->CreateAudioClipFromPath(download.GetUrl(), download.GetData(), size_t(download.GetSize()));
    return clip ? ObjectToManagedWrapper(clip) : nullptr;
}

MonoObject* ICall_VorelEngine_WWW_get_assetBundle(MonoObject* self)
{
    WWW& download = DownloadOrRaise(self);
    AssetBundle* bundle = nullptr;
    if (IsCached(download))
    {
        WWWCached& cached = static_cast<WWWCached&>(download);
        if (cached.IsDownloadDone())
            bundle = cached.GetAssetBundle();
    }
    else
        bundle = WWW::GetAssetBundle(download);
    return bundle ? ObjectToManagedWrapper(bundle) : nullptr;
}

void ICall_VorelEngine_WWW_LoadVorelWeb(MonoObject* self)
{
    WWW& download = DownloadOrRaise(self);
    if (!download.IsDone())
        return;
    CheckPolicyOrRaise(download);
    VOREL_LOG(FormatString("Requested loading vorel web file %s. This will only be loaded in the web player.", download.GetUrl()));
}

int32_t ICall_VorelEngine_WWW_get_threadPriority(MonoObject* self) { return DownloadOrRaise(self).GetThreadPriority(); }

void ICall_VorelEngine_WWW_set_threadPriority(MonoObject* self, int32_t priority)
{
    DownloadOrRaise(self).SetThreadPriority(priority);
}

MonoBoolean ICall_VorelEngine_WWW_enforceWebSecurityRestrictions(MonoObject* self)
{
    DownloadOrRaise(self);
    return false;
}

// Waits for the download (the connections polled here, at most 30 s) and answers its text; a
// failure or a time-out is logged and answers "".
MonoString* ICall_VorelEngine_WWW_GetURL(MonoString* url)
{
    const std::string address = ICallStringToStdString(&url);
    WWW* download = WWW::Create(address.c_str(), nullptr, -1, WWWHeaders());
    struct Releaser
    {
        WWW* download;
        ~Releaser() { download->Release(); }
    } releaser{download};
    CheckPolicyOrRaise(*download);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kGetURLTimeoutSeconds);
    while (!download->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        URLConnectionPoll();
        if (!download->IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!download->IsDone())
    {
        VOREL_ERROR("WWW.GetURL: " + address + " did not finish within 30 seconds");
        download->Cancel();
        return NewScriptingStringOrEmpty("");
    }
    if (const char* error = download->GetError())
    {
        VOREL_ERROR("WWW.GetURL: " + address + " failed: " + error);
        return NewScriptingStringOrEmpty("");
    }
    const unsigned char* data = download->GetData();
    return RangeToScriptingString(reinterpret_cast<const char*>(data), data ? size_t(download->GetSize()) : 0);
}

// Caching.

MonoBoolean ICall_VorelEngine_Caching_CleanCache()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache && Caching::CleanCache(*cache);
}

MonoBoolean ICall_VorelEngine_Caching_CleanNamedCache(MonoString* name)
{
    // The whole string, embedded NULs kept, so that the name rule sees them.
    return Caching::CleanNamedCache(MonoStringToUTF8String(name));
}

MonoBoolean ICall_VorelEngine_Caching_DeleteFromCache(MonoString*) { return false; }

int32_t ICall_VorelEngine_Caching_GetVersionFromCache(MonoString*) { return -1; }

MonoBoolean ICall_VorelEngine_Caching_IsVersionCached(MonoString* url, int32_t version)
{
    return Caching::IsVersionCached(ICallStringToStdString(&url), version);
}

MonoBoolean ICall_VorelEngine_Caching_MarkAsUsed(MonoString* url, int32_t version)
{
    return Caching::MarkAsUsed(ICallStringToStdString(&url), version);
}

void ICall_VorelEngine_Caching_SetNoBackupFlag(MonoString* url, int32_t version)
{
    Caching::SetNoBackupFlag(ICallStringToStdString(&url), version);
}

void ICall_VorelEngine_Caching_ResetNoBackupFlag(MonoString* url, int32_t version)
{
    Caching::ResetNoBackupFlag(ICallStringToStdString(&url), version);
}

MonoArray* ICall_VorelEngine_Caching_get_index()
{
    std::vector<Cache*> caches = Caching::GetIndex();
    ScriptingClassPtr recordClass = GetCommonScriptingClass(91);
    if (!recordClass)
        RaiseNullException("VorelEngine.CacheIndex is not loaded");
    return RecordVectorToScriptingArray(caches, recordClass, [](Cache* cache, MonoObject* record) {
        MonoString* name = NewScriptingStringOrEmpty(cache->GetName().c_str());
        int32_t bytesUsed = int32_t(cache->GetSpaceOccupied());
        int32_t expires = int32_t(cache->GetExpiration());
        SetField(record, "name", name);
        SetField(record, "bytesUsed", &bytesUsed);
        SetField(record, "expires", &expires);
    });
}

int64_t ICall_VorelEngine_Caching_get_spaceFree() { return GetCachingManager().GetSpaceFree(); }
int64_t ICall_VorelEngine_Caching_get_spaceAvailable() { return GetCachingManager().GetSpaceFree(); }
int64_t ICall_VorelEngine_Caching_get_spaceOccupied() { return int64_t(GetCachingManager().GetSpaceOccupied()); }
int64_t ICall_VorelEngine_Caching_get_spaceUsed() { return int64_t(GetCachingManager().GetSpaceOccupied()); }
int64_t ICall_VorelEngine_Caching_get_maximumAvailableDiskSpace() { return int64_t(Caching::GetMaximumAvailableDiskSpace()); }

void ICall_VorelEngine_Caching_set_maximumAvailableDiskSpace(int64_t bytes)
{
    Caching::SetMaximumAvailableDiskSpace(uint64_t(bytes));
}

int32_t ICall_VorelEngine_Caching_get_expirationDelay() { return Caching::GetExpirationDelay(); }

void ICall_VorelEngine_Caching_set_expirationDelay(int32_t seconds)
{
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        Caching::SetExpirationDelay(*cache, seconds);
}

MonoBoolean ICall_VorelEngine_Caching_get_enabled() { return GetCachingManager().IsEnabled(); }
void ICall_VorelEngine_Caching_set_enabled(MonoBoolean enabled) { Caching::SetEnabled(enabled); }
MonoBoolean ICall_VorelEngine_Caching_get_ready() { return Caching::GetReady(); }
