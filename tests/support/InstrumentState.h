#pragma once

class SibrantApp;

namespace testsupport {

// Puts every part of an instrument into a state that differs from what a
// fresh instance has: parameters of every unit, source, effect slot and the
// core, modulation amounts, a learnt controller in every MIDI map, the
// internal tempo, the editor's flags, curves and notes, the modes and the
// preset name. Deterministic: two instruments given it are alike.
void setNonDefaultState(SibrantApp& app);

} // namespace testsupport
