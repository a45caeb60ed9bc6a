#pragma once

// Touch objects of the view layer: a touch keeps its identity from its begin to its end (and may
// be reused for a later touch), carries the phase of the latest event, the time stamp and tap
// count, and its location in main-window points; locations in a view go through the views'
// frames, bounds and transforms. An event delivers the touches that changed and the set of all
// current touches. Main thread only.

#include "Platform/UIKit/UIKit.h"

#include <vector>

struct CGPoint
{
    float x = 0.0f, y = 0.0f;
};

// Touch phases: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
enum
{
    kUITouchPhaseBegan = 0,
    kUITouchPhaseMoved = 1,
    kUITouchPhaseStationary = 2,
    kUITouchPhaseEnded = 3,
    kUITouchPhaseCancelled = 4
};

class UITouch
{
public:
    int phase = kUITouchPhaseBegan;
    double timestamp = 0.0;
    int tapCount = 0;
    UIView* view = nullptr;
    // Main-window points of this and of the previous event.
    CGPoint windowLocation;
    CGPoint previousWindowLocation;

    CGPoint LocationInView(const UIView* inView) const { return ConvertWindowPointToView(windowLocation, inView); }
    CGPoint PreviousLocationInView(const UIView* inView) const
    {
        return ConvertWindowPointToView(previousWindowLocation, inView);
    }

    // A point of the view's top-most ancestor (the window) in the view's bounds coordinates; a
    // null view answers the point unchanged.
    static CGPoint ConvertWindowPointToView(const CGPoint& point, const UIView* view);
};

// The platform's touch set, enumerated in insertion order; members are compared by identity.
typedef std::vector<UITouch*> UITouchSet;

// The deepest visible view under a point of the window (the window itself when no subview holds
// it); null when the point is outside the window.
UIView* HitTestWindowPoint(UIView* window, const CGPoint& point);
