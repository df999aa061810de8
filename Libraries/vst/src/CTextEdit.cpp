/*
 * Keeps a text field's state; the focus calls only flip a flag, and null initial text becomes
 * empty.
 */
#include "CTextEdit.h"

CTextEdit::CTextEdit(const CRect& size, CControlListener* l, long t, const char* initial, void*, long s)
    : CView(size)
    , listener(l)
    , tag(t)
    , text(initial ? initial : "")
    , style(s)
{
}

CTextEdit::~CTextEdit() = default;

void CTextEdit::takeFocus()
{
    focused = true;
}

void CTextEdit::looseFocus()
{
    focused = false;
}
