#pragma once

// The derived settings of the synthesizer's voices: one record per program
// in the bank, plus the unit's current, target and smoothed sets. Every field
// is one f32 so that the rendering can glide the record as a whole.
//
// Copying between records (copySharedFrom) takes the first 55 fields and
// leaves chorusDepth behind: the depth is owned by each record and only
// written by the derivation of its own parameter.
struct SynthVoiceSettings
{
    static constexpr int fieldCount = 56;
    static constexpr int sharedFieldCount = 55;

    float osc1Pulse = 0, osc1Tri = 0, osc1Par = 0, osc1Noise = 0;
    float osc2Pulse = 0, osc2Tri = 0, osc2Par = 0, osc2Noise = 0;
    float filterLow = 0, filterBand = 0, filterHigh = 0;
    float filterBypass = 0, filter2Pole = 0, filter4Pole = 0;
    float lfoWave = 0;
    float shaperCubic = 0, shaperPar = 0;
    float filterDamping = 0;
    float filterCutoff = 0;
    float chorusFeedback = 0;
    float envAttack = 0, envDecay = 0, envSustain = 0, envRelease = 0;
    float volume = 0;
    float lfoRate = 0, lfoDecay = 0;
    float lfoPitch1 = 0, lfoPitch2 = 0, lfoSym1 = 0, lfoSym2 = 0, lfoHarm = 0, lfoFm = 0;
    float osc1Interval = 0, osc1Sym = 0, osc1Harm = 0, osc1Detune = 0, osc1Amp = 0;
    float osc2Interval = 0, osc2Sym = 0, osc2Harm = 0, osc2Fm = 0, osc2Amp = 0;
    float ringMod = 0;
    float chorusMix = 0, chorusRate = 0, chorusSweep = 0, chorusDelayMs = 0;
    float filterEnv = 0, ampEnv = 0;
    float sampleStart = 0, sampleTranspose = 0, sampleSpeed = 0, loopStart = 0, loopLength = 0;
    float chorusDepth = 0; // not shared between records

    void copySharedFrom(const SynthVoiceSettings& other);
};
