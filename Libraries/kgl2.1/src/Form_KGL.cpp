/*
 * Keeps a list of owned controls in layer order over one background, and does input, timers,
 * painting and storage for them as one unit. Messages enter through handleMessage and run down the
 * list from the top, while paint runs up it, so what is drawn last is asked first. Invalid areas
 * gather until getUpdateRegion takes them. Focus, keyboard, cursor, capture and coordinate
 * requests go on to the host and do nothing without one. create empties the form, reads the
 * resource and only then attaches pictures and controls. Handlers may change the list while it is
 * walked, so loops go by index.
 */
#include "Form_KGL.h"

#include "Control_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "Events/Events_UIA.h"
#include "FormContainer_KGL.h"
#include "FormManager_KGL.h"
#include "Framework/ManagerContainer_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "PictureManager_KGL.h"
#include "ResourceManager_KGL.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "Windows/DragDropManager_UIA.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The smallest record of each layout: a version 4 record holds four words
// and the control's version word; an old one its id, rect, base version and
// the length byte of its type name.
constexpr std::int64_t minimumRecordBytes = 20;
constexpr std::int64_t minimumOldRecordBytes = 25;
// Versions 1 to 3 use the old record layout; read picks the record reader and the smallest record
// size by this range.
constexpr std::uint32_t firstOldLayoutVersion = 1;
constexpr std::uint32_t lastOldLayoutVersion = 3;

