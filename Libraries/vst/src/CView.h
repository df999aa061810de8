#pragma once

#include "CRect.h"

class CFrame;

// Something shown inside a frame: here only its rectangle and its frame.
class CView
{
public:
    explicit CView(const CRect& size);
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Drawing is the window library's; nothing here.
    virtual void draw();

    const CRect& getViewSize() const { return size; }
    CFrame* getFrame() const { return frame; }

private:
    friend class CFrame;
    CRect size;
    CFrame* frame = nullptr;
};
