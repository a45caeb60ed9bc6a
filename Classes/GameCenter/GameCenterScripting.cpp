#include "Classes/GameCenter/GameCenter.h"

#if VOREL_HAS_SCRIPTING
#include "Classes/GameCenter/GameCenterQueue.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/AppState/ApplicationState.h"
#include "Classes/AppState/PlatformLog.h"
#include "Platform/Social/GameKit.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
enum { kCommonGameCenterPlatform = 114, kCommonGcScoreData = 115, kCommonGcAchievementData = 116 };

std::atomic<MonoDomain*> gDomain(nullptr);
// Achievement identifier to achievement; null until the first successful load. Completion
// threads and the main thread both use it, so it is locked.
std::mutex gCacheMutex;
std::unique_ptr<std::map<std::string, GameKit::Achievement>> gAchievementCache;
std::atomic<bool> gShowDefaultBanner(false);

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}

// Attaches a completion thread to the recorded domain for the scope (nothing on the main thread).
// A thread the runtime refuses (every attach slot is held) must not call into scripts: the scope
// then logs one error naming the completion and tests false, and the caller drops its script calls.
class AttachScope
{
public:
    explicit AttachScope(const char* completion)
        : m_Handle(ScriptingThreadAttachIfNeeded(gDomain.load() ? gDomain.load() : mono_get_root_domain()))
        , m_Usable(m_Handle != nullptr || Thread::CurrentThreadIsMainThread())
    {
        if (!m_Usable)
            VOREL_ERROR(FormatString("GameCenter: the completion %s was dropped: its thread could not be attached "
                                     "to the scripting runtime",
                                     completion));
    }
    ~AttachScope()
    {
        if (m_Handle)
            ScriptingThreadDetachIfAttached();
    }
    explicit operator bool() const { return m_Usable; }

private:
    void* m_Handle;
    bool m_Usable;
};

MonoClass* PlatformClass()
{
    return reinterpret_cast<MonoClass*>(GetCommonScriptingClass(kCommonGameCenterPlatform));
}

void InvokeStatic(const char* name, void** args, int count)
{
    MonoClass* klass = PlatformClass();
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, count) : nullptr;
    if (!method)
    {
        Print("GameCenterPlatform has no method %s\n", name);
        return;
    }
    ScriptingObjectPtr exception = nullptr;
    InvokeStaticScriptingMethod(method, args, &exception);
}

void CallGameCenterPlatformInt(const char* name, int value)
{
    AttachScope attach(name);
    if (!attach)
        return;
    void* args[] = {&value};
    InvokeStatic(name, args, 1);
}

void CallGameCenterPlatformRecord(const char* name, void* record, int index)
{
    AttachScope attach(name);
    if (!attach)
        return;
    void* args[] = {record, &index};
    InvokeStatic(name, args, 2);
}

void CallGameCenterPlatformObject(const char* name, MonoObject* object)
{
    AttachScope attach(name);
    if (!attach)
        return;
    void* args[] = {object};
    InvokeStatic(name, args, 1);
}

void DeliverQueued(const char* name, int argument)
{
    if (argument == kGameCenterNoArgument)
        InvokeStatic(name, nullptr, 0);
    else
    {
        void* args[] = {&argument};
        InvokeStatic(name, args, 1);
    }
}

MonoString* Text(const std::string& text)
{
    return text.empty() ? nullptr : StdStringToScriptingString(text);
}

int32_t Seconds1970(double seconds)
{
    return int32_t(std::trunc(seconds));
}

// Texture2D of 76 x 76 ARGB32, one image, no mipmaps, contents not filled.
MonoObject* CreateDefaultPlayerImage()
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    texture->InitTexture(76, 76, kTexFormatARGB32, 0, 1);
    return ObjectToManagedWrapper(texture);
}