RegionRect_GP toRegionRect(const Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

bool hits(const Rect& r, std::int32_t x, std::int32_t y)
{
    // Right and bottom edges lie outside: a rectangle from 10 to 20 is hit at 10 and 19 but not at
    // 20, so neighbours that share an edge are not both hit.
    return !r.isEmpty() && r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::int32_t capExtent(std::int32_t v)
{
    // Applied to sizes read from a stream: a negative extent becomes 0 and an oversized one the
    // maximum.
    return std::clamp(v, 0, Form_KGL::maximumExtent);
}

// Old records name their type by a path; only the file name with its
// extension ("selector.dll") is the registry name.
std::string fileNameOf(const char* path)
{
    std::string name(path);
    // The last separator of any of the three kinds counts: "c:\forms/selector.dll" gives
    // "selector.dll". A name without one is returned whole, and a path that ends in one gives an
    // empty name.
    const std::size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

} // namespace

Form_KGL::Form_KGL()
{
    // Set on the item itself rather than through setBackgroundMode, so nothing is attached or
    // invalidated while the form is being built.
    background.setMode(PanelItem_KGL::modeColour);
}

Form_KGL::~Form_KGL()
{
    // A form that goes while still placed in a container leaves it first, so
    // that no entry names it afterwards.
    if (host)
        host->removeForm(this);
    // The controls go while the timer list and the other members that forgetControl works on still
    // exist.
    removeAllControls();
    detachResources();
}

// --- messages ---

bool Form_KGL::handleMessage(std::uint32_t message, void* data)
{
    // The tick counts as handled even when no timer is registered.
    if (message == EventNumber_UIA::timer) {
        serveTimers(data);
        return true;
    }
    // Both ends of each range belong to it. Of the mouse range, handleMouse serves only leave,
    // button, move and wheel and reports the others as not handled.
    if (message >= 1000 && message <= 1099)
        return handleMouse(message, data);
    if (message >= 1100 && message <= 1199)
        return routeToControls(message, data, true);
    if (message == ControlMessage_KGL::changed) {
        // The window lost the mouse: the capture control ends what it does.
        if (captureControl)
            captureControl->send(message, data);
        // Comes after the send, so the control still holds the capture while it finishes. If its
        // handler has already released, this second release changes nothing.
        releaseCapture();
        return true;
    }
    if (message == EventNumber_UIA::dragOver) {
        // Asked whether the data under the pointer is accepted: the highest
        // control there answers.
        const auto* drag = static_cast<const DragEvent*>(data);
        if (!drag)
            return false;
        // Only the first match from the top is asked; if it refuses, controls beneath it get no
        // turn.
        for (std::size_t i = controls.size(); i-- > 0;) {
            Control_KGL* c = controls[i];
            if (c->isVisible() && c->isEnabled() && hits(c->getRect(), drag->x, drag->y))
                return c->send(message, data);
        }
        return false;
    }
    // Returning here also keeps a drop out of the loop below, which would offer it to every
    // visible control.
    if (message == EventNumber_UIA::dragDrop)
        return false;
    // Commands, menu callbacks and the rest reach every visible control,
    // enabled or not: a disabled control may still answer a menu update.
    bool handled = false;
    // The index may fall outside the list when a handler removes controls. With five controls, if
    // the one at 4 removes three, indexes 3 and 2 are skipped and the walk goes on at 1.
    for (std::size_t i = controls.size(); i-- > 0;) {
        if (i >= controls.size())
            continue;
        Control_KGL* c = controls[i];
        // The send stands left of the ||, so it still happens once an earlier control has handled
        // the message.
        if (c->isVisible())
            handled = c->send(message, data) || handled;
    }
    return handled;
}

// Keys go to visible, enabled controls from the highest down until one
// takes them. A handler may change the list: every index is checked again.
bool Form_KGL::routeToControls(std::uint32_t message, void* data, bool needEnabled)
{
    for (std::size_t i = controls.size(); i-- > 0;) {
        if (i >= controls.size())
            continue;
        Control_KGL* c = controls[i];
        if (!c->isVisible() || (needEnabled && !c->isEnabled()))
            continue;
        if (c->send(message, data))
            return true;
    }
    return false;
}

// Sends a mouse message to the capture control or, without one, to the controls under the pointer
// from the top down, and then brings hoverControl up to date. Positions are compared with control
// rectangles as they come, so they must already be in form coordinates.
bool Form_KGL::handleMouse(std::uint32_t message, void* data)
{
    auto* event = static_cast<MouseEvent*>(data);
    // Served before the null check on the event, so a leave may come without data.
    if (message == ControlMessage_KGL::pointerLeave) {
        if (Control_KGL* left = hoverControl) {
            // Cleared before the send, so a handler that removes the control or causes another
            // mouse message finds no hover entry left.
            hoverControl = nullptr;
            left->send(ControlMessage_KGL::pointerLeave, data);
        }
        if (cursorControl)
            resetCursorControl();
        return false;
    }
    if (message != EventNumber_UIA::mouseButton && message != EventNumber_UIA::mouseMove &&
        message != EventNumber_UIA::mouseWheel)
        return false;
    if (!event)
        return false;
    // No hit test and no hover change while captured: a dragged control goes on getting moves when
    // the pointer is outside its rectangle.
    if (captureControl)
        return captureControl->send(message, data);

    // The topmost control under the pointer, whether or not it takes the message. If A lies over B
    // and refuses, B may handle the message, but the hover still goes to A.
    Control_KGL* candidate = nullptr;
    bool handled = false;
    for (std::size_t i = controls.size(); i-- > 0;) {
        if (i >= controls.size())
            continue;
        Control_KGL* c = controls[i];
        if (!c->isVisible() || !c->isEnabled() || !hits(c->getRect(), event->x, event->y))
            continue;
        if (!candidate)
            candidate = c;
        if (c->send(message, data)) {
            handled = true;
            break;
        }
    }
    // The candidate may have been taken out by a handler.
    if (candidate && indexOf(candidate) == controls.size())
        candidate = nullptr;
    // Runs after delivery and sends leave before enter, so at no time do two controls believe they
    // are under the pointer.
    if (candidate != hoverControl) {
        if (Control_KGL* left = hoverControl) {
            hoverControl = nullptr;
            left->send(ControlMessage_KGL::pointerLeave, data);
            if (cursorControl)
                resetCursorControl();
        }
        // The leave handler just called may have removed the candidate, so it is looked up once
        // more before it is used.
        if (candidate && indexOf(candidate) != controls.size()) {
            hoverControl = candidate;
            candidate->send(ControlMessage_KGL::pointerEnter, data);
        }
    }
    return handled;
}

// Each entry fires when its countdown is 0 and starts again from its period,
// so period 0 fires on every tick and period n on every (n + 1)-th. A control
// may add or remove timers (its own or others') while it is served: removed
// entries are left as gaps and closed once the round is over, new ones wait
// for the next tick.
void Form_KGL::serveTimers(void* tick)
{
    // A depth rather than a flag: a handler may cause another tick inside this one, and only the
    // outermost round may close the gaps, since inner ones would shift the outer loop's entries.
    ++servingTimers;
    // Taken before the round, so entries appended by handlers lie beyond it.
    const std::size_t count = timers.size();
    for (std::size_t i = 0; i < count && i < timers.size(); ++i) {
        if (!timers[i].control)
            continue;
        // With period 2 the countdown starts at 2, the first tick makes it 1, the second 0, and
        // the third fires and sets it back to 2.
        if (timers[i].countdown == 0) {
            // Restarted before the send, because the handler may add timers and so move the
            // vector's storage, or remove this very entry.
            timers[i].countdown = timers[i].period;
            // Kept for nested rounds: afterwards isServingTimer must answer for the outer timer
            // again.
            const Control_KGL* outerControl = servedControl;
            const std::uint32_t outerCookie = servedCookie;
            servedControl = timers[i].control;
            servedCookie = timers[i].cookie;
            timers[i].control->send(EventNumber_UIA::timer, tick);
            servedControl = outerControl;
            servedCookie = outerCookie;
        } else {
            --timers[i].countdown;
        }
    }
    if (--servingTimers == 0)
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](const Timer& t) { return !t.control; }),
                     timers.end());
}

