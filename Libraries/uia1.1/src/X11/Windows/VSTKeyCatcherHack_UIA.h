#pragma once

#include "CTextEdit.h"

class VSTWindowImpl_UIA;

// The hidden text field the editor window puts into its frame when it wants
// the keyboard: taking its focus gives our window the X keyboard focus, so
// the keys arrive as our window's own key events; losing it gives the focus
// back to the window that had it.
class VSTKeyCatcherHack_UIA : public CTextEdit
{
public:
    VSTKeyCatcherHack_UIA(VSTWindowImpl_UIA* owner, const CRect& size, CControlListener* listener, long tag);
    ~VSTKeyCatcherHack_UIA() override;

    void draw() override;
    void takeFocus() override;
    void looseFocus() override;

    VSTWindowImpl_UIA* getOwner() const { return owner; }

private:
    VSTWindowImpl_UIA* owner;
};
