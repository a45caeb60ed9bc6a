// Test internal calls of the download binding tests: the loopback test server, its request log,
// and bounded waits that poll the connections.

#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Platform/Network/URLConnection.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<TestServer> s_Server;

const LoggedRequest* LastRequest(std::vector<LoggedRequest>& requests)
{
    requests = s_Server ? s_Server->Requests() : std::vector<LoggedRequest>();
    return requests.empty() ? nullptr : &requests.back();
}
}

MonoString* ICall_VorelTests_DownloadCalls_StartServer()
{
    if (!s_Server)
        s_Server.reset(new TestServer());
    return s_Server->IsRunning() ? StdStringToScriptingString(s_Server->URL("")) : nullptr;
}

int32_t ICall_VorelTests_DownloadCalls_RequestCount()
{
    return s_Server ? int32_t(s_Server->Requests().size()) : 0;
}

MonoString* ICall_VorelTests_DownloadCalls_LastRequestHeader(MonoString* name)
{
    std::vector<LoggedRequest> requests;
    const LoggedRequest* request = LastRequest(requests);
    const std::string wanted = MonoStringToUTF8String(name);
    const std::string* value = request ? request->Header(wanted.c_str()) : nullptr;
    return value ? StdStringToScriptingString(*value) : nullptr;
}

MonoString* ICall_VorelTests_DownloadCalls_LastRequestMethod()
{
    std::vector<LoggedRequest> requests;
    const LoggedRequest* request = LastRequest(requests);
    return request ? StdStringToScriptingString(request->method) : nullptr;
}

// The body as logged (one character per byte).
MonoArray* ICall_VorelTests_DownloadCalls_LastRequestBody()
{
    std::vector<LoggedRequest> requests;
    const LoggedRequest* request = LastRequest(requests);
    const std::string body = request ? request->body : std::string();
    MonoArray* array = NewScriptingArray(mono_get_byte_class(), body.size());
    if (!body.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, 1), body.data(), body.size());
    return array;
}

MonoBoolean ICall_VorelTests_DownloadCalls_PollUntilDone(MonoObject* www, double seconds)
{
    WWW* download = static_cast<WWW*>(GetPointerWrapperRecord(www));
    return download && PollUntil([download] { return download->IsDone(); }, seconds);
}

int32_t ICall_VorelTests_DownloadCalls_RunningConnections() { return GetRunningURLConnectionCount(); }

// One pass of the connections, as the host run loop makes once per frame.
void ICall_VorelTests_DownloadCalls_PollConnections() { URLConnectionPoll(); }

// Writes a PNG (or a JPEG) of a width x height RGB24 gradient to the path.
MonoBoolean ICall_VorelTests_DownloadCalls_WriteImageFile(MonoString* path, MonoBoolean png, int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    ImageReference image(width, height, width * 3, kTexFormatRGB24, pixels.data());
    DynamicArray<uint8_t> bytes;
    if (!(png ? ConvertImageToPNGBuffer(image, bytes) : ConvertImageToJPGBuffer(image, bytes)))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), MonoStringToUTF8String(path));
}

int32_t ICall_VorelTests_DownloadCalls_TextureFormatOf(MonoObject* texture)
{
    Texture2D* native = dynamic_cast<Texture2D*>(ScriptingObjectToObject(texture));
    return native ? int32_t(native->GetTextureFormat()) : -1;
}

namespace
{
int s_LastCompressRequest = -1;
void RecordImageLoadRequest(const Texture2D&, bool compress) { s_LastCompressRequest = compress ? 1 : 0; }
}

// A 4 x 4 texture of the native format, for the image loads.
MonoObject* ICall_VorelTests_DownloadCalls_NewTextureOfFormat(int32_t format)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (!texture || !texture->InitTexture(4, 4, TextureFormat(format), 0, 1, 0))
        return nullptr;
    return ObjectToManagedWrapper(texture);
}

// From now on the image loads' compression requests are recorded; the last one is answered by
// LastCompressRequest (1 asked, 0 not, -1 no load since the start).
void ICall_VorelTests_DownloadCalls_StartImageLoadRecording()
{
    s_LastCompressRequest = -1;
    SetImageLoadRequestObserver(&RecordImageLoadRequest);
}

int32_t ICall_VorelTests_DownloadCalls_StopImageLoadRecording()
{
    SetImageLoadRequestObserver(nullptr);
    return s_LastCompressRequest;
}

// The absolute paths of the files the cache holds for the URL and version, one a line; "" when it
// holds none.
MonoString* ICall_VorelTests_DownloadCalls_CachedFiles(MonoString* url, int32_t version)
{
    const std::string folder = GetCachedBundleFolder(MonoStringToUTF8String(url), version);
    std::vector<std::string> names;
    std::string lines;
    if (!folder.empty() && ReadCacheInfoFile(folder, nullptr, &names))
        for (const std::string& name : names)
            lines += MakeAbsolutePath(AppendPathName(folder, name)) + "\n";
    return StdStringToScriptingString(lines);
}