// The countdown starts at the full period, so the first firing waits as long as later ones.
// Duplicates are not checked: adding the same control and cookie twice makes two entries that fire
// separately. A null control is ignored.
void Form_KGL::addTimer(Control_KGL* control, std::uint32_t cookie, std::uint32_t period)
{
    if (control)
        timers.push_back({control, cookie, period, period});
}

// Outside a round the answer is true for any control and cookie; inside one only the timer being
// sent matches, which lets a control with several timers tell them apart.
bool Form_KGL::isServingTimer(const Control_KGL* control, std::uint32_t cookie) const
{
    return servingTimers == 0 || (control == servedControl && cookie == servedCookie);
}

// Takes out the first match only, so a timer added twice must be removed twice.
void Form_KGL::removeTimer(Control_KGL* control, std::uint32_t cookie)
{
    for (std::size_t i = 0; i < timers.size(); ++i) {
        if (timers[i].control != control || timers[i].cookie != cookie)
            continue;
        if (servingTimers > 0)
            timers[i].control = nullptr;
        else
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// --- creation and resources ---

bool Form_KGL::create(std::int32_t id)
{
    // The id stays -1 until a resource has been opened, and the old controls and background go
    // first. A failed create therefore leaves an empty form without an id.
    formId = -1;
    removeAllControls();
    detachResources();
    if (!resources)
        return false;
    std::unique_ptr<Stream_GP> stream(resources->openResource(static_cast<std::uint32_t>(id), "FRM"));
    if (!stream)
        return false;
    // A resource that fails part way keeps what it held up to there.
    read(*stream);
    stream.reset();
    formId = id;
    // The controls were added while the form was detached, so addControl did not attach them. This
    // does it for all of them, once the background and size are settled.
    attachResources();
    return true;
}

// The manager is borrowed, not owned. detachResources gives the background back through whichever
// manager is set at that time, so change it while the form is detached.
void Form_KGL::setResourceManager(ResourceManager_KGL* manager)
{
    resources = manager;
}

// Only stores the pointer; it neither adds the form to the container nor takes it out of the
// former one.
void Form_KGL::setHost(FormContainer_KGL* container)
{
    host = container;
}

PictureManager_KGL* Form_KGL::getPictureManager() const
{
    return resources ? resources->getPictureManager() : nullptr;
}

FontManager_KGL* Form_KGL::getFontManager() const
{
    return resources ? resources->getFontManager() : nullptr;
}

Picture_UIA* Form_KGL::getPicture(std::uint32_t id)
{
    PictureManager_KGL* pictures = getPictureManager();
    return pictures ? pictures->get(id) : nullptr;
}

void Form_KGL::releasePicture(std::uint32_t id)
{
    if (PictureManager_KGL* pictures = getPictureManager())
        pictures->release(id);
}

void Form_KGL::attachResources()
{
    // This runs again at each background change of an attached form, but the controls are to get
    // attachOwner only when the form goes from detached to attached.
    const bool wasAttached = attached != 0;
    background.attach(getPictureManager(), true);
    switch (background.getMode()) {
    case PanelItem_KGL::modeNone:
        backgroundTransparent = 1;
        break;
    case PanelItem_KGL::modeColour:
        // The top byte is the alpha: 0xFF102030 is opaque, 0x80102030 lets what lies behind show
        // through.
        backgroundTransparent = (background.getColour() >> 24) != 0xFF ? 1 : 0;
        break;
    case PanelItem_KGL::modePicture:
    case PanelItem_KGL::modeFramedPicture: {
        // A picture that could not be had counts as opaque.
        const Picture_UIA* p = background.getPicture();
        backgroundTransparent = p && p->getAlpha() ? 1 : 0;
        break;
    }
    default:
        backgroundTransparent = 0;
        break;
    }
    // The background may alter the form's size here. The result is stored directly, so no control
    // is laid out and no minimum is applied.
    Rect r{0, 0, width, height};
    background.adjustRect(r);
    width = r.right - r.left;
    height = r.bottom - r.top;
    // A form of fixed size has its default and minimum follow the size it ends up with.
    if (!resizable) {
        defaultWidthValue = minWidth = width;
        defaultHeightValue = minHeight = height;
    }
    if (host)
        host->formChanged(this);
    attached = 1;
    if (!wasAttached) {
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i]->attachOwner(this);
    }
}

// The controls are not told. Both callers in this class, create and the destructor, have removed
// them before.
void Form_KGL::detachResources()
{
    background.release(getPictureManager());
    attached = 0;
}

bool Form_KGL::isBackgroundTransparent() const
{
    return backgroundTransparent != 0;
}

void Form_KGL::onBackgroundChanged()
{
    // A detached form loads the new background when it attaches.
    if (attached)
        attachResources();
    invalidateAll();
}

void Form_KGL::setBackgroundMode(std::uint32_t mode)
{
    if (background.setMode(mode))
        onBackgroundChanged();
}

void Form_KGL::setBackgroundPicture(std::uint32_t pictureId)
{
    // While detached no manager is passed, so only the id is kept and the picture waits for
    // attachResources.
    if (background.setPictureId(pictureId, attached ? getPictureManager() : nullptr, true))
        onBackgroundChanged();
}

void Form_KGL::setBackgroundColour(std::uint32_t colour)
{
    if (background.setColour(colour))
        onBackgroundChanged();
}

// --- size ---

void Form_KGL::setSize(const Point& size)
{
    if (size.x == width && size.y == height)
        return;
    // A fixed form takes any size as given and leaves its controls where they are. A resizable one
    // is held to its minimum: going from 200 by 100 with minimum 150 by 80, a request for 120 by
    // 90 gives 150 by 90, and the controls are laid out for a change of -50 and -10.
    if (!resizable) {
        width = size.x;
        height = size.y;
    } else {
        const Point old{width, height};
        width = std::max(size.x, minWidth);
        height = std::max(size.y, minHeight);
        layoutControls(old);
    }
    invalidateAll();
}

void Form_KGL::requestSize(const Point& size)
{
    setSize(size);
}

void Form_KGL::getSize(Point& out) const
{
    out = {width, height};
}

void Form_KGL::getDefaultSize(Point& out) const
{
    out = {defaultWidthValue, defaultHeightValue};
}

void Form_KGL::setDefaultSize(const Point& size)
{
    defaultWidthValue = size.x;
    defaultHeightValue = size.y;
}

// Enabling does not enlarge a form that is smaller than the new minimum; the limit takes effect at
// the next setSize that changes something.
void Form_KGL::setMinimumSize(bool enable, const Point& minimum)
{
    resizable = enable ? 1 : 0;
    if (enable) {
        minWidth = minimum.x;
        minHeight = minimum.y;
    } else {
        minWidth = width;
        minHeight = height;
    }
}

void Form_KGL::getMinimumSize(Point& out) const
{
    out = {minWidth, minHeight};
}

// Needs width and height already updated, since the change is worked out against the old size.
// Each control decides for itself how to follow it, and those whose rectangle stays the same are
// not touched.
void Form_KGL::layoutControls(const Point& oldSize)
{
    const std::int32_t dx = width - oldSize.x;
    const std::int32_t dy = height - oldSize.y;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Control_KGL* c = controls[i];
        const Rect r = c->getSizedRect(dx, dy);
        if (!sameRect(r, c->getRect()))
            c->setRect(r);
    }
}

