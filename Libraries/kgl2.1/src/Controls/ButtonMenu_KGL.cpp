/*
 * A button that opens a popup menu on a left press and takes the chosen row's index as its value.
 * handleMessage opens the menu and passes it the capture and the pointer moves; the menu reports
 * back through onControlEvent, which stores the value, tells the button's own listeners and ends
 * the press. That return path exists only between attachOwner and detachOwner, while the button
 * listens to its menu. With showSelection set, the caption follows the menu's selected item.
 */
#include "Controls/ButtonMenu_KGL.h"

#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/ControlRegistry.h"
#include "Streams/Stream_GP.h"

namespace {

const char* registeredName()
{
    return "ButtonMenu";
}

Control_KGL* create()
{
    return new ButtonMenu_KGL;
}

constexpr std::uint32_t openingMessage = 100101;

} // namespace

void ButtonMenu_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
}

ButtonMenu_KGL::ButtonMenu_KGL()
{
    setToggle(false);
    setNotificationsOff(true);
}

ButtonMenu_KGL::~ButtonMenu_KGL()
{
    if (listening)
        menu.removeListener(this);
}

bool ButtonMenu_KGL::endsPressWithoutCapture() const
{
    return false;
}

// --- items and caption ---

void ButtonMenu_KGL::setItems(const std::string& list)
{
    menu.removeAllItems();
    // Ids count only the real items, while indexes count separators too: "Open,-,Exit" gives Open
    // id 0 and Exit id 1, though Exit sits at index 2.
    std::int32_t id = 0;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        const std::string piece = list.substr(start, end - start);
        if (piece == "-")
            menu.addSeparator();
        else
            menu.addItem(piece.c_str(), nullptr, id++);
        // A comma at the very end adds no empty item, because the loop stops once start reaches
        // the size; "A,,B" does add one in the middle.
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

const std::string& ButtonMenu_KGL::getItems(const PopupMenu_KGL& menu)
{
    // One answer shared by all menu buttons, as callers expect.
    static std::string joined;
    // The returned reference shows the new text after the next call for any button, so a caller
    // that needs to keep it must copy it.
    joined.clear();
    for (std::int32_t i = 0; i < menu.getItemCount(); ++i) {
        if (i > 0)
            joined += ',';
        const PopupMenuItem* item = menu.getItem(i);
        joined += item->isSeparator ? std::string("-") : item->text;
    }
    return joined;
}

void ButtonMenu_KGL::updateCaption()
{
    if (!showSelection)
        return;
    // With no item at the selected index the old caption stays.
    if (const PopupMenuItem* item = menu.getItem(menu.getSelectedIndex()))
        setTextString(item->text);
}

void ButtonMenu_KGL::setValue(std::int32_t index)
{
    SwitchControl_KGL::setValue(static_cast<std::uint32_t>(index));
    menu.setSelectedIndex(index);
    updateCaption();
}

void ButtonMenu_KGL::setShowSelection(bool on)
{
    if ((showSelection != 0) == on)
        return;
    showSelection = on ? 1 : 0;
    updateCaption();
    invalidate(0);
}

// --- owner ---

void ButtonMenu_KGL::attachOwner(ControlOwner_KGL* form)
{
    SwitchControl_KGL::attachOwner(form);
    // onControlEvent accepts only events carrying the button's own id, so the menu must share it;
    // an id changed later reaches the menu at the next attachment.
    menu.setId(getId());
    if (!listening) {
        menu.addListener(this);
        listening = 1;
    }
    updateCaption();
}

void ButtonMenu_KGL::detachOwner()
{
    // Closing comes first, while the button still listens and still has its owner, so that a
    // notification sent by the closing can reset the press and release the capture.
    if (menu.isOpen() || menu.isOnOverlay())
        menu.close();
    if (listening) {
        menu.removeListener(this);
        listening = 0;
    }
    SwitchControl_KGL::detachOwner();
}

// --- input ---

bool ButtonMenu_KGL::handleMessage(std::uint32_t message, void* data)
{
    const auto* event = static_cast<const MouseEvent*>(data);
    if (message == EventNumber_UIA::mouseButton && event && event->button == MouseButton_UIA::left) {
        if (event->action != MouseAction_UIA::release) {
            ButtonMenuOpening opening{EventNumber_UIA::mouseButton, event, &menu};
            // Listeners hear of the opening before it happens and receive the menu itself, so they
            // can still change its items; the first one to answer true ends the round.
            notify(openingMessage, &opening, true);
            const Rect& r = getRect();
            menu.open(r.left, r.top, getOwner(), true, false);
            const bool answer = SwitchControl_KGL::handleMessage(message, data);
            // The menu opens without the capture so that this release does
            // not choose the row under the button; but the drag and the
            // release must come back here (and not to whatever lies under
            // the pointer), so the button holds the capture until it hands
            // it to the menu.
            if (menu.isOpen() && !hasCapture() && !menu.hasCapture())
                setCapture();
            return answer;
        }
        // On release the menu takes over the capture, so the following mouse input goes to it.
        if (menu.isOpen())
            menu.setCapture();
        return SwitchControl_KGL::handleMessage(message, data);
    }
    if (message == EventNumber_UIA::mouseMove && event && menu.isOpen()) {
        // The first move with the menu open ends the button's press before the capture changes
        // hands; the move is then passed on as a translated copy, leaving the caller's event
        // untouched.
        releasePress(message, event);
        menu.setCapture();
        // The menu lies on the overlay, in window coordinates.
        MouseEvent moved = *event;
        Point at{moved.x, moved.y};
        if (ControlOwner_KGL* form = getOwner())
            form->pointToWindow(at);
        moved.x = at.x;
        moved.y = at.y;
        menu.handleMessage(message, &moved);
        return true;
    }
    if (message == EventNumber_UIA::keyDown && data && menu.isOpen() &&
        (static_cast<const KeyEvent*>(data)->key & Keys_UIA::codeMask) == Keys_UIA::escape) {
        menu.close();
        return true;
    }
    return SwitchControl_KGL::handleMessage(message, data);
}

bool ButtonMenu_KGL::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (controlId != getId())
        return false;
    if (message == PopupMenu_KGL::chosen) {
        const auto* choice = static_cast<const PopupMenuNotification*>(data);
        if (choice && choice->itemIndex >= 0) {
            // The base setValue is enough here: the override would also write the index back into
            // the menu that has just reported it.
            SwitchControl_KGL::setValue(static_cast<std::uint32_t>(choice->itemIndex));
            SwitchNotification record{0, nullptr, static_cast<std::uint32_t>(choice->itemIndex)};
            notify(ControlMessage_KGL::changed, &record, false);
            updateCaption();
        }
    }
    if (message == PopupMenu_KGL::chosen || message == PopupMenu_KGL::dismissed) {
        // Runs for a dismissal and for a choice with a negative index as well, so the press and
        // the capture end however the menu closes. In other modes the pressed state is left alone.
        if (getMode() == 0)
            setPressed(false);
        if (hasCapture())
            releaseCapture();
        return true;
    }
    return false;
}

// --- stream data ---

bool ButtonMenu_KGL::read(Stream_GP& stream)
{
    if (!SwitchControl_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    // Records before version 2 have no such byte and keep the current setting; the new one is
    // stored only once the stream proves good.
    std::uint8_t show = showSelection;
    if (version >= 2)
        show = stream.readUInt8() != 0 ? 1 : 0;
    if (!isStreamGood(stream))
        return false;
    showSelection = show;
    return menu.read(stream);
}

bool ButtonMenu_KGL::write(Stream_GP& stream)
{
    if (!SwitchControl_KGL::write(stream))
        return false;
    // The order must match read: base data, version, the showSelection byte, then the menu's own
    // data.
    stream.writeUInt32(streamVersion);
    stream.writeUInt8(showSelection);
    return menu.write(stream);
}
