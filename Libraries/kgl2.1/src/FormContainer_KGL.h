#pragma once

#include "Events/Geometry_UIA.h"

#include <cstdint>
#include <vector>

class Control_KGL;
class Form_KGL;
class ManagerContainer_KGL;
struct MouseEvent;

// The host of forms: places them in one coordinate space (side by side or
// one under another), decides which form gets mouse and key events, holds
// the mouse capture, hover and cursor state at form level and converts
// coordinates between forms, the container and the screen. The window side
// is the form manager's, which derives from it.
//
// Only active forms are shown and served. Entries keep the order in which
// the forms were added; the list grows as needed.
class FormContainer_KGL
{
public:
    struct Entry
    {
        Form_KGL* form = nullptr;
        Rect rect;
    };

    FormContainer_KGL();
    // Removes all forms (deleting them when it owns them).
    virtual ~FormContainer_KGL();
    FormContainer_KGL(const FormContainer_KGL&) = delete;
    FormContainer_KGL& operator=(const FormContainer_KGL&) = delete;

    virtual void setOwner(FormContainer_KGL* container);
    // Places the form at rect, hosts it, gives it the link's resources when
    // it has none, sizes and (de)activates it; answers the new count. A form
    // already in the container is not added again.
    virtual std::uint32_t addForm(Form_KGL* form, const Rect& rect, bool active);
    // At x 0 below the active forms, with the form's own size.
    virtual void appendForm(Form_KGL* form, bool active);
    // The form is created from its resource first (a failure is not looked
    // at), then added or appended.
    virtual void createForm(Form_KGL* form, std::int32_t formId, const Rect& rect, bool active);
    virtual void createAndAppendForm(Form_KGL* form, std::int32_t formId, bool active);
    virtual void removeForm(Form_KGL* form);
    virtual void removeAllForms();
    virtual void contentChanged(Form_KGL* form);
    virtual void setFormActive(Form_KGL* form, bool on);
    virtual void switchForms(Form_KGL* off, Form_KGL* on);
    virtual void resizeForm(Form_KGL* form, std::int32_t width, std::int32_t height);
    virtual void controlEnabledChanged(Control_KGL* control) = 0;
    virtual void controlVisibilityChanged(Control_KGL* control) = 0;
    virtual void focusRequest(Control_KGL* control, Form_KGL* form, bool canFocus) = 0;
    virtual void keyboardRequest(Control_KGL* control, bool on) = 0;
    // False when that form holds the capture already.
    virtual bool setCaptureForm(Form_KGL* form);
    // True when a capture was released.
    virtual bool releaseCaptureForm();
    virtual void setCursorForm(Form_KGL* form, std::uint32_t cursor);
    virtual void resetCursorForm();
    // Passed on to the enclosing container.
    virtual void endKeyboardInput();
    // The entry follows the form's size; the form's controls hear of it.
    virtual void formChanged(Form_KGL* form);
    virtual void stackForms(Form_KGL* from);
    virtual void tick(void* timerEvent);
    virtual void formRectToContainer(Form_KGL* form, Rect& r);
    virtual void formPointToContainer(Form_KGL* form, Point& p);
    virtual void containerPointToForm(Form_KGL* form, Point& p);
    virtual bool rectToScreen(Form_KGL* form, Rect& r) = 0;
    virtual bool rectToWindow(Form_KGL* form, Rect& r) = 0;
    virtual bool pointToScreen(Form_KGL* form, Point& p) = 0;
    virtual bool pointToWindow(Form_KGL* form, Point& p) = 0;
    // The enclosing container's link (null without one).
    virtual ManagerContainer_KGL* getManagerContainer();
    virtual bool handleEvent(std::uint32_t message, void* data);
    virtual bool handleMouse(std::uint32_t message, MouseEvent* event);
    // A control leaves its form (removed or deleted): whatever the container
    // remembers of it is forgotten.
    virtual void controlLeaving(Form_KGL* form, Control_KGL* control);

    // The largest right and bottom over the active forms.
    void getContentSize(Point& out) const;
    // Moves the form's entry, keeping its size.
    void setFormPosition(Form_KGL* form, const Point& topLeft);
    // The first active form whose entry holds the point.
    Form_KGL* formAt(const Point& p) const;

    std::uint32_t getFormCount() const { return static_cast<std::uint32_t>(entries.size()); }
    const Entry* getEntry(std::uint32_t index) const;
    const Entry* findEntry(const Form_KGL* form) const;
    void setOwnsForms(bool on) { ownsForms = on ? 1 : 0; }
    bool getOwnsForms() const { return ownsForms != 0; }
    FormContainer_KGL* getOwner() const { return owner; }
    Form_KGL* getCaptureForm() const { return captureForm; }
    Form_KGL* getHoverForm() const { return hoverForm; }
    Form_KGL* getCursorForm() const { return cursorForm; }
    std::int32_t getBusyDepth() const { return busyDepth; }
    std::int32_t getTickDepth() const { return tickDepth; }

protected:
    Entry* entryOf(const Form_KGL* form);
    // Sends a mouse message to form with the point in its coordinates.
    bool sendMouse(Form_KGL* form, std::uint32_t message, MouseEvent* event);
    template <class Record>
    bool sendInFormCoordinates(Form_KGL* form, std::uint32_t message, Record* record);
    // A form without a resource set gets the one of the manager's link.
    void giveLinkResources(Form_KGL* form);
    // The form no longer belongs here: no state may name it.
    virtual void forgetForm(Form_KGL* form);

    FormContainer_KGL* owner = nullptr;
    std::vector<Entry> entries;
    std::uint8_t ownsForms = 0;
    std::int32_t tickDepth = 0;
    std::int32_t busyDepth = 0;
    Form_KGL* captureForm = nullptr;
    Form_KGL* hoverForm = nullptr;
    Form_KGL* cursorForm = nullptr;
};
