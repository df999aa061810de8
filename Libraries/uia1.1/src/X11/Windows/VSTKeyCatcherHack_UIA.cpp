/*
 * Ties the text field's focus to the X keyboard focus: taking it asks the owner for the keyboard,
 * and losing it, or being deleted while focused, gives the keyboard back.
 */
#include "X11/Windows/VSTKeyCatcherHack_UIA.h"

#include "X11/Windows/VSTWindowImpl_UIA.h"

VSTKeyCatcherHack_UIA::VSTKeyCatcherHack_UIA(VSTWindowImpl_UIA* o, const CRect& size, CControlListener* listener,
                                             long tag)
    : CTextEdit(size, listener, tag, "", nullptr, 0)
    , owner(o)
{
}

VSTKeyCatcherHack_UIA::~VSTKeyCatcherHack_UIA()
{
    if (focused && owner)
        owner->giveBackKeyboardFocus();
}

void VSTKeyCatcherHack_UIA::draw()
{
    // Never seen: it lies outside the visible area.
}

void VSTKeyCatcherHack_UIA::takeFocus()
{
    CTextEdit::takeFocus();
    // Without an owner only the field's own focus changes.
    if (owner)
        owner->takeKeyboardFocus();
}

void VSTKeyCatcherHack_UIA::looseFocus()
{
    if (owner)
        owner->giveBackKeyboardFocus();
    CTextEdit::looseFocus();
}
