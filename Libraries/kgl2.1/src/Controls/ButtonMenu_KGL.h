#pragma once

#include "Controls/SwitchControl_KGL.h"
#include "Framework/ControlListener.h"
#include "Menus/PopupMenu_KGL.h"

#include <cstdint>
#include <string>

// Record of 100101 from a menu button, sent before its menu opens: listeners
// may refill the menu. source is 1000.
struct ButtonMenuOpening
{
    std::uint32_t source = 0;
    const MouseEvent* event = nullptr;
    PopupMenu_KGL* menu = nullptr;
};

// A switch whose click opens a list of choices: it embeds a popup menu,
// opens it on the overlay at its own top-left corner on a main-button press,
// shows the chosen item's text as its caption and reports the chosen index
// to its listeners (100001 with a SwitchNotification of source 0). The
// switch state is the selected index; the switch part never notifies on its
// own.
//
// Stream data after the base data: the switch's own data (version 9), u32
// version 2, u8 showSelection (version 2 on), then the embedded menu's whole
// control record (its base data and its rows).
class ButtonMenu_KGL : public SwitchControl_KGL, public ControlListener
{
public:
    static constexpr std::uint32_t streamVersion = 2;

    // "ButtonMenu"; no alias.
    static void registerType();

    ButtonMenu_KGL();
    ~ButtonMenu_KGL() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // The menu takes the button's id and reports to it (registered once).
    void attachOwner(ControlOwner_KGL* form) override;
    // Closes an open menu and stops listening to it.
    void detachOwner() override;
    // False when the switch data fails, else the menu reader's answer.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;
    // The press stays while the menu is open, even without a capture.
    bool endsPressWithoutCapture() const override;

    // The embedded menu's choices and closings.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    // The items from a list split at ",": "-" adds a separator, any other
    // piece (an empty one too) a row whose id counts the text rows from 0.
    // A trailing "," adds nothing; an empty list leaves the menu empty.
    void setItems(const std::string& list);
    // The rows joined with ",", separators as "-". The answer is one string
    // shared by every menu button, overwritten by the next call.
    static const std::string& getItems(const PopupMenu_KGL& menu);
    const std::string& getItems() const { return getItems(menu); }

    // The state and the menu's selected row; the caption follows. No
    // notification.
    void setValue(std::int32_t index);
    void setShowSelection(bool on);
    bool getShowSelection() const { return showSelection != 0; }

    PopupMenu_KGL& getMenu() { return menu; }
    const PopupMenu_KGL& getMenu() const { return menu; }
    bool isListening() const { return listening != 0; }

private:
    std::uint8_t showSelection = 1;
    PopupMenu_KGL menu;
    std::uint8_t listening = 0;

    // With showSelection and a selected row: the caption is its text.
    void updateCaption();
};
