/*
 * Stands in for the form and the listeners around a control, so that a test can drive the control
 * and then check, in order, what it told them. The owner appends a Call for each notification or
 * request it logs and keeps just enough state to answer back: the capture control, the pointers a
 * test sets and the controls it was given. The listeners store what they hear, then run an
 * optional action inside the call, and last return the answer the test chose. A RegionPoolScope
 * has to be constructed before the regions a test uses and outlive them.
 */
#pragma once

#include "Common/Region_GP.h"
#include "Control_KGL.h"
#include "Framework/ControlListener.h"
#include "Framework/ControlOwner_KGL.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kgltest {

// Keeps the shared region node pool up while a test uses regions.
struct RegionPoolScope
{
    RegionPoolScope() { Region_GP::initPool(); }
    ~RegionPoolScope() { Region_GP::exitPool(); }
    // A copy would call exitPool a second time for a single initPool.
    RegionPoolScope(const RegionPoolScope&) = delete;
    RegionPoolScope& operator=(const RegionPoolScope&) = delete;
};

// A form stand-in that writes down every call a control makes to its owner.
class RecordingControlOwner : public ControlOwner_KGL
{
public:
    struct Call
    {
        std::string what;
        // Null for calls that name no control. Use it for comparison: deleteControl frees a
        // control while earlier entries still hold its address.
        const Control_KGL* control = nullptr;
        // The numbers of the call, 0 where it has none: addTimer(c, 7, 40) is logged with a = 7
        // and b = 40, requestFocus(c, true) with a = 1.
        std::uint32_t a = 0;
        std::uint32_t b = 0;
    };

    std::vector<Call> calls;
    // Copies of the regions handed to invalidateRegion.
    std::vector<std::vector<RegionRect_GP>> invalidated;
    Control_KGL* capture = nullptr;
    // This pointer and the two managers below are handed out as they stand and are not deleted
    // here. Whoever sets them keeps them alive; unset, the getters answer null.
    Picture_UIA* picture = nullptr;
    PictureManager_KGL* pictures = nullptr;
    FontManager_KGL* fonts = nullptr;
    // Controls added through addControl, owned as a form owns them.
    std::vector<Control_KGL*> added;

    RecordingControlOwner() = default;
    // The controls in added are owned through raw pointers, so a copy would delete them twice.
    RecordingControlOwner(const RecordingControlOwner&) = delete;
    RecordingControlOwner& operator=(const RecordingControlOwner&) = delete;
    ~RecordingControlOwner() override
    {
        // Unlike deleteControl, this does not call detachOwner first. The log still exists at this
        // point and virtual calls still land in this class, so a control that calls its owner
        // while being deleted is recorded as usual.
        for (Control_KGL* c : added)
            delete c;
    }

