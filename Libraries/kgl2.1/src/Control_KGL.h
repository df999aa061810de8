#pragma once

#include "Events/EventTarget_UIA.h"
#include "Events/Geometry_UIA.h"
#include "Framework/ResourceRef.h"

#include <cstdint>
#include <string>
#include <vector>

class ControlListener;
class ControlOwner_KGL;
class PanelItem_KGL;
class Picture_UIA;
class TextItem_KGL;
class TextPanelItem_KGL;
class Region_GP;
class Stream_GP;

// Base of every KGL control: a rectangle on a form, drawn into a picture,
// that receives the form's messages, reports to its listeners by id and
// reads and writes its settings inside the form's control records.
//
// Drawing is lazy: the control only marks parts of itself invalid; the form
// collects invalid controls when it computes what to redraw, and later calls
// paint with the region to draw.
//
// Everything outside the control goes through its owner form, which is set
// only while the form has its resources. Without an owner the operations
// that need one do nothing (or answer null or false).
class Control_KGL : public EventTarget_UIA
{
public:
    // Ids from here up belong to controls made at run time; forms never save
    // them.
    static constexpr std::uint32_t firstRuntimeId = 0x80000000u;
    // invalidate(0) stands for every part.
    static constexpr std::uint32_t allParts = 0xFFFFu;
    // Layers run 0..7; setLayer turns anything above into 6.
    static constexpr std::uint32_t topLayer = 7;
    static constexpr std::uint32_t defaultLayer = 3;
    // Version of the base data that write writes.
    static constexpr std::uint32_t streamVersion = 6;

    Control_KGL();
    Control_KGL(const Control_KGL&) = delete;
    Control_KGL& operator=(const Control_KGL&) = delete;

    // 1000 with the left button pressed (not released) asks the owner to move
    // the focus here and still answers false; 100002 ends the edit (true).
    bool handleMessage(std::uint32_t message, void* data) override;

    // Frees the listener list and the names; listeners are not told.
    ~Control_KGL() override;

    virtual void setId(std::uint32_t newId);
    // Above 7 becomes 6; a change moves the control in the owner's order.
    virtual void setLayer(std::uint32_t newLayer);
    // To the top of its own layer in the owner's order.
    virtual void bringToFront();
    // Invalidates the control and hands the owner the part of the old area
    // the new one does not cover.
    virtual void setRect(const Rect& r);
    virtual bool isTransparent() const;
    virtual void setEnabled(bool on);
    virtual void setVisible(bool on);
    // ORs parts (0: all) into the invalid parts; nothing is drawn now.
    virtual void invalidate(std::uint32_t parts);
    // parts 0: false, out untouched; else out = the rect, true.
    virtual bool getUpdateRegion(Region_GP& out, std::uint32_t parts);
    virtual void attachOwner(ControlOwner_KGL* form);
    virtual void detachOwner();
    // The form calls it on every control after it was placed or resized.
    virtual void onOwnerBroadcast();
    // Draws the control; the picture is already clipped. Nothing here.
    virtual void draw(Picture_UIA* picture);
    // draw once per rectangle of region, clipped to it; always true.
    virtual bool paint(Picture_UIA* picture, const Region_GP& region);
    virtual void endEdit();
    // Appends (no duplicate check; null is ignored).
    virtual void addListener(ControlListener* listener);
    // Removes the first entry equal to listener.
    virtual void removeListener(ControlListener* listener);
    // The base data; both answer whether the stream is still good. A rect
    // read beyond the usable coordinates (RectTools_KGL::coordinateLimit) is
    // kept to them.
    virtual bool read(Stream_GP& stream);
    virtual bool write(Stream_GP& stream);
    // onControlEvent(id, message, data) to each listener in order; answers
    // the OR of their answers, returning at the first true with stopAtFirst.
    virtual bool notify(std::uint32_t message, void* data, bool stopAtFirst);
    // 100003 {first, second} to all listeners; the OR of the answers.
    virtual bool notifyPair(std::uint32_t first, std::uint32_t second);

    // Called by the form manager when the focus comes or goes; only for a
    // control that can take the focus. Losing the focus clears marked.
    void setFocused(bool on);

