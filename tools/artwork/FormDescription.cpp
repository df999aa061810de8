/*
 * Turns the text description of a form into a form object with its controls, plus a list of
 * decorations for a panel background. The parser reads line by line, splits each line into words
 * and branches on the first. For a control line it collects fields and captions into a
 * ControlLine, and the builder registered for the type removes what it understands; anything left
 * over is an error. Every problem ends in an exception that carries the source name and line
 * number, so a description is either read whole or refused. A decoration line needs the panel
 * background line before it.
 */
#include "FormDescription.h"

#include "Control_KGL.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/ShadeAreaControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Form_KGL.h"
#include "Framework/PanelItem_KGL.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace artwork {

namespace {

// Being noreturn, it lets callers go on without a return after a failed check.
[[noreturn]] void fail(const std::string& source, int line, const std::string& message)
{
    throw std::runtime_error(source + ":" + std::to_string(line) + ": " + message);
}

// A whole number in decimal or 0x hexadecimal within [low, high].
long long number(const std::string& word, long long low, long long high, const std::string& source, int line,
                 const char* what)
{
    if (word.empty())
        fail(source, line, std::string("missing ") + what);
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    // Overflow shows in errno, and trailing characters such as the px in 12px leave end short of
    // the terminator. A word without digits leaves end at its start, so it is refused too.
    if (errno != 0 || *end != 0 || v < low || v > high)
        fail(source, line, std::string("bad ") + what + " '" + word + "'");
    return v;
}

// Takes nothing from the line, so parseControl refuses any field other than the shared transparent
// and sizing.
std::unique_ptr<Control_KGL> plainControl(ControlLine&)
{
    auto c = std::make_unique<Control_KGL>();
    c->setTypeName("Control");
    return c;
}

// ---- the toolkit's control types ----
//
// Their fields, each taken out of the line when present:
//   every captioned type (Label, Switch, ButtonMenu, ValueEdit):
//     font=<id> align=left|centre|right valign=top|centre|bottom
//     bg=none|colour:<argb>|picture:<id>|framed:<id> margins=<l>,<t>,<r>,<b>
//     and at most one caption, the text shown
//   Switch and ButtonMenu: mode=<click mode> toggle=0|1 value=<state>
//     pressed=0|1 hover=0|1 disabled=0|1 (the picture's frame groups)
//   ButtonMenu: items=<a,-,b> (the menu's rows, "-" a separator)
//   ValueEdit: format=<printf> min=<f> max=<f> keys=0|1 drag=<mode>
//   Selector: picture=<id> steps=<n> framemode=0|1 drag=<mode> keys=0|1
//     vertical=0|1 min=<f> max=<f> sensitivity=<f> disabled=0|1
//   LevelMonitor: picture=<id> range=<n> peaks=<n>
//   TextEdit: font= align= valign= bg=picture:|framed: margins= multiline=0|1
//     and at most one caption, the text
//   ShadeArea: colour=<argb>

// Takes a field out of the line; empty when it is not there.
std::string take(ControlLine& c, const char* name)
{
    const auto it = c.fields.find(name);
    if (it == c.fields.end())
        return {};
    std::string value = it->second;
    // Erasing marks the field as understood. parseControl reports whatever is still in the map
    // after the builder has run, so a builder must take each field it supports, even one it then
    // ignores.
    c.fields.erase(it);
    return value;
}

long long takeNumber(ControlLine& c, const char* name, long long low, long long high, long long fallback)
{
    const std::string value = take(c, name);
    // The fallback is not checked against the range, so a caller can pass a value outside it to
    // recognise an absent field. An empty value, as in font=, also yields the fallback.
    return value.empty() ? fallback : number(value, low, high, c.source, c.lineNumber, name);
}

float takeFloat(ControlLine& c, const char* name, float fallback)
{
    const std::string value = take(c, name);
    if (value.empty())
        return fallback;
    char* end = nullptr;
    const float v = std::strtof(value.c_str(), &end);
    // The finite test refuses inf and nan, which strtof accepts, and numbers too large for a
    // float, which it returns as infinity.
    if (*end != 0 || !std::isfinite(v))
        fail(c.source, c.lineNumber, std::string("bad ") + name + " '" + value + "'");
    return v;
}

// The start and end words differ by axis (left and right, or top and bottom), while centre serves
// both. An absent field means the start.
std::uint32_t alignment(const std::string& word, const char* start, const char* end, const ControlLine& c)
{
    if (word.empty() || word == start)
        return TextItem_KGL::alignStart;
    if (word == "centre")
        return TextItem_KGL::alignCentre;
    if (word == end)
        return TextItem_KGL::alignEnd;
    fail(c.source, c.lineNumber, "bad alignment '" + word + "'");
}

// Reads the look shared by the captioned types and removes it from the line, the caption included.
// Font and alignments are set even when absent, to 0 and the start; background, margins and text
// keep the control's own state unless given.
void textPanelFields(ControlLine& c, TextPanelControl_KGL& control)
{
    control.setFontId(static_cast<std::uint32_t>(takeNumber(c, "font", 0, 0xFFFF, 0)));
    control.setTextAlignH(alignment(take(c, "align"), "left", "right", c));
    control.setTextAlignV(alignment(take(c, "valign"), "top", "bottom", c));
    if (const std::string bg = take(c, "bg"); !bg.empty()) {
        // Splits at the first colon: picture:12 gives the kind picture and the value 12. Without a
        // colon the value is empty, which suits none but makes number fail as missing for the
        // other kinds.
        const std::size_t colon = bg.find(':');
        const std::string kind = bg.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : bg.substr(colon + 1);
        if (kind == "none" && value.empty()) {
            control.setBackgroundMode(PanelItem_KGL::modeNone);
        } else if (kind == "colour") {
            control.setBackgroundMode(PanelItem_KGL::modeColour);
            control.setBackgroundColour(static_cast<std::uint32_t>(number(value, 0, 0xFFFFFFFFLL, c.source, c.lineNumber, "colour")));
        } else if (kind == "picture" || kind == "framed") {
            control.setBackgroundMode(kind == "picture" ? PanelItem_KGL::modePicture
                                                        : PanelItem_KGL::modeFramedPicture);
            control.setBackgroundPicture(static_cast<std::uint32_t>(number(value, 1, 0xFFFF, c.source, c.lineNumber, "picture id")));
        } else {
            fail(c.source, c.lineNumber, "bg is none, colour:<argb>, picture:<id> or framed:<id>");
        }
    }
    if (const std::string margins = take(c, "margins"); !margins.empty()) {
        std::int32_t m[4] = {};
        std::istringstream in(margins);
        std::string part;
        // Each part goes through number, so an empty one, as in 1,,3,4, fails as a missing margin,
        // and fewer than four parts fail in getline.
        for (std::int32_t& v : m) {
            if (!std::getline(in, part, ','))
                fail(c.source, c.lineNumber, "margins are <left>,<top>,<right>,<bottom>");
            v = static_cast<std::int32_t>(number(part, 0, 1000, c.source, c.lineNumber, "margin"));
        }
        control.setTextMarginLeft(static_cast<std::uint32_t>(m[0]));
        control.setTextMarginTop(static_cast<std::uint32_t>(m[1]));
        control.setTextMarginRight(static_cast<std::uint32_t>(m[2]));
        control.setTextMarginBottom(static_cast<std::uint32_t>(m[3]));
    }
    if (c.captions.size() > 1)
        fail(c.source, c.lineNumber, "one caption at most");
    if (!c.captions.empty()) {
        control.setText(c.captions.front().c_str());
        // The caption has been used; left in place, it would make parseControl say that the type
        // takes none.
        c.captions.clear();
    }
}

void switchFields(ControlLine& c, SwitchControl_KGL& control)
{
    textPanelFields(c, control);
    // Mode and toggle fall back to what the new control already has, while value and the three
    // frame flags fall back to 0.
    control.setMode(static_cast<std::uint32_t>(takeNumber(c, "mode", 0, 4, control.getMode())));
    control.setToggle(takeNumber(c, "toggle", 0, 1, control.getToggle()) != 0);
    control.setValue(static_cast<std::uint32_t>(takeNumber(c, "value", 0, 0xFFFF, 0)));
    control.setPressedFrames(takeNumber(c, "pressed", 0, 1, 0) != 0);
    control.setHoverFrames(takeNumber(c, "hover", 0, 1, 0) != 0);
    control.setDisabledFrame(takeNumber(c, "disabled", 0, 1, 0) != 0);
}

// Makes a control and gives it the type name used in descriptions, which is also its key in
// controlBuilders.
template <typename T>
std::unique_ptr<T> made(const char* typeName)
{
    auto control = std::make_unique<T>();
    control->setTypeName(typeName);
    return control;
}

std::unique_ptr<Control_KGL> labelControl(ControlLine& c)
{
    auto control = made<LabelControl_KGL>("Label");
    textPanelFields(c, *control);
    return control;
}

std::unique_ptr<Control_KGL> switchControl(ControlLine& c)
{
    auto control = made<SwitchControl_KGL>("Switch");
    switchFields(c, *control);
    return control;
}

std::unique_ptr<Control_KGL> buttonMenu(ControlLine& c)
{
    auto control = made<ButtonMenu_KGL>("ButtonMenu");
    switchFields(c, *control);
    // Without an items field this sets an empty list.
    control->setItems(take(c, "items"));
    return control;
}

std::unique_ptr<Control_KGL> valueEdit(ControlLine& c)
{
    auto control = made<ValueEditControl_KGL>("ValueEdit");
    textPanelFields(c, *control);
    if (const std::string format = take(c, "format"); !format.empty()) {
        // A format the control does not accept is refused here, where the line number is still
        // known.
        if (!ValueEditControl_KGL::isValueFormat(format))
            fail(c.source, c.lineNumber, "bad format '" + format + "'");
        control->setFormat(format);
    }
    control->setMinimum(takeFloat(c, "min", control->getMinimum()));
    control->setMaximum(takeFloat(c, "max", control->getMaximum()));
    control->setKeysEnabled(takeNumber(c, "keys", 0, 1, 0) != 0);
    control->setDragMode(static_cast<std::int32_t>(takeNumber(c, "drag", 0, 16, control->getDragMode())));
    return control;
}

// Apart from the picture, which falls back to 0, an absent field is written back with the value
// the new control already had, so the defaults stay in the control's class.
std::unique_ptr<Control_KGL> selector(ControlLine& c)
{
    auto control = made<SelectorControl_KGL>("Selector");
    control->setPicture(static_cast<std::uint32_t>(takeNumber(c, "picture", 0, 0xFFFF, 0)));
    control->setSteps(static_cast<std::uint32_t>(takeNumber(c, "steps", 0, 0xFFFF, control->getSteps())));
    control->setFrameMode(takeNumber(c, "framemode", 0, 1, control->getFrameMode()) != 0);
    control->setDragMode(static_cast<std::uint32_t>(takeNumber(c, "drag", 0, 16, control->getDragMode())));
    control->setKeysEnabled(takeNumber(c, "keys", 0, 1, control->getKeysEnabled()) != 0);
    control->setVertical(takeNumber(c, "vertical", 0, 1, control->getVertical()) != 0);
    control->setDisabledFrame(takeNumber(c, "disabled", 0, 1, control->getDisabledFrame()) != 0);
    control->setMinimum(takeFloat(c, "min", control->getMinimum()));
    control->setMaximum(takeFloat(c, "max", control->getMaximum()));
    control->setDragSensitivity(takeFloat(c, "sensitivity", control->getDragSensitivity()));
    return control;
}

std::unique_ptr<Control_KGL> levelMonitor(ControlLine& c)
{
    auto control = made<LevelMonitorControl_KGL>("LevelMonitor");
    control->setPicture(static_cast<std::uint32_t>(takeNumber(c, "picture", 0, 0xFFFF, 0)));
    // The fallback 0 lies below the permitted 1, so it can only mean that the field is absent, and
    // the control then keeps its own range. A written range=0 fails in number.
    if (const long long range = takeNumber(c, "range", 1, 0x7FFFFFFF, 0); range > 0)
        control->setRange(static_cast<std::uint32_t>(range));
    control->setPeakFrames(static_cast<std::uint32_t>(takeNumber(c, "peaks", 0, 64, control->getPeakFrames())));
    return control;
}

// The text edit names the setters of its look in its own way; a text panel
// read into a label first gives the same fields the same meaning.
std::unique_ptr<Control_KGL> textEdit(ControlLine& c)
{
    auto control = made<TextEditControl_KGL>(TextEditControl_KGL::typeName);
    // This must come before textPanelFields, which takes bg out of the line and would accept a
    // colour. Only the mode and the picture are copied from the label below, so a colour would be
    // lost.
    if (const auto bg = c.fields.find("bg"); bg != c.fields.end() && bg->second.rfind("colour", 0) == 0)
        fail(c.source, c.lineNumber, "a text edit's background is a picture");
    control->setScrollBarsEnabled(takeNumber(c, "multiline", 0, 1, 0) != 0);
    // A temporary label that only carries the parsed values; it is never added to the form.
    LabelControl_KGL look;
    textPanelFields(c, look);
    control->setFontId(look.getFontId());
    control->setHorizontalAlignment(look.getTextAlignH());
    control->setVerticalAlignment(look.getTextAlignV());
    control->setBackgroundMode(look.getBackgroundMode());
    // A written picture id is at least 1, so 0 means none was given and the text edit keeps its
    // own.
    if (look.getBackgroundPicture())
        control->setBackgroundPicture(look.getBackgroundPicture());
    control->setLeftMargin(look.getTextMarginLeft());
    control->setTopMargin(look.getTextMarginTop());
    control->setRightMargin(look.getTextMarginRight());
    control->setBottomMargin(look.getTextMarginBottom());
    control->setText(look.getText().c_str());
    return control;
}

std::unique_ptr<Control_KGL> shadeArea(ControlLine& c)
{
    auto control = made<ShadeAreaControl_KGL>("ShadeArea");
    control->setColour(static_cast<std::uint32_t>(
        takeNumber(c, "colour", 0, 0xFFFFFFFFLL, ShadeAreaControl_KGL::defaultColour)));
    return control;
}

bool isCaption(const std::string& word)
{
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    return word.size() >= 2 && word.front() == '"' && word.back() == '"';
}

std::string captionText(const std::string& word)
{
    std::string out;
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        // The bound keeps the closing quote from being taken as the escaped character.
        if (word[i] == '\\' && i + 2 < word.size())
            ++i;
        out += word[i];
    }
    return out;
}

