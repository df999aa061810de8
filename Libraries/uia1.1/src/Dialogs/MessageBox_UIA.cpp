#include "Dialogs/MessageBox_UIA.h"

#include "Events/Keys_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/GlyphSet_UIA.h"
#include "Windows/WindowParams.h"

#include <algorithm>
#include <string_view>

namespace {

MessageBox_UIA* shownBox = nullptr;

constexpr std::int32_t margin = 16;         // around the text, left, right and top
constexpr std::int32_t bottomMargin = 12;   // below the buttons
constexpr std::int32_t textGap = 16;        // between the text and the buttons
constexpr std::int32_t maxTextWidth = 440;  // where lines wrap
constexpr std::int32_t minContentWidth = 220;
constexpr std::int32_t minButtonWidth = 80;
constexpr std::int32_t buttonPadding = 24;  // a label's room inside its button
constexpr std::int32_t buttonGap = 8;
constexpr std::int32_t linePadding = 2;     // between lines of text
// What the window manager's caption and frame take of the work area.
constexpr std::int32_t frameAllowance = 60;
constexpr std::int32_t tabWidth = 4;        // a tab shows as this many spaces

constexpr std::uint32_t faceColour = 0xFFF0F0F0;
constexpr std::uint32_t textColour = 0xFF101010;
constexpr std::uint32_t buttonColour = 0xFFE2E2E2;
constexpr std::uint32_t pressedColour = 0xFFC4C4C4;
constexpr std::uint32_t frameColour = 0xFF8A8A8A;
constexpr std::uint32_t focusColour = 0xFF3465A4;

const char* const ellipsis = "...";

// The text's paragraphs: its lines, with carriage returns dropped, tabs
// as spaces, and no empty lines at the end.
std::vector<std::string> paragraphsOf(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char c : text)
    {
        if (c == '\n')
            out.emplace_back();
        else if (c == '\t')
            out.back().append(tabWidth, ' ');
        else if (c != '\r')
            out.back().push_back(c);
    }
    while (out.size() > 1 && out.back().empty())
        out.pop_back();
    return out;
}

std::int32_t lineHeightOf(const GlyphSet_UIA& glyphs)
{
    return glyphs.getHeight() + linePadding;
}

std::int32_t buttonHeightOf(const GlyphSet_UIA& glyphs)
{
    return std::max(glyphs.getHeight() + 12, 24);
}

bool contains(const Rect& r, std::int32_t x, std::int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

MessageBox_UIA::MessageBox_UIA(const Message_GP::Box& b, const GlyphSet_UIA& g, const Rect& workArea)
    : box(b)
    , glyphs(g)
{
    // A box as the message handler makes it always has a button; one made
    // by hand is held to the same.
    box.buttonCount = std::clamp(box.buttonCount, 1, Message_GP::maxButtons);
    box.defaultButton = std::clamp(box.defaultButton, 0, box.buttonCount - 1);
    answer = box.defaultAnswer();
    focused = box.defaultButton;
    layOut(workArea);
}

MessageBox_UIA::~MessageBox_UIA()
{
    if (shownBox == this)
        shownBox = outer;
}

MessageBox_UIA* MessageBox_UIA::getShown()
{
    return shownBox;
}

int MessageBox_UIA::cancelAnswer(const Message_GP::Box& box)
{
    // Leaving a question never says yes: No stands for Cancel on a box that
    // has no Cancel.
    for (int wanted : {Message_GP::answerCancel, Message_GP::answerNo})
        if (box.hasAnswer(wanted))
            return wanted;
    return box.defaultAnswer();
}

const char* MessageBox_UIA::labelOf(int answer)
{
    switch (answer)
    {
    case Message_GP::answerCancel:
        return "Cancel";
    case Message_GP::answerYes:
        return "Yes";
    case Message_GP::answerNo:
        return "No";
    case Message_GP::answerAbort:
        return "Abort";
    case Message_GP::answerRetry:
        return "Retry";
    case Message_GP::answerIgnore:
        return "Ignore";
    default:
        return "OK";
    }
}

// --- layout ---

void MessageBox_UIA::layOut(const Rect& workArea)
{
    const std::int32_t lineHeight = lineHeightOf(glyphs);
    const std::int32_t buttonHeight = buttonHeightOf(glyphs);
    std::int32_t wrapWidth = maxTextWidth;
    std::size_t maxLines = 1000;
    if (!workArea.isEmpty())
    {
        wrapWidth = std::clamp(workArea.right - workArea.left - 2 * margin - frameAllowance, minContentWidth,
                               maxTextWidth);
        const std::int32_t room = workArea.bottom - workArea.top - frameAllowance - margin - textGap - buttonHeight
                                  - bottomMargin;
        maxLines = static_cast<std::size_t>(std::max(1, room / std::max(lineHeight, 1)));
    }

    for (const std::string& paragraph : paragraphsOf(box.text))
    {
        // One line more than fits tells that the text is cut.
        wrap(paragraph, wrapWidth, maxLines + 1);
        if (lines.size() > maxLines)
            break;
    }
    if (lines.size() > maxLines)
    {
        // Taller than the screen: the last line that fits says there is more.
        lines.resize(maxLines);
        std::string& last = lines.back();
        while (!last.empty() && glyphs.measure(last + ellipsis) > wrapWidth)
            last.erase(GlyphSet_UIA::previousCharacter(last, last.size()));
        last += ellipsis;
    }

    std::int32_t textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, glyphs.measure(line));
    buttonWidth = minButtonWidth;
    for (int i = 0; i < box.buttonCount; ++i)
        buttonWidth = std::max(buttonWidth, glyphs.measure(labelOf(box.answers[i])) + buttonPadding);
    const std::int32_t buttonsWidth = box.buttonCount * buttonWidth + (box.buttonCount - 1) * buttonGap;
    const std::int32_t content = std::max({textWidth, buttonsWidth, minContentWidth});
    size.width = content + 2 * margin;
    size.height = margin + static_cast<std::int32_t>(lines.size()) * lineHeight + textGap + buttonHeight
                  + bottomMargin;
}

