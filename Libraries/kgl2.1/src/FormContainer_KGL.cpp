/*
 * Keeps a list of forms with their rectangles and passes events to them. Mouse messages go to the
 * capturing form or else to the one under the point, keys go to the active forms in turn until one
 * takes them, and general messages go to the active forms in list order. Changes to a form run
 * through formChanged, which fits the entry to the form's real size, and contentChanged, which the
 * form manager overrides to lay out and draw. busyDepth is raised while forms are switched or
 * resized and lowered again before the final contentChanged.
 */
#include "FormContainer_KGL.h"

#include "Events/Events_UIA.h"
#include "Form_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ManagerContainer_KGL.h"
#include "Windows/DragDropManager_UIA.h"

#include <algorithm>

namespace {

// Right and bottom lie outside: a rectangle from 0 to 10 holds 9 but not 10, so two forms that
// merely touch do not both claim a point.
bool holds(const Rect& r, const Point& p)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// The size of the area a form's entry covers.
Point extentOf(const Rect& r)
{
    return {r.right - r.left, r.bottom - r.top};
}

} // namespace

FormContainer_KGL::FormContainer_KGL() = default;

FormContainer_KGL::~FormContainer_KGL()
{
    removeAllForms();
}

void FormContainer_KGL::setOwner(FormContainer_KGL* container)
{
    owner = container;
}

const FormContainer_KGL::Entry* FormContainer_KGL::getEntry(std::uint32_t index) const
{
    return index < entries.size() ? &entries[index] : nullptr;
}

const FormContainer_KGL::Entry* FormContainer_KGL::findEntry(const Form_KGL* form) const
{
    for (const Entry& e : entries)
        if (e.form == form)
            return &e;
    return nullptr;
}

FormContainer_KGL::Entry* FormContainer_KGL::entryOf(const Form_KGL* form)
{
    for (Entry& e : entries)
        if (e.form == form)
            return &e;
    return nullptr;
}

// --- adding and removing ---

void FormContainer_KGL::giveLinkResources(Form_KGL* form)
{
    if (form->getResourceManager())
        return;
    if (ManagerContainer_KGL* link = getManagerContainer())
        form->setResourceManager(link->getResources());
}

std::uint32_t FormContainer_KGL::addForm(Form_KGL* form, const Rect& rect, bool active)
{
    // A null or repeated form changes nothing, and the caller sees the old count.
    if (!form || findEntry(form))
        return getFormCount();
    giveLinkResources(form);
    entries.push_back({form, rect});
    // The entry is in the list before the form learns its host, so a call back from the form finds
    // its rectangle.
    form->setHost(this);
    form->requestSize(extentOf(rect));
    form->setActive(active);
    // The form may settle on a size other than the one asked for; this takes it into the entry.
    formChanged(form);
    contentChanged(form);
    return getFormCount();
}

void FormContainer_KGL::appendForm(Form_KGL* form, bool active)
{
    if (!form)
        return;
    // With active forms ending at 40 and 100, a form of 200 by 30 is placed at 0, 100, 200, 130.
    // Without active forms y stays 0.
    std::int32_t y = 0;
    for (const Entry& e : entries)
        if (e.form->isActive())
            y = std::max(y, e.rect.bottom);
    Point size;
    form->getSize(size);
    addForm(form, Rect{0, y, size.x, y + size.y}, active);
}

void FormContainer_KGL::createForm(Form_KGL* form, std::int32_t formId, const Rect& rect, bool active)
{
    if (!form)
        return;
    // Given before create, so that the resources are there while the form is created; the same
    // call in addForm then finds them set.
    giveLinkResources(form);
    form->create(formId);
    addForm(form, rect, active);
}

void FormContainer_KGL::createAndAppendForm(Form_KGL* form, std::int32_t formId, bool active)
{
    if (!form)
        return;
    giveLinkResources(form);
    form->create(formId);
    appendForm(form, active);
}

void FormContainer_KGL::forgetForm(Form_KGL* form)
{
    if (captureForm == form)
        captureForm = nullptr;
    if (hoverForm == form)
        hoverForm = nullptr;
    if (cursorForm == form)
        cursorForm = nullptr;
}

void FormContainer_KGL::removeForm(Form_KGL* form)
{
    if (!form || !findEntry(form))
        return;
    // Turned off while it is still listed, so formChanged finds the entry and the layout is redone
    // without the form.
    if (form->isActive())
        setFormActive(form, false);
    // Looked up afresh, because turning the form off runs code that may have changed the list.
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.form == form; });
    if (it == entries.end())
        return;
    entries.erase(it);
    forgetForm(form);
    form->detachResources();
    // A form that outlives its place here must not call back into it.
    form->setHost(nullptr);
    if (ownsForms)
        delete form;
}

