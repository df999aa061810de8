#pragma once

class ControlRateMatrix;
class ControlRateModule;
class QDDepthKnob;

// How a modulation-depth knob of a panel shows its parameter and takes an
// assignment. Every panel whose knobs edit a modulation destination (the
// mixer, the live inputs, the vocoder core's group values, the effects)
// does the same two things with its own unit's matrix.
namespace ModulatedKnob {

// An engine value as a knob may show it: kept to 0..1, and 0 for a value
// that is not a number (the host may automate anything).
float shownValue(float value);

// Re-reads one knob. Without a source (normal mode): the parameter's value
// with the range of every source's modulation of the target. With the source
// being assigned: that source's amount (-1..+1 shown as 0..1) with the range
// of its row only. Nothing is notified.
void show(QDDepthKnob& knob, const ControlRateMatrix& matrix, int target, float value,
          ControlRateModule* assignSource);

// Assignment mode: the knob's position becomes the source's amount of the
// target, and the knob shows the range that amount gives. Neither the
// parameter nor the host is touched.
void assign(QDDepthKnob& knob, ControlRateMatrix& matrix, int target, ControlRateModule& source);

} // namespace ModulatedKnob