MonoObject* ImageToScriptTexture(const GameKit::Image* image)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    const int width = image ? image->width : 0;
    const int height = image ? image->height : 0;
    if (texture->InitTexture(width, height, kTexFormatARGB32, 0, 1) && image)
    {
        // The image's PNG encoding (rows top first in the image, bottom first in engine images).
        std::vector<uint8_t> rows(image->rgba.size());
        const size_t rowBytes = size_t(width) * 4;
        for (int y = 0; y < height; ++y)
            memcpy(&rows[size_t(height - 1 - y) * rowBytes], &image->rgba[size_t(y) * rowBytes], rowBytes);
        ImageReference reference(width, height, int(rowBytes), kTexFormatRGBA32, rows.data());
        DynamicArray<uint8_t> png;
        if (ConvertImageToPNGBuffer(reference, png))
        {
            if (Thread::CurrentThreadIsMainThread())
                LoadMemoryBufferIntoTexture(*texture, png.data(), int(png.size()));
            else if (LoadPNGIntoTexture(*texture, png.data(), int(png.size())))
            {
                // A completion thread decodes into the texture's memory only: the graphics device
                // belongs to the main thread, which uploads the queued texture in its next frame
                // (a texture destroyed before then leaves the queue).
                Texture2D::QueuePendingUpload(texture);
            }
        }
    }
    return ObjectToManagedWrapper(texture);
}

MonoObject* PhotoResultToTexture(const GameKit::Image* photo, const GameKit::Error* error)
{
    if (!error)
        return ImageToScriptTexture(photo);
    Print("Failed to download image: %s\n", error->description.c_str());
    if (error->domain == GameKit::kGKErrorDomain && error->code == 3)
        Print("The user probably does not have a profile photo set up\n");
    if (!photo)
        return CreateDefaultPlayerImage();
    Print("Using cached image\n");
    return ImageToScriptTexture(photo);
}

// The local player's image is stored by a completion thread and read by the main thread.
std::mutex gImageMutex;

void SetLocalPlayerImage(MonoObject* texture)
{
    GameCenterSupport* support = GetGameCenterSupport();
    const ScriptingGCHandle handle = texture ? mono_gchandle_new(texture, false) : 0;
    std::lock_guard<std::mutex> lock(gImageMutex);
    const ScriptingGCHandle old = support->localPlayerImage;
    support->localPlayerImage = handle;
    if (old)
        mono_gchandle_free(old);
}

MonoObject* StoredLocalPlayerImage(GameCenterSupport* support)
{
    std::lock_guard<std::mutex> lock(gImageMutex);
    return support->localPlayerImage ? mono_gchandle_get_target(support->localPlayerImage) : nullptr;
}

void TriggerCallback(bool friends)
{
    if (friends)
        QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    else
        QueueGameCenterCallbackNoArg("TriggerUsersCallbackWrapper");
}

void ProcessUsers(const std::vector<GameKit::Player>& players, bool friends)
{
    AttachScope attach(friends ? "LoadFriends" : "LoadUsers");
    if (!attach)
        return;
    const int n = int(players.size());
    CallGameCenterPlatformInt(friends ? "ClearFriends" : "ClearUsers", n);
    const bool photos = IsSystemVersionAtLeast("5.0");
    // One counter per request: loads that overlap each trigger once, after their own photos.
    std::shared_ptr<std::atomic<int>> loaded = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < n; ++i)
    {
        GcUserProfileData record;
        record.m_UserName = Text(players[size_t(i)].alias);
        record.m_UserID = Text(players[size_t(i)].playerID);
        record.m_IsFriend = players[size_t(i)].isFriend ? 1 : 0;
        record.m_Image = photos ? nullptr : CreateDefaultPlayerImage();
        CallGameCenterPlatformRecord(friends ? "SetFriends" : "SetUser", &record, i);
        if (!photos)
            continue;
        GameKit::LoadPlayerPhoto(players[size_t(i)].playerID, [i, n, friends, loaded](const GameKit::Image* photo,
                                                                                   const GameKit::Error* error) {
            // A photo whose thread is refused stays unset; it still counts towards the trigger.
            AttachScope attach("LoadPlayerPhoto");
            if (attach)
            {
                MonoObject* texture = PhotoResultToTexture(photo, error);
                int index = i;
                void* args[] = {texture, &index};
                InvokeStatic(friends ? "SetFriendImage" : "SetUserImage", args, 2);
            }
            if (loaded->fetch_add(1) + 1 == n)
                TriggerCallback(friends);
        });
    }
    if (n == 0 || !photos)
        TriggerCallback(friends);
}

