/*
 * Turns parameter values and matrix modulation into what a depth knob displays, and a knob's
 * position into a modulation amount.
 */
#include "forms/Sibrant/ModulatedKnob.h"

#include <algorithm>
#include <cmath>

#include "Control Rate Modules/ControlRateMatrix.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "controls/QDDepthKnob.h"

namespace ModulatedKnob {

float shownValue(float value)
{
    // NaN is tested first because clamp's comparisons are all false for it and would let it
    // through.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void show(QDDepthKnob& knob, const ControlRateMatrix& matrix, int target, float value,
          ControlRateModule* assignSource)
{
    float lower = 0.0f;
    float upper = 0.0f;
    if (!assignSource) {
        matrix.getModulationRange(target, &lower, &upper);
        knob.setRange(lower, upper, shownValue(value));
        return;
    }
    // Maps the amount from -1..+1 to 0..1: -0.5 becomes 0.25, and no modulation sits at the
    // centre, 0.5.
    const float depth = matrix.getModulationAmount(target, assignSource) * 0.5f + 0.5f;
    matrix.getSourceModulationRange(target, &lower, &upper, assignSource, 0);
    knob.setRangeKeepCentre(lower, upper, shownValue(depth));
}

void assign(QDDepthKnob& knob, ControlRateMatrix& matrix, int target, ControlRateModule& source)
{
    // Read once, so the matrix and the knob's depth display get the same number.
    const float v = knob.getValue();
    matrix.setModulationAmount(target, v, &source);
    knob.setDepthValue(v, source.isBipolar());
}

} // namespace ModulatedKnob
