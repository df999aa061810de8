#pragma once

#include <cstdint>
#include <vector>

#include "Framework/ResourceRef.h"
#include "controls/LumivantControl.h"

class LumivantVocoder;

// The group panel's patch bay: for the current band setting of the vocoder
// core, a row of A boxes (the carrier groups) over a row of B boxes, column i
// reading "A group i + 1 takes the level of B group targets[i] + 1", with a
// line down the column while the patch sounds. Dragging from an A box to a B
// box re-patches (the map stays a permutation); a double click on a B box
// switches that column's patch off or on.
//
// It edits the core's group-patch map in place, which the engine reads once
// per hop: every entry is read and written whole (one aligned word each).
// The switch of a patch is the flag of its A group, the one the engine
// tests.
//
// GUI thread only.
class SibrantMatrixControl : public LumivantControl
{
public:
    static constexpr std::uint32_t frameColour = 0xFFFBB728u;
    static constexpr std::uint32_t highlightColour = 0x99FBB728u;
    static constexpr std::uint32_t lineColour = 0xFFFB7410u;
    // Every fourth line, so that the columns can be counted.
    static constexpr std::uint32_t fourthLineColour = 0xFFCCCCCCu;
    static constexpr std::uint32_t numberFontId = 2;
    static constexpr std::int32_t margin = 2;
    // The boxes are at least this high, and as high as the number font
    // needs so that the numbers show whole.
    static constexpr std::int32_t minimumBoxHeight = 8;
    static constexpr int maxGroups = 32;

    SibrantMatrixControl();
    ~SibrantMatrixControl() override;

    // Presses, moves, releases and double clicks edit the patching; enter,
    // move and leave fill the help line.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The control base's rect (no spectrum columns), then the boxes.
    void setRect(const Rect& r) override;
    // The control base's, then the number font, and the boxes laid out
    // again for its height.
    void attachOwner(ControlOwner_KGL* form) override;
    // Gives the font back, then the control base's.
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;

    void showInfo(void* event) override;
    void updateMidiInfo(void* event) override;

    // The vocoder core; not owned, null draws and edits nothing.
    void setVocoder(LumivantVocoder* core);
    LumivantVocoder* getVocoder() const { return vocoder_; }
    // Lays the columns out again (the core's band count wins when there is
    // a core).
    void setGroupCount(std::uint32_t count);
    std::uint32_t getGroupCount() const { return groupCount_; }
    // A group s takes B group t; the A group that had t takes s's old
    // target. Ignored for indices outside the groups and while the first
    // group-count targets are not a permutation of the groups.
    void repatch(std::int32_t source, std::int32_t target);
    // Index of the A (B) box under a form point; -1 for none.
    std::int32_t findSourceBox(std::int32_t x, std::int32_t y) const;
    std::int32_t findTargetBox(std::int32_t x, std::int32_t y) const;

    const std::vector<Rect>& getSourceBoxes() const { return sourceBoxes_; }
    const std::vector<Rect>& getTargetBoxes() const { return targetBoxes_; }
    std::int32_t getBoxWidth() const { return boxWidth_; }
    std::int32_t getBoxHeight() const { return boxHeight_; }
    std::int32_t getDragSource() const { return dragSource_; }
    std::int32_t getDropTarget() const { return dropTarget_; }
    bool isDragging() const { return dragging_ != 0; }

private:
    std::int32_t targetOf(std::int32_t group) const;
    void setTargetOf(std::int32_t group, std::int32_t target);
    bool isPatchOn(std::int32_t group) const;
    void setPatchOn(std::int32_t group, bool on);
    bool isPermutation() const;
    static std::int32_t findBox(const std::vector<Rect>& boxes, const Rect& control, std::int32_t x,
                                std::int32_t y);
    void drawNumber(Picture_UIA& target, const Rect& box, std::int32_t number);

    FontRef font_;
    LumivantVocoder* vocoder_ = nullptr;
    Rect area_;
    std::vector<Rect> sourceBoxes_;
    std::vector<Rect> targetBoxes_;
    std::uint32_t groupCount_ = maxGroups;
    std::int32_t boxWidth_ = 0;
    std::int32_t boxHeight_ = minimumBoxHeight;
    std::int32_t dragSource_ = -1;
    std::int32_t dropTarget_ = -1;
    std::int32_t mouseX_ = 0;
    std::int32_t mouseY_ = 0;
    std::int32_t dragging_ = 0;
};