// Builds one control in a fixed order: the leading words, then fields and captions, then the
// type's builder, then the two fields shared by all types, and last the check for leftovers. Until
// the control is handed to the form a unique_ptr holds it, so a failure on the way frees it.
void parseControl(Form_KGL& form, const std::vector<std::string>& words, const std::string& source, int line)
{
    // The count includes the word control itself, so fields and captions start at index 8.
    if (words.size() < 8)
        fail(source, line, "a control needs a type, an id, four edges and a layer");
    ControlLine c;
    c.lineNumber = line;
    c.source = source;
    c.type = words[1];
    c.id = static_cast<std::uint32_t>(number(words[2], 0, 0x7FFFFFFF, source, line, "control id"));
    c.rect.left = static_cast<std::int32_t>(number(words[3], INT_MIN, INT_MAX, source, line, "left edge"));
    c.rect.top = static_cast<std::int32_t>(number(words[4], INT_MIN, INT_MAX, source, line, "top edge"));
    c.rect.right = static_cast<std::int32_t>(number(words[5], INT_MIN, INT_MAX, source, line, "right edge"));
    c.rect.bottom = static_cast<std::int32_t>(number(words[6], INT_MIN, INT_MAX, source, line, "bottom edge"));
    // Layers run from 0 to 7.
    c.layer = static_cast<std::uint32_t>(number(words[7], 0, 7, source, line, "layer"));
    for (std::size_t i = 8; i < words.size(); ++i) {
        // Captions are recognised first because their text may contain an equals sign, which would
        // otherwise look like a field.
        if (isCaption(words[i])) {
            c.captions.push_back(captionText(words[i]));
            continue;
        }
        // Only the first equals sign separates, so a value may contain more of them. An empty name
        // is refused.
        const std::size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0)
            fail(source, line, "expected field=value or a caption, got '" + words[i] + "'");
        // emplace does not replace an existing entry, so its false result reveals a repeated
        // field.
        if (!c.fields.emplace(words[i].substr(0, eq), words[i].substr(eq + 1)).second)
            fail(source, line, "field '" + words[i].substr(0, eq) + "' given twice");
    }
    const auto builder = controlBuilders().find(c.type);
    if (builder == controlBuilders().end())
        fail(source, line, "no builder for the control type '" + c.type + "'");
    // The builder changes c: it removes the fields and captions it uses, and the checks below
    // depend on that.
    std::unique_ptr<Control_KGL> control = builder->second(c);
    if (!control)
        fail(source, line, "the control could not be made");
    // Handled here and not in the builders, so that transparent and sizing work for every type,
    // the plain Control included.
    if (const auto it = c.fields.find("transparent"); it != c.fields.end()) {
        control->setTransparent(number(it->second, 0, 1, source, line, "transparent flag") != 0);
        c.fields.erase(it);
    }
    if (const auto it = c.fields.find("sizing"); it != c.fields.end()) {
        control->setSizing(static_cast<std::uint32_t>(number(it->second, 0, 0xFF, source, line, "sizing")));
        c.fields.erase(it);
    }
    // What remains is misspelt or belongs to another type. The map is sorted, so the first name in
    // alphabetical order is reported.
    if (!c.fields.empty())
        fail(source, line, "the type '" + c.type + "' has no field '" + c.fields.begin()->first + "'");
    if (!c.captions.empty())
        fail(source, line, "the type '" + c.type + "' takes no caption");
    control->setId(c.id);
    control->setRect(c.rect);
    control->setLayer(c.layer);
    // release gives up ownership; from here the control belongs to the form.
    form.addControl(control.release());
}

