#pragma once

#include <cstdint>
#include <vector>

#include "controls/BreakPointCurves.h"
#include "controls/LumivantControl.h"

class ModulationChurn;
struct MouseEvent;

// Record of the equaliser's notifications: 100001 after every press, drag
// step or edit, 100103 and then 100102 after a point was inserted or deleted.
struct BreakPointNotification
{
    std::uint32_t source = 0; // 1000 press, 1001 move
    const MouseEvent* event = nullptr;
    std::int32_t index = -1;
};

// The output panel's drawn equaliser: over the output spectrum of its base it
// shows gain curves made of breakpoints joined by shaped segments, lets the
// user edit them with the mouse, and writes them bin by bin into the per-bin
// gain table of the output gain-trim stage.
//
// The curves themselves are data of the editor chunk (BreakPointCurves); the
// control edits the curves it is given (the editor's, through setCurves) or
// its own. After the chunk was read, curvesReplaced brings the gain stage in
// line at once. The gain stage follows an edit on the next paint, and an
// FFT-size or sample-rate change immediately (the engine's change makes the
// stage flat again).
//
// Mouse: a left press on a point drags it (pinned points and the two ends
// only vertically), on a segment's middle handle it drags the segment's
// shape; a right press on a point deletes it, in empty space inserts one.
//
// GUI thread only. The gain stage's table is written while the audio thread
// reads it: one 32-bit store per bin and channel.
class LumivantBreakPointEditor : public LumivantControl
{
public:
    using BreakPoint = BreakPointCurves::BreakPoint;

    static constexpr int slotCount = BreakPointCurves::slotCount;
    static constexpr std::uint32_t curveColours[slotCount] = {0xFFFBB728u, 0xFFFFFF00u, 0xFF0000FFu};
    // A point or segment handle is hit within this many pixels.
    static constexpr std::int32_t hitDistance = 4;
    static constexpr float minimumDistance = 0.001f;
    static constexpr float defaultShape = 0.5f;
    static constexpr float minimumShape = 0.1f;
    static constexpr float maximumShape = 0.9f;
    static constexpr int minimumPoints = 2;
    static constexpr int maximumPoints = BreakPointCurves::maxPoints;
    static constexpr std::uint32_t insertedMessage = 100103;
    static constexpr std::uint32_t countChangedMessage = 100102;

    enum DragMode
    {
        noDrag = 0,
        pointDrag = 3,
        shapeDrag = 5
    };

    // The segment shape f(t), t in 0..1, of shape s (clamped into 0.1..0.9):
    // straight for s = 0.5, bent downward (slow start) below and upward
    // above, symmetrically; f(0.5) = shapeMiddle(s).
    static float shapeValue(float shape, float t);
    static float shapeMiddle(float shape);

    LumivantBreakPointEditor();
    ~LumivantBreakPointEditor() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // The base's, then the editing area becomes the whole control, every
    // curve is marked for the gain stage and every empty curve slot gets
    // the default curve.
    void setRect(const Rect& r) override;
    // The base's, then the editing area becomes the control less 4 pixels at
    // the right and the bottom.
    void attachOwner(ControlOwner_KGL* form) override;
    void draw(Picture_UIA* picture) override;
    // The form stores nothing of this control: the curves go into the
    // editor chunk.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;
    // The base's, then every curve in use into the gain stage (a sample-rate
    // change comes through here too).
    void setFftSize(std::int32_t size) override;

    void showInfo(void* event) override;
    void updateMidiInfo(void* event) override;

    // The vocoder core's gain-trim stage; not owned, null computes nothing.
    void setGainStage(ModulationChurn* stage) { gainStage_ = stage; }
    ModulationChurn* getGainStage() const { return gainStage_; }
    // The curves edited; null goes back to the control's own.
    void setCurves(BreakPointCurves* curves);
    BreakPointCurves& getCurves() { return *curves_; }
    const BreakPointCurves& getCurves() const { return *curves_; }
    // After the curves were replaced from outside (a chunk was read): the
    // selections are kept inside the curves and every curve in use goes to
    // the gain stage now.
    void curvesReplaced();

    // While the gain-trim stage is off no curve is drawn and presses are
    // not handled.
    void setCurvesOff(bool off);
    bool areCurvesOff() const { return curvesOff_; }
    std::int32_t getCurrentCurve() const { return currentCurve_; }
    void setCurrentCurve(std::int32_t curve);
    std::int32_t getSelected(std::int32_t curve) const;
    const Rect& getEditingArea() const { return area_; }
    DragMode getDragMode() const { return dragMode_; }

    // ---- editing (on the current curve unless a curve is named) ----
    // Before the point at index; at or past the end appends. Recomputes that
    // curve.
    void insertPoint(std::int32_t index, const BreakPoint& point, std::int32_t curve);
    // Refused when the last findPoint hit an end point. keepFollowing: the
    // next point keeps its place.
    void deletePoint(std::int32_t index, bool keepFollowing);
    void appendPoint(const BreakPoint& point);
    void clearCurves();
    void makeDefaultCurve(std::int32_t curve);
    // The curve into the gain stage.
    void computeCurve(std::int32_t curve);
    // One segment from pixel start to pixel end (map pixels).
    void applySegment(std::int32_t start, std::int32_t end, float startLevel, float endLevel, float shape,
                      std::int32_t curve);

    // ---- geometry (form coordinates) ----
    std::int32_t findPoint(std::int32_t x, std::int32_t y);
    std::int32_t findSegment(std::int32_t x) const;
    std::int32_t findInsertIndex(std::int32_t x, bool exact) const;
    // Sum of the distances of points 0..index of the current curve (0 below 0).
    float pointPosition(std::int32_t index) const;
    void movePointTo(float position);
    std::int32_t xOfPosition(float position) const;
    std::int32_t yOfLevel(float level) const;
    float levelOfY(std::int32_t y) const;
    bool wasEndpointHit() const { return endpointHit_; }

private:
    float positionIn(const std::vector<BreakPoint>& points, std::int32_t index) const;
    std::vector<BreakPoint> curve(std::int32_t c) const { return curves_->getCurve(c); }
    void store(std::int32_t c, const std::vector<BreakPoint>& points);
    void markAllDirty();
    void writeBin(std::int32_t bin, float value, std::int32_t curve);
    // Shape buffer value at offset k of a segment of n pixels.
    float shapeAt(std::int32_t k, std::int32_t n, float shape) const;

    void press(const MouseEvent& e);
    void rightPress(const MouseEvent& e);
    void drag(const MouseEvent& e);
    void insertAtMouse(const MouseEvent& e);
    void notifyEdit(std::uint32_t message, std::uint32_t source, const MouseEvent* e);

    void drawCurve(Picture_UIA& target, std::int32_t c);
    void drawSegment(Picture_UIA& target, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     float shape, std::uint32_t colour);

    BreakPointCurves ownCurves_;
    BreakPointCurves* curves_ = &ownCurves_;
    ModulationChurn* gainStage_ = nullptr;
    bool curvesOff_ = false;
    bool endpointHit_ = false;
    bool dirty_[slotCount] = {true, true, true};
    std::int32_t currentCurve_ = 0;
    std::int32_t selected_[slotCount] = {-1, -1, -1};
    std::vector<float> shapeBuffer_;
    Rect area_;
    DragMode dragMode_ = noDrag;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    bool busy_ = false;
    bool xLocked_ = false;
};
