#include "Platform/Social/GameKit.h"

#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostJson.h"
#include "Platform/Host/InputScript.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace GameKit
{
const char kGKErrorDomain[] = "GKErrorDomain";
}

using namespace GameKit;

namespace
{
const size_t kMaxEntries = 10000;
const int kMaxImageSide = 1024;
const int kWorkerCount = 4;

struct OptionalImage
{
    bool hasImage = false;
    Image image;
    bool hasError = false;
    Error error;
};

struct PlayerEntry
{
    Player player;
    OptionalImage photo;
};

struct DescriptionEntry
{
    AchievementDescription description;
    OptionalImage image;
};

struct Leaderboard
{
    std::string category;
    std::string title;
    std::vector<Score> scores;
    bool hasLocal = false;
    Score local;
};

struct ServiceState
{
    Player local;
    bool underage = false;
    bool authenticated = false;
    bool authenticates = true;
    bool hasAuthenticateError = false;
    Error authenticateError;
    OptionalImage localPhoto;
    std::vector<std::string> friends;
    std::vector<PlayerEntry> players;
    std::vector<DescriptionEntry> descriptions;
    std::vector<Achievement> achievements;
    std::vector<Leaderboard> leaderboards;
    std::deque<std::pair<std::string, Error>> failures;
    // Observations.
    std::vector<Achievement> reportedAchievements;
    std::vector<Score> reportedScores;
    std::vector<LeaderboardQuery> scoreRequests;
    int authenticateRequests = 0;
};

std::mutex gStateMutex;
ServiceState gState;

// The worker pool: handlers run in the order their requests complete.
class Workers
{
public:
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
            m_Hold = false;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
    }

    void Submit(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Threads.empty())
            for (int i = 0; i < kWorkerCount; ++i)
                m_Threads.emplace_back([this] { Run(); });
        m_Tasks.push_back(std::move(task));
        ++m_Pending;
        m_Wake.notify_one();
    }

    bool WaitUntilIdle(double seconds)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Idle.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Pending == 0; });
    }

    void Hold(bool hold)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Hold = hold;
        }
        m_Wake.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Stop || (!m_Hold && !m_Tasks.empty()); });
            if (m_Stop)
                return;
            std::function<void()> task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
            if (--m_Pending == 0)
                m_Idle.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Idle;
    std::deque<std::function<void()>> m_Tasks;
    std::vector<std::thread> m_Threads;
    int m_Pending = 0;
    bool m_Hold = false;
    bool m_Stop = false;
};

Workers& GetWorkers()
{
    static Workers workers;
    return workers;
}

void Submit(std::function<void()> task)
{
    GetWorkers().Submit(std::move(task));
}

// Takes the first injected failure of the request (state locked by the caller).
bool TakeFailure(const char* request, Error& error)
{
    for (auto it = gState.failures.begin(); it != gState.failures.end(); ++it)
        if (it->first == request)
        {
            error = it->second;
            gState.failures.erase(it);
            return true;
        }
    return false;
}

// Profile reading.
bool Fail(std::string& error, const std::string& where, const char* reason)
{
    error = where + ": " + reason;
    return false;
}

bool ReadText(const PlatformValue& object, const char* key, std::string& out)
{
    const PlatformValue* v = object.Find(key);
    if (!v)
        return true;
    if (!v->IsString())
        return false;
    out = v->GetBytes();
    return true;
}

bool ReadBool(const PlatformValue& object, const char* key, bool& out)
{
    const PlatformValue* v = object.Find(key);
    if (!v)
        return true;
    if (!v->IsNumber() || v->GetEncoding() != 'c')
        return false;
    out = v->BoolValue();
    return true;
}

bool ReadNumber(const PlatformValue& object, const char* key, double& out)
{
    const PlatformValue* v = object.Find(key);
    if (!v)
        return true;
    if (!v->IsNumber() || v->GetEncoding() == 'c')
        return false;
    out = v->DoubleValue();
    return true;
}

bool ReadInteger(const PlatformValue& object, const char* key, int64_t minimum, int64_t maximum, int64_t& out)
{
    const PlatformValue* v = object.Find(key);
    if (!v)
        return true;
    if (!v->IsNumber() || (v->GetEncoding() != 'i' && v->GetEncoding() != 'q'))
        return false;
    if (v->LongLongValue() < minimum || v->LongLongValue() > maximum)
        return false;
    out = v->LongLongValue();
    return true;
}

