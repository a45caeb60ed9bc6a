#include "Platform/Media/MoviePlayer.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/RawVideo.h"

#include <algorithm>
#include <vector>

const char* const kMPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";

namespace
{
std::vector<MPMoviePlayerController*> gLivePlayers;
HostRunLoop::SourceToken gPollSource = 0;
bool gWithoutPlayer = false;

bool IsLive(const MPMoviePlayerController* player)
{
    return std::find(gLivePlayers.begin(), gLivePlayers.end(), player) != gLivePlayers.end();
}

bool AnyPlaying()
{
    for (const MPMoviePlayerController* p : gLivePlayers)
        if (p->IsPlaying())
            return true;
    return false;
}

// The run-loop source exists while some player plays.
void UpdatePollSource()
{
    const bool wanted = AnyPlaying();
    if (wanted && !gPollSource)
        gPollSource = HostRunLoop::AddSource(&PollMoviePlayers);
    else if (!wanted && gPollSource)
    {
        HostRunLoop::RemoveSource(gPollSource);
        gPollSource = 0;
    }
}

bool NoArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    if (arguments.empty())
        return true;
    reason = "expected no arguments";
    return false;
}

void HandleMovieFinish(const InputScriptEvent&)
{
    FinishPlayingMovies();
}
}

MPMoviePlayerController::MPMoviePlayerController(const MediaURL& url, int64_t durationNanoseconds)
    : m_URL(url), m_Duration(durationNanoseconds > 0 ? durationNanoseconds : 0)
{
    m_BackgroundView.backgroundColor = UIColorRGBA{0.0f, 0.0f, 0.0f, 1.0f};
    gLivePlayers.push_back(this);
}

MPMoviePlayerController::~MPMoviePlayerController()
{
    gLivePlayers.erase(std::find(gLivePlayers.begin(), gLivePlayers.end(), this));
    UpdatePollSource();
}

void MPMoviePlayerController::Play()
{
    if (m_Playing)
        return;
    m_Playing = true;
    m_StartedAt = HostAbsoluteTime();
    UpdatePollSource();
}

void MPMoviePlayerController::Pause()
{
    if (!m_Playing)
        return;
    m_PlayedBefore += HostAbsoluteTime() - m_StartedAt;
    m_Playing = false;
    UpdatePollSource();
}

void MPMoviePlayerController::Stop()
{
    m_Playing = false;
    m_PlayedBefore = 0;
    UpdatePollSource();
}

double MPMoviePlayerController::GetCurrentPlaybackTime() const
{
    const uint64_t played = m_PlayedBefore + (m_Playing ? HostAbsoluteTime() - m_StartedAt : 0);
    return double(played) * 1e-9;
}

void MPMoviePlayerController::FinishPlayback()
{
    Pause();
    // An observer may release the player: nothing of it is touched after the first post.
    MPMoviePlayerController* const self = this;
    NotificationCenter::Default().Post(kMPMoviePlayerPlaybackDidFinishNotification, self);
    NotificationCenter::Default().Post(kMPMoviePlayerDidExitFullscreenNotification, self);
}

void MPMoviePlayerController::Poll()
{
    if (m_Playing && m_Duration > 0 && GetCurrentPlaybackTime() * 1e9 >= double(m_Duration))
        FinishPlayback();
}

MPMoviePlayerViewController::MPMoviePlayerViewController(const MediaURL& url, int64_t durationNanoseconds,
                                                         UIViewControllerClass* cls)
    : UIViewController(cls)
{
    if (!gWithoutPlayer)
        m_Player = new MPMoviePlayerController(url, durationNanoseconds);
}

MPMoviePlayerViewController::~MPMoviePlayerViewController()
{
    delete m_Player;
}

bool MPMoviePlayerViewController::ProbeContentURL(const MediaURL& url, int64_t& durationNanoseconds)
{
    durationNanoseconds = 0;
    if (!url.IsFileURL())
        return !url.IsEmpty();
    FILE* f = fopen(url.Path().c_str(), "rb");
    if (!f)
        return false;
    fclose(f);
    if (IsRawVideoFile(url.Path()))
    {
        RawVideoFile file;
        std::string error;
        if (file.Open(url.Path(), error))
            durationNanoseconds = file.GetHeader().Duration();
    }
    return true;
}

void SetMoviePlayerViewControllersWithoutPlayer(bool withoutPlayer)
{
    gWithoutPlayer = withoutPlayer;
}

void PresentMoviePlayerViewController(UIViewController* presenter, MPMoviePlayerViewController* controller)
{
    if (!presenter || !controller)
        return;
    presenter->PresentViewController(controller);
    if (MPMoviePlayerController* player = controller->GetMoviePlayer())
        player->Play();
}

void DismissMoviePlayerViewController(UIViewController* presenter)
{
    if (!presenter)
        return;
    MPMoviePlayerViewController* shown = dynamic_cast<MPMoviePlayerViewController*>(presenter->GetPresentedViewController());
    if (!shown)
        return;
    presenter->DismissViewController();
    if (MPMoviePlayerController* player = shown->GetMoviePlayer())
        player->Stop();
    shown->ViewDidDisappear(true);
}

void PollMoviePlayers()
{
    // A finish may release players (its own and others): each is looked up before its poll.
    const std::vector<MPMoviePlayerController*> players = gLivePlayers;
    for (MPMoviePlayerController* p : players)
        if (IsLive(p))
            p->Poll();
}

int FinishPlayingMovies()
{
    const std::vector<MPMoviePlayerController*> players = gLivePlayers;
    int finished = 0;
    for (MPMoviePlayerController* p : players)
        if (IsLive(p) && p->IsPlaying())
        {
            p->FinishPlayback();
            ++finished;
        }
    return finished;
}

int GetLiveMoviePlayerCount()
{
    return int(gLivePlayers.size());
}

void RegisterMediaInputScriptEvents()
{
    RegisterInputScriptEvent("movie-finish", &NoArguments, &HandleMovieFinish);
    RegisterAVAudioInputScriptEvents();
}