void Form_KGL::setActive(bool on)
{
    active = on ? 1 : 0;
    if (!on) {
        releaseCapture();
        // Forgotten without sending pointerLeave to the control.
        hoverControl = nullptr;
    }
}

// --- invalidation and painting ---

void Form_KGL::invalidateAll(std::uint32_t)
{
    // Only a flag: getUpdateRegion turns it into the whole form area, whatever single regions were
    // collected.
    fullRepaint = 1;
}

void Form_KGL::invalidateRegion(const Region_GP& region)
{
    Region_GP::unite(updateRegion, updateRegion, region);
}

void Form_KGL::invalidateRect(const Rect& r)
{
    if (r.isEmpty())
        return;
    const Region_GP area(toRegionRect(r));
    Region_GP::unite(updateRegion, updateRegion, area);
}

// Hands over what is invalid and resets it, so each change is reported once and the caller must
// paint what it gets.
bool Form_KGL::getUpdateRegion(Region_GP& out)
{
    if (fullRepaint) {
        fullRepaint = 0;
        updateRegion.clear();
        // The parts noted by the controls are taken and dropped, as the full area covers them;
        // left in place, they would be painted again next time.
        for (Control_KGL* c : controls)
            c->takeInvalidParts();
        Point size;
        getSize(size);
        // A form without area gives an empty region but still returns true.
        if (size.x < 1 || size.y < 1)
            out.clear();
        else
            out.setRect({0, 0, size.x, size.y});
        return true;
    }
    // The form's own collected region comes first, then the area of each control is united with
    // it.
    out.moveFrom(updateRegion);
    for (Control_KGL* c : controls) {
        Region_GP area;
        if (c->getUpdateRegion(area, c->takeInvalidParts()))
            Region_GP::unite(out, out, area);
    }
    return !out.isEmpty();
}