// Reads one item to be drawn into the panel's own picture. It becomes no control: it is only
// appended to the list, in the order of the description.
void parseDecoration(FormDescription& d, const std::vector<std::string>& words, const std::string& source, int line)
{
    static const std::map<std::string, Decoration::Kind> kinds = {
        {"section", Decoration::section}, {"caption", Decoration::caption}, {"well", Decoration::well},
        {"socket", Decoration::socket},   {"dbscale", Decoration::dbScale},
    };
    // Panel picture ids start at 1, so 0 means that no background panel line has been read so far.
    // The lines must therefore come in that order.
    if (!d.panelPicture)
        fail(source, line, "'" + words[0] + "' needs a panel background before it");
    if (words.size() < 5)
        fail(source, line, "'" + words[0] + "' needs four edges");
    Decoration dec;
    // at cannot throw here, because the caller passes only lines that begin with one of these five
    // words.
    dec.kind = kinds.at(words[0]);
    dec.lineNumber = line;
    const auto edge = [&](const std::string& w, const char* what) {
        // Edges may not be negative and are limited by the largest form extent, not by this form's
        // size, which may still be unread.
        return static_cast<std::int32_t>(number(w, 0, Form_KGL::maximumExtent, source, line, what));
    };
    dec.box = Rect{edge(words[1], "left edge"), edge(words[2], "top edge"), edge(words[3], "right edge"),
                   edge(words[4], "bottom edge")};
    if (dec.box.isEmpty())
        fail(source, line, "the box is empty");
    const bool hasText = dec.kind == Decoration::caption || dec.kind == Decoration::section;
    // The default font depends on the kind: 4 for a section, 2 for a dbscale, 6 for the rest. Only
    // a caption can change it, with font= from 1 to 12.
    dec.font = dec.kind == Decoration::section ? 4 : dec.kind == Decoration::dbScale ? 2 : 6;
    for (std::size_t i = 5; i < words.size(); ++i) {
        if (isCaption(words[i])) {
            // A second text is noticed because the first is no longer empty; a well, socket or
            // dbscale takes none at all.
            if (!hasText || !dec.text.empty())
                fail(source, line, "'" + words[0] + "' takes " + (hasText ? "one text" : "no text"));
            dec.text = captionText(words[i]);
        } else if (dec.kind == Decoration::caption && words[i].rfind("font=", 0) == 0) {
            dec.font = static_cast<std::uint32_t>(number(words[i].substr(5), 1, 12, source, line, "font"));
        } else if (dec.kind == Decoration::caption && words[i].rfind("align=", 0) == 0) {
            const std::string a = words[i].substr(6);
            // Stored as 0, 1 or 2 for left, centre or right.
            if (a == "left")
                dec.align = 0;
            else if (a == "centre")
                dec.align = 1;
            else if (a == "right")
                dec.align = 2;
            else
                fail(source, line, "bad align '" + a + "'");
        } else {
            fail(source, line, "unexpected '" + words[i] + "'");
        }
    }
    // A section, in contrast, may go without a text.
    if (dec.kind == Decoration::caption && dec.text.empty())
        fail(source, line, "a caption needs its text");
    d.decorations.push_back(dec);
}

} // namespace