bool ReadError(const PlatformValue& v, Error& error)
{
    if (v.GetType() != PlatformValue::kDictionary)
        return false;
    error = Error();
    return ReadText(v, "domain", error.domain) && ReadInteger(v, "code", INT32_MIN, INT32_MAX, error.code) &&
           ReadText(v, "description", error.description);
}

bool ReadImage(const PlatformValue& v, Image& image)
{
    if (v.GetType() != PlatformValue::kDictionary)
        return false;
    int64_t w = 0, h = 0;
    if (!ReadInteger(v, "width", 0, kMaxImageSide, w) || !ReadInteger(v, "height", 0, kMaxImageSide, h))
        return false;
    image.width = int(w);
    image.height = int(h);
    const size_t bytes = size_t(w) * size_t(h) * 4;
    image.rgba.assign(bytes, 0xFF);
    if (const PlatformValue* rgba = v.Find("rgba"))
    {
        if (rgba->GetType() != PlatformValue::kArray || rgba->GetCount() != bytes)
            return false;
        for (size_t i = 0; i < bytes; ++i)
        {
            const PlatformValue& b = rgba->At(i);
            if (!b.IsNumber() || b.GetEncoding() != 'i' || b.IntValue() < 0 || b.IntValue() > 255)
                return false;
            image.rgba[i] = uint8_t(b.IntValue());
        }
    }
    return true;
}

bool ReadOptionalImage(const PlatformValue& object, const char* imageKey, const char* errorKey, OptionalImage& out)
{
    if (const PlatformValue* v = object.Find(imageKey))
    {
        if (!ReadImage(*v, out.image))
            return false;
        out.hasImage = true;
    }
    if (const PlatformValue* v = object.Find(errorKey))
    {
        if (!ReadError(*v, out.error))
            return false;
        out.hasError = true;
    }
    return true;
}

bool ReadScore(const PlatformValue& v, const std::string& category, Score& score)
{
    if (v.GetType() != PlatformValue::kDictionary)
        return false;
    int64_t rank = 0;
    score = Score();
    score.category = category;
    return ReadText(v, "playerID", score.playerID) && ReadText(v, "formattedValue", score.formattedValue) &&
           ReadInteger(v, "value", INT64_MIN, INT64_MAX, score.value) && ReadNumber(v, "date", score.date) &&
           ReadInteger(v, "rank", 0, INT32_MAX, rank) && ((score.rank = int(rank)), true);
}

const PlatformValue* List(const PlatformValue& profile, const char* key, bool& ok)
{
    const PlatformValue* v = profile.Find(key);
    if (v && (v->GetType() != PlatformValue::kArray || v->GetCount() > kMaxEntries))
        ok = false;
    return v;
}

