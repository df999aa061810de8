/*
 * Draws the forms of a window into an offscreen picture and routes window events to them. A change
 * runs through contentChanged, which stacks the active forms and fits the picture and, with
 * autoSize, the window; the tick serves the forms and then redraws their changed areas, with the
 * overlay on top. busyDepth keeps redraw from running inside a change or another redraw. Focus and
 * keyboard are tracked separately, so the control that gets the keys need not be the focused one,
 * but taking the focus from a control ends the keyboard input too.
 */
#include "FormManager_KGL.h"

#include "Control_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ManagerContainer_KGL.h"
#include "GDI/Picture_UIA.h"
#include "Detail/WindowAccess_KGL.h"

#include <algorithm>

namespace {

// Window notifications run from here up to (not including) windowEventsEnd.
constexpr std::uint32_t windowEventsEnd = 1001000;

Rect boundsOf(const Region_GP& region)
{
    return {region.bounds.left, region.bounds.top, region.bounds.right, region.bounds.bottom};
}

} // namespace

FormManager_KGL::FormManager_KGL()
    : offscreen(std::make_unique<Picture_UIA>())
{
    overlay.setBackgroundMode(PanelItem_KGL::modeNone);
    overlay.setActive(false);
}

FormManager_KGL::~FormManager_KGL()
{
    // The overlay's control belongs to whoever showed it.
    hideOverlay();
    // The overlay member is destroyed after this body, so it must no longer be able to call back
    // into a manager that is going away.
    overlay.setHost(nullptr);
    offscreen.reset();
}

void FormManager_KGL::setManagerContainer(ManagerContainer_KGL* container)
{
    link = container;
}

ManagerContainer_KGL* FormManager_KGL::getManagerContainer()
{
    return link;
}

WindowBase_UIA* FormManager_KGL::window() const
{
    return link ? WindowAccess_KGL::existing(link->getWindow()) : nullptr;
}

// --- layout ---

void FormManager_KGL::stackForms(Form_KGL* from)
{
    // A null form moves all active forms. Otherwise the forms ahead of it stay put and just add
    // their height: with heights 30, 50 and 20, turning off the second moves the third from 80 to
    // 30.
    std::int32_t y = 0;
    bool moving = from == nullptr;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Form_KGL* form = entries[i].form;
        // Tested before the active check, so that a form just turned off still makes those after
        // it move up.
        if (form == from)
            moving = true;
        if (!form->isActive())
            continue;
        if (moving) {
            setFormPosition(form, Point{0, y});
            form->invalidateAll();
        }
        y += entries[i].rect.bottom - entries[i].rect.top;
    }
}

void FormManager_KGL::contentChanged(Form_KGL* form)
{
    // Changes made to forms during the layout may lead back here; the flag ends such nested calls.
    if (layoutBusy)
        return;
    layoutBusy = 1;
    ++busyDepth;
    stackForms(form);
    if (form && form == focusForm && !form->isActive())
        clearFocus();
    Point content;
    getContentSize(content);
    const bool resized = offscreen->getWidth() != static_cast<std::uint32_t>(content.x) ||
                         offscreen->getHeight() != static_cast<std::uint32_t>(content.y);
    offscreen->allocate(static_cast<std::uint32_t>(content.x), static_cast<std::uint32_t>(content.y), true);
    // A new buffer holds nothing yet: every form is drawn into it again,
    // also those above the one that changed.
    if (resized)
        for (const Entry& e : entries)
            e.form->invalidateAll();
    // Lowered before the window is served, because redraw refuses to run while the count is above
    // 0.
    --busyDepth;
    if (WindowBase_UIA* w = window()) {
        if (autoSize) {
            // The old client size is read before it is replaced; if it differs from the content,
            // the offscreen picture is drawn in full at once.
            const Size client = WindowAccess_KGL::clientSize(w);
            WindowAccess_KGL::setClientSize(w, Size{content.x, content.y});
            if (client.width != content.x || client.height != content.y)
                redraw(offscreen.get(), false);
        } else {
            WindowAccess_KGL::invalidateAll(w);
        }
    }
    layoutBusy = 0;
}

// --- redraw ---