const std::map<std::string, ControlBuilder>& controlBuilders()
{
    // Built on the first call and shared afterwards. The keys are the type words of control lines,
    // matched exactly; a new control type becomes available by adding its builder here.
    static const std::map<std::string, ControlBuilder> builders = {
        {"Control", plainControl},
        {"Label", labelControl},
        {"Switch", switchControl},
        {"ButtonMenu", buttonMenu},
        {"ValueEdit", valueEdit},
        {"Selector", selector},
        {"LevelMonitor", levelMonitor},
        {"TextEdit", textEdit},
        {"ShadeArea", shadeArea},
    };
    return builders;
}

// Splits at spaces and tabs, but keeps a quoted caption as one word. Quotes and escapes stay in
// the word, so that isCaption can tell a caption from a field and captionText can resolve it
// later. For example, control Label 3 "a b" gives four words, the last with its quotes.
std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        // A # starts a comment only where a word would begin; inside a word or caption it is
        // ordinary text.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"') {
            word += line[i++];
            bool closed = false;
            while (i < line.size()) {
                // Copies the backslash and the character after it together, so an escaped quote
                // does not end the caption.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i++];
                    word += line[i++];
                    continue;
                }
                word += line[i];
                if (line[i++] == '"') {
                    closed = true;
                    break;
                }
            }
            // The line number is not known here; parseFormDescription catches this and adds it.
            if (!closed)
                throw std::runtime_error("unterminated caption");
        } else {
            // A quote inside such a word has no special meaning, so a field's value cannot contain
            // blanks.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

// Reads the whole description, with the form, size, background and control lines in any order.
// Form and size are required, the background is optional, and each of the three may appear once.
// The result owns the form.
FormDescription parseFormDescription(const std::string& text, const std::string& source)
{
    FormDescription d;
    d.form = std::make_unique<Form_KGL>();
    bool sized = false;
    bool hasBackground = false;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counted before anything is skipped, so blank and comment lines keep the numbers in
        // messages true to the text.
        ++line;
        std::vector<std::string> words;
        try {
            words = splitWords(raw);
        } catch (const std::runtime_error& e) {
            fail(source, line, e.what());
        }
        if (words.empty())
            continue;
        const std::string& key = words[0];
        if (key == "form") {
            // An id of 0 or more shows that a form line has already been read, as the id stays
            // negative until then.
            if (words.size() != 2 || d.id >= 0)
                fail(source, line, "one 'form <id>' line is expected");
            d.id = static_cast<std::int32_t>(number(words[1], 1, 0xFFFF, source, line, "form id"));
        } else if (key == "size") {
            if (words.size() != 3 || sized)
                fail(source, line, "one 'size <width> <height>' line is expected");
            const auto w = number(words[1], 1, Form_KGL::maximumExtent, source, line, "width");
            const auto h = number(words[2], 1, Form_KGL::maximumExtent, source, line, "height");
            d.form->setSize({static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)});
            sized = true;
        } else if (key == "background") {
            if (hasBackground || words.size() < 2)
                fail(source, line, "one background line is expected");
            hasBackground = true;
            const std::string& kind = words[1];
            // Each kind is tested together with its word count, so a known kind with a missing or
            // extra word ends in the error that lists the valid forms.
            if (kind == "none" && words.size() == 2) {
                d.form->setBackgroundMode(PanelItem_KGL::modeNone);
            } else if (kind == "colour" && words.size() == 3) {
                d.form->setBackgroundMode(PanelItem_KGL::modeColour);
                d.form->setBackgroundColour(
                    static_cast<std::uint32_t>(number(words[2], 0, 0xFFFFFFFFLL, source, line, "colour")));
            } else if (kind == "panel" && words.size() == 3) {
                // A picture of its own, drawn from the description.
                d.form->setBackgroundMode(PanelItem_KGL::modePicture);
                // Remembered apart from the form's background as well, because this is what
                // permits decoration lines further down.
                d.panelPicture = static_cast<std::uint32_t>(number(words[2], 1, 0xFFFF, source, line, "picture id"));
                d.form->setBackgroundPicture(d.panelPicture);
            } else if ((kind == "picture" || kind == "framed") && words.size() == 3) {
                d.form->setBackgroundMode(kind == "picture" ? PanelItem_KGL::modePicture
                                                            : PanelItem_KGL::modeFramedPicture);
                d.form->setBackgroundPicture(
                    static_cast<std::uint32_t>(number(words[2], 1, 0xFFFF, source, line, "picture id")));
            } else {
                fail(source, line, "background is none, colour <argb>, picture <id>, framed <id> or panel <id>");
            }
        } else if (key == "control") {
            parseControl(*d.form, words, source, line);
        } else if (key == "section" || key == "caption" || key == "well" || key == "socket" || key == "dbscale") {
            parseDecoration(d, words, source, line);
        } else {
            fail(source, line, "unknown line '" + key + "'");
        }
    }
    // These checks wait for the end since the lines may come in any order; the line number
    // reported is that of the last line read.
    if (d.id < 0)
        fail(source, line, "the description names no form id");
    if (!sized)
        fail(source, line, "the description gives no size");
    return d;
}

} // namespace artwork
