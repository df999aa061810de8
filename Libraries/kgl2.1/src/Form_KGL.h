#pragma once

#include "Common/Region_GP.h"
#include "Events/EventTarget_UIA.h"
#include "Events/Geometry_UIA.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/PanelItem_KGL.h"

#include <cstdint>
#include <vector>

class Control_KGL;
class FontManager_KGL;
class FormContainer_KGL;
class FormManager_KGL;
class Picture_UIA;
class PictureManager_KGL;
class ResourceManager_KGL;
class Stream_GP;

// A panel of controls: a background, a size and a list of controls ordered
// by layer, filled from an "FRM" resource (or any stream in that format).
// The form gets its pictures and fonts through a resource set and lives in a
// form container, which places it in a window; the form routes mouse, key,
// timer and drop messages to its controls, collects what must be redrawn and
// paints background and controls into a picture.
//
// The control list runs from the lowest layer (drawn first) to the highest
// (hit first); controls of one layer keep the order they were added in.
//
// FRM format (little-endian): u32 form version (4 when written); version 1:
// u32 background picture id; other versions: the background panel item, and
// from version 3 i32 width and height; then i32 control count and the
// records. A version 4 record is u32 record version (1), i32 id, string type
// name, string alias and the control's own data; a record of versions 1 to 3
// is u32 id, four rect values and the control's old data, whose leading
// short string names the type. Controls with ids from 0x80000000 up are made
// at run time and are never written.
class Form_KGL : public EventTarget_UIA, public ControlOwner_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 4;
    static constexpr std::uint32_t recordVersion = 1;
    // A width or height read from a resource is kept to this, so that a
    // damaged form cannot ask for an off-screen picture beyond any screen.
    static constexpr std::int32_t maximumExtent = 4096;
    static constexpr std::int32_t defaultWidth = 300;
    static constexpr std::int32_t defaultHeight = 200;

    struct Timer
    {
        Control_KGL* control = nullptr; // null: removed while the timers were served
        std::uint32_t cookie = 0;
        std::uint32_t period = 0;
        std::uint32_t countdown = 0;
    };

    Form_KGL();
    // Leaves its container, removes and deletes every control and detaches
    // the resources.
    ~Form_KGL() override;
    Form_KGL(const Form_KGL&) = delete;
    Form_KGL& operator=(const Form_KGL&) = delete;

    bool handleMessage(std::uint32_t message, void* data) override;

    // Replaces everything by the "FRM" resource formId and attaches the
    // resources. False (the form left empty and detached) when there is no
    // such resource; a resource that fails part way keeps the controls read
    // before the failure.
    virtual bool create(std::int32_t formId);
    // A resizable form is clamped to its minimum and lays out its controls;
    // either way the whole form is redrawn.
    virtual void setSize(const Point& size);
    // Switching off releases the capture and forgets the hover control.
    virtual void setActive(bool on);
    virtual void getSize(Point& out) const;
    // What the container asks for; a derived form may adjust the request.
    virtual void requestSize(const Point& size);
    virtual void getDefaultSize(Point& out) const;
    virtual void setDefaultSize(const Point& size);
    virtual bool isBackgroundTransparent() const;
    virtual void setResourceManager(ResourceManager_KGL* manager);
    virtual void setHost(FormContainer_KGL* container);
    // Loads the background picture, takes the size of a picture background
    // and makes the form the owner of its controls.
    virtual void attachResources();
    // Hands the background picture back; the controls keep their owner.
    virtual void detachResources();
    virtual void invalidateAll(std::uint32_t ignored = 0);
    void invalidateRegion(const Region_GP& region) override;
    virtual void invalidateRect(const Rect& r);
    // The area to draw: the whole form after invalidateAll, else what was
    // invalidated plus the area of every control that became invalid
    // (hidden ones too, so that their place is redrawn). Leaves the form
    // clean. Answers whether out is not empty.
    virtual bool getUpdateRegion(Region_GP& out);
    // Enables and shows the control, inserts it by its layer, makes this form
    // its owner when attached and invalidates it. Null is ignored.
    virtual void addControl(Control_KGL* control);
    void bringControlToFront(Control_KGL* control) override;
    // The lowest control with that id leaves the form (removeControl hands
    // it to the caller, deleteControl deletes it); its area is redrawn.
    virtual Control_KGL* removeControl(std::uint32_t id);
    virtual void deleteControl(std::uint32_t id);
    virtual void removeAllControls();
    void controlLayerChanged(Control_KGL* control) override;
    void controlEnabledChanged(Control_KGL* control) override;
    void controlVisibilityChanged(Control_KGL* control) override;
    void requestFocus(Control_KGL* control, bool canFocus) override;
    void requestKeyboard(Control_KGL* control, bool on) override;
    void setCursorControl(Control_KGL* control, std::uint32_t cursor) override;
    void resetCursorControl() override;
    virtual void broadcastToControls();
    // The background, then every visible control that meets region, lowest
    // layer first. Always true.
    virtual bool paint(Picture_UIA* picture, const Region_GP& region);
    // read answers false for a version it does not know (the form as it
    // was), a count the data cannot hold (likewise), or a record that fails
    // (the controls before it stay); write answers whether every control
    // wrote and the stream is still good.
    virtual bool read(Stream_GP& stream);
    virtual bool write(Stream_GP& stream);
    // To screen or window coordinates through the host; unchanged without one.
    virtual void pointToScreen(Point& p);
    virtual void pointToWindow(Point& p);
    virtual void rectToScreen(Rect& r);
    // Pop-ups go to the overlay of the form manager of the form's window.
    bool showOverlayControl(Control_KGL* control) override;
    bool hideOverlay() override;
    virtual void rectToWindow(Rect& r);
    virtual bool handleMouse(std::uint32_t message, void* data);
    virtual void layoutControls(const Point& oldSize);
    virtual void paintBackground(Picture_UIA* picture, const Region_GP& region);

    // --- background ---

    // A change loads the new background and redraws the whole form.
    void setBackgroundMode(std::uint32_t mode);
    void setBackgroundPicture(std::uint32_t pictureId);
    void setBackgroundColour(std::uint32_t colour);
    const PanelItem_KGL& getBackground() const { return background; }

    // --- controls ---

    // The highest control with that id, or null.
    Control_KGL* getControl(std::uint32_t id) const;
    void setControlEnabled(std::uint32_t id, bool on);
    // Always redraws the control's area, so that a hidden control vanishes.
    void setControlVisible(std::uint32_t id, bool on);
    std::size_t getControlCount() const { return controls.size(); }
    Control_KGL* getControlAt(std::size_t index) const;
    Control_KGL* getHoverControl() const { return hoverControl; }
    Control_KGL* getCursorControl() const { return cursorControl; }

    // enable: resizable with that minimum; disable: fixed, the current size
    // becoming the minimum.
    void setMinimumSize(bool enable, const Point& minimum);
    void getMinimumSize(Point& out) const;
    bool isResizable() const { return resizable != 0; }

    // --- resources ---

    ResourceManager_KGL* getResourceManager() const { return resources; }
    PictureManager_KGL* getPictureManager() const override;
    FontManager_KGL* getFontManager() const override;
    Picture_UIA* getPicture(std::uint32_t id) override;
    void releasePicture(std::uint32_t id) override;
    bool isAttached() const { return attached != 0; }

    // --- capture and timers ---

    void setCaptureControl(Control_KGL* control) override;
    void releaseCapture() override;
    Control_KGL* getCaptureControl() const override { return captureControl; }
    void addTimer(Control_KGL* control, std::uint32_t cookie, std::uint32_t period) override;
    void removeTimer(Control_KGL* control, std::uint32_t cookie) override;
    const std::vector<Timer>& getTimers() const { return timers; }

    // --- plain access ---

    std::int32_t getFormId() const { return formId; }
    bool isActive() const { return active != 0; }
    FormContainer_KGL* getHost() const { return host; }
    bool needsFullRepaint() const { return fullRepaint != 0; }

