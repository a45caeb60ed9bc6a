#include "Platform/UIKit/UITouch.h"

namespace
{
// A point of the superview's bounds space into the view's bounds space: undo the centre, the
// transform, then add the bounds origin.
CGPoint SuperviewPointToView(const CGPoint& p, const UIView* view)
{
    const CGAffineTransform inverse = CGAffineTransformInvert(view->GetTransform());
    const float dx = p.x - view->GetCenterX(), dy = p.y - view->GetCenterY();
    const CGRect bounds = view->GetBounds();
    CGPoint out;
    out.x = inverse.a * dx + inverse.c * dy + inverse.tx + bounds.x + bounds.width * 0.5f;
    out.y = inverse.b * dx + inverse.d * dy + inverse.ty + bounds.y + bounds.height * 0.5f;
    return out;
}

void ConvertThroughAncestors(const UIView* view, CGPoint& p)
{
    if (!view || !view->GetSuperview())
        return; // the window: its bounds space is the window space
    ConvertThroughAncestors(view->GetSuperview(), p);
    p = SuperviewPointToView(p, view);
}

bool TouchBoundsContain(const UIView* view, const CGPoint& p)
{
    const CGRect b = view->GetBounds();
    return p.x >= b.x && p.y >= b.y && p.x < b.x + b.width && p.y < b.y + b.height;
}

UIView* HitTestInView(UIView* view, const CGPoint& p)
{
    if (view->IsHidden() || !TouchBoundsContain(view, p))
        return nullptr;
    const std::vector<UIView*>& subviews = view->GetSubviews();
    for (size_t i = subviews.size(); i-- > 0;)
    {
        if (UIView* hit = HitTestInView(subviews[i], SuperviewPointToView(p, subviews[i])))
            return hit;
    }
    return view;
}
}

CGPoint UITouch::ConvertWindowPointToView(const CGPoint& point, const UIView* view)
{
    CGPoint p = point;
    ConvertThroughAncestors(view, p);
    return p;
}

UIView* HitTestWindowPoint(UIView* window, const CGPoint& point)
{
    return window ? HitTestInView(window, point) : nullptr;
}