void MessageBox_UIA::wrap(const std::string& paragraph, std::int32_t width, std::size_t limit)
{
    std::string_view rest = paragraph;
    while (lines.size() < limit)
    {
        // The longest beginning that fits (measured no further than one
        // character past the width, however long the paragraph).
        std::size_t fit = 0;
        bool whole = false;
        for (std::size_t next = GlyphSet_UIA::nextCharacter(rest, 0);; next = GlyphSet_UIA::nextCharacter(rest, next))
        {
            if (glyphs.measure(rest.substr(0, next)) > width)
                break;
            fit = next;
            if (next >= rest.size())
            {
                whole = true;
                break;
            }
        }
        if (whole)
        {
            lines.emplace_back(rest);
            return;
        }
        if (fit == 0)
            fit = GlyphSet_UIA::nextCharacter(rest, 0); // at least one character a line
        // Broken at the last space inside it; a word longer than a line is
        // broken where the line is full.
        const std::size_t space = rest.rfind(' ', fit);
        std::size_t end = fit;
        std::size_t resume = fit;
        if (space != std::string_view::npos && space > 0)
        {
            end = space;
            resume = space + 1;
        }
        std::string_view line = rest.substr(0, end);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        lines.emplace_back(line);
        while (resume < rest.size() && rest[resume] == ' ')
            ++resume;
        rest.remove_prefix(resume);
        if (rest.empty())
            return;
    }
}

Rect MessageBox_UIA::getLineRect(std::size_t line) const
{
    if (line >= lines.size())
        return Rect{};
    const std::int32_t top = margin + static_cast<std::int32_t>(line) * lineHeightOf(glyphs);
    return Rect{margin, top, margin + glyphs.measure(lines[line]), top + glyphs.getHeight()};
}

Rect MessageBox_UIA::getButtonRect(int button) const
{
    if (button < 0 || button >= box.buttonCount)
        return Rect{};
    const std::int32_t buttonHeight = buttonHeightOf(glyphs);
    const std::int32_t total = box.buttonCount * buttonWidth + (box.buttonCount - 1) * buttonGap;
    const std::int32_t left = (size.width - total) / 2 + button * (buttonWidth + buttonGap);
    const std::int32_t top = size.height - bottomMargin - buttonHeight;
    return Rect{left, top, left + buttonWidth, top + buttonHeight};
}

int MessageBox_UIA::buttonAt(std::int32_t x, std::int32_t y) const
{
    for (int i = 0; i < box.buttonCount; ++i)
        if (contains(getButtonRect(i), x, y))
            return i;
    return -1;
}

// --- running ---