    int count(const char* what) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.what == what ? 1 : 0;
        return n;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.what);
        return out;
    }

    void controlLayerChanged(Control_KGL* c) override { record("layer", c); }
    void bringControlToFront(Control_KGL* c) override { record("front", c); }
    void controlEnabledChanged(Control_KGL* c) override { record("enabled", c); }
    void controlVisibilityChanged(Control_KGL* c) override { record("visible", c); }
    void invalidateRegion(const Region_GP& region) override
    {
        record("invalidate", nullptr);
        std::vector<RegionRect_GP> rects;
        // With nodes, the rects are copied in list order; without them, non-empty bounds count as
        // a single rect. An empty region adds an empty vector, so the entries of invalidated stay
        // in step with the "invalidate" entries in calls.
        if (region.head) {
            for (const RegionNode_GP* n = region.head; n; n = n->next)
                rects.push_back(n->rect);
        } else if (!region.bounds.isEmpty()) {
            rects.push_back(region.bounds);
        }
        invalidated.push_back(rects);
    }
    void requestFocus(Control_KGL* c, bool canFocus) override { record("focus", c, canFocus ? 1 : 0); }
    void requestKeyboard(Control_KGL* c, bool on) override { record("keyboard", c, on ? 1 : 0); }
    void setCursorControl(Control_KGL* c, std::uint32_t cursor) override { record("cursor", c, cursor); }
    void resetCursorControl() override { record("resetCursor", nullptr); }
    void setCaptureControl(Control_KGL* c) override
    {
        record("capture", c);
        capture = c;
    }
    void releaseCapture() override
    {
        // Logged without a control; which one held the capture has to be read from the earlier
        // "capture" entry.
        record("release", nullptr);
        capture = nullptr;
    }
    Control_KGL* getCaptureControl() const override { return capture; }
    void addTimer(Control_KGL* c, std::uint32_t cookie, std::uint32_t period) override
    {
        record("addTimer", c, cookie, period);
    }
    void removeTimer(Control_KGL* c, std::uint32_t cookie) override { record("removeTimer", c, cookie); }
    Picture_UIA* getPicture(std::uint32_t id) override
    {
        // The id goes into the log but does not choose the picture: each id gets the same pointer.
        record("getPicture", nullptr, id);
        return picture;
    }
    void releasePicture(std::uint32_t id) override { record("releasePicture", nullptr, id); }
    PictureManager_KGL* getPictureManager() const override { return pictures; }
    FontManager_KGL* getFontManager() const override { return fonts; }
    void addControl(Control_KGL* c) override
    {
        record("addControl", c);
        // A null control is logged but not stored, because getControl and deleteControl call getId
        // on each entry without a check.
        if (!c)
            return;
        // Both flags are set before attachOwner, so the control already has them when it meets its
        // owner. It is also in added by then, so getControl finds it from inside attachOwner.
        c->setEnabled(true);
        c->setVisible(true);
        added.push_back(c);
        c->attachOwner(this);
    }
    Control_KGL* getControl(std::uint32_t id) const override
    {
        // Searched from the newest, so of two controls with the same id the one added last is
        // found.
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            if ((*it)->getId() == id)
                return *it;
        return nullptr;
    }
    void deleteControl(std::uint32_t id) override
    {
        record("deleteControl", nullptr, id);
        for (auto it = added.begin(); it != added.end(); ++it)
            if ((*it)->getId() == id) {
                Control_KGL* c = *it;
                // The control leaves the list and the capture before detachOwner and delete run,
                // so a call it makes from there finds no pointer to it here. The erase invalidates
                // the iterator, which is why the pointer is copied first and the loop ends with a
                // return. An unknown id leaves just the log entry.
                added.erase(it);
                if (capture == c)
                    capture = nullptr;
                c->detachOwner();
                delete c;
                return;
            }
    }

private:
    void record(const char* what, const Control_KGL* c, std::uint32_t a = 0, std::uint32_t b = 0)
    {
        // The overrides call this before they act, so entries caused by nested calls come after
        // the one that led to them.
        calls.push_back({what, c, a, b});
    }
};

// A listener that records what it hears and answers as told; an action can
// run inside the call.
class RecordingListener : public ControlListener
{
public:
    struct Heard
    {
        std::uint32_t controlId = 0;
        std::uint32_t message = 0;
        // The pointer as received, good for comparison. What it points to may be gone after the
        // call; CopyingListener is there for reading the contents.
        void* data = nullptr;
    };

    explicit RecordingListener(bool answer = false) : answer(answer) {}

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override
    {
        // Stored before the action runs, so the action finds this event as heard.back() and events
        // it triggers itself follow it.
        heard.push_back({controlId, message, data});
        if (action)
            action(message, data);
        // Read after the action, so an action that changes answer decides the result of this very
        // call.
        return answer;
    }

    bool answer;
    std::vector<Heard> heard;
    std::function<void(std::uint32_t, void*)> action;
};

// A listener that keeps a copy of each record it hears (the records live
// on the sender's stack only while the call runs), answers as told and can
// run an action inside the call.
template <class Record>
class CopyingListener : public ControlListener
{
public:
    struct Heard
    {
        std::uint32_t controlId = 0;
        std::uint32_t message = 0;
        // Record must be default-constructible and copy-assignable; it stays value-initialised
        // when nothing was copied.
        Record record{};
        bool hasRecord = false;
    };

    explicit CopyingListener(bool answer = false) : answer(answer) {}

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override
    {
        Heard h;
        h.controlId = controlId;
        h.message = message;
        // The cast below relies on accepts alone. A test whose messages carry other types must
        // refuse those here, or foreign memory is read as a Record. Null data is logged with
        // hasRecord false.
        if (data && (!accepts || accepts(message))) {
            h.record = *static_cast<const Record*>(data);
            h.hasRecord = true;
        }
        heard.push_back(h);
        if (action)
            action(message, data);
        return answer;
    }

    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> out;
        for (const Heard& h : heard)
            out.push_back(h.message);
        return out;
    }

    bool answer;
    std::vector<Heard> heard;
    std::function<void(std::uint32_t, void*)> action;
    // Which messages carry a Record (all when not set).
    std::function<bool(std::uint32_t)> accepts;
};

} // namespace kgltest
