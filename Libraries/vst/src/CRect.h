#pragma once

// A rectangle of the GUI stand-ins; right and bottom exclusive.
struct CRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    CRect() = default;
    CRect(int l, int t, int r, int b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