bool Form_KGL::paint(Picture_UIA* picture, const Region_GP& region)
{
    // Without a picture there is nothing to draw, and this counts as success.
    if (!picture)
        return true;
    paintBackground(picture, region);
    // List order is drawing order, lowest layer first, so higher controls cover lower ones. Each
    // gets only the part of the region that lies inside its rectangle.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Control_KGL* c = controls[i];
        if (!c->isVisible())
            continue;
        if (region.testRect(toRegionRect(c->getRect())) == Region_GP::kOutside)
            continue;
        const Region_GP area(toRegionRect(c->getRect()));
        Region_GP part;
        Region_GP::intersect(part, region, area);
        c->paint(picture, part);
    }
    return true;
}

void Form_KGL::paintBackground(Picture_UIA* picture, const Region_GP& region)
{
    if (!picture)
        return;
    Point size;
    getSize(size);
    // The item spans the whole form and only the clip rectangle differs per part, so a partial
    // repaint lines up with what is already there.
    const Rect item{0, 0, std::max(size.x, width), std::max(size.y, height)};
    const auto drawPart = [&](const RegionRect_GP& r) {
        background.draw(*picture, item, 0, Rect{r.left, r.top, r.right, r.bottom});
    };
    // A region without nodes is a single rectangle held in its bounds; with empty bounds as well,
    // nothing is drawn.
    if (region.head) {
        for (const RegionNode_GP* node = region.head; node; node = node->next)
            drawPart(node->rect);
    } else if (!region.bounds.isEmpty()) {
        drawPart(region.bounds);
    }
}

// --- controls ---

std::size_t Form_KGL::indexOf(const Control_KGL* control) const
{
    // Gives the list's size when the control is not found. The pointer is only compared, not
    // followed, so it may be asked about a control that a handler has deleted.
    const auto it = std::find(controls.begin(), controls.end(), control);
    return static_cast<std::size_t>(it - controls.begin());
}

Control_KGL* Form_KGL::getControlAt(std::size_t index) const
{
    return index < controls.size() ? controls[index] : nullptr;
}

// Appended when its layer is at least the last one's, else placed before
// the first control of a higher layer.
void Form_KGL::insertByLayer(Control_KGL* control)
{
    // Keeps the list sorted by layer, with later arrivals above earlier ones of the same layer.
    // Into layers 0, 0, 2 a control of layer 1 goes before the 2, and another of layer 2 goes to
    // the end.
    if (controls.empty() || control->getLayer() >= controls.back()->getLayer()) {
        controls.push_back(control);
        return;
    }
    const auto higher = std::find_if(controls.begin(), controls.end(),
                                     [&](const Control_KGL* c) { return c->getLayer() > control->getLayer(); });
    controls.insert(higher, control);
}

