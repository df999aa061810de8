#pragma once

#include <cstdint>

#include "Controls/SelectorControl_KGL.h"
#include "controls/QDSibrantControl.h"

class SibrantForm;

// The header's animated logo: a film strip that turns once, one step per
// 40 ms tick, whenever the pointer enters it. It takes every mouse message
// and cannot be turned by hand.
class QDSpinningControl : public SelectorControl_KGL, public QDSibrantControl
{
public:
    // The last step of a turn; the turn then shows step 0 again.
    static constexpr std::uint32_t lastStep = 31;

    // Replaces the "Selector" placeholder with that id, as the knob factory
    // does (QDSelectorKnob::create).
    static QDSpinningControl* create(SibrantForm* form, std::uint32_t id);

    QDSpinningControl();
    ~QDSpinningControl() override;

    // Consumes every mouse message; entering starts a turn unless one runs.
    bool handleMessage(std::uint32_t message, void* data) override;

    // One step of the turn (the header calls it on every tick): steps 1 to
    // 31, then back to 0 and still.
    void step();

    bool isSpinning() const { return spinning; }
    std::uint32_t getFrame() const { return frame; }

private:
    bool spinning = false;
    std::uint32_t frame = 0;
};