void LoadUsers(const std::vector<std::string>* ids, bool friends)
{
    if (!ids)
    {
        TriggerCallback(friends);
        return;
    }
    GameKit::LoadPlayers(*ids, [friends](const std::vector<GameKit::Player>* players, const GameKit::Error* error) {
        if (error || !players)
        {
            Print("Error while loading user list\n");
            TriggerCallback(friends);
            return;
        }
        ProcessUsers(*players, friends);
    });
}

std::vector<std::string> ScriptStringArrayToNSArray(ScriptingArrayPtr array)
{
    std::vector<std::string> ids;
    const size_t n = array ? GetScriptingArrayLength(array) : 0;
    for (size_t i = 0; i < n; ++i)
    {
        MonoString* s = GetScriptingArrayStringElement(array, i);
        ids.push_back(s ? ScriptingStringToUTF8(s) : std::string());
    }
    return ids;
}

void FillScoreRecord(GcScoreData& record, const GameKit::Score& score)
{
    record.m_Category = Text(score.category);
    record.m_ValueLow = int32_t(uint32_t(uint64_t(score.value) & 0xFFFFFFFFu));
    record.m_ValueHigh = int32_t(uint32_t(uint64_t(score.value) >> 32));
    record.m_Date = Seconds1970(score.date);
    record.m_FormattedValue = Text(score.formattedValue);
    record.m_PlayerID = Text(score.playerID);
    record.m_Rank = score.rank;
}

// Stores a record into element i of a managed array of records, through the write barrier.
template<class Record>
void SetArrayRecord(MonoArray* array, MonoClass* recordClass, size_t i, const Record& record)
{
    char* slot = mono_array_addr_with_size(array, int(sizeof(Record)), uintptr_t(i));
    mono_gc_wbarrier_value_copy(slot, const_cast<Record*>(&record), 1, recordClass);
}

void InvokeOnLeaderboard(MonoObject* leaderboard, const char* name, void** args)
{
    MonoMethod* method = nullptr;
    for (MonoClass* k = mono_object_get_class(leaderboard); k && !method; k = mono_class_get_parent(k))
        method = mono_class_get_method_from_name(k, name, 1);
    if (!method)
    {
        Print("GcLeaderboard has no method %s\n", name);
        return;
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, leaderboard, args, &exception);
    if (exception)
        Print("GcLeaderboard.%s raised an exception\n", name);
}

void PushLeaderboardDetails(MonoObject* leaderboard, const GameKit::LeaderboardQuery& query)
{
    if (query.hasLocalPlayerScore)
    {
        GcScoreData record;
        FillScoreRecord(record, query.localPlayerScore);
        void* args[] = {&record};
        InvokeOnLeaderboard(leaderboard, "SetLocalScore", args);
    }
    else
        Print("No local player score found\n");
    uint32_t maxRange = query.maxRange;
    void* rangeArgs[] = {mono_value_box(mono_domain_get(), mono_get_uint32_class(), &maxRange)};
    // A boxed value for a value parameter: the runtime wants the unboxed data.
    rangeArgs[0] = mono_object_unbox(static_cast<MonoObject*>(rangeArgs[0]));
    InvokeOnLeaderboard(leaderboard, "SetMaxRange", rangeArgs);
    void* titleArgs[] = {StdStringToScriptingString(query.hasTitle ? query.title : std::string())};
    InvokeOnLeaderboard(leaderboard, "SetTitle", titleArgs);
}

