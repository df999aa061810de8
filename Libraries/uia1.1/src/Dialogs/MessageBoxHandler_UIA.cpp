#include "Dialogs/MessageBoxHandler_UIA.h"

#include "Dialogs/MessageBoxPlatform_UIA.h"
#include "Dialogs/MessageBox_UIA.h"
#include "GDI/GlyphSet_UIA.h"

namespace {

// Set and cleared by the library's start-up and shutdown, on one thread.
// The shutdown may run from a static destructor at unload: the handler kept
// is made on first use, by the start-up, and so outlives that destructor.
bool installed = false;

Message_GP::Handler& previous()
{
    static Message_GP::Handler kept;
    return kept;
}

// The display held for one box.
class DisplayHold
{
public:
    DisplayHold()
        : held(openMessageBoxDisplay())
    {
    }
    ~DisplayHold()
    {
        if (held)
            closeMessageBoxDisplay();
    }
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;

    const bool held;
};

} // namespace

bool MessageBoxHandler_UIA::install()
{
    if (!installed)
    {
        previous() = Message_GP::setPlatformHandler(&MessageBoxHandler_UIA::answer);
        installed = true;
    }
    return true;
}

void MessageBoxHandler_UIA::uninstall()
{
    if (!installed)
        return;
    Message_GP::setPlatformHandler(std::move(previous()));
    previous() = Message_GP::Handler();
    installed = false;
}

bool MessageBoxHandler_UIA::isInstalled()
{
    return installed;
}

int MessageBoxHandler_UIA::answer(const Message_GP::Box& box)
{
    // The thread is asked first: nothing else here may run off the GUI
    // thread.
    if (!isMessageBoxThread())
        return Message_GP::defaultHandler(box);
    try
    {
        DisplayHold display;
        // A server without a usable font could only show a box nobody can
        // read.
        if (display.held && !getMessageBoxGlyphs().isEmpty())
        {
            MessageBox_UIA dialog(box, getMessageBoxGlyphs(), getMessageBoxWorkArea());
            if (dialog.show(findMessageBoxOwner()))
                return dialog.getAnswer();
        }
    }
    catch (...)
    {
        // Out of memory while making the box (it may be the report of just
        // that): the box is written out instead. Nothing passes to the
        // caller, which may be a host call.
    }
    return Message_GP::defaultHandler(box);
}