private:
    std::uint8_t attached = 0;
    std::int32_t formId = -1;
    std::int32_t width = defaultWidth;
    std::int32_t height = defaultHeight;
    std::int32_t minWidth = 0;
    std::int32_t minHeight = 0;
    std::int32_t defaultWidthValue = 0;
    std::int32_t defaultHeightValue = 0;
    PanelItem_KGL background;
    std::uint8_t active = 0;
    std::uint8_t resizable = 0;
    std::uint8_t backgroundTransparent = 0;
    ResourceManager_KGL* resources = nullptr;
    FormContainer_KGL* host = nullptr;
    std::vector<Control_KGL*> controls;
    Control_KGL* captureControl = nullptr;
    Control_KGL* hoverControl = nullptr;
    Control_KGL* cursorControl = nullptr;
    std::uint8_t fullRepaint = 1;
    Region_GP updateRegion;
    std::vector<Timer> timers;
    // Above 0 while the timers are served; removals then leave a gap that is
    // closed afterwards.
    int servingTimers = 0;

    FormManager_KGL* windowManager() const;
    void insertByLayer(Control_KGL* control);
    std::size_t indexOf(const Control_KGL* control) const;
    // Takes the control out of the list and clears every entry that names
    // it (capture, hover, cursor, focus, timers), so that none dangles.
    Control_KGL* takeOut(std::size_t index);
    void forgetControl(Control_KGL* control);
    void serveTimers(void* tick);
    bool readRecord(Stream_GP& stream, bool oldLayout);
    bool routeToControls(std::uint32_t message, void* data, bool needEnabled);
    void onBackgroundChanged();
};