// The form owns the control from here on and deletes it in removeAllControls, unless removeControl
// hands it back. On a detached form attachOwner is left to attachResources.
void Form_KGL::addControl(Control_KGL* control)
{
    if (!control)
        return;
    control->setEnabled(true);
    control->setVisible(true);
    insertByLayer(control);
    if (attached)
        control->attachOwner(this);
    control->invalidate(0);
}

// Front means the top of the control's own layer, not of the form. It changes places with the last
// control of that layer: A, B, C with A brought forward becomes C, B, A.
void Form_KGL::bringControlToFront(Control_KGL* control)
{
    const std::size_t at = indexOf(control);
    if (at == controls.size())
        return;
    std::size_t last = at;
    while (last + 1 < controls.size() && controls[last + 1]->getLayer() == control->getLayer())
        ++last;
    if (last == at)
        return;
    std::swap(controls[at], controls[last]);
    control->invalidate(0);
}

// To be called once the control reports its new layer. It is taken out first, since insertByLayer
// relies on a sorted list, and ends up on top of that layer.
void Form_KGL::controlLayerChanged(Control_KGL* control)
{
    const std::size_t at = indexOf(control);
    if (at == controls.size())
        return;
    controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(at));
    insertByLayer(control);
}

// Searches from the top, so among equal ids the highest control is found.
Control_KGL* Form_KGL::getControl(std::uint32_t id) const
{
    for (std::size_t i = controls.size(); i-- > 0;)
        if (controls[i]->getId() == id)
            return controls[i];
    return nullptr;
}

void Form_KGL::setControlEnabled(std::uint32_t id, bool on)
{
    Control_KGL* c = getControl(id);
    if (c && c->isEnabled() != on)
        c->setEnabled(on);
}

void Form_KGL::setControlVisible(std::uint32_t id, bool on)
{
    if (Control_KGL* c = getControl(id)) {
        c->setVisible(on);
        c->invalidate(0);
    }
}

// Every place that remembers a control is cleared when it leaves: the
// capture, hover and cursor entries, the timers and, through the host, the
// focus and keyboard control of the manager.
void Form_KGL::forgetControl(Control_KGL* control)
{
    // On a form that holds the capture, this also gives up the host's capture.
    if (captureControl == control)
        releaseCapture();
    if (hoverControl == control)
        hoverControl = nullptr;
    if (cursorControl == control)
        resetCursorControl();
    for (std::size_t i = 0; i < timers.size();) {
        if (timers[i].control == control) {
            if (servingTimers > 0) {
                timers[i].control = nullptr;
                ++i;
            } else {
                timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
            }
        } else {
            ++i;
        }
    }
    if (host)
        host->controlLeaving(this, control);
}

// Returns the control to the caller, who then owns it. Focus is given up first, while the control
// is still in the list and attached.
Control_KGL* Form_KGL::takeOut(std::size_t index)
{
    Control_KGL* c = controls[index];
    if (c->isFocused())
        requestFocus(c, false);
    forgetControl(c);
    // Read before the control is detached, so that the place it covered can be repainted.
    const Rect area = c->getRect();
    c->detachOwner();
    // The handlers above may have changed the list.
    const std::size_t at = indexOf(c);
    if (at != controls.size())
        controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(at));
    invalidateRect(area);
    return c;
}

// Searches from the bottom, so among equal ids the lowest control goes. Null when there is none.
Control_KGL* Form_KGL::removeControl(std::uint32_t id)
{
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->getId() == id)
            return takeOut(i);
    return nullptr;
}

void Form_KGL::deleteControl(std::uint32_t id)
{
    delete removeControl(id);
}

void Form_KGL::removeAllControls()
{
    invalidateAll();
    hoverControl = nullptr;
    // Each control leaves the list before its handlers run, so they cannot find it there any more.
    // Looping until the list is empty also removes controls that such a handler adds.
    while (!controls.empty()) {
        Control_KGL* c = controls.back();
        controls.pop_back();
        forgetControl(c);
        c->detachOwner();
        delete c;
    }
}

void Form_KGL::controlEnabledChanged(Control_KGL* control)
{
    if (!control->isEnabled() && captureControl == control)
        releaseCapture();
    if (host)
        host->controlEnabledChanged(control);
}