    // The rect after the form's size changed by (dx, dy), by the sizing
    // modes: bits 0-3 horizontal, bits 4 and up vertical; mode 1 moves the
    // far edge, 2 moves both edges, others nothing.
    Rect getSizedRect(std::int32_t dx, std::int32_t dy) const;

    // Takes the invalid parts and leaves the control clean (the form does
    // this before it asks for the update region).
    std::uint32_t takeInvalidParts();

    // --- services of the owner form (nothing without an owner) ---

    Picture_UIA* getPicture(std::uint32_t pictureId);
    void releasePicture(std::uint32_t pictureId);
    void setCapture();
    // Releases whatever capture the form holds.
    void releaseCapture();
    bool hasCapture() const;
    void startTimer(std::uint32_t cookie, std::uint32_t period);
    void stopTimer(std::uint32_t cookie);
    // While a timer message is handled: whether it comes from this
    // control's timer of that cookie (a control with several timers gets the
    // same message from each).
    bool isOwnTimer(std::uint32_t cookie) const;
    void setCursor(std::uint32_t cursor);
    void resetCursor();
    // Asks for the keyboard focus and for keyboard input.
    void takeKeyboard();
    void releaseKeyboard();

    // Embedded pictures, fonts and items: attach loads them from the owner
    // form's managers, detach hands them back. Setting an id replaces the
    // reference through the same managers; without an owner only the id is
    // stored and the object is loaded at the next attachment.
    bool attachPictureRef(PictureRef& ref);
    void detachPictureRef(PictureRef& ref);
    bool setPictureRefId(PictureRef& ref, std::uint32_t pictureId);
    bool attachFontRef(FontRef& ref);
    void detachFontRef(FontRef& ref);
    bool setFontRefId(FontRef& ref, std::uint32_t fontId);
    bool attachPanelItem(PanelItem_KGL& item);
    void detachPanelItem(PanelItem_KGL& item);
    bool attachTextItem(TextItem_KGL& item);
    void detachTextItem(TextItem_KGL& item);
    bool attachTextPanelItem(TextPanelItem_KGL& item);
    void detachTextPanelItem(TextPanelItem_KGL& item);

    // --- plain access ---

    const std::string& getTypeName() const { return typeName; }
    void setTypeName(const std::string& name) { typeName = name; }
    const std::string& getAlias() const { return alias; }
    void setAlias(const std::string& name) { alias = name; }
    const Rect& getRect() const { return rect; }
    // The rect's width and height, 0 when it is empty; a rect read from a
    // damaged form can span more than an i32 holds, so they saturate.
    std::int32_t getWidth() const;
    std::int32_t getHeight() const;
    std::uint32_t getId() const { return id; }
    std::uint32_t getLayer() const { return layer; }
    void setTransparent(bool on) { transparent = on ? 1 : 0; }
    std::uint32_t getSizing() const { return sizing; }
    void setSizing(std::uint32_t modes) { sizing = modes; }
    bool getCanFocus() const { return canFocus != 0; }
    bool isFocused() const { return focused != 0; }
    bool isMarked() const { return marked != 0; }
    std::uint32_t getInvalidParts() const { return invalidParts; }
    bool isEnabled() const { return enabled != 0; }
    bool isVisible() const { return visible != 0; }
    ControlOwner_KGL* getOwner() const { return owner; }
    std::size_t getListenerCount() const { return listeners.size(); }

    // Whether a stream can still be used: it has a storage that is neither
    // closed nor in error (end of data reached still counts).
    static bool isStreamGood(const Stream_GP& stream);

protected:
    void setCanFocus(bool on) { canFocus = on ? 1 : 0; }
    void setMarked(bool on) { marked = on ? 1 : 0; }

private:
    std::string typeName;
    std::string alias;
    Rect rect;
    std::uint32_t id = 0;
    std::uint32_t layer = defaultLayer;
    std::uint8_t transparent = 1;
    std::uint32_t sizing = 0;
    std::uint8_t canFocus = 0;
    std::uint8_t focused = 0;
    std::uint8_t marked = 0;
    std::uint32_t invalidParts = 0;
    std::uint8_t enabled = 0;
    std::uint8_t visible = 0;
    ControlOwner_KGL* owner = nullptr;
    std::vector<ControlListener*> listeners;

    bool readOldVersion(Stream_GP& stream, std::uint32_t version);
};
