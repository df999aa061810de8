#pragma once

#include <cstdint>

class Control_KGL;
class SibrantApp;
class SibrantSynthesizer;

// What the synthesizer's panels (the morph panel and the two synth editor
// panels) answer the panel base's modulation and MIDI hooks with: the
// synthesizer is one modulation destination and one MIDI receiver
// (receiver 9), whichever of its panels a knob sits on. Every hook does
// nothing (or answers -1) without a unit.
namespace SynthPanelHooks {

// The synthesizer's MIDI receiver id (its notification source too).
inline constexpr std::int32_t receiverId = 9;

// The ten sources' amounts (-1..+1) of the parameter.
void getModulationAmounts(SibrantSynthesizer* unit, std::int32_t localIndex, float* amounts);
// No source modulates the parameter any more.
void clearModulation(SibrantSynthesizer* unit, std::int32_t localIndex);
// Arms (or with -1 ends) the synthesizer's MIDI learn of the parameter; the
// control then shows the new state in the help line.
void startMidiLearn(SibrantApp* model, std::int32_t localIndex, Control_KGL* control);
// Forgets every controller learnt for the parameter; the help line follows.
void clearMidiAssignment(SibrantSynthesizer* unit, std::int32_t localIndex, Control_KGL* control);
// The lowest controller learnt for the parameter, -1 for none.
std::int32_t findMidiAssignment(const SibrantSynthesizer* unit, std::int32_t localIndex);
// The synthesizer's MIDI channel: 0..15, 16 omni.
std::int32_t getMidiReceiverState(const SibrantSynthesizer* unit);

} // namespace SynthPanelHooks
