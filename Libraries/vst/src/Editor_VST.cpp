/*
 * Ties the host's editor calls to a form manager and to the window that shows its off-screen
 * picture. open lays the forms out, closes a window left over and creates a new one; the window's
 * messages then come back through handleMessage, which starts the tick, paints and passes the rest
 * to the manager. close works in reverse, taking the manager off before the window goes. The forms
 * are laid out once and outlive each window.
 */
#include "Editor_VST.h"

#include <algorithm>

#include "Events/Events_UIA.h"
#include "FormManager_KGL.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/Picture_UIA.h"

namespace {

// The window follows every tick of the application's timer, after the
// subscriptions of higher priority.
constexpr std::uint32_t tickPeriod = 0;
constexpr std::int32_t tickPriority = -10;

// The host's rectangle gets 16-bit values: 40000 becomes 32767 and -5 becomes 0 instead of
// wrapping.
VstInt16 toRectValue(std::int32_t v)
{
    return static_cast<VstInt16>(std::clamp<std::int32_t>(v, 0, INT16_MAX));
}

} // namespace

Editor_VST::Editor_VST(AudioEffect* effect, ResourceManager_KGL* resources, FormManager_KGL* manager)
    : AEffGUIEditor(effect)
    , ManagerContainer_KGL(nullptr, manager, true)
{
    setResources(resources);
    getFormManager()->setManagerContainer(this);
}

Editor_VST::~Editor_VST()
{
    // Destroyed here, the window's end still reaches this object's handler,
    // which cancels the tick; the window part's own destructor would hear
    // of it only as a plain window.
    Editor_VST::close();
    // Covers a subscription that the window's end did not cancel, which would otherwise outlive
    // this object.
    if (timer) {
        unsubscribeTimer(timer);
        timer = nullptr;
    }
    getFormManager()->removeAllForms();
}

WindowBase_UIA* Editor_VST::getWindow()
{
    return this;
}

EventTarget_UIA* Editor_VST::getEventTarget()
{
    return this;
}

void Editor_VST::layOutOnce()
{
    if (laidOut)
        return;
    // Set before the call, so a layoutForms that leads back here does not start a second layout.
    laidOut = 1;
    layoutForms();
}

bool Editor_VST::getRect(ERect** out)
{
    if (!out)
        return false;
    layOutOnce();
    Point content;
    getFormManager()->getContentSize(content);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = toRectValue(content.y);
    rect.right = toRectValue(content.x);
    *out = &rect;
    return true;
}

bool Editor_VST::open(void* hostWindow)
{
    layOutOnce();
    // Some hosts open the editor again without closing it.
    Editor_VST::close();
    if (!hostWindow)
        return false;

    Point content;
    getFormManager()->getContentSize(content);
    VSTWindowParams p;
    p.flags = WindowParams::colourGiven | WindowParams::sizeGiven | WindowParams::clientSize;
    p.left = 0;
    p.top = 0;
    p.right = content.x;
    p.bottom = content.y;
    // The pointer carries a window id, not an address to follow, so it is converted as a number.
    p.hostWindow = static_cast<HWND>(reinterpret_cast<std::uintptr_t>(hostWindow));
    p.editor = this;
    if (!VSTWindow_UIA::create(p))
        return false;
    // The base hears of the open only once the window exists; a failed create leaves it closed.
    AEffGUIEditor::open(hostWindow);
    return true;
}

void Editor_VST::detachManager()
{
    FormManager_KGL* manager = getFormManager();
    manager->hideOverlay();
    manager->clearFocus();
    manager->endKeyboardInput();
    manager->releaseCaptureForm();
    if (manager->getCursorForm())
        manager->resetCursorForm();
}

void Editor_VST::close()
{
    // The manager lets go of focus, capture and cursor while the window still exists; without a
    // window only the base is closed.
    if (getImplementation()) {
        detachManager();
        VSTWindow_UIA::destroy();
    }
    AEffGUIEditor::close();
}

bool Editor_VST::onKeyDown(VstKeyCode& keyCode)
{
    // Only a positive answer counts as handled; zero and negative values both report the key as
    // unused.
    return onHostKeyDown(keyCode) > 0;
}

bool Editor_VST::onKeyUp(VstKeyCode& keyCode)
{
    return onHostKeyUp(keyCode) > 0;
}

bool Editor_VST::onWheel(float distance)
{
    return onHostWheel(distance);
}

bool Editor_VST::handleMessage(std::uint32_t message, void* data)
{
    FormManager_KGL* manager = getFormManager();
    switch (message) {
    case EventNumber_UIA::windowCreated:
        manager->redraw(manager->getOffscreen(), false);
        if (!timer)
            subscribeTimer(&timer, tickPeriod, tickPriority);
        manager->handleEvent(message, data);
        return true;
    case EventNumber_UIA::windowDestroyed:
        if (timer) {
            unsubscribeTimer(timer);
            timer = nullptr;
        }
        manager->handleEvent(message, data);
        return true;
    case EventNumber_UIA::paint: {
        auto* paint = static_cast<PaintEvent*>(data);
        if (!paint || !paint->dc)
            return false;
        // No redraw may start while the picture is being copied.
        manager->enterBusy();
        paint->dc->drawPicture(*manager->getOffscreen());
        manager->afterPaint(paint->dc);
        manager->leaveBusy();
        return true;
    }
    default:
        return manager->handleEvent(message, data);
    }
}