void LoadLeaderboardScores(std::shared_ptr<GameKit::LeaderboardQuery> query, ScriptingGCHandle scriptObject, int flag)
{
    GameKit::LoadScores(query, [query, scriptObject, flag](const std::vector<GameKit::Score>* scores,
                                                           const GameKit::Error* error) {
        AttachScope attach("LoadScores");
        if (!attach)
            return;
        MonoClass* recordClass = reinterpret_cast<MonoClass*>(GetCommonScriptingClass(kCommonGcScoreData));
        const size_t n = scores ? scores->size() : 0;
        MonoArray* array = mono_array_new(mono_domain_get(), recordClass, uintptr_t(n));
        MonoObject* leaderboard = scriptObject ? mono_gchandle_get_target(scriptObject) : nullptr;
        if (error)
        {
            NSLog("Failed to load scores %s\n", error->description.c_str());
            if (flag == 1)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
            {
                const GameKit::Score& s = (*scores)[i];
                NSLog("Nr %d: %s - %s - %.0f\n", int(i), s.playerID.c_str(), s.formattedValue.c_str(), s.date);
                GcScoreData record;
                FillScoreRecord(record, s);
                SetArrayRecord(array, recordClass, i, record);
            }
            if (flag == 1)
            {
                if (leaderboard)
                {
                    void* args[] = {array};
                    InvokeOnLeaderboard(leaderboard, "SetScores", args);
                    PushLeaderboardDetails(leaderboard, *query);
                }
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
            }
        }
        if (flag == 0)
            CallGameCenterPlatformObject("ScoreLoaderCallbackWrapper", reinterpret_cast<MonoObject*>(array));
    });
}

void FillCache(const std::vector<GameKit::Achievement>& achievements, bool print)
{
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gAchievementCache.reset(new std::map<std::string, GameKit::Achievement>());
    for (const GameKit::Achievement& a : achievements)
    {
        if (print)
            Print("Adding to cache %s - %f\n", a.identifier.c_str(), a.percentComplete);
        (*gAchievementCache)[a.identifier] = a;
    }
}

void ReportProgress(double progress, const std::string& identifier)
{
    std::unique_lock<std::mutex> lock(gCacheMutex);
    if (!gAchievementCache)
    {
        lock.unlock();
        GameKit::LoadAchievements([progress, identifier](const std::vector<GameKit::Achievement>* achievements,
                                                         const GameKit::Error* error) {
            if (error || !achievements)
            {
                Print("Failed to populate achievement cache\n");
                return;
            }
            FillCache(*achievements, true);
            ReportProgress(progress, identifier);
        });
        return;
    }
    Print("Looking for %s, cache count is %d\n", identifier.c_str(), int(gAchievementCache->size()));
    auto found = gAchievementCache->find(identifier);
    GameKit::Achievement report;
    if (found != gAchievementCache->end())
    {
        if (found->second.percentComplete >= 100.0 || progress <= found->second.percentComplete)
        {
            Print("Already reported %s\n", identifier.c_str());
            QueueGameCenterCallback("ProgressCallbackWrapper", 0);
            return;
        }
        found->second.percentComplete = progress;
        report = found->second;
    }
    else
    {
        report.identifier = identifier;
        report.percentComplete = progress;
        if (IsSystemVersionAtLeast("5.0"))
            report.showsCompletionBanner = gShowDefaultBanner.load();
        (*gAchievementCache)[identifier] = report;
    }
    lock.unlock();
    Print("Reporting achievement %s, with %f\n", identifier.c_str(), report.percentComplete);
    GameKit::ReportAchievement(report, [](const GameKit::Error* error) {
        QueueGameCenterCallback("ProgressCallbackWrapper", error ? 0 : 1);
    });
}

