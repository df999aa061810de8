/*
 * Keeps the record of an editor's frame: its rectangle, its shown flag and the views it owns.
 * Construction attaches the frame to its editor and destruction detaches it, while addView and
 * removeView keep the list and each view's back pointer in step. No window is made or moved here.
 */
#include "CFrame.h"

#include "AEffGUIEditor.h"

#include <algorithm>

CFrame::CFrame(const CRect& size, void* window, AEffGUIEditor* e)
    : CView(size)
    , systemWindow(window)
    , editor(e)
    , frameSize(size)
{
    if (editor)
        editor->attachFrame(this);
}

CFrame::~CFrame()
{
    editView = nullptr;
    modalView = nullptr;
    // The list is emptied first, so a view whose destructor calls removeView finds nothing and
    // cannot disturb this loop.
    std::vector<CView*> held;
    held.swap(views);
    for (CView* view : held)
        delete view;
    if (editor)
        editor->detachFrame(this);
}

bool CFrame::open(void*)
{
    visible = true;
    return true;
}

bool CFrame::close()
{
    visible = false;
    return true;
}

bool CFrame::getPosition(int& x, int& y) const
{
    x = frameSize.left;
    y = frameSize.top;
    return true;
}

bool CFrame::getSize(CRect& out) const
{
    out = frameSize;
    return true;
}

bool CFrame::setSize(int width, int height)
{
    frameSize.right = frameSize.left + width;
    frameSize.bottom = frameSize.top + height;
    return true;
}

bool CFrame::addView(CView* view)
{
    // A second entry for the same view would be deleted twice by the destructor.
    if (!view || isChild(view))
        return false;
    views.push_back(view);
    view->frame = this;
    return true;
}

bool CFrame::removeView(CView* view, bool forget)
{
    const auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return false;
    views.erase(it);
    // Both pointers are dropped before the view can be deleted, so neither dangles.
    if (editView == view)
        editView = nullptr;
    if (modalView == view)
        modalView = nullptr;
    view->frame = nullptr;
    if (forget)
        delete view;
    return true;
}

bool CFrame::isChild(const CView* view) const
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

bool CFrame::setModalView(CView* view)
{
    // One modal view at a time.
    if (view && modalView && modalView != view)
        return false;
    modalView = view;
    return true;
}

void CFrame::idle() {}