bool ParseProfileValue(const PlatformValue& profile, ServiceState& s, std::string& error)
{
    if (profile.GetType() != PlatformValue::kDictionary)
        return Fail(error, "profile", "not an object");
    if (const PlatformValue* lp = profile.Find("localPlayer"))
    {
        if (lp->GetType() != PlatformValue::kDictionary || !ReadText(*lp, "playerID", s.local.playerID) ||
            !ReadText(*lp, "alias", s.local.alias) || !ReadBool(*lp, "underage", s.underage) ||
            !ReadBool(*lp, "authenticated", s.authenticated) || !ReadBool(*lp, "authenticates", s.authenticates) ||
            !ReadOptionalImage(*lp, "photo", "photoError", s.localPhoto))
            return Fail(error, "localPlayer", "bad entry");
        if (const PlatformValue* e = lp->Find("authenticateError"))
        {
            if (!ReadError(*e, s.authenticateError))
                return Fail(error, "localPlayer", "bad authenticateError");
            s.hasAuthenticateError = true;
        }
    }
    bool ok = true;
    if (const PlatformValue* friends = List(profile, "friends", ok))
        for (const PlatformValue& f : friends->GetArray())
        {
            if (!f.IsString())
                return Fail(error, "friends", "not a list of IDs");
            s.friends.push_back(f.GetBytes());
        }
    if (const PlatformValue* players = List(profile, "players", ok))
        for (const PlatformValue& p : players->GetArray())
        {
            PlayerEntry entry;
            if (p.GetType() != PlatformValue::kDictionary || !ReadText(p, "playerID", entry.player.playerID) ||
                !ReadText(p, "alias", entry.player.alias) || !ReadBool(p, "isFriend", entry.player.isFriend) ||
                !ReadOptionalImage(p, "photo", "photoError", entry.photo))
                return Fail(error, "players", "bad entry");
            s.players.push_back(entry);
        }
    if (const PlatformValue* descriptions = List(profile, "achievementDescriptions", ok))
        for (const PlatformValue& d : descriptions->GetArray())
        {
            DescriptionEntry entry;
            AchievementDescription& a = entry.description;
            int64_t points = 0;
            if (d.GetType() != PlatformValue::kDictionary || !ReadText(d, "identifier", a.identifier) ||
                !ReadText(d, "title", a.title) || !ReadText(d, "achievedDescription", a.achievedDescription) ||
                !ReadText(d, "unachievedDescription", a.unachievedDescription) || !ReadBool(d, "hidden", a.hidden) ||
                !ReadInteger(d, "maximumPoints", 0, INT32_MAX, points) ||
                !ReadOptionalImage(d, "image", "imageError", entry.image))
                return Fail(error, "achievementDescriptions", "bad entry");
            a.maximumPoints = int(points);
            s.descriptions.push_back(entry);
        }
    if (const PlatformValue* achievements = List(profile, "achievements", ok))
        for (const PlatformValue& v : achievements->GetArray())
        {
            Achievement a;
            if (v.GetType() != PlatformValue::kDictionary || !ReadText(v, "identifier", a.identifier) ||
                !ReadNumber(v, "percentComplete", a.percentComplete) || !ReadBool(v, "completed", a.completed) ||
                !ReadBool(v, "hidden", a.hidden) || !ReadNumber(v, "lastReportedDate", a.lastReportedDate))
                return Fail(error, "achievements", "bad entry");
            s.achievements.push_back(a);
        }
    if (const PlatformValue* boards = List(profile, "leaderboards", ok))
        for (const PlatformValue& b : boards->GetArray())
        {
            Leaderboard board;
            if (b.GetType() != PlatformValue::kDictionary || !ReadText(b, "category", board.category) ||
                !ReadText(b, "title", board.title))
                return Fail(error, "leaderboards", "bad entry");
            bool listOk = true;
            if (const PlatformValue* scores = List(b, "scores", listOk))
                for (const PlatformValue& sc : scores->GetArray())
                {
                    Score score;
                    if (!ReadScore(sc, board.category, score))
                        return Fail(error, "leaderboards", "bad score");
                    board.scores.push_back(score);
                }
            if (!listOk)
                return Fail(error, "leaderboards", "bad score list");
            if (const PlatformValue* local = b.Find("localPlayerScore"))
            {
                if (!ReadScore(*local, board.category, board.local))
                    return Fail(error, "leaderboards", "bad localPlayerScore");
                board.hasLocal = true;
            }
            s.leaderboards.push_back(board);
        }
    if (const PlatformValue* failures = List(profile, "failures", ok))
        for (const PlatformValue& f : failures->GetArray())
        {
            std::string request;
            Error e;
            if (!ReadError(f, e) || !ReadText(f, "request", request) || request.empty())
                return Fail(error, "failures", "bad entry");
            s.failures.emplace_back(request, e);
        }
    if (!ok)
        return Fail(error, "profile", "a list is not a list or holds more than 10000 entries");
    return true;
}

void CompletePhoto(const OptionalImage& photo, bool known, PhotoHandler handler, const Error* injected)
{
    Error missing{kGKErrorDomain, 3, "The requested photo is not available"};
    if (injected)
        handler(nullptr, injected);
    else if (!known || (!photo.hasImage && !photo.hasError))
        handler(nullptr, &missing);
    else
        handler(photo.hasImage ? &photo.image : nullptr, photo.hasError ? &photo.error : nullptr);
}

GKViewController* gPresented = nullptr;
UIViewController* gPresenter = nullptr;

bool GameCenterEventArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    if (arguments.size() != 1 || arguments[0] != "dismiss")
    {
        reason = "expected \"dismiss\"";
        return false;
    }
    return true;
}

void HandleGameCenterEvent(const InputScriptEvent&)
{
    DismissPresentedGameKitController();
}
}

bool GameKit::IsPlayerClassAvailable()
{
    return HostDevice::Current().GetProfile().hasGameKit;
}