Rect FormManager_KGL::trim(const Rect& a, const Rect& b)
{
    // Cuts b off a where the rest is still one rectangle. For a 0, 0, 100, 50 and b 0, 0, 100, 20
    // the rest is 0, 20, 100, 50. A b that misses a, covers just a corner or lies in the middle
    // leaves a whole.
    if (a.isEmpty() || b.isEmpty() || b.left >= a.right || a.left >= b.right || b.top >= a.bottom ||
        a.top >= b.bottom)
        return a;
    Rect r = a;
    if (b.left <= a.left && b.right >= a.right) {
        if (b.top <= a.top)
            r.top = b.bottom;
        if (b.bottom >= a.bottom)
            r.bottom = b.top;
        // When b covers both edges the cuts cross: for a from 0 to 50 and b from -10 to 60, top
        // becomes 60 and bottom -10, which is turned into the empty rectangle.
        if (r.top >= r.bottom)
            r = Rect{};
    } else if (b.top <= a.top && b.bottom >= a.bottom) {
        if (b.left <= a.left)
            r.left = b.right;
        if (b.right >= a.right)
            r.right = b.left;
        if (r.left >= r.right)
            r = Rect{};
    }
    return r;
}

void FormManager_KGL::invalidateWindow(const Rect& r, const Rect& pending, bool hasPending)
{
    WindowBase_UIA* w = window();
    if (!w)
        return;
    // The window already owes a paint for the pending part, so just the rest is added.
    const Rect cut = hasPending ? trim(r, pending) : r;
    if (!cut.isEmpty())
        WindowAccess_KGL::invalidateRect(w, cut);
}

bool FormManager_KGL::redraw(Picture_UIA* target, bool incremental)
{
    if (busyDepth > 0 || !target)
        return false;
    ++busyDepth;
    Region_GP overlayArea;
    overlay.getUpdateRegion(overlayArea);
    // Gathers, in container coordinates, what the overlay has to be painted over again; it starts
    // with the overlay's own changes.
    Region_GP painted;
    overlayArea.copyTo(painted);

    // Read before anything is invalidated below, so it holds just what was outstanding beforehand.
    Rect pending;
    WindowBase_UIA* w = window();
    const bool hasPending = w && WindowAccess_KGL::updateRect(w, pending);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        Form_KGL* form = entries[i].form;
        if (!form->isActive())
            continue;
        const std::int32_t px = entries[i].rect.left;
        const std::int32_t py = entries[i].rect.top;
        const Picture_UIA::ClipState saved = target->getClipState();
        const Point origin = saved.origin;
        target->setOrigin(Point{origin.x + px, origin.y + py});

        Point size;
        form->getSize(size);
        Region_GP area;
        if (incremental) {
            form->getUpdateRegion(area);
            if (!overlayArea.isEmpty()) {
                // What a closing pop-up covered is repainted by the forms
                // below it.
                Region_GP under;
                // The overlay's region is in container coordinates: for a form at 0, 40 its y 50
                // becomes 10.
                overlayArea.copyTo(under);
                under.offset(-px, -py);
                Region_GP::unite(area, area, under);
                // The cut to the form's own size keeps out parts that lie over other forms.
                const Region_GP whole(RegionRect_GP{0, 0, size.x, size.y});
                Region_GP::intersect(area, area, whole);
            }
        } else if (size.x > 0 && size.y > 0) {
            area.setRect({0, 0, size.x, size.y});
        }
        if (!area.isEmpty()) {
            form->paint(target, area);
            // The window is told the bounding box, while painted keeps the exact region for the
            // overlay.
            Rect box = boundsOf(area);
            box.left += px;
            box.right += px;
            box.top += py;
            box.bottom += py;
            invalidateWindow(box, pending, hasPending);
            area.offset(px, py);
            Region_GP::unite(painted, painted, area);
        }
        target->setClipState(saved);
    }

    // Comes after the forms so that the overlay stays on top, also where they have just repainted
    // what lies beneath it.
    if (overlay.isActive() && !painted.isEmpty()) {
        overlay.paint(target, painted);
        invalidateWindow(boundsOf(painted), pending, hasPending);
    }
    // The pending area was cut from the rectangles above, so it is invalidated here as a whole.
    if (hasPending && w)
        WindowAccess_KGL::invalidateRect(w, pending);
    --busyDepth;
    return true;
}