void Form_KGL::controlVisibilityChanged(Control_KGL* control)
{
    if (!control->isVisible() && captureControl == control)
        releaseCapture();
    if (host)
        host->controlVisibilityChanged(control);
}

void Form_KGL::broadcastToControls()
{
    for (std::size_t i = 0; i < controls.size(); ++i)
        controls[i]->onOwnerBroadcast();
}

// --- requests passed to the host ---

void Form_KGL::requestFocus(Control_KGL* control, bool canFocus)
{
    if (host)
        host->focusRequest(control, this, canFocus);
}

void Form_KGL::requestKeyboard(Control_KGL* control, bool on)
{
    if (host)
        host->keyboardRequest(control, on);
}

void Form_KGL::setCursorControl(Control_KGL* control, std::uint32_t cursor)
{
    cursorControl = control;
    if (host)
        host->setCursorForm(this, cursor);
}

void Form_KGL::resetCursorControl()
{
    cursorControl = nullptr;
    if (host)
        host->resetCursorForm();
}

void Form_KGL::setCaptureControl(Control_KGL* control)
{
    if (captureControl == control)
        return;
    // The former control's capture ends before the new one is entered, and the entry is set before
    // the host is told.
    releaseCapture();
    captureControl = control;
    if (host)
        host->setCaptureForm(this);
}

void Form_KGL::releaseCapture()
{
    captureControl = nullptr;
    // Only this form's own capture is given up: a control that releases
    // without holding anything must not end a drag on another form.
    if (host && host->getCaptureForm() == this)
        host->releaseCaptureForm();
}

void Form_KGL::pointToScreen(Point& p)
{
    if (host)
        host->pointToScreen(this, p);
}

void Form_KGL::pointToWindow(Point& p)
{
    if (host)
        host->pointToWindow(this, p);
}

// The form manager of the window the form is shown in: the host itself, or
// the one its link names (a container inside another).
FormManager_KGL* Form_KGL::windowManager() const
{
    if (!host)
        return nullptr;
    if (auto* manager = dynamic_cast<FormManager_KGL*>(host))
        return manager;
    ManagerContainer_KGL* link = host->getManagerContainer();
    return link ? link->getFormManager() : nullptr;
}

bool Form_KGL::showOverlayControl(Control_KGL* control)
{
    FormManager_KGL* manager = windowManager();
    return manager && manager->showOverlayControl(control);
}

bool Form_KGL::hideOverlay()
{
    FormManager_KGL* manager = windowManager();
    return manager && manager->hideOverlay();
}

void Form_KGL::rectToScreen(Rect& r)
{
    if (host)
        host->rectToScreen(this, r);
}

void Form_KGL::rectToWindow(Rect& r)
{
    if (host)
        host->rectToWindow(this, r);
}

// --- stream ---

bool Form_KGL::read(Stream_GP& stream)
{
    // Version 0 and versions newer than this code writes are refused before anything else is read.
    const std::uint32_t version = stream.readUInt32();
    if (stream.hasFailed() || version < firstOldLayoutVersion || version > streamVersion)
        return false;
    const bool oldLayout = version <= lastOldLayoutVersion;

    // The header and the count are read aside and checked before anything
    // changes, so that a damaged form leaves this one as it was.
    std::uint32_t firstVersionPicture = 0;
    PanelItem_KGL incoming;
    std::int32_t w = width;
    std::int32_t h = height;
    // Version 1 holds only a picture id, version 2 a whole background item, and version 3 adds the
    // size. Older streams leave the form's present size as it is.
    if (version == 1) {
        firstVersionPicture = stream.readUInt32();
    } else {
        incoming.read(stream);
        if (version >= 3) {
            w = capExtent(stream.readInt32());
            h = capExtent(stream.readInt32());
        }
    }
    const std::int32_t count = stream.readInt32();
    if (stream.hasFailed())
        return false;
    // A count that the remaining bytes cannot hold is refused: with 100 bytes left and 20 per
    // record, 5 passes and 6 does not. A negative number of bytes left skips this check.
    const std::int64_t left = stream.getStorage()->getBytesLeft();
    const std::int64_t least = oldLayout ? minimumOldRecordBytes : minimumRecordBytes;
    if (count > 0 && left >= 0 && left / least < count)
        return false;

    if (version == 1) {
        setBackgroundMode(PanelItem_KGL::modePicture);
        setBackgroundPicture(firstVersionPicture);
    } else {
        // Each part is set, whether or not another one changed.
        const bool modeChanged = background.setMode(incoming.getMode());
        const bool colourChanged = background.setColour(incoming.getColour());
        const bool pictureChanged =
            background.setPictureId(incoming.getPictureId(), attached ? getPictureManager() : nullptr, true);
        // The size is stored before onBackgroundChanged runs, because attachResources adjusts the
        // rectangle made from it.
        const bool changed = modeChanged || colourChanged || pictureChanged;
        // Stored as they are, not through setSize.
        width = w;
        height = h;
        if (changed)
            onBackgroundChanged();
    }

    // The old controls go only after the header has passed its checks. From here on a bad record
    // stops the read, and the controls added before it stay.
    removeAllControls();
    for (std::int32_t i = 0; i < count; ++i)
        if (!readRecord(stream, oldLayout))
            return false;
    return !stream.hasFailed();
}

