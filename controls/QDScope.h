#pragma once

#include "Controls/ScopeControl_KGL.h"

// The editor's curve display (oscillator shapes, filter response, envelope):
// the scope's column values as a trace over translucent bars, the bars
// rising from the bottom row (filled) or reaching from the middle row to the
// value. A column of -1 is a gap: no bar and a break in the trace.
//
// GUI thread only.
class QDScope : public ScopeControl_KGL
{
public:
    static constexpr std::uint32_t barColour = 0x775B9E9Bu;

    QDScope();
    ~QDScope() override;

    // The scope's attachment, then the background shows its picture.
    void attachOwner(ControlOwner_KGL* form) override;
    void draw(Picture_UIA* picture) override;

private:
    void drawTrace(Picture_UIA& target);
    void drawBars(Picture_UIA& target);
};