void FormManager_KGL::tick(void* timerEvent)
{
    if (tickDepth >= 1)
        return;
    // The forms get the timer first, so what they change in it is drawn in the same tick.
    FormContainer_KGL::tick(timerEvent);
    if (tickDepth >= 1)
        return;
    ++tickDepth;
    redraw(offscreen.get(), true);
    --tickDepth;
}

void FormManager_KGL::afterPaint(DeviceContext_UIA*) {}

// --- focus, keyboard, capture, cursor ---

void FormManager_KGL::focusRequest(Control_KGL* control, Form_KGL* form, bool canFocus)
{
    if (canFocus)
        setFocusControl(control, form);
    else
        clearFocus();
}

void FormManager_KGL::setFocusControl(Control_KGL* control, Form_KGL* form)
{
    if (!control)
        return;
    // The focused control is told again without clearFocus, which would end the keyboard input.
    if (control == focusControl) {
        control->setFocused(true);
        return;
    }
    clearFocus();
    if (WindowBase_UIA* w = window())
        WindowAccess_KGL::takeFocus(w);
    focusControl = control;
    focusForm = form;
    control->setFocused(true);
}

void FormManager_KGL::clearFocus()
{
    if (Control_KGL* c = focusControl) {
        c->setFocused(false);
        endKeyboardInput();
    }
    focusControl = nullptr;
    focusForm = nullptr;
}

void FormManager_KGL::keyboardRequest(Control_KGL* control, bool on)
{
    WindowBase_UIA* w = window();
    if (on) {
        keyboardControl = control;
        if (w)
            WindowAccess_KGL::takeFocus(w);
    } else {
        keyboardControl = nullptr;
        if (w)
            WindowAccess_KGL::releaseFocus(w);
    }
}

void FormManager_KGL::endKeyboardInput()
{
    if (Control_KGL* c = keyboardControl) {
        c->endEdit();
        keyboardControl = nullptr;
    }
}

void FormManager_KGL::controlEnabledChanged(Control_KGL* control)
{
    if (control == focusControl && !control->isEnabled())
        clearFocus();
}

void FormManager_KGL::controlVisibilityChanged(Control_KGL* control)
{
    if (control == focusControl && !control->isVisible())
        clearFocus();
}

void FormManager_KGL::controlLeaving(Form_KGL*, Control_KGL* control)
{
    // The control may be in the middle of its destruction, so the pointers are dropped without a
    // call to it.
    if (control == focusControl) {
        focusControl = nullptr;
        focusForm = nullptr;
    }
    if (control == keyboardControl)
        keyboardControl = nullptr;
}

void FormManager_KGL::forgetForm(Form_KGL* form)
{
    FormContainer_KGL::forgetForm(form);
    if (form == focusForm) {
        focusForm = nullptr;
        focusControl = nullptr;
        keyboardControl = nullptr;
    }
}

bool FormManager_KGL::setCaptureForm(Form_KGL* form)
{
    // The base releases a former holder through the override below, so the window's capture is let
    // go before it is taken again here.
    if (!FormContainer_KGL::setCaptureForm(form))
        return false;
    if (WindowBase_UIA* w = window())
        WindowAccess_KGL::setCapture(w);
    return true;
}

bool FormManager_KGL::releaseCaptureForm()
{
    if (!FormContainer_KGL::releaseCaptureForm())
        return false;
    if (WindowBase_UIA* w = window())
        WindowAccess_KGL::releaseCapture(w);
    return true;
}

void FormManager_KGL::setCursorForm(Form_KGL* form, std::uint32_t cursor)
{
    FormContainer_KGL::setCursorForm(form, cursor);
    if (WindowBase_UIA* w = window())
        WindowAccess_KGL::setCursor(w, cursor);
}

void FormManager_KGL::resetCursorForm()
{
    FormContainer_KGL::resetCursorForm();
    if (WindowBase_UIA* w = window())
        WindowAccess_KGL::resetCursor(w);
}

// --- overlay ---

