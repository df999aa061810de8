#pragma once

#include "Dialogs/Dialog_UIA.h"
#include "Events/Events_UIA.h"
#include "GDI/Picture_UIA.h"
#include "System/Message_GP.h"

#include <cstdint>
#include <string>
#include <vector>

class GlyphSet_UIA;

// A message box as a modal dialog of the window library: the box's title in
// the caption, its text (the lines it has, each wrapped to the box's width;
// a text taller than the screen ends in "..."), and its buttons in the
// order of their set, centred below the text, drawn into a picture.
//
// The default button has the focus: Enter (or Space) answers the focused
// button, Tab and Shift+Tab, Left and Right move the focus. A click answers
// the button it was pressed and released on. Escape and the close box answer
// the cancelling button: Cancel, No on a Yes/No box, OK on an OK box; a box
// without one (Abort, Retry, Ignore) answers its default. A box that ends
// any other way (its owner's window went) answers its default too.
class MessageBox_UIA : public Dialog_UIA
{
public:
    // Laid out for the glyphs, which must outlive the box, and to fit the
    // work area (empty: no limit but the box's own).
    MessageBox_UIA(const Message_GP::Box& box, const GlyphSet_UIA& glyphs, const Rect& workArea);
    ~MessageBox_UIA() override;

    // Shows the box modally, belonging to owner (may be null), until it is
    // answered. False when it could not be shown.
    bool show(WindowBase_UIA* owner);
    // The answer (the default answer until a button was chosen).
    int getAnswer() const { return answer; }

    // The box being shown (the innermost one), or null.
    static MessageBox_UIA* getShown();

    bool handleMessage(std::uint32_t message, void* data) override;

    // The answer of Escape and the close box.
    static int cancelAnswer(const Message_GP::Box& box);
    // The label of a button that answers this.
    static const char* labelOf(int answer);

    // What it shows and where (tests and the picture).
    Size getSize() const { return size; }
    const std::vector<std::string>& getLines() const { return lines; }
    Rect getLineRect(std::size_t line) const;
    int getButtonCount() const { return box.buttonCount; }
    Rect getButtonRect(int button) const;
    int getFocused() const { return focused; }
    const Picture_UIA& getPicture() const { return picture; }
    std::uint32_t getPaintCount() const { return paints; }

private:
    void layOut(const Rect& workArea);
    // Appends the paragraph's lines, broken to width, until there are limit
    // lines.
    void wrap(const std::string& paragraph, std::int32_t width, std::size_t limit);
    void choose(int button);
    void moveFocus(int step);
    int buttonAt(std::int32_t x, std::int32_t y) const;
    bool onKey(const KeyEvent& event);
    void onButton(const MouseEvent& event);
    void changed();
    void draw();

    Message_GP::Box box;
    const GlyphSet_UIA& glyphs;
    int answer = Message_GP::answerOk;
    int focused = 0;
    int pressed = -1; // the button the left button went down on
    std::vector<std::string> lines;
    std::int32_t buttonWidth = 0;
    Size size{};
    Picture_UIA picture;
    bool dirty = true;
    std::uint32_t paints = 0;
    MessageBox_UIA* outer = nullptr; // the box shown before this one
};
