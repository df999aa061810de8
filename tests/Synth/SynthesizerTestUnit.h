/*
 * Supplies the unit side of the synthesizer base for the tests: it turns voice callbacks into
 * short texts such as on0:60 and opens the base's internal state through small accessors. A test
 * calls the base's note, parameter or set-up methods, or process, and then reads the public
 * vectors. These grow until the test clears them. The flags initResult and voiceCountResult must
 * be set before the call that they are to make fail.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Synth/Synthesizer.h"

// A keyboard unit that stores its ten common parameters, passes them to the
// base, and logs what the base asks of it: voice starts and releases (with
// the block position while processing), the set-up hooks in their order and
// the editor notifications.
class TestUnit : public Synthesizer
{
public:
    static constexpr int parameterCount = 10;

    TestUnit() { params[2] = 1.0f; } // full velocity sensitivity: velocities pass unchanged

    int numParameters() const override { return parameterCount; }
    int numTargets() const override { return parameterCount; }
    void copyPlainParameters(ModulationRow* accumulator) override
    {
        // Target i receives parameter i without modulation, so the numbers of targets and
        // parameters have to match.
        for (int i = 0; i < parameterCount; ++i)
            accumulator->setAmount(static_cast<uint32_t>(i), params[i]);
    }

    bool init() override
    {
        hooks.push_back("init");
        return initResult;
    }
    void setParameter(int index, float value) override
    {
        // Indices outside the array are dropped before the write. Values are stored unclamped, so
        // 1.2 stays 1.2.
        if (index < 0 || index >= parameterCount)
            return;
        params[index] = value;
        setKeyboardParameter(index, value);
    }
    float getParameter(int index) const override
    {
        return index >= 0 && index < parameterCount ? params[index] : 0.0f;
    }
    void setParameterNotify(int index, float value, bool notify) override
    {
        // Applied before it is logged, so params already holds the value when a test finds the
        // notification.
        setParameter(index, value);
        notified.push_back({index, value, notify});
    }
    bool voiceCountChanged() override
    {
        // Logged before the result is returned, so a refused count still shows in hooks.
        hooks.push_back("voiceCountChanged");
        return voiceCountResult;
    }
    void blockSizeChanged() override { hooks.push_back("blockSizeChanged"); }
    void sampleRateChanged() override { hooks.push_back("sampleRateChanged"); }
    void tempoChanged() override { hooks.push_back("tempoChanged"); }

    void voiceOn(int voice, int key, int velocity) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "on%d:%d", voice, key);
        log.push_back(text);
        // velocities and onPositions gain one entry per start, while log also receives releases,
        // so positions in log do not match theirs.
        velocities.push_back(velocity);
        onPositions.push_back(position);
    }
    void voiceOff(int voice, int key) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "off%d:%d", voice, key);
        log.push_back(text);
    }

    // Reads the block's MIDI sample by sample, as the units do.
    void process(float** /*inputs*/, float** /*outputs*/, int frames) override
    {
        // Must come before the first receiveMidiAt, as it starts the reading of the block's
        // events.
        startMidiRead();
        // The loop counts in the member, not in a local, so that voiceOn can record the sample at
        // which it is called.
        for (position = 0; position < frames; ++position)
            receiveMidiAt(position);
        // Starts outside a block are recorded at -1.
        position = -1;
    }

    // ---- views of the base's state ----
    int head() const { return headVoice; }
    // Negative when no voice is free.
    int lastFree() const { return lastFreeVoice; }
    int next(int v) const { return voiceNext[v]; }
    int prev(int v) const { return voicePrev[v]; }
    int key(int v) const { return voiceKey[v]; }
    int velocityOfKey(int k) const { return keyVelocity[k]; }
    int keysHeld() const { return keysDown; }
    int last() const { return lastVoice; }
    bool sustainDownNow() const { return sustainDown; }
    int noteOffAt() const { return arpNoteOffAt; }
    int stepLength() const { return arpStepLength; }
    int chordStepLength() const { return chordSeqStepLength; }
    int chordStepIndex() const { return chordSeqStepIndex; }
    int arpRateIndex() const { return arpRate; }
    int arpCounterNow() const { return arpCounter; }
    float stepOfNote20() const { return omegaNote20; }
    float stepOfNote60() const { return omegaNote60; }
    float angularStep() const { return omega; }
    float samplesPerMillisecond() const { return samplesPerMs; }
    float periodOfValue() const { return controlPeriod; }
    // The table keeps ownership; the pointer leads to the chord's velocities, indexed by key.
    std::atomic<int>* chord(int c) { return chordTable[c].get(); }
    bool hasNoise() const { return noise != nullptr; }

    struct Notification
    {
        int index;
        float value;
        bool notify;
    };

    float params[parameterCount] = {};
    std::vector<std::string> log;
    std::vector<int> velocities;
    std::vector<int> onPositions;
    std::vector<std::string> hooks;
    std::vector<Notification> notified;
    bool initResult = true;
    bool voiceCountResult = true;
    int position = -1;
};
