#pragma once

#include <vector>

#include "SynthesizerTestUnit.h"

// The test unit with the keyboard tick in its block loop, a record of every
// voice start and release with its sample position, and views of the
// arpeggiator's and chord sequencer's counters.
class KeyboardUnit : public TestUnit
{
public:
    struct Note
    {
        int key;
        int velocity;
        int at; // sample position of the tick that started or released it
    };

    void voiceOn(int voice, int key, int velocity) override
    {
        TestUnit::voiceOn(voice, key, velocity);
        ons.push_back({key, velocity, clock});
    }
    void voiceOff(int voice, int key) override
    {
        TestUnit::voiceOff(voice, key);
        if (key >= 0)
            offs.push_back({key, 0, clock});
    }

    // As a unit's block loop: MIDI, then the keyboard tick, per sample.
    void process(float** /*inputs*/, float** /*outputs*/, int frames) override
    {
        startMidiRead();
        for (int i = 0; i < frames; ++i) {
            receiveMidiAt(i);
            keyboardTick(i);
            ++clock;
        }
    }

    // Ticks without a block around them.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            keyboardTick(i);
            ++clock;
        }
    }

    std::vector<int> playedKeys() const
    {
        std::vector<int> keys;
        for (const Note& n : ons)
            keys.push_back(n.key);
        return keys;
    }

    void setArpPosition(int p) { arpPosition = p; }
    int arpPositionNow() const { return arpPosition; }
    int chordCounterNow() const { return chordSeqCounter; }
    int beatCountdown() const { return samplesToNextBeat; }
    void setBeatCountdown(int n) { samplesToNextBeat = n; }
    void takeVelocitiesFromKeys() { velocityFromSequencer = false; }

    std::vector<Note> ons;
    std::vector<Note> offs;
    int clock = 0;
};
