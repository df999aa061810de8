// The X11 side of message boxes: the GUI thread, the display, the font and
// the window a box belongs to.

#include "Dialogs/MessageBoxPlatform_UIA.h"

#include "Windows/WindowImpl_UIA.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/App/ModalScope_UIA_X11.h"
#include "X11/GDI/SystemFont_UIA_X11.h"
#include "X11/Windows/VSTWindowImpl_UIA.h"

bool isMessageBoxThread()
{
    return Display_UIA_X11::isGuiThread();
}

bool openMessageBoxDisplay()
{
    Display_UIA_X11* connection = Display_UIA_X11::acquire();
    if (!connection)
        return false;
    const auto& scopes = connection->getModalScopes();
    if (!scopes.empty() && !scopes.back()->getDialog())
    {
        Display_UIA_X11::release();
        return false;
    }
    return true;
}

void closeMessageBoxDisplay()
{
    Display_UIA_X11::release();
}

const GlyphSet_UIA& getMessageBoxGlyphs()
{
    Display_UIA_X11* connection = Display_UIA_X11::get();
    return SystemFont_UIA_X11::get(connection ? connection->getDisplay() : nullptr);
}

Rect getMessageBoxWorkArea()
{
    Rect work;
    getWorkArea(&work);
    return work;
}

WindowBase_UIA* findMessageBoxOwner()
{
    Display_UIA_X11* connection = Display_UIA_X11::get();
    if (!connection)
        return nullptr;
    const auto& scopes = connection->getModalScopes();
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
        if (WindowBase_UIA* dialog = (*scope)->getDialog())
            return dialog;
    // The newest editor window (window ids grow): the box is transient for
    // the host's window that holds it.
    Window newest = None;
    WindowBase_UIA* owner = nullptr;
    for (const auto& [id, impl] : connection->getWindows())
        if (dynamic_cast<VSTWindowImpl_UIA*>(impl) && impl->getOwner() && id > newest)
        {
            newest = id;
            owner = impl->getOwner();
        }
    return owner;
}
