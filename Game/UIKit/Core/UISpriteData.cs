using System;

namespace Tarnholm.UIKit
{
    // One sprite of an atlas: where it lies in the atlas texture (pixels, y from the top edge),
    // its slice insets and the transparent margins trimmed off when the atlas was packed. The
    // untrimmed size is (trimLeft + pixelWidth + trimRight) x (trimTop + pixelHeight + trimBottom).
    [Serializable]
    public class UISpriteData
    {
        public const string kDefaultName = "Sprite";

        public string name = kDefaultName;
        public int pixelX;
        public int pixelY;
        public int pixelWidth;
        public int pixelHeight;
        public int insetLeft;
        public int insetRight;
        public int insetTop;
        public int insetBottom;
        public int trimLeft;
        public int trimRight;
        public int trimTop;
        public int trimBottom;

        public bool HasInsets() { return (insetLeft | insetRight | insetTop | insetBottom) != 0; }

        public bool HasTrim() { return (trimLeft | trimRight | trimTop | trimBottom) != 0; }

        public void SetPixelRect(int x, int y, int width, int height)
        {
            pixelX = x;
            pixelY = y;
            pixelWidth = width;
            pixelHeight = height;
        }

        // Both four-value setters take left, bottom, right, top (not the field order).
        public void SetTrim(int left, int bottom, int right, int top)
        {
            trimLeft = left;
            trimBottom = bottom;
            trimRight = right;
            trimTop = top;
        }

        public void SetInsets(int left, int bottom, int right, int top)
        {
            insetLeft = left;
            insetBottom = bottom;
            insetRight = right;
            insetTop = top;
        }

        public void CopyFrom(UISpriteData other)
        {
            name = other.name;
            SetPixelRect(other.pixelX, other.pixelY, other.pixelWidth, other.pixelHeight);
            CopyInsetsFrom(other);
            SetTrim(other.trimLeft, other.trimBottom, other.trimRight, other.trimTop);
        }

        public void CopyInsetsFrom(UISpriteData other)
        {
            SetInsets(other.insetLeft, other.insetBottom, other.insetRight, other.insetTop);
        }
    }
}