bool Form_KGL::readRecord(Stream_GP& stream, bool oldLayout)
{
    std::uint32_t id = 0;
    Rect rect;
    std::unique_ptr<Control_KGL> control;
    std::string alias;
    if (oldLayout) {
        id = stream.readUInt32();
        rect.left = stream.readInt32();
        rect.top = stream.readInt32();
        rect.right = stream.readInt32();
        rect.bottom = stream.readInt32();
        if (stream.hasFailed())
            return false;
        // The control reads its data from its base version on.
        Storage_GP* storage = stream.getStorage();
        // The base version and type name are only looked at here to find the class; the seek below
        // goes back so that the control reads them again as part of its own data.
        const std::int32_t position = storage->tell();
        const std::uint32_t baseVersion = stream.readUInt32();
        const std::unique_ptr<char[]> name(stream.readShortString());
        if (stream.hasFailed() || !name)
            return false;
        const std::string type = baseVersion < 4 ? fileNameOf(name.get()) : std::string(name.get());
        control.reset(ControlRegistry::createControl(type.c_str()));
        storage->seek(position, Storage_GP::kSeekStart);
        if (stream.hasFailed())
            return false;
    } else {
        stream.readUInt32(); // record version
        id = static_cast<std::uint32_t>(stream.readInt32());
        const std::string type = stream.readString();
        alias = stream.readString();
        if (stream.hasFailed())
            return false;
        // The alias is tried first and the type name only if no control came of it. The alias is
        // stored in both cases, so write puts it out again.
        if (!alias.empty())
            control.reset(ControlRegistry::createControl(alias.c_str()));
        if (!control)
            control.reset(ControlRegistry::createControl(type.c_str()));
        if (control && !alias.empty())
            control->setAlias(alias);
    }
    // An unknown type, or data the control cannot read, ends the read; the
    // control made for it is disposed of.
    if (!control || !control->read(stream))
        return false;
    // Set after the control has read its data, so the id of the record is the one that holds. In
    // the old layout the same goes for the rectangle.
    control->setId(id);
    if (oldLayout)
        control->setRect(RectTools_KGL::sane(rect));
    // Ownership passes to the form only here; at each earlier return the pointer deletes the
    // control.
    addControl(control.release());
    return !stream.hasFailed();
}

bool Form_KGL::write(Stream_GP& stream)
{
    // The order must match read: version, background, width, height, count, then the records. The
    // current version is written whatever version the form was read from.
    stream.writeUInt32(streamVersion);
    background.write(stream);
    stream.writeInt32(width);
    stream.writeInt32(height);
    // Controls with ids from firstRuntimeId up are left out. The count and the loop use the same
    // test, since read expects exactly as many records as announced.
    const auto saved = [](const Control_KGL* c) { return c->getId() < Control_KGL::firstRuntimeId; };
    stream.writeInt32(static_cast<std::int32_t>(std::count_if(controls.begin(), controls.end(), saved)));
    for (Control_KGL* c : controls) {
        if (!saved(c))
            continue;
        // The fields come in the order readRecord takes them, with the control's own data last. If
        // a control fails to write, the stream is left incomplete and false is returned.
        stream.writeUInt32(recordVersion);
        stream.writeInt32(static_cast<std::int32_t>(c->getId()));
        stream.writeString(c->getTypeName());
        stream.writeString(c->getAlias());
        if (!c->write(stream))
            return false;
    }
    return !stream.hasFailed();
}
