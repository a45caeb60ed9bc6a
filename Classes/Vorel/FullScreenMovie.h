#pragma once

// Full-screen movies: a movie view controller presented over the root view controller, the engine
// paused (pause state 2) from the start until the movie view has disappeared, an optional
// transparent view over the window whose first finished touch ends the movie. One movie at a time;
// main thread only.

#include "Platform/Host/NotificationCenter.h"
#include "Platform/Media/MoviePlayer.h"
#include "Runtime/Textures/ImagePixel.h"

#include <memory>
#include <string>

class MoviePlayerContext;

// The touch-catching view over the whole window.
class CancelMovieView : public UIView
{
public:
    CancelMovieView(const CGRect& frame, MoviePlayerContext* context) : UIView(frame), moviePlayerContext(context) {}
    UIColorRGBA backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    MoviePlayerContext* moviePlayerContext; // not owned

    bool HandleTouches(int phase, const void* touches, const void* allTouches) override;
    void TouchesEnded(const void* touches, const void* allTouches);
};

// The movie view controller: the game controllers' autorotation, rotations passed to the engine
// view, the engine resumed when the view has disappeared.
class VorelVideoViewController : public MPMoviePlayerViewController
{
public:
    VorelVideoViewController(const MediaURL& url, int64_t duration, UIViewControllerClass* cls);
    static UIViewControllerClass& GetClass();
    // Adds the default autorotation methods to the class, once per process.
    static void Initialize();

    void WillRotateToInterfaceOrientation(int orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int fromOrientation) override;
    void ViewDidDisappear(bool animated) override;
};

class MoviePlayerContext
{
public:
    MoviePlayerContext() = default;
    ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    static bool IsPlaying();
    static MoviePlayerContext* CurrentPlayingContext();

    // Marks the movie playing, pauses the engine and starts the movie from the run loop.
    void InitAndPlay(const MediaURL& url, const ColorRGBAf& backgroundColor, int movieControlMode, int scalingMode,
                     bool cancelOnTouch);
    void ActuallyStartTheMovie(const MediaURL& url);
    void MoviePlayBackDidFinish(const HostNotification& notification);
    void MoviePreloadDidFinish(const HostNotification&) {}
    void Stop() { Finish(); }
    void Finish();

    MPMoviePlayerController* GetMoviePlayer() const { return m_MoviePlayer; }
    VorelVideoViewController* GetMovieController() const { return m_MovieController; }
    UIView* GetAuxView() const { return m_AuxView; }
    int GetMovieControlMode() const { return m_MovieControlMode; }
    int GetScalingMode() const { return m_ScalingMode; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackgroundColor; }
    bool GetCancelOnTouch() const { return m_CancelOnTouch; }

private:
    MPMoviePlayerController* m_MoviePlayer = nullptr;      // not owned
    VorelVideoViewController* m_MovieController = nullptr; // owned
    CancelMovieView* m_AuxView = nullptr;                  // owned
    int m_MovieControlMode = 0;
    ColorRGBAf m_BackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    int m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    UIViewController* m_Presenter = nullptr;
    NotificationCenter::ObserverToken m_FinishObserver = 0;
    NotificationCenter::ObserverToken m_ExitObserver = 0;
};

// The script API's entry: answers 1; a path holding "://" is a URL.
int PlayFullScreenMovie(const char* path, const unsigned char color[4], int controlMode, int scalingMode);
void StartFullScreenMovie(const std::string& path, const unsigned char color[4], int controlMode, int scalingMode,
                          bool isURL);
MediaURL MakeMovieURL(const std::string& path, bool isURL);
void StopFullScreenMovie();

// Fills the platform hook (StopFullScreenMovie) and registers the input script's media events.
void RegisterFullScreenMovie();

// The controller and window the movie uses instead of the application's (tests without an
// application; null restores the application's).
void SetFullScreenMovieHostForTests(UIViewController* root, UIWindow* window);
