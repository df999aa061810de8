#pragma once

#include <atomic>

#include "Control Rate Modules/ControlRateModule.h"

// The step sequencer among the modulation sources (bipolar, -1..1).
//
// It holds 32 step values and plays the first 2..32 of them in a loop. A
// phase in -1..1 advances once per 64 samples exactly as the LFO's does (free
// rate, or locked to the host tempo in the same ten note values), and one
// pass through the steps spans a phase range of 2, so a pass lasts as long as
// one LFO cycle at the same setting.
//
// Two more sequencers of this class serve the synthesizer without being
// processed: the arpeggiator takes its velocities from one (nextVelocity),
// the chord sequencer its chord numbers from the other (nextChord). Each of
// those walks the steps with a position of its own.
//
// Parameters (0..1): 0 on, 1 tempo lock, 2 speed, 3 restart on note, 4 number
// of steps, 5..36 the step values (step = 2v - 1). The tempo lock only takes
// effect when the speed is set again.
//
// Threads: process(), noteOn(), nextVelocity() and nextChord() run on the
// audio thread; the setters on the GUI thread or in the host's parameter
// calls. Everything the setters write is a relaxed atomic word.
class StepSequencerModule : public ControlRateModule
{
public:
    enum Parameter
    {
        onParameter = 0,
        tempoLockParameter = 1,
        speedParameter = 2,
        restartOnNoteParameter = 3,
        stepCountParameter = 4,
        firstStepParameter = 5
    };

    static constexpr int maxSteps = 32;
    static constexpr int parameterCount = firstStepParameter + maxSteps;

    static constexpr int textCapacity = 32; // bytes of a parameter text buffer
    static constexpr const char* chunkHeader = "16StepV04";
    // The earlier form: the same layout with the speed stored four times larger.
    static constexpr const char* olderChunkHeader = "16StepV03";

    StepSequencerModule();
    ~StepSequencerModule() override;

    int numParameters() const override;
    // Restarts the sequence when "restart on note" is on.
    void noteOn(int key, int velocity) override;
    // Back to the first step with no samples pending.
    void restart() override;
    void resetPhase() override;
    void process(float** signals, int frames) override;
    // Re-applies the stored speed, so a locked rate follows the tempo.
    void tempoChanged() override;
    int getModuleType() const override;
    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    // `text` holds textCapacity bytes.
    void getParameterText(int index, char* text) override;
    int setChunk(Stream_GP& stream, int kind) override;
    int getChunk(Stream_GP& stream, int kind) override;
    int getChunkSize(int kind) const override;
    bool isBipolar() const override;

    // The velocity 0..127 of the step at the velocity position, which then
    // moves on (back to 0 at the step count). 0 makes a silent arpeggio step.
    int nextVelocity();
    // The chord 0..11 of the step at the chord position, which then moves on.
    int nextChord();
    // restart(), and both positions back to the first step.
    void resetPositions();
    // Gives the other sequencer all of this one's parameters.
    void copyTo(StepSequencerModule* other) const;
    // "step N = C" with the chord 1..12 of step index `step` (0-based).
    void getStepTextAsChord(int step, char* text) const;
    // "step N = V" with the MIDI value 0..127 of step index `step`.
    void getStepTextAsValue(int step, char* text) const;

    // ---- state, for the panel and the tests ----
    int getStepCount() const { return stepCount.load(std::memory_order_relaxed); }
    int getCurrentStep() const { return currentStep.load(std::memory_order_relaxed); }
    int getVelocityPosition() const { return velocityPosition.load(std::memory_order_relaxed); }
    int getChordPosition() const { return chordPosition.load(std::memory_order_relaxed); }
    // Step value -1..1 of step index 0..31, 0 outside.
    float getStepValue(int step) const;
    float getRate() const { return rate.load(std::memory_order_relaxed); }
    float getPhase() const { return phase.load(std::memory_order_relaxed); }
    int getSyncIndex() const { return syncIndex.load(std::memory_order_relaxed); }
    bool isTempoLocked() const { return beatSync.load(std::memory_order_relaxed); }
    bool isRestartOnNote() const { return restartOnNote.load(std::memory_order_relaxed); }

private:
    void applySpeed(float speed);
    void applyStepCount(float v);
    // Phase and step back to the start, leaving the block's sample count.
    void restartSequence();
    // The step parameter at a position and the position after it.
    float takeStep(std::atomic<int>& position);
    // The block walk's steps: a restart of the sequence on the host's beat
    // (every beat, or only on bars for some note values), and one value per
    // 64 samples.
    void hostBeat() override;
    float stepValue() override;

    std::atomic<bool> restartOnNote{false};
    std::atomic<int> syncIndex{1};
    std::atomic<int> stepCount{maxSteps};
    std::atomic<int> currentStep{0};
    std::atomic<int> velocityPosition{0};
    std::atomic<int> chordPosition{0};
    std::atomic<float> params[parameterCount];
    std::atomic<float> steps[maxSteps];
    std::atomic<float> rate{1.0f};
    std::atomic<float> halfStepCount{8.0f};
    std::atomic<float> phase{-1.0f};
};
