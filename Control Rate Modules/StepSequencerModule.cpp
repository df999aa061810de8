#include "Control Rate Modules/StepSequencerModule.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Control Rate Modules/LFOModule.h"
#include "Streams/Stream_GP.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

// Values outside 0..1 are clamped; a NaN from a host or a damaged chunk
// becomes 0 so that it never reaches the phase or a step index.
float clampUnit(float v)
{
    if (v > 1.0f)
        return 1.0f;
    return v >= 0.0f ? v : 0.0f;
}

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

// A step parameter 0..1 as a MIDI velocity 0..127.
int velocityOf(float v)
{
    const int n = static_cast<int>(v * 127.0f + 0.5f);
    return n < 0 ? 0 : (n > 127 ? 127 : n);
}

// A step parameter 0..1 as a chord number 0..11.
int chordOf(float v)
{
    const int n = static_cast<int>(v * 11.0f + 0.5f);
    return n < 0 ? 0 : (n > 11 ? 11 : n);
}

} // namespace

StepSequencerModule::StepSequencerModule()
{
    for (auto& p : params)
        p.store(0.5f, relaxed);
    for (auto& s : steps)
        s.store(0.0f, relaxed);
    // A rising ramp from -1 over 16 steps. Parameters 0..3 keep their raw 0.5
    // unapplied: the sequencer starts off, free-running at rate 1, deaf to
    // notes.
    for (int i = firstStepParameter; i < parameterCount; ++i)
        setParameter(i, static_cast<float>(i - firstStepParameter) * 0.03125f);
    setParameter(stepCountParameter, 0.48f);
}

StepSequencerModule::~StepSequencerModule() = default;

int StepSequencerModule::numParameters() const
{
    return parameterCount;
}

int StepSequencerModule::getModuleType() const
{
    return 2;
}

bool StepSequencerModule::isBipolar() const
{
    return true;
}

void StepSequencerModule::noteOn(int /*key*/, int /*velocity*/)
{
    if (restartOnNote.load(relaxed))
        restartSequence();
}

void StepSequencerModule::restartSequence()
{
    currentStep.store(0, relaxed);
    phase.store(-1.0f, relaxed);
}

void StepSequencerModule::restart()
{
    pendingSamples = 0;
    restartSequence();
}

void StepSequencerModule::resetPhase()
{
    phase.store(-1.0f, relaxed);
}

void StepSequencerModule::tempoChanged()
{
    setParameter(speedParameter, params[speedParameter].load(relaxed));
}

// ---- parameters ----

void StepSequencerModule::applySpeed(float speed)
{
    if (beatSync.load(relaxed)) {
        const int index = LFOModule::tempoSyncIndex(speed);
        syncIndex.store(index, relaxed);
        rate.store(LFOModule::tempoSyncRate(index, getTempo()), relaxed);
    } else {
        rate.store(LFOModule::freeRate(speed), relaxed);
    }
}

void StepSequencerModule::applyStepCount(float v)
{
    int n = static_cast<int>(v * 30.0f + 2.0f + 0.5f);
    if (n < 0)
        n = 0;
    else if (n > maxSteps)
        n = maxSteps;
    stepCount.store(n, relaxed);
    halfStepCount.store(static_cast<float>(n) * 0.5f, relaxed);
    for (std::atomic<int>* position : {&currentStep, &velocityPosition, &chordPosition})
        if (position->load(relaxed) >= n)
            position->store(0, relaxed);
}

void StepSequencerModule::setParameter(int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    const float v = clampUnit(value);
    params[index].store(v, relaxed);
    switch (index) {
    case onParameter:
        enabled.store(v > 0.5f, relaxed);
        break;
    case tempoLockParameter:
        beatSync.store(v > 0.5f, relaxed);
        break;
    case speedParameter:
        applySpeed(v);
        break;
    case restartOnNoteParameter:
        restartOnNote.store(v > 0.5f, relaxed);
        break;
    case stepCountParameter:
        applyStepCount(v);
        break;
    default:
        steps[index - firstStepParameter].store(v + v - 1.0f, relaxed);
        break;
    }
}

float StepSequencerModule::getParameter(int index) const
{
    return index >= 0 && index < parameterCount ? params[index].load(relaxed) : 0.0f;
}

float StepSequencerModule::getStepValue(int step) const
{
    return step >= 0 && step < maxSteps ? steps[step].load(relaxed) : 0.0f;
}

