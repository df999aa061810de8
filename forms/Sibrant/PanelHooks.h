#pragma once

#include <cstdint>

class Control_KGL;
class ControlRateMatrix;
class MidiReceiver;
class SibrantApp;

// The MIDI-learn and modulation hooks every panel implements the same way
// for the object (unit, module, effect or the vocoder core) that holds a
// parameter: the panel picks the object and its receiver id, these do the
// rest. Any object may be missing (null): then nothing happens and the
// queries answer -1.
namespace PanelHooks {

// A bound control shows its texts on the help line again (after its MIDI
// state changed).
void refreshHelpLine(Control_KGL* control);
// Arms the receiver's learn of the parameter (-1 ends learning), then the
// control brings its help line up to date.
void startMidiLearn(SibrantApp* model, std::int32_t localIndex, std::int32_t receiverId, Control_KGL* control);
// Forgets every controller learnt for the parameter, then the help line.
void clearMidiAssignment(MidiReceiver* receiver, std::int32_t localIndex, Control_KGL* control);
std::int32_t findMidiAssignment(const MidiReceiver* receiver, std::int32_t localIndex);
// The receiver's MIDI channel (16 omni), -1 without one.
std::int32_t getMidiReceiverState(const MidiReceiver* receiver);
void getModulationAmounts(const ControlRateMatrix* matrix, std::int32_t localIndex, float* amounts);
void clearModulation(ControlRateMatrix* matrix, std::int32_t localIndex);

} // namespace PanelHooks