void FormContainer_KGL::removeAllForms()
{
    // The list is emptied first, so a call made while a form is being deleted finds no entry that
    // is about to die.
    std::vector<Entry> gone;
    gone.swap(entries);
    for (const Entry& e : gone) {
        forgetForm(e.form);
        if (ownsForms)
            delete e.form;
        else
            e.form->setHost(nullptr);
    }
    hoverForm = nullptr;
}

// --- state changes ---

void FormContainer_KGL::contentChanged(Form_KGL* form)
{
    stackForms(form);
}

void FormContainer_KGL::stackForms(Form_KGL*)
{
    for (const Entry& e : entries)
        e.form->invalidateAll();
}

void FormContainer_KGL::setFormActive(Form_KGL* form, bool on)
{
    if (!form)
        return;
    // The raised count keeps the form manager from redrawing until the form's state and its entry
    // agree again.
    ++busyDepth;
    form->setActive(on);
    formChanged(form);
    --busyDepth;
    contentChanged(form);
}

void FormContainer_KGL::switchForms(Form_KGL* off, Form_KGL* on)
{
    ++busyDepth;
    // Both forms are switched before formChanged is called for either. If off and on name the same
    // form, the first branch wins and it ends inactive.
    for (const Entry& e : entries) {
        if (e.form == off)
            e.form->setActive(false);
        else if (e.form == on)
            e.form->setActive(true);
    }
    if (off && findEntry(off))
        formChanged(off);
    if (on && findEntry(on))
        formChanged(on);
    --busyDepth;
    // Null stands for no particular form, which makes the form manager lay out from the top.
    contentChanged(nullptr);
}

void FormContainer_KGL::resizeForm(Form_KGL* form, std::int32_t width, std::int32_t height)
{
    Entry* e = entryOf(form);
    if (!e)
        return;
    // The entry takes the wanted size first; if the form settles on another, say 48 high instead
    // of 50, formChanged corrects it.
    e->rect.right = e->rect.left + width;
    e->rect.bottom = e->rect.top + height;
    ++busyDepth;
    form->requestSize(Point{width, height});
    formChanged(form);
    --busyDepth;
    contentChanged(form);
}

void FormContainer_KGL::formChanged(Form_KGL* form)
{
    Entry* e = entryOf(form);
    if (!e)
        return;
    Point size;
    form->getSize(size);
    const Point extent = extentOf(e->rect);
    if (size.x != extent.x || size.y != extent.y) {
        e->rect.right = e->rect.left + size.x;
        e->rect.bottom = e->rect.top + size.y;
        contentChanged(form);
    }
    // Sent also when the size stayed the same, since a change of the active state comes through
    // here too.
    form->broadcastToControls();
}

void FormContainer_KGL::controlLeaving(Form_KGL*, Control_KGL*) {}

// --- capture, cursor, keyboard ---

bool FormContainer_KGL::setCaptureForm(Form_KGL* form)
{
    if (captureForm == form)
        return false;
    // The former holder ends its capture before the new one is stored.
    releaseCaptureForm();
    captureForm = form;
    return true;
}

bool FormContainer_KGL::releaseCaptureForm()
{
    Form_KGL* held = captureForm;
    if (!held)
        return false;
    // Cleared before the form is told, so that a nested call finds no capture and returns false
    // instead of running again.
    captureForm = nullptr;
    held->releaseCapture();
    return true;
}

void FormContainer_KGL::setCursorForm(Form_KGL* form, std::uint32_t)
{
    cursorForm = form;
}

void FormContainer_KGL::resetCursorForm()
{
    cursorForm = nullptr;
}

void FormContainer_KGL::endKeyboardInput()
{
    if (owner)
        owner->endKeyboardInput();
}

ManagerContainer_KGL* FormContainer_KGL::getManagerContainer()
{
    return owner ? owner->getManagerContainer() : nullptr;
}

// --- ticks, events, coordinates ---

void FormContainer_KGL::tick(void* timerEvent)
{
    // A timer handler that leads back here is ignored, so ticks do not nest.
    if (tickDepth >= 1)
        return;
    ++tickDepth;
    // Walked by index with the size read anew, because a handler may add forms and make the vector
    // move its storage.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].form->isActive())
            entries[i].form->send(EventNumber_UIA::timer, timerEvent);
    --tickDepth;
}

void FormContainer_KGL::formRectToContainer(Form_KGL* form, Rect& r)
{
    if (const Entry* e = entryOf(form)) {
        r.left += e->rect.left;
        r.right += e->rect.left;
        r.top += e->rect.top;
        r.bottom += e->rect.top;
    }
}