bool GameKit::SetProfile(const PlatformValue& profile, std::string& error)
{
    ServiceState s;
    if (!ParseProfileValue(profile, s, error))
        return false;
    std::lock_guard<std::mutex> lock(gStateMutex);
    gState = std::move(s);
    return true;
}

bool GameKit::LoadProfile(const std::string& path, std::string& error)
{
    PlatformValue value;
    if (!LoadHostJsonFile(path, value, error))
        return false;
    return SetProfile(value, error);
}

void GameKit::ResetService()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    gState = ServiceState();
}

bool GameKit::IsLocalPlayerAuthenticated()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.authenticated;
}

std::string GameKit::GetLocalPlayerAlias()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.local.alias;
}

std::string GameKit::GetLocalPlayerID()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.local.playerID;
}

bool GameKit::IsLocalPlayerUnderage()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.underage;
}

void GameKit::Authenticate(ErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    ++gState.authenticateRequests;
    Error error;
    bool failed = TakeFailure("authenticate", error);
    if (!failed && !gState.authenticates)
    {
        failed = true;
        error = gState.hasAuthenticateError ? gState.authenticateError
                                            : Error{kGKErrorDomain, 2, "The requested operation has been cancelled."};
    }
    if (!failed)
        gState.authenticated = true;
    Submit([handler, failed, error] { handler(failed ? &error : nullptr); });
}

void GameKit::LoadFriends(std::function<void(const std::vector<std::string>*, const Error*)> handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    if (TakeFailure("loadFriends", error))
        Submit([handler, error] { handler(nullptr, &error); });
    else
    {
        std::vector<std::string> ids = gState.friends;
        Submit([handler, ids] { handler(&ids, nullptr); });
    }
}

void GameKit::LoadLocalPlayerPhoto(PhotoHandler handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    const bool failed = TakeFailure("loadPhoto", error);
    OptionalImage photo = gState.localPhoto;
    Submit([handler, failed, error, photo] { CompletePhoto(photo, true, handler, failed ? &error : nullptr); });
}

void GameKit::LoadPlayers(const std::vector<std::string>& ids,
                          std::function<void(const std::vector<Player>*, const Error*)> handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    if (TakeFailure("loadPlayers", error))
    {
        Submit([handler, error] { handler(nullptr, &error); });
        return;
    }
    std::vector<Player> players;
    for (const std::string& id : ids)
        for (const PlayerEntry& p : gState.players)
            if (p.player.playerID == id)
            {
                players.push_back(p.player);
                break;
            }
    Submit([handler, players] { handler(&players, nullptr); });
}

void GameKit::LoadPlayerPhoto(const std::string& playerID, PhotoHandler handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    const bool failed = TakeFailure("loadPhoto", error);
    OptionalImage photo;
    bool known = false;
    for (const PlayerEntry& p : gState.players)
        if (p.player.playerID == playerID)
        {
            photo = p.photo;
            known = true;
        }
    Submit([handler, failed, error, photo, known] { CompletePhoto(photo, known, handler, failed ? &error : nullptr); });
}

void GameKit::LoadAchievementDescriptions(
    std::function<void(const std::vector<AchievementDescription>*, const Error*)> handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    if (TakeFailure("loadAchievementDescriptions", error))
    {
        Submit([handler, error] { handler(nullptr, &error); });
        return;
    }
    std::vector<AchievementDescription> descriptions;
    for (const DescriptionEntry& d : gState.descriptions)
        descriptions.push_back(d.description);
    Submit([handler, descriptions] { handler(&descriptions, nullptr); });
}

void GameKit::LoadAchievementDescriptionImage(const std::string& identifier, PhotoHandler handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    const bool failed = TakeFailure("loadDescriptionImage", error);
    OptionalImage image;
    bool known = false;
    for (const DescriptionEntry& d : gState.descriptions)
        if (d.description.identifier == identifier)
        {
            image = d.image;
            known = true;
        }
    Submit([handler, failed, error, image, known] { CompletePhoto(image, known, handler, failed ? &error : nullptr); });
}

void GameKit::LoadAchievements(std::function<void(const std::vector<Achievement>*, const Error*)> handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    if (TakeFailure("loadAchievements", error))
    {
        Submit([handler, error] { handler(nullptr, &error); });
        return;
    }
    std::vector<Achievement> achievements = gState.achievements;
    Submit([handler, achievements] { handler(&achievements, nullptr); });
}