bool MessageBox_UIA::show(WindowBase_UIA* owner)
{
    if (!picture.allocate(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height), true))
        return false;
    WindowParams p;
    p.flags = WindowParams::sizeGiven | WindowParams::clientSize | WindowParams::colourGiven;
    p.right = size.width;
    p.bottom = size.height;
    p.colour = faceColour;
    p.dialogStyle = 16; // a close box
    p.setTitle(box.title.c_str());
    if (owner && owner->getHWND())
    {
        p.flags |= WindowParams::parentGiven;
        p.parent = owner;
    }
    outer = shownBox;
    shownBox = this;
    const bool shown = run(p, Dialog_UIA::modal);
    shownBox = outer;
    return shown;
}

void MessageBox_UIA::choose(int button)
{
    if (button < 0 || button >= box.buttonCount)
        return;
    answer = box.answers[button];
    close();
}

void MessageBox_UIA::moveFocus(int step)
{
    focused = (focused + step + box.buttonCount) % box.buttonCount;
    changed();
}

void MessageBox_UIA::changed()
{
    dirty = true;
    invalidateAll();
}

bool MessageBox_UIA::handleMessage(std::uint32_t message, void* data)
{
    switch (message)
    {
    case EventNumber_UIA::paint:
        if (data)
        {
            if (dirty)
                draw();
            static_cast<PaintEvent*>(data)->dc->drawPicture(picture);
            ++paints;
        }
        return true;
    case EventNumber_UIA::mouseButton:
        if (data)
            onButton(*static_cast<MouseEvent*>(data));
        return true;
    case EventNumber_UIA::keyDown:
        return data && onKey(*static_cast<KeyEvent*>(data));
    case EventNumber_UIA::closeRequest:
    case EventNumber_UIA::dialogCancelled:
        // Escape and the close box end the box with its cancelling answer.
        if (data)
        {
            answer = cancelAnswer(box);
            static_cast<AllowEvent*>(data)->allow = 1;
        }
        return true;
    default:
        break;
    }
    return Dialog_UIA::handleMessage(message, data);
}

bool MessageBox_UIA::onKey(const KeyEvent& event)
{
    const std::uint32_t code = event.key & Keys_UIA::codeMask;
    const bool shift = (event.key & Modifier_UIA::shift) != 0;
    switch (code)
    {
    case Keys_UIA::enter:
    case Keys_UIA::space:
        // Only a press made in the box: a held key's repeats answer nothing.
        if (event.firstPress)
            choose(focused);
        return true;
    case Keys_UIA::tab:
        moveFocus(shift ? -1 : 1);
        return true;
    case Keys_UIA::left:
        moveFocus(-1);
        return true;
    case Keys_UIA::right:
        moveFocus(1);
        return true;
    default:
        return false;
    }
}

void MessageBox_UIA::onButton(const MouseEvent& event)
{
    if (event.button != MouseButton_UIA::left)
        return;
    const int under = buttonAt(event.x, event.y);
    if (event.action == MouseAction_UIA::release)
    {
        const int was = pressed;
        pressed = -1;
        changed();
        // A button answers when the press and the release were both on it.
        if (was >= 0 && was == under)
            choose(under);
        return;
    }
    pressed = under;
    if (under >= 0)
        focused = under;
    changed();
}

// --- drawing ---

void MessageBox_UIA::draw()
{
    dirty = false;
    picture.clearClip();
    picture.resetOrigin();
    picture.fillRect(0, 0, size.width, size.height, faceColour);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const Rect r = getLineRect(i);
        glyphs.draw(picture, r.left, r.top, lines[i], textColour);
    }
    for (int i = 0; i < box.buttonCount; ++i)
    {
        const Rect r = getButtonRect(i);
        const std::int32_t w = r.right - r.left;
        const std::int32_t h = r.bottom - r.top;
        picture.fillRect(r.left, r.top, w, h, i == pressed ? pressedColour : buttonColour);
        if (i == focused)
        {
            // The focused button: a double frame in the focus colour.
            picture.frameRect(r.left, r.top, w, h, focusColour);
            picture.frameRect(r.left + 1, r.top + 1, w - 2, h - 2, focusColour);
        }
        else
            picture.frameRect(r.left, r.top, w, h, frameColour);
        const char* label = labelOf(box.answers[i]);
        glyphs.draw(picture, r.left + (w - glyphs.measure(label)) / 2, r.top + (h - glyphs.getHeight()) / 2, label,
                    textColour);
    }
}