void FormContainer_KGL::formPointToContainer(Form_KGL* form, Point& p)
{
    if (const Entry* e = entryOf(form)) {
        p.x += e->rect.left;
        p.y += e->rect.top;
    }
}

void FormContainer_KGL::containerPointToForm(Form_KGL* form, Point& p)
{
    if (const Entry* e = entryOf(form)) {
        p.x -= e->rect.left;
        p.y -= e->rect.top;
    }
}

void FormContainer_KGL::getContentSize(Point& out) const
{
    out = {0, 0};
    for (const Entry& e : entries) {
        if (!e.form->isActive())
            continue;
        out.x = std::max(out.x, e.rect.right);
        out.y = std::max(out.y, e.rect.bottom);
    }
}

void FormContainer_KGL::setFormPosition(Form_KGL* form, const Point& topLeft)
{
    if (Entry* e = entryOf(form)) {
        const Point extent = extentOf(e->rect);
        e->rect = {topLeft.x, topLeft.y, topLeft.x + extent.x, topLeft.y + extent.y};
    }
}

Form_KGL* FormContainer_KGL::formAt(const Point& p) const
{
    // Where entries overlap, the one added first wins.
    for (const Entry& e : entries)
        if (e.form->isActive() && holds(e.rect, p))
            return e.form;
    return nullptr;
}

// Sends a record that carries a point (mouse and drag records) to form with
// the point in the form's coordinates, and gives the point back afterwards.
template <class Record>
bool FormContainer_KGL::sendInFormCoordinates(Form_KGL* form, std::uint32_t message, Record* record)
{
    // A form at 100, 20 receives the point 130, 50 as 30, 30.
    const Point saved{record->x, record->y};
    Point p = saved;
    containerPointToForm(form, p);
    record->x = p.x;
    record->y = p.y;
    const bool handled = form->send(message, record);
    record->x = saved.x;
    record->y = saved.y;
    return handled;
}

bool FormContainer_KGL::sendMouse(Form_KGL* form, std::uint32_t message, MouseEvent* event)
{
    return sendInFormCoordinates(form, message, event);
}

bool FormContainer_KGL::handleMouse(std::uint32_t message, MouseEvent* event)
{
    if (!event)
        return false;
    // While a form has the capture it gets the mouse messages wherever the point is, and the hover
    // form does not change.
    Form_KGL* target = captureForm;
    if (!target) {
        target = formAt(Point{event->x, event->y});
        if (message == EventNumber_UIA::mouseMove && target != hoverForm) {
            if (Form_KGL* left = hoverForm) {
                // Cleared before the leave message is sent, so a handler that asks finds no hover
                // form rather than the one being left.
                hoverForm = nullptr;
                MouseEvent leave{event->x, event->y, event->modifiers, 0, 0, 0};
                sendMouse(left, ControlMessage_KGL::pointerLeave, &leave);
                if (cursorForm)
                    resetCursorForm();
            }
            hoverForm = target;
            if (target) {
                MouseEvent enter{event->x, event->y, event->modifiers, 0, 0, 0};
                sendMouse(target, ControlMessage_KGL::pointerEnter, &enter);
            }
        }
        // A handler above may have taken the form out.
        if (target && !findEntry(target))
            target = nullptr;
    }
    if (!target)
        return false;
    return sendMouse(target, message, event);
}

bool FormContainer_KGL::handleEvent(std::uint32_t message, void* data)
{
    if (message == EventNumber_UIA::timer) {
        tick(data);
        return true;
    }
    if (message >= 1000 && message <= 1099)
        return handleMouse(message, static_cast<MouseEvent*>(data));
    if (message >= 1100 && message <= 1199) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].form->isActive() && entries[i].form->send(message, data))
                return true;
        return false;
    }
    if (message == ControlMessage_KGL::changed) {
        // The window lost the mouse: every form ends what its capture does.
        // The record carries nothing for the receivers.
        std::uint8_t nothing[16] = {};
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].form->isActive())
                entries[i].form->send(message, nothing);
        releaseCaptureForm();
        return true;
    }
    if (message == EventNumber_UIA::dragOver) {
        auto* drag = static_cast<DragEvent*>(data);
        if (!drag)
            return false;
        Form_KGL* form = formAt(Point{drag->x, drag->y});
        if (!form)
            return false;
        return sendInFormCoordinates(form, message, drag);
    }
    if (message == EventNumber_UIA::dragDrop)
        return false;
    bool handled = false;
    // send stands before handled in the condition, so a form that took the message does not keep
    // the later ones from getting it.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].form->isActive())
            handled = entries[i].form->send(message, data) || handled;
    return handled;
}