void GameKit::ReportAchievement(const Achievement& achievement, ErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    gState.reportedAchievements.push_back(achievement);
    Error error;
    const bool failed = TakeFailure("reportAchievement", error);
    if (!failed)
    {
        bool found = false;
        for (Achievement& a : gState.achievements)
            if (a.identifier == achievement.identifier)
            {
                a.percentComplete = achievement.percentComplete;
                a.completed = achievement.percentComplete >= 100.0;
                found = true;
            }
        if (!found)
        {
            Achievement a = achievement;
            a.completed = achievement.percentComplete >= 100.0;
            gState.achievements.push_back(a);
        }
    }
    Submit([handler, failed, error] { handler(failed ? &error : nullptr); });
}

void GameKit::ResetAchievements(ErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    Error error;
    const bool failed = TakeFailure("resetAchievements", error);
    if (!failed)
        gState.achievements.clear();
    Submit([handler, failed, error] { handler(failed ? &error : nullptr); });
}

void GameKit::ReportScore(const Score& score, ErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    gState.reportedScores.push_back(score);
    Error error;
    const bool failed = TakeFailure("reportScore", error);
    Submit([handler, failed, error] { handler(failed ? &error : nullptr); });
}

void GameKit::LoadScores(std::shared_ptr<LeaderboardQuery> query,
                         std::function<void(const std::vector<Score>*, const Error*)> handler)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    gState.scoreRequests.push_back(*query);
    query->loading = true;
    Error error;
    const bool failed = TakeFailure("loadScores", error);
    std::vector<Score> scores;
    const Leaderboard* board = nullptr;
    for (const Leaderboard& b : gState.leaderboards)
        if (b.category == query->category)
            board = &b;
    if (!failed && board)
    {
        for (const Score& s : board->scores)
        {
            const bool wanted = query->hasPlayerIDs
                                    ? std::find(query->playerIDs.begin(), query->playerIDs.end(), s.playerID) != query->playerIDs.end()
                                    : s.rank >= query->rangeStart && s.rank < query->rangeStart + query->rangeLength;
            if (wanted)
                scores.push_back(s);
        }
    }
    const bool hasBoard = board != nullptr;
    const std::string title = board ? board->title : std::string();
    const unsigned maxRange = board ? unsigned(board->scores.size()) : 0u;
    const bool hasLocal = board && board->hasLocal;
    const Score local = board ? board->local : Score();
    Submit([query, handler, failed, error, scores, hasBoard, title, maxRange, hasLocal, local] {
        // The query is filled before its handler runs; only the handler's thread reads it meanwhile.
        query->hasTitle = hasBoard;
        query->title = title;
        query->maxRange = maxRange;
        query->hasLocalPlayerScore = hasLocal && !failed;
        query->localPlayerScore = local;
        handler(failed ? nullptr : &scores, failed ? &error : nullptr);
        std::lock_guard<std::mutex> lock(gStateMutex);
        query->loading = false;
    });
}

bool GameKit::IsQueryLoading(const LeaderboardQuery& query)
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return query.loading;
}

std::vector<Achievement> GameKit::GetReportedAchievements()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.reportedAchievements;
}

std::vector<Score> GameKit::GetReportedScores()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.reportedScores;
}

std::vector<LeaderboardQuery> GameKit::GetScoreRequests()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.scoreRequests;
}

int GameKit::GetAuthenticateRequestCount()
{
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gState.authenticateRequests;
}

bool GameKit::WaitUntilIdle(double timeoutSeconds)
{
    return GetWorkers().WaitUntilIdle(timeoutSeconds);
}

void GameKit::HoldWorkers(bool hold)
{
    GetWorkers().Hold(hold);
}

int GameKit::GetWorkerCount()
{
    return kWorkerCount;
}

void GameKit::SetPresentedGameKitController(GKViewController* controller, UIViewController* presenter)
{
    gPresented = controller;
    gPresenter = presenter;
    if (presenter)
    {
        if (controller)
            presenter->PresentViewController(controller);
        else
            presenter->DismissViewController();
    }
}

GKViewController* GameKit::GetPresentedGameKitController()
{
    return gPresented;
}

void GameKit::DismissPresentedGameKitController()
{
    GKViewController* presented = gPresented;
    if (presented && presented->didFinish)
        presented->didFinish(presented);
}

void GameKit::RegisterGameKitInputScriptEvents()
{
    RegisterInputScriptEvent("gamecenter", &GameCenterEventArguments, &HandleGameCenterEvent);
}
