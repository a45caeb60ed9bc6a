#include "Runtime/Player/Tests/RecordingPlayerHooks.h"

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <cstdio>
#include <deque>
#include <map>
#include <type_traits>

namespace
{
struct RecordedAnswer
{
    std::deque<double> queued;
    bool hasSteady = false;
    double steady = 0.0;
    bool hasVector = false;
    Vector2f vector;
};

std::vector<std::string> s_RecordedLog;
std::map<std::string, RecordedAnswer> s_RecordedAnswers;
std::map<std::string, std::function<void()>> s_RecordedActions;

std::string FormatRecordedArgument(bool value) { return value ? "1" : "0"; }
std::string FormatRecordedArgument(int value) { return std::to_string(value); }
std::string FormatRecordedArgument(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}
std::string FormatRecordedArgument(const char* text) { return text ? text : "null"; }
std::string FormatRecordedArgument(const Object* object) { return object ? "object" : "null"; }
std::string FormatRecordedArgument(const Vector2f& value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g;%g", value.x, value.y);
    return text;
}

// Builds "Name" or "Name(a,b)" from a row's argument list.
struct RecordedCallFormatter
{
    const char* name;

    std::string operator()() const { return name; }
    template<class First, class... Rest>
    std::string operator()(const First& first, const Rest&... rest) const
    {
        std::string entry = std::string(name) + "(" + FormatRecordedArgument(first);
        const std::string others[] = {"", FormatRecordedArgument(rest)...};
        for (size_t i = 1; i < sizeof(others) / sizeof(others[0]); ++i)
            entry += "," + others[i];
        return entry + ")";
    }
};

void RecordEntry(const char* name, const std::string& entry)
{
    s_RecordedLog.push_back(entry);
    auto action = s_RecordedActions.find(name);
    if (action != s_RecordedActions.end() && action->second)
    {
        // A copy: the action may replace itself.
        std::function<void()> run = action->second;
        run();
    }
}

template<class Result, class Fallback>
Result RecordedAnswerFor(const char* name, Fallback fallback)
{
    if constexpr (std::is_void<Result>::value)
    {
        (void)name;
        (void)fallback;
        return;
    }
    else
    {
        auto found = s_RecordedAnswers.find(name);
        if (found == s_RecordedAnswers.end())
            return fallback();
        RecordedAnswer& answer = found->second;
        if constexpr (std::is_same<Result, Vector2f>::value)
        {
            return answer.hasVector ? answer.vector : fallback();
        }
        else if constexpr (std::is_pointer<Result>::value)
        {
            // Text answers (the GPU check's reason) are not recorded: the row's empty answer.
            (void)answer;
            return fallback();
        }
        else
        {
            if (!answer.queued.empty())
            {
                const double value = answer.queued.front();
                answer.queued.pop_front();
                return Result(value);
            }
            return answer.hasSteady ? Result(answer.steady) : fallback();
        }
    }
}

#define VOREL_RECORDED_HOOK(group, name, result, parameters, arguments, whenEmpty) \
    result RecordedHook##name parameters                                          \
    {                                                                            \
        RecordEntry(#name, RecordedCallFormatter{#name} arguments);              \
        return RecordedAnswerFor<result>(#name, [&]() -> result { return whenEmpty; }); \
    }
VOREL_PLAYER_HOOK_LIST(VOREL_RECORDED_HOOK)
#undef VOREL_RECORDED_HOOK

#define VOREL_RECORDED_SLOT(slot, name) \
    void RecordedSlot##name() { RecordEntry(#name, #name); }
VOREL_PLAYER_LOOP_CALLBACK_LIST(VOREL_RECORDED_SLOT)
#undef VOREL_RECORDED_SLOT

class RecordingAudio final : public IAudio
{
public:
    void SetPause(bool pause) override { RecordEntry("Audio.SetPause", RecordedCallFormatter{"Audio.SetPause"}(pause)); }
    void FixedUpdate() override { RecordEntry("Audio.FixedUpdate", "Audio.FixedUpdate"); }
    void Update() override { RecordEntry("Audio.Update", "Audio.Update"); }
    void StopVideoTextures() override { RecordEntry("Audio.StopVideoTextures", "Audio.StopVideoTextures"); }
    void UpdateVideoTextures() override { RecordEntry("Audio.UpdateVideoTextures", "Audio.UpdateVideoTextures"); }
    void ResetVideoTexturesForLevelLoad() override
    {
        RecordEntry("Audio.ResetVideoTexturesForLevelLoad", "Audio.ResetVideoTexturesForLevelLoad");
    }
    FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    FMOD::DSP* GetExistingCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    void SetDSPBypass(FMOD::DSP*, bool) override {}
};
RecordingAudio s_RecordingAudio;
}  // namespace

namespace RecordingPlayerHooks
{
void Install()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
#define VOREL_INSTALL_RECORDED_HOOK(group, name, result, parameters, arguments, whenEmpty) \
    hooks.name = &RecordedHook##name;
    VOREL_PLAYER_HOOK_LIST(VOREL_INSTALL_RECORDED_HOOK)
#undef VOREL_INSTALL_RECORDED_HOOK

    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
#define VOREL_INSTALL_RECORDED_SLOT(slot, name) callbacks.name = &RecordedSlot##name;
    VOREL_PLAYER_LOOP_CALLBACK_LIST(VOREL_INSTALL_RECORDED_SLOT)
#undef VOREL_INSTALL_RECORDED_SLOT

    SetAudioModule(&s_RecordingAudio);
    ClearLog();
    ResetAnswers();
}

void Uninstall()
{
    ClearPlayerLoopHooks();
    GetPlayerLoopCallbacks() = PlayerLoopCallbacks();
    if (GetAudioModule() == &s_RecordingAudio)
        SetAudioModule(nullptr);
    ResetAnswers();
}

std::vector<std::string>& Log()
{
    return s_RecordedLog;
}

void ClearLog()
{
    s_RecordedLog.clear();
}

void Append(const std::string& entry)
{
    s_RecordedLog.push_back(entry);
}

std::string Joined()
{
    std::string text;
    for (const std::string& entry : s_RecordedLog)
        text += entry + "\n";
    return text;
}

size_t Count(const std::string& entry)
{
    size_t count = 0;
    for (const std::string& logged : s_RecordedLog)
        count += logged == entry;
    return count;
}

void SetAnswer(const char* row, double value)
{
    RecordedAnswer& answer = s_RecordedAnswers[row];
    answer.hasSteady = true;
    answer.steady = value;
}

void SetAnswer(const char* row, const Vector2f& value)
{
    RecordedAnswer& answer = s_RecordedAnswers[row];
    answer.hasVector = true;
    answer.vector = value;
}

void QueueAnswers(const char* row, std::initializer_list<double> values)
{
    RecordedAnswer& answer = s_RecordedAnswers[row];
    answer.queued.insert(answer.queued.end(), values.begin(), values.end());
}

void ResetAnswers()
{
    s_RecordedAnswers.clear();
    s_RecordedActions.clear();
}

void SetAction(const char* name, std::function<void()> action)
{
    s_RecordedActions[name] = std::move(action);
}
}  // namespace RecordingPlayerHooks
