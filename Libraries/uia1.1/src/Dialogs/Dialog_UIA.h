#pragma once

#include "Dialogs/ControlOwner_UIA.h"
#include "Windows/WindowBase_UIA.h"

#include <cstdint>

struct WindowParams;

// Payload of 1000000 sent to a dialog when it is initialised: a handler sets
// the id of the item that gets the focus, or -2 when it placed the focus
// itself; -1 lets the dialog take the focus.
struct DialogInitEvent
{
    std::int32_t focusItem = -1;
};

// A dialog: a top-level window of its own, modal (run returns when it has
// ended; meanwhile it runs a nested loop in which every window keeps being
// painted and the application's timer keeps ticking, while input to the
// program's other windows is held back) or modeless (run returns once it is
// shown).
//
// On this platform a dialog is an X top-level window of the dialog window
// type, transient for the top-level window of the host that holds its parent
// (never for the editor window embedded in the host), centred over it unless
// a position is given. Its size and position follow the rules of a dialog
// template, whose units are the dialog base units; the base units here are
// 4 x 8, so a template size in pixels is the dialog's client size in
// pixels. There are no dialog template resources on this platform.
//
// Events: 1000000 on creation (DialogInitEvent), 1000009 for the close box
// (AllowEvent: the dialog ends when it was consumed and allow stayed 1),
// 1000010 for Escape (AllowEvent, likewise), 1000001 when the window goes,
// and the window notifications. The base answers 1000009 with permission
// bit 1 and 1000010 with permission bit 2.
//
// A modal dialog also ends when its window is destroyed, when the window it
// belongs to (its parent, or the host's top-level window) goes, and when a
// modal loop it runs inside ends. A second run while one is in progress is
// refused.
class Dialog_UIA : public WindowBase_UIA, public ControlOwner_UIA
{
public:
    enum Permission : std::uint8_t {
        closeBoxEnds = 1,
        cancelEnds = 2
    };
    enum Mode : std::uint32_t {
        modal = 1,
        modeless = 2,
        itemBased = 4,
        notItemBased = 8
    };

    Dialog_UIA();
    ~Dialog_UIA() override;

    bool send(std::uint32_t message, void* data) override;
    bool handleMessage(std::uint32_t message, void* data) override;
    void setCursor(HCURSOR cursor) override;
    void resetCursor() override;

    // Creates and runs the dialog. False when a window exists or a run is in
    // progress, when the mode has both 1 and 2 or both 4 and 8, while another
    // dialog is being created, when a resource template is asked for (flag
    // 128), when the calling thread is not the GUI's, or when the window
    // cannot be made. Without 1 and 2 the mode gets
    // 1; without 4 and 8 it gets 8 for a modal and 4 for a modeless dialog.
    // A modal dialog returns when it has ended, its window gone.
    bool run(const WindowParams& p, std::uint32_t mode);
    // Ends the dialog: a modeless one is destroyed, a modal one ends its
    // loop (its window goes as the loop returns). Nothing without a window.
    void close();

    std::uint8_t getPermissions() const { return permissions; }
    void setPermissions(std::uint8_t p) { permissions = p; }
    std::uint32_t getMode() const { return mode; }
    // How the dialog ended, as the derived dialogs write it (1 OK or close,
    // 0 Cancel); -1 after construction. The base never writes it.
    std::int32_t getResult() const { return result; }
    void setResult(std::int32_t r) { result = r; }
    bool isRunning() const { return running; }

    // ControlOwner_UIA: mode bit 4.
    bool isItemBased() const override;
    HWND getHWND() const override;

    // Whether a dialog is being created right now (its 1000000 is being
    // handled); no other dialog can be created meanwhile.
    static bool isCreationPending();
    // Whether the calling thread runs the GUI: dialogs (and every other
    // window) can be shown from it only. Safe from any thread.
    static bool isGuiThread();

protected:
    std::uint8_t permissions = closeBoxEnds | cancelEnds;
    std::uint32_t mode = 0;
    std::int32_t result = -1;

private:
    bool running = false;
};
