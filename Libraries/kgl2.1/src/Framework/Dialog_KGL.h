#pragma once

#include "Dialogs/Dialog_UIA.h"
#include "Framework/ManagerContainer_KGL.h"
#include "Windows/ChildWindow_UIA.h"

#include <cstdint>

class EventTimerSubscription_UIA;
class FormManager_KGL;
class ResourceManager_KGL;
struct WindowParams;

// A dialog that shows KGL forms: a window library dialog whose client area
// is filled by a child view window showing the forms of a form manager. Its
// size follows the forms it shows. The about box, the options dialog and the
// progress dialogs are built on it; their forms are added to the manager
// before run, so that the content size is known.
//
// The dialog is the manager's link for windows and resources; the view
// shares the manager without owning it and is what the manager draws into.
//
// The view has the keyboard, so the window library's own Escape handling
// (which hears only keys sent to the dialog's window) never sees the key: an
// Escape without modifiers that no form takes is turned into the dialog's
// cancel request here, and ends the dialog as it ends a message box.
// A dialog made without a manager makes its own and deletes it with itself;
// a manager given to it stays alive.
class Dialog_KGL : public Dialog_UIA, public ManagerContainer_KGL
{
public:
    // parentLink gives the resources (and, when run names no parent, the
    // parent window); manager null makes an owned one.
    Dialog_KGL(ManagerContainer_KGL* parentLink, FormManager_KGL* manager, bool owned);
    // The view's window, the view, the dialog's link (an owned manager with
    // it), then the dialog.
    ~Dialog_KGL() override;

    // ManagerContainer_KGL: the dialog itself.
    WindowBase_UIA* getWindow() override { return this; }
    EventTarget_UIA* getEventTarget() override { return this; }
    // Stored here and passed on to the view (which never owns the manager).
    void setFormManager(FormManager_KGL* manager, bool owned) override;
    void setResources(ResourceManager_KGL* set) override;

    // Runs the dialog modally. parent (when given) is the window it belongs
    // to; otherwise the parameters' parent, or the parent link's window.
    // Without a size in the parameters the client area is the forms'
    // content size. True once the dialog has ended.
    bool run(const WindowParams& p, WindowBase_UIA* parent);

    bool handleMessage(std::uint32_t message, void* data) override;

    // The view window (tests).
    ChildWindow_UIA& getView() { return view; }

    // The request Escape makes: 1000010 with allow 1; the dialog ends when it
    // was consumed and allow stayed 1. Answers whether it ended.
    bool requestCancel();

private:
    // The child window that shows the manager's off-screen picture: redrawn
    // whole when created, then on the application's tick; every other event
    // goes to the manager.
    class DialogView : public ChildWindow_UIA, public ManagerContainer_KGL
    {
    public:
        explicit DialogView(Dialog_KGL& dialog);
        ~DialogView() override;

        WindowBase_UIA* getWindow() override { return this; }
        EventTarget_UIA* getEventTarget() override { return this; }
        bool handleMessage(std::uint32_t message, void* data) override;

    private:
        Dialog_KGL& dialog;
        EventTimerSubscription_UIA* subscription = nullptr;
    };

    DialogView view;
};
