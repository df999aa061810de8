#pragma once

#include "CView.h"

#include <string>

class CControlListener;

// A text field: the base of the hidden field that catches the keyboard for
// the editor window. Taking and losing the focus are the derived class's
// (the window library gives its own window the keyboard).
class CTextEdit : public CView
{
public:
    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text, void* background,
              long style);
    ~CTextEdit() override;

    virtual void takeFocus();
    virtual void looseFocus();
    bool hasFocus() const { return focused; }

    long getTag() const { return tag; }
    CControlListener* getListener() const { return listener; }
    const std::string& getText() const { return text; }

protected:
    bool focused = false;

private:
    CControlListener* listener;
    long tag;
    std::string text;
    long style;
};
