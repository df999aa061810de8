#pragma once

#include "Controls/ScrollablePaneControl_KGL.h"
#include "Framework/TextPanelItem_KGL.h"

#include <cstdint>
#include <string>
#include <vector>

class Font_KGL;
class Picture_UIA;
class Stream_GP;
struct KeyEvent;
struct MouseEvent;

// Record of 100001 {source message, source event or null, the text}; 100004
// and 100005 carry the first two fields (text null).
struct TextEditNotification
{
    std::uint32_t sourceMessage = 0;
    void* event = nullptr;
    const char* text = nullptr;
};

// A text in a picture font that the user can edit: single-line (the
// default), a field that scrolls sideways to keep the caret in view, or
// multi-line, a word-wrapped text with scroll bars. A click or double click
// starts editing; Enter, Tab or the loss of the focus commit (100001 with the
// new text, then 100005), Escape cancels (100005, then the text from before
// the edit is shown again). Ctrl+C, X and V copy, cut and paste through one
// clipboard string shared by every text edit of the process.
//
// Positions (caret, selection) count bytes of the text, 0..length.
class TextEditControl_KGL : public ScrollablePaneControl_KGL
{
public:
    static constexpr const char* typeName = "TextEdit";
    static constexpr std::uint32_t streamVersion = 4;
    // Form timer of the caret blink: every 11 ticks.
    static constexpr std::uint32_t blinkTimer = 0;
    static constexpr std::uint32_t blinkPeriod = 10;

    static constexpr std::uint32_t textCommitted = 100001;
    static constexpr std::uint32_t editStarted = 100004;
    static constexpr std::uint32_t editEnded = 100005;

    enum EditState : std::uint32_t { idle = 0, editing = 1, selecting = 2 };

    TextEditControl_KGL();
    ~TextEditControl_KGL() override;

    static void registerType();
    static Control_KGL* create();

    bool handleMessage(std::uint32_t message, void* data) override;
    // Pane attachment, background and font loaded, a pending selection style
    // given to the font, the blink timer registered once.
    void attachOwner(ControlOwner_KGL* form) override;
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    // Commits while editing (the focus went elsewhere).
    void endEdit() override;
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;
    // Multi-line: the wrap width by lines x line height; a text of one line
    // (and every single-line text) reports 1 x 1, so no bar shows.
    void getContentSize(std::int32_t& width, std::int32_t& height) override;
    // max(font height x 12 / 10, font height + 2), 8 without a font.
    std::int32_t getLineHeight() override;

    // A different text is stored, the rect refitted to a picture background,
    // the selection cleared; answers whether it changed.
    bool setText(const char* text);
    bool setTextString(const std::string& text);
    const std::string& getText() const { return panel.getText(); }

    void setFontId(std::uint32_t id);
    void setHorizontalAlignment(std::uint32_t align);
    void setVerticalAlignment(std::uint32_t align);
    void setBackgroundMode(std::uint32_t mode);
    void setBackgroundPicture(std::uint32_t pictureId);
    void setTopMargin(std::int32_t v);
    void setBottomMargin(std::int32_t v);
    void setLeftMargin(std::int32_t v);
    void setRightMargin(std::int32_t v);
    std::uint32_t getFontId() const { return panel.getFontId(); }
    std::uint32_t getHorizontalAlignment() const { return panel.getHorizontalAlignment(); }
    std::uint32_t getVerticalAlignment() const { return panel.getVerticalAlignment(); }
    std::uint32_t getBackgroundMode() const { return panel.getMode(); }
    std::uint32_t getBackgroundPicture() const { return panel.getPictureId(); }
    std::int32_t getTopMargin() const { return panel.getMarginTop(); }
    std::int32_t getBottomMargin() const { return panel.getMarginBottom(); }
    std::int32_t getLeftMargin() const { return panel.getMarginLeft(); }
    std::int32_t getRightMargin() const { return panel.getMarginRight(); }
    const TextPanelItem_KGL& getTextPanel() const { return panel; }

    // Multi-line mode: word wrap, newlines and scroll bars.
    void setScrollBarsEnabled(bool on);
    bool getScrollBarsEnabled() const { return multiLine != 0; }

    // Whether a click gives the edit the keyboard focus (an in-place editor
    // hidden between edits takes none).
    void setFocusable(bool on) { setCanFocus(on); }