// The view wrappers: each lives until its controller's delegate call.
void PresentController(GameKit::GKViewController* controller)
{
    controller->didFinish = [](GameKit::GKViewController* finished) {
        GameKit::SetPresentedGameKitController(nullptr, GetRootViewController());
        delete finished;
    };
    GameKit::SetPresentedGameKitController(controller, GetRootViewController());
}

void ShowLeaderboard(const char* category, int timeScope)
{
    GameKit::GKLeaderboardViewController* controller = new GameKit::GKLeaderboardViewController();
    if (category)
    {
        controller->SetCategory(category);
        controller->SetTimeScope(timeScope);
    }
    PresentController(controller);
}
}

GameCenterSupport* GetGameCenterSupport()
{
    static GameCenterSupport* support = [] {
        GameCenterSupport* s = new GameCenterSupport();
        s->supported = GameKit::IsPlayerClassAvailable() && IsSystemVersionAtLeast("4.1");
        if (!s->supported)
            Print("Warning, GameCenter is not supported on this device\n");
        MonoDomain* expected = nullptr;
        gDomain.compare_exchange_strong(expected, mono_domain_get());
        return s;
    }();
    return support;
}

void GameCenterAuthenticate(GameCenterSupport* support)
{
    if (!support->supported)
    {
        CallGameCenterPlatformInt("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (GameKit::IsLocalPlayerAuthenticated())
    {
        CallGameCenterPlatformInt("AuthenticateCallbackWrapper", 1);
        return;
    }
    GameKit::Authenticate([](const GameKit::Error* error) {
        if (!GameKit::IsLocalPlayerAuthenticated())
        {
            Print("Failed to authenticate local user %s\n", error ? error->description.c_str() : "");
            QueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
            return;
        }
        if (IsSystemVersionAtLeast("5.0"))
        {
            Print("User authenticated (>iOS5)\n");
            GameKit::LoadLocalPlayerPhoto([](const GameKit::Image* photo, const GameKit::Error* photoError) {
                AttachScope attach("LoadLocalPlayerPhoto");
                if (!attach)
                    return;
                SetLocalPlayerImage(PhotoResultToTexture(photo, photoError));
                QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
            });
            return;
        }
        Print("User authenticated\n");
        AttachScope attach("Authenticate");
        if (!attach)
            return;
        SetLocalPlayerImage(CreateDefaultPlayerImage());
        QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
    });
}

bool IsLocalPlayerAuthenticated(GameCenterSupport* support)
{
    return support->supported && GameKit::IsLocalPlayerAuthenticated();
}

std::string GetLocalPlayerName(GameCenterSupport* support)
{
    return support->supported ? GameKit::GetLocalPlayerAlias() : std::string();
}

std::string GetLocalPlayerID(GameCenterSupport* support)
{
    return support->supported ? GameKit::GetLocalPlayerID() : std::string();
}

bool IsLocalPlayerUnderage(GameCenterSupport* support)
{
    return support->supported && GameKit::IsLocalPlayerUnderage();
}

ScriptingObjectPtr GetLocalPlayerImage(GameCenterSupport* support)
{
    if (support->supported && GameKit::IsLocalPlayerAuthenticated())
        if (MonoObject* image = StoredLocalPlayerImage(support))
            return image;
    MonoObject* image = CreateDefaultPlayerImage();
    SetLocalPlayerImage(image);
    return image;
}

void LoadGameCenterFriends(GameCenterSupport* support)
{
    if (!support->supported || !GameKit::IsLocalPlayerAuthenticated())
    {
        Print("Must authenticate first\n");
        CallGameCenterPlatformInt("FriendsCallbackWrapper", 0);
        return;
    }
    // The friends load's error is not told apart from success: a nil list triggers at once.
    GameKit::LoadFriends([](const std::vector<std::string>* ids, const GameKit::Error*) { LoadUsers(ids, true); });
}

void LoadGameCenterUsers(ScriptingArrayPtr playerIDs)
{
    const std::vector<std::string> ids = ScriptStringArrayToNSArray(playerIDs);
    LoadUsers(&ids, false);
}

void LoadAchievementDescriptions()
{
    GameKit::LoadAchievementDescriptions([](const std::vector<GameKit::AchievementDescription>* descriptions,
                                            const GameKit::Error* error) {
        AttachScope attach("LoadAchievementDescriptions");
        if (!attach)
            return;
        if (error || !descriptions)
        {
            NSLog("Failed to load achievement descriptions %s\n", error ? error->description.c_str() : "");
            QueueGameCenterCallback("ClearAchievementDescriptions", 0);
            QueueGameCenterCallbackNoArg("TriggerAchievementDescriptionCallback");
            return;
        }
        const int n = int(descriptions->size());
        CallGameCenterPlatformInt("ClearAchievementDescriptions", n);
        if (n == 0)
        {
            Print("Achievement description loading was successful but none were returned\n");
            QueueGameCenterCallbackNoArg("TriggerAchievementDescriptionCallback");
            return;
        }
        std::shared_ptr<std::atomic<int>> loaded = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < n; ++i)
        {
            const GameKit::AchievementDescription& d = (*descriptions)[size_t(i)];
            GcAchievementDescriptionData record;
            record.m_Identifier = Text(d.identifier);
            record.m_Title = Text(d.title);
            record.m_Image = nullptr;
            record.m_AchievedDescription = Text(d.achievedDescription);
            record.m_UnachievedDescription = Text(d.unachievedDescription);
            record.m_Hidden = d.hidden ? 1 : 0;
            record.m_Points = d.maximumPoints;
            CallGameCenterPlatformRecord("SetAchievementDescription", &record, i);
            GameKit::LoadAchievementDescriptionImage(d.identifier, [i, n, loaded](const GameKit::Image* image,
                                                                                  const GameKit::Error* imageError) {
                // An image whose thread is refused stays unset; it still counts towards the trigger.
                AttachScope attach("LoadAchievementDescriptionImage");
                if (imageError)
                    Print("Failed to load achievement image nr %d\n", i);
                else if (attach)
                {
                    int index = i;
                    void* args[] = {ImageToScriptTexture(image), &index};
                    InvokeStatic("SetAchievementDescriptionImage", args, 2);
                }
                if (loaded->fetch_add(1) + 1 == n)
                    QueueGameCenterCallbackNoArg("TriggerAchievementDescriptionCallback");
            });
        }
    });
}

void LoadAchievements()
{
    GameKit::LoadAchievements([](const std::vector<GameKit::Achievement>* achievements, const GameKit::Error* error) {
        AttachScope attach("LoadAchievements");
        if (!attach)
            return;
        MonoClass* recordClass = reinterpret_cast<MonoClass*>(GetCommonScriptingClass(kCommonGcAchievementData));
        MonoArray* array;
        if (error || !achievements)
        {
            NSLog("Failed to load achievements %s\n", error ? error->description.c_str() : "");
            array = mono_array_new(mono_domain_get(), recordClass, 0);
        }
        else
        {
            const size_t n = achievements->size();
            array = mono_array_new(mono_domain_get(), recordClass, uintptr_t(n));
            Print("Achievements loaded %d\n", int(n));
            FillCache(*achievements, false);
            for (size_t i = 0; i < n; ++i)
            {
                const GameKit::Achievement& a = (*achievements)[i];
                NSLog("Nr %d: %s - %d - %.0f\n", int(i), a.identifier.c_str(), a.completed ? 1 : 0, a.lastReportedDate);
                GcAchievementData record;
                record.m_Identifier = Text(a.identifier);
                record.m_PercentCompleted = a.percentComplete;
                record.m_Completed = a.completed ? 1 : 0;
                record.m_Hidden = a.hidden ? 1 : 0;
                record.m_LastReportedDate = Seconds1970(a.lastReportedDate);
                SetArrayRecord(array, recordClass, i, record);
            }
        }
        CallGameCenterPlatformObject("AchievementCallbackWrapper", reinterpret_cast<MonoObject*>(array));
    });
}

void ReportAchievementProgress(const char* identifier, double percent)
{
    ReportProgress(percent, identifier ? identifier : "");
}

void ReportScore(int64_t score, const char* category)
{
    GameKit::Score s;
    s.category = category ? category : "";
    s.value = score;
    GameKit::ReportScore(s, [](const GameKit::Error* error) { QueueGameCenterCallback("ScoreCallbackWrapper", error ? 0 : 1); });
}

void LoadScores(const char* category)
{
    std::shared_ptr<GameKit::LeaderboardQuery> query = std::make_shared<GameKit::LeaderboardQuery>();
    query->category = category ? category : "";
    query->timeScope = 2;
    query->rangeStart = 1;
    query->rangeLength = 1;
    LoadLeaderboardScores(query, 0, 0);
}

void ShowAchievementsUI()
{
    PresentController(new GameKit::GKAchievementViewController());
}

void ShowLeaderboardUI()
{
    ShowLeaderboard(nullptr, 2);
}

void ShowSpecificLeaderboardUI(const char* category, int timeScope)
{
    ShowLeaderboard(category ? category : "", timeScope);
}

void ResetAllAchievements()
{
    GameKit::ResetAchievements(
        [](const GameKit::Error* error) { QueueGameCenterCallback("TriggerResetAchievementCallback", error ? 0 : 1); });
}

void SetShowDefaultAchievementBanner(bool show)
{
    gShowDefaultBanner.store(show);
}

void GcLeaderboardReset(GcLeaderboardHolder& holder)
{
    holder.query.reset();
    if (holder.scriptObject)
        mono_gchandle_free(holder.scriptObject);
    holder.scriptObject = 0;
}

void GcLeaderboardCreate(GcLeaderboardHolder& holder)
{
    holder.query = std::make_shared<GameKit::LeaderboardQuery>();
}

void GcLeaderboardCreateWithUsers(GcLeaderboardHolder& holder, ScriptingArrayPtr playerIDs)
{
    holder.query = std::make_shared<GameKit::LeaderboardQuery>();
    holder.query->hasPlayerIDs = true;
    holder.query->playerIDs = ScriptStringArrayToNSArray(playerIDs);
}

void GcLeaderboardSetScriptObject(GcLeaderboardHolder& holder, ScriptingObjectPtr leaderboard)
{
    if (holder.scriptObject)
        mono_gchandle_free(holder.scriptObject);
    holder.scriptObject = leaderboard ? mono_gchandle_new_weakref(leaderboard, false) : 0;
}

void GcLeaderboardSetQuery(GcLeaderboardHolder& holder, const char* category, int rangeStart, int rangeLength,
                           int playerScope, int timeScope)
{
    if (!holder.query)
        return;
    holder.query->category = category ? category : "";
    holder.query->timeScope = timeScope;
    holder.query->playerScope = playerScope;
    holder.query->rangeStart = rangeStart;
    holder.query->rangeLength = rangeLength;
    LoadLeaderboardScores(holder.query, holder.scriptObject, 1);
}

bool GcLeaderboardIsLoading(const GcLeaderboardHolder& holder)
{
    return holder.query && GameKit::IsQueryLoading(*holder.query);
}

void GcLeaderboardRelease(GcLeaderboardHolder& holder)
{
    holder.query.reset();
    if (holder.scriptObject)
        mono_gchandle_free(holder.scriptObject);
    holder.scriptObject = 0;
}

void RegisterGameCenterScripting()
{
    SetGameCenterCallbackInvoker(&DeliverQueued);
}

void ResetGameCenterStateForTests()
{
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gAchievementCache.reset();
    gShowDefaultBanner.store(false);
}
#endif