void StepSequencerModule::getParameterText(int index, char* text)
{
    const int n = textCapacity;
    switch (index) {
    case onParameter:
        std::snprintf(text, n, "%s", onOff(isEnabled()));
        break;
    case tempoLockParameter:
        std::snprintf(text, n, "%s", onOff(isTempoLocked()));
        break;
    case speedParameter:
        if (isTempoLocked())
            std::snprintf(text, n, "%s", LFOModule::tempoSyncText(getSyncIndex()));
        else
            std::snprintf(text, n, "%2.1f Hz",
                          static_cast<double>(LFOModule::freeRate(getParameter(speedParameter))));
        break;
    case restartOnNoteParameter:
        std::snprintf(text, n, "%s", "uh?");
        break;
    case stepCountParameter:
        std::snprintf(text, n, "%d steps", getStepCount());
        break;
    default:
        if (index >= firstStepParameter && index < parameterCount) {
            const float v = getParameter(index);
            std::snprintf(text, n, "step %d = %1.2f", index - 4, static_cast<double>(v + v - 1.0f));
        } else {
            text[0] = 0;
        }
        break;
    }
}

// ---- the synthesizer's services ----

float StepSequencerModule::takeStep(std::atomic<int>& position)
{
    // The step count may shrink on another thread between the reset of the
    // positions and this read: a position at or past the count starts over.
    const int count = getStepCount();
    int p = position.load(relaxed);
    if (p < 0 || p >= count || p >= maxSteps)
        p = 0;
    const float v = getParameter(firstStepParameter + p);
    position.store(p + 1 >= count ? 0 : p + 1, relaxed);
    return v;
}

int StepSequencerModule::nextVelocity()
{
    return velocityOf(takeStep(velocityPosition));
}

int StepSequencerModule::nextChord()
{
    return chordOf(takeStep(chordPosition));
}

void StepSequencerModule::resetPositions()
{
    restart();
    velocityPosition.store(0, relaxed);
    chordPosition.store(0, relaxed);
}

void StepSequencerModule::copyTo(StepSequencerModule* other) const
{
    if (!other || other == this)
        return;
    for (int i = 0; i < parameterCount; ++i)
        other->setParameter(i, getParameter(i));
}

void StepSequencerModule::getStepTextAsChord(int step, char* text) const
{
    const float v = getParameter(firstStepParameter + step);
    std::snprintf(text, textCapacity, "step %d = %d", step + 1, static_cast<int>(v * 11.0f + 1.0f + 0.5f));
}

void StepSequencerModule::getStepTextAsValue(int step, char* text) const
{
    const float v = getParameter(firstStepParameter + step);
    std::snprintf(text, textCapacity, "step %d = %d", step + 1, static_cast<int>(v * 127.0f + 0.5f));
}

// ---- processing ----

void StepSequencerModule::hostBeat()
{
    // getBeat() is the beat the block started in, so the beat falling here
    // is the one after it.
    if (!LFOModule::restartsOnBars(getSyncIndex()) || (getBeat() + 1) % 4 == 0)
        restartSequence();
}

float StepSequencerModule::stepValue()
{
    float inc = std::fabs(getRate() * controlPeriod);
    if (!(inc <= 1.0f)) // at most half a pass per value; NaN too
        inc = 1.0f;
    float p = getPhase() + inc;
    if (p > 1.0f)
        p -= 2.0f;
    phase.store(p, relaxed);
    const int count = getStepCount();
    const float half = halfStepCount.load(relaxed);
    const float x = p * half + half;
    int i = 0;
    if (x >= static_cast<float>(count))
        i = count - 1;
    else if (x > 0.0f)
        i = static_cast<int>(x);
    if (i < 0 || i >= maxSteps)
        i = 0;
    currentStep.store(i, relaxed);
    return steps[i].load(relaxed);
}

void StepSequencerModule::process(float** signals, int frames)
{
    // Restarts from notes and host beats inside the walk reset the phase and
    // the step only: the block's sample count stays, so every value of the
    // block is still written. The samples after the last full value count
    // towards the next block's first value.
    if (values)
        walkCountedBlock(signals, frames);
}

// ---- settings chunk ----

int StepSequencerModule::getChunkSize(int kind) const
{
    return kind == chunkKind ? getParameterChunkSize(chunkHeader) : 0;
}

int StepSequencerModule::getChunk(Stream_GP& stream, int kind)
{
    return kind == chunkKind ? writeParameterChunk(stream, chunkHeader) : 0;
}

int StepSequencerModule::setChunk(Stream_GP& stream, int kind)
{
    if (kind != chunkKind)
        return 0;
    std::unique_ptr<char[]> header(stream.readShortString());
    if (!header)
        return 0;
    const bool current = std::strcmp(header.get(), chunkHeader) == 0;
    const bool older = std::strcmp(header.get(), olderChunkHeader) == 0;
    if (!current && !older) {
        showChunkFailure("StepSequencerModule", header.get());
        return 0;
    }
    float read[parameterCount];
    if (!readParameterValues(stream, read))
        return 0;
    if (older)
        read[speedParameter] *= 0.25f;
    // In index order, so the tempo lock is in place before the speed.
    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, read[i]);
    return getChunkSize(kind);
}