    // In-place editing: a point inside the rect selects the whole text and
    // starts editing (with 100004 {0, null} when it was idle). Answers
    // whether the point was inside.
    bool beginEditAt(const Point& point);
    // Commits with no source and no event.
    void commitEdit();

    std::uint32_t getEditState() const { return editState; }
    bool isEditing() const { return editState != idle; }
    std::int32_t getCaret() const { return caret; }
    std::int32_t getFirstVisible() const { return firstVisible; }
    std::int32_t getSelectionAnchor() const { return selectionAnchor; }
    std::int32_t getSelectionEnd() const { return selectionEnd; }
    bool hasSelection() const { return selectionAnchor >= 0 && selectionAnchor != selectionEnd; }
    bool isCaretVisible() const { return caretVisible != 0; }
    bool isCaretAtLineEnd() const { return caretAtLineEnd != 0; }
    bool isBlinkTimerOn() const { return blinkTimerOn != 0; }

    // The one clipboard of every text edit in the process.
    static const std::string& getClipboard();
    static void setClipboard(const std::string& text);

    // A wrapped line: the bytes [start, end) are shown (a newline, or the
    // spaces where the line broke, lie between end and the next start).
    struct Line
    {
        std::int32_t start = 0;
        std::int32_t end = 0;
        std::int32_t width = 0;
        std::int32_t next = 0;
    };
    // The lines as laid out for the current text, font and width (one line
    // in single-line mode).
    const std::vector<Line>& getLines();
    // The width multi-line text wraps at.
    std::int32_t getWrapWidth() const;

private:
    TextPanelItem_KGL panel;
    std::uint8_t multiLine = 0;
    std::string backup;
    std::uint32_t editState = idle;
    std::int32_t caret = -1;
    std::int32_t firstVisible = 0;
    std::int32_t selectionAnchor = -1;
    std::int32_t selectionEnd = -1;
    std::uint8_t caretVisible = 0;
    std::uint8_t caretAtLineEnd = 0;
    std::uint8_t blinkTimerOn = 0;
    std::uint8_t pendingFontStyle = 0;
    std::uint32_t selectionPictureId = 0;
    std::uint32_t selectionColour = 0;
    std::uint32_t caretPictureId = 0;

    // The line layout and what it was made for.
    std::vector<Line> lines;
    std::uint64_t textGeneration = 1;
    std::uint64_t linesGeneration = 0;
    std::int32_t linesWidth = -1;
    const Font_KGL* linesFont = nullptr;
    std::uint8_t linesMultiLine = 0;

    const Font_KGL* font() const;
    std::int32_t charWidth(unsigned char c) const;
    std::int32_t widthOf(std::int32_t from, std::int32_t to) const;
    std::int32_t length() const;
    Rect textArea() const;
    std::int32_t lineX(const Line& line) const;
    void layoutLines();
    std::size_t lineOfCaret();
    void placeCaretInLine(std::size_t lineIndex, std::int64_t x);
    std::int32_t indexInLine(const Line& line, std::int64_t x) const;
    void caretToPoint(std::int32_t x, std::int32_t y);
    void scrollToCaret();
    void keepCaretInView();

    void clearSelection();
    bool selectionRange(std::int32_t& from, std::int32_t& to) const;
    // Replaces the text while editing: caret and selection stay as set.
    void storeText(const std::string& text);
    void replaceSelection(const std::string& with);
    bool deleteSelection();
    void commit(std::uint32_t source, void* event);
    void cancel();
    void startEditing();
    void refit();
    // A changed look refits the rect and redraws.
    void restyled(bool changed);
    void setMargin(std::int32_t (TextPanelItem_KGL::*get)() const, void (TextPanelItem_KGL::*set)(std::int32_t),
                   std::int32_t v);
    bool tell(std::uint32_t message, std::uint32_t source, void* event, const char* text);

    bool handleMouse(std::uint32_t message, MouseEvent& event);
    bool handleKey(KeyEvent& event);
    void moveCaret(std::int32_t to, bool extend);
    bool handleCharacter(unsigned char c);

    void drawRun(Picture_UIA& picture, std::int32_t x, std::int32_t y, std::int32_t from, std::int32_t to,
                 bool selected) const;
    void drawLine(Picture_UIA& picture, const Line& line, std::int32_t x, std::int32_t y) const;
    bool readOldVersion(Stream_GP& stream, std::uint32_t version);
    void applyFontStyle();
};
