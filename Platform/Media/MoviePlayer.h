#pragma once

// The full-screen movie view controller of the media stand-ins, in the shape of the platform's
// movie player classes. A movie controller is made for a file URL only when the file exists
// (initWithContentURL: gives none otherwise); its player plays a raw video file (RawVideo.h) for
// the file's duration on the host clock, any other file or URL until the input script's
// "movie-finish" event. When playback ends the player posts
// "MPMoviePlayerPlaybackDidFinishNotification" and then "MPMoviePlayerDidExitFullscreenNotification",
// both with the player as object. The controller is presented modally over another controller,
// which starts its movie; the dismissal stops the movie and is followed by viewDidDisappear:.
// Players are polled from a run-loop source while they play (PollMoviePlayers in tests). Main
// thread only.

#include "Platform/Media/MediaURL.h"
#include "Platform/UIKit/UIKit.h"

#include <cstdint>
#include <string>

// Control styles: 0 none, 1 embedded, 2 full screen. Scaling modes: 0 none, 1 aspect fit,
// 2 aspect fill, 3 fill.
enum
{
    kMPMovieControlStyleNone = 0,
    kMPMovieControlStyleEmbedded = 1,
    kMPMovieControlStyleFullscreen = 2
};
enum
{
    kMPMovieScalingModeNone = 0,
    kMPMovieScalingModeAspectFit = 1,
    kMPMovieScalingModeAspectFill = 2,
    kMPMovieScalingModeFill = 3
};

extern const char* const kMPMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMPMoviePlayerDidExitFullscreenNotification;

struct UIColorRGBA
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// The view shown around and before the movie.
class MPMovieBackgroundView : public UIView
{
public:
    MPMovieBackgroundView() : UIView(CGRect()) {}
    UIColorRGBA backgroundColor;
};

class MPMoviePlayerController
{
public:
    // durationNanoseconds 0: plays until "movie-finish".
    MPMoviePlayerController(const MediaURL& url, int64_t durationNanoseconds);
    ~MPMoviePlayerController();
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    const MediaURL& GetContentURL() const { return m_URL; }
    int controlStyle = kMPMovieControlStyleFullscreen;
    int scalingMode = kMPMovieScalingModeAspectFit;
    MPMovieBackgroundView* GetBackgroundView() { return &m_BackgroundView; }

    void Play();
    void Pause();
    // Ends playback without notifications and rewinds.
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    // Seconds on the host clock since Play, pauses left out.
    double GetCurrentPlaybackTime() const;
    // Seconds; 0 when not known.
    double GetDuration() const { return m_Duration * 1e-9; }

    // Ends playback and posts both notifications (the player may be gone when this returns).
    void FinishPlayback();
    // Finishes when the duration has run out.
    void Poll();

private:
    MediaURL m_URL;
    int64_t m_Duration;
    MPMovieBackgroundView m_BackgroundView;
    bool m_Playing = false;
    uint64_t m_StartedAt = 0;
    uint64_t m_PlayedBefore = 0;
};

class MPMoviePlayerViewController : public UIViewController
{
public:
    // initWithContentURL: null for a file URL whose file is missing. Controller is this class or
    // a subclass constructible from (url, duration, class).
    template <class Controller = MPMoviePlayerViewController>
    static Controller* InitWithContentURL(const MediaURL& url, UIViewControllerClass* cls = nullptr)
    {
        int64_t duration = 0;
        if (!ProbeContentURL(url, duration))
            return nullptr;
        return new Controller(url, duration, cls);
    }
    MPMoviePlayerViewController(const MediaURL& url, int64_t durationNanoseconds, UIViewControllerClass* cls);
    ~MPMoviePlayerViewController() override;

    // Null after SetMoviePlayerViewControllersWithoutPlayer(true) (tests of the caller's checks).
    MPMoviePlayerController* GetMoviePlayer() const { return m_Player; }
    virtual void ViewDidDisappear(bool animated) {}

    // False for a file URL whose file cannot be opened; the duration of a raw video file, else 0.
    static bool ProbeContentURL(const MediaURL& url, int64_t& durationNanoseconds);

private:
    MPMoviePlayerController* m_Player = nullptr;
};
void SetMoviePlayerViewControllersWithoutPlayer(bool withoutPlayer);

// presentMoviePlayerViewControllerAnimated: presents the controller modally and plays its movie.
void PresentMoviePlayerViewController(UIViewController* presenter, MPMoviePlayerViewController* controller);
// dismissMoviePlayerViewControllerAnimated: dismisses the presented movie controller (nothing
// when none is presented), stops its movie, then sends it viewDidDisappear:.
void DismissMoviePlayerViewController(UIViewController* presenter);

// Polls every playing player (the run-loop source's work).
void PollMoviePlayers();
// "movie-finish": finishes every playing player; answers how many.
int FinishPlayingMovies();
int GetLiveMoviePlayerCount();

// Registers the media events of the input script ("movie-finish", "audio-route-change").
void RegisterMediaInputScriptEvents();