bool FormManager_KGL::showOverlayControl(Control_KGL* control)
{
    // hideOverlay removes a control by the one stored id, so the old control must go before that
    // id is replaced.
    hideOverlay();
    if (!control)
        return false;
    if (link)
        overlay.setResourceManager(link->getResources());
    Point content;
    getContentSize(content);
    overlay.setSize(content);
    overlay.setHost(this);
    overlay.setActive(true);
    // Attached once, so that the controls shown on it get their pictures.
    if (!overlay.isAttached())
        overlay.attachResources();
    overlay.addControl(control);
    overlayControlId = control->getId();
    return true;
}

bool FormManager_KGL::hideOverlay()
{
    if (overlay.isActive()) {
        overlay.removeControl(overlayControlId);
        overlay.setActive(false);
    }
    return true;
}

// --- coordinates ---

void FormManager_KGL::formRectToContainer(Form_KGL* form, Rect& r)
{
    // The overlay has no entry and covers the content from 0, 0, so its coordinates are container
    // coordinates already.
    if (form != &overlay)
        FormContainer_KGL::formRectToContainer(form, r);
}

void FormManager_KGL::formPointToContainer(Form_KGL* form, Point& p)
{
    if (form != &overlay)
        FormContainer_KGL::formPointToContainer(form, p);
}

void FormManager_KGL::containerPointToForm(Form_KGL* form, Point& p)
{
    if (form != &overlay)
        FormContainer_KGL::containerPointToForm(form, p);
}

bool FormManager_KGL::rectToScreen(Form_KGL* form, Rect& r)
{
    // Goes from form to container, then from container to screen. Without a window the second step
    // is skipped and container coordinates are answered, still with true.
    formRectToContainer(form, r);
    if (WindowBase_UIA* w = window()) {
        Point topLeft{r.left, r.top};
        Point bottomRight{r.right, r.bottom};
        WindowAccess_KGL::clientToScreen(w, topLeft);
        WindowAccess_KGL::clientToScreen(w, bottomRight);
        r = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    return true;
}

bool FormManager_KGL::pointToScreen(Form_KGL* form, Point& p)
{
    formPointToContainer(form, p);
    if (WindowBase_UIA* w = window())
        WindowAccess_KGL::clientToScreen(w, p);
    return true;
}

bool FormManager_KGL::rectToWindow(Form_KGL* form, Rect& r)
{
    formRectToContainer(form, r);
    return true;
}

bool FormManager_KGL::pointToWindow(Form_KGL* form, Point& p)
{
    formPointToContainer(form, p);
    return true;
}

// --- events ---

bool FormManager_KGL::handleEvent(std::uint32_t message, void* data)
{
    // Keys go first to the control that has the keyboard; one it does not take goes on to the
    // forms below.
    if (keyboardControl && message >= 1100 && message <= 1199 && keyboardControl->send(message, data))
        return true;
    if (message >= EventNumber_UIA::windowCreated && message < windowEventsEnd) {
        if (message == EventNumber_UIA::captureLost) {
            std::uint8_t nothing[16] = {};
            // The overlay is not in entries, so it is told here; the base call then tells the
            // forms and releases the capture.
            if (overlay.isActive())
                overlay.send(ControlMessage_KGL::changed, nothing);
            FormContainer_KGL::handleEvent(ControlMessage_KGL::changed, nothing);
            return true;
        }
        if (message == EventNumber_UIA::focusLost) {
            if (Control_KGL* c = keyboardControl) {
                ControlFocusNotification record;
                // The control hears of the loss while its edit is still open. endKeyboardInput
                // tests the pointer again, as the handler may have let go of the keyboard.
                c->send(ControlMessage_KGL::focus, &record);
                endKeyboardInput();
            }
            return true;
        }
        // A single form hears the window notification, but its answer is not used; with several
        // forms none of them hears it.
        if (entries.size() == 1)
            entries[0].form->send(message, data);
        return false;
    }
    const bool handled = FormContainer_KGL::handleEvent(message, data);
    // Tested after the forms had the press, so a control that takes it, perhaps the one being
    // edited, keeps the edit open.
    if (!handled && keyboardControl && message == EventNumber_UIA::mouseButton && data &&
        static_cast<const MouseEvent*>(data)->action != MouseAction_UIA::release) {
        // A press no control took ends the text being edited.
        ControlFocusNotification record;
        keyboardControl->send(ControlMessage_KGL::focus, &record);
        endKeyboardInput();
    }
    return handled;
}
